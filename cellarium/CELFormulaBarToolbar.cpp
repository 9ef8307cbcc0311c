/*
 * Lays out the row of widgets around the formula bar and passes its button clicks on to the bar or
 * to modal dialogs. Each widget sits in an action, and those actions are what chart mode shows or
 * hides. Accept and cancel follow the bar's focus signal together with its navigation mode.
 * createActions has to run before the other slots, which use the actions, buttons and bar it
 * stores.
 */
#include "cellarium/CELFormulaBarToolbar.h"

#include <QIcon>
#include <QToolButton>
#include <QWidgetAction>
#include <QtDebug>

#include "cellarium/CELChartLegendDialog.h"
#include "cellarium/CELExpandFormulaBarDialog.h"
#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELInsertFunctionDialog.h"
#include "cellarium/CELLabel.h"
#include "cellarium/CELWindow.h"
#include "cellarium/EngineResults.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"

namespace {

const int kButtonSize = 32;
const int kSelectorHeight = 41;
const char kCancelIcon[] = "FormulaBarCancel.png";
const char kAcceptIcon[] = "FormulaBarAccept.png";
const char kFunctionIcon[] = "FormulaBarFunction.png";
const char kExpandIcon[] = "FormulaBarExpand.png";

// The action takes ownership of the widget, and the toolbar owns the action. Callers that must
// hide the widget later keep the returned action, since a toolbar item's visibility is governed by
// its action.
QAction* addWidgetAction(QToolBar* bar, QWidget* widget) {
  auto* action = new QWidgetAction(bar);
  action->setDefaultWidget(widget);
  bar->addAction(action);
  return action;
}

}  // namespace

CELFormulaBarToolbar::CELFormulaBarToolbar(CELWindow* window)
    : QToolBar(nullptr), window(window), blankPixmap(kButtonSize, kButtonSize) {
  // A new pixmap has undefined contents until it is filled.
  blankPixmap.fill(Qt::transparent);
}

// Pass null for made when the button itself is not needed later; only accept and cancel are kept,
// because their icons change.
QAction* CELFormulaBarToolbar::addButton(const char* iconName, void (CELFormulaBarToolbar::*slot)(bool),
                                         QToolButton** made) {
  auto* button = new QToolButton();
  button->setIcon(QIcon(iconPath(iconName)));
  button->setFixedSize(kButtonSize, kButtonSize);
  connect(button, &QToolButton::clicked, this, slot);
  if (made != nullptr) *made = button;
  return addWidgetAction(this, button);
}

// The order of the calls is the order of the items in the row. The row starts in cell mode, with
// the spacer and the legend button hidden.
void CELFormulaBarToolbar::createActions(CELLabel* label, CELFormulaBar* bar, QWidget* sheetSelector) {
  formulaBar = bar;
  labelAction = addWidgetAction(this, label);
  cancelAction = addButton(kCancelIcon, &CELFormulaBarToolbar::cancelClicked, &cancelButton);
  acceptAction = addButton(kAcceptIcon, &CELFormulaBarToolbar::acceptClicked, &acceptButton);
  functionAction = addButton(kFunctionIcon, &CELFormulaBarToolbar::functionClicked, nullptr);
  formulaBarAction = addWidgetAction(this, bar);
  connect(bar, &CELFormulaBar::onChangedFocus, this, &CELFormulaBarToolbar::onChangedFocus);
  expandAction = addButton(kExpandIcon, &CELFormulaBarToolbar::expandClicked, nullptr);

  auto* legendButton = new QToolButton();
  legendButton->setText(translatedText("Chart legend"));
  legendButton->setFixedHeight(kButtonSize);
  connect(legendButton, &QToolButton::clicked, this, &CELFormulaBarToolbar::chartLegendClicked);
  chartLegendAction = addWidgetAction(this, legendButton);

  auto* spacer = new QWidget();
  // In chart mode this expanding widget takes up the width left by the hidden formula bar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  spacer->hide();
  spacerAction = addWidgetAction(this, spacer);
  spacerAction->setVisible(false);
  chartLegendAction->setVisible(false);

  if (sheetSelector != nullptr) {
    // Raises a smaller minimum height but does not lower a larger one: 30 becomes 41, while 60
    // stays 60.
    sheetSelector->setMinimumHeight(std::max(sheetSelector->minimumHeight(), kSelectorHeight));
    addWidgetAction(this, sheetSelector);
  }
  // Context menu requests are not deferred to the parent widget either.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Sets the initial disabled look; it must come after the accept and cancel actions and buttons
  // exist.
  onChangedFocus(false);
}

bool CELFormulaBarToolbar::acceptEnabled() const { return acceptAction != nullptr && acceptAction->isEnabled(); }

void CELFormulaBarToolbar::onChangedFocus(bool focused) {
  qDebug() << "CELFormulaBarToolbar::onChangedFocus(" << (focused ? "true" : "false") << ") entered";
  // When the user taps the grid in the middle of a formula, the bar loses focus but is already
  // pointing, so accept and cancel remain usable.
  bool enabled = focused || (formulaBar != nullptr && formulaBar->navigationMode() == PointReferenceMode);
  acceptAction->setEnabled(enabled);
  cancelAction->setEnabled(enabled);
  acceptButton->setEnabled(enabled);
  cancelButton->setEnabled(enabled);
  // A blank icon hides the picture while the fixed-size button keeps its place, so the row does
  // not shift.
  acceptButton->setIcon(enabled ? QIcon(iconPath(kAcceptIcon)) : QIcon(blankPixmap));
  cancelButton->setIcon(enabled ? QIcon(iconPath(kCancelIcon)) : QIcon(blankPixmap));
  update();
  qDebug() << "CELFormulaBarToolbar::onChangedFocus(" << (focused ? "true" : "false") << ") left";
}

void CELFormulaBarToolbar::chartSheetModeSlot(bool chart) {
  for (QAction* action : {formulaBarAction, acceptAction, cancelAction, expandAction, functionAction, labelAction}) {
    action->setVisible(!chart);
  }
  spacerAction->setVisible(chart);
  chartLegendAction->setVisible(chart);
}

void CELFormulaBarToolbar::acceptClicked(bool) { formulaBar->acceptEdit(); }

void CELFormulaBarToolbar::cancelClicked(bool) { formulaBar->cancelEdit(); }

void CELFormulaBarToolbar::functionClicked(bool) {
  CELInsertFunctionDialog dialog(this);
  // The function name arrives while exec() is still running; the connection ends with the dialog.
  connect(&dialog, &CELInsertFunctionDialog::insertFunction, formulaBar, &CELFormulaBar::insertFunction);
  dialog.exec();
}

void CELFormulaBarToolbar::expandClicked(bool) {
  {
    // The inner scope destroys the dialog before the bar takes the selection and the focus.
    CELExpandFormulaBarDialog dialog(window, formulaBar);
    dialog.exec();
  }
  formulaBar->onChangeNavToFormulaBar();
  formulaBar->setFocus(Qt::OtherFocusReason);
}

void CELFormulaBarToolbar::chartLegendClicked(bool) {
  // A sheet without a chart, or a chart that cannot be described, shows nothing.
  CELChartLegendDialog dialog(this);
  if (dialog.buildLegend(window->bridge()) == celOk) {
    dialog.exec();
  }
}
