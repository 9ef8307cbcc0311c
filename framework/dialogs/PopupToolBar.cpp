/*
 * Gives a toolbar a Save button that opens a popup with Save and Save as. Clicking it emits
 * savePopupSignal, whose slot fills a popup through makePopup and runs it modally. The clicked
 * button's slot closes the popup and emits the matching signal. Only one popup exists at a time,
 * held in popup from makePopup until dropPopup.
 */
#include "framework/dialogs/PopupToolBar.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QPushButton>

#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/DToolBarPopup.h"

PopupToolBar::PopupToolBar() : QToolBar(nullptr) {}

bool PopupToolBar::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event, so the watched buttons show no tooltips.
  if (event->type() == QEvent::ToolTip) return true;
  return QToolBar::eventFilter(watched, event);
}

QAction* PopupToolBar::addSaveAction() {
  saveAction = addAction(QIcon(iconPath("ToolbarSaveIcon.png")), translatedText("Save"), this,
                         &PopupToolBar::savePopupSignal);
  connect(this, &PopupToolBar::savePopupSignal, this, &PopupToolBar::savePopupSlot, Qt::UniqueConnection);
  return saveAction;
}

// Covers just the actions present now, so it belongs after the last one is added.
void PopupToolBar::watchButtons() {
  for (QAction* action : actions()) {
    if (QWidget* widget = widgetForAction(action)) widget->installEventFilter(this);
  }
}

void PopupToolBar::makePopup(QAction* over, const std::vector<QPushButton*>& buttons) {
  // An action without a widget on this bar opens the popup at the bar's left edge.
  QWidget* button = over != nullptr ? widgetForAction(over) : nullptr;
  popup = new DToolBarPopup(parentWidget(), this, button != nullptr ? button->x() : 0);
  popup->createLayout();
  for (size_t column = 0; column < buttons.size(); ++column) {
    // The grid makes each button a child of the popup, which deletes it along with itself.
    popup->addButton(buttons[column], 0, static_cast<int>(column));
  }
  popup->adjustSize();
}

void PopupToolBar::runPopup() {
  popup->exec();
  dropPopup();
}

void PopupToolBar::dropPopup() {
  popup->deleteLater();
  popup = nullptr;
}

void PopupToolBar::acceptPopup() {
  if (popup != nullptr) popup->accept();
}

void PopupToolBar::savePopupSlot() {
  auto* save = new QPushButton(QIcon(iconPath("ToolbarSaveIcon.png")), QString());
  auto* saveAs = new QPushButton(QIcon(iconPath("ToolbarSaveAsIcon.png")), QString());
  makePopup(saveAction, {save, saveAs});
  connect(save, &QPushButton::clicked, this, &PopupToolBar::saveSlot);
  connect(saveAs, &QPushButton::clicked, this, &PopupToolBar::saveAsSlot);
  runPopup();
}

void PopupToolBar::saveSlot() {
  // accept ends the popup's exec, but runPopup resumes only after this slot returns, so saveSignal
  // goes out before dropPopup runs.
  acceptPopup();
  emit saveSignal();
}

void PopupToolBar::saveAsSlot() {
  acceptPopup();
  emit saveAsSignal();
}
