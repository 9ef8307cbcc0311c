/*
 * Fills toolActions, indexed by ActionIndex, and passes clicks on as signals. The indent and slide
 * buttons take a longer way: their signal comes back to a popup slot of this same object, which
 * builds a popup whose buttons close it and then emit the final command signal. The popup slots
 * need setupActions to have run, while uncheckZoom, updateViewMode and slideChanged test for a
 * null action and do nothing to the buttons before that.
 */
#include "lanternarium/LNTRToolBar.h"

#include <QAction>
#include <QIcon>
#include <QPushButton>
#include <QSizePolicy>

#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"
#include "framework/app/ThemeIcon.h"
#include "lanternarium/DLNTRFile.h"

namespace {

const int kMaximumHeight = 58;

QPushButton* iconButton(const char* icon) { return new QPushButton(QIcon(iconPath(icon)), QString()); }

}  // namespace

LNTRToolBar::LNTRToolBar(DLNTRFile* bridge) : file(bridge) {}

// Slide 2 of 10 reads "3 / 10" between its padding spaces.
QString LNTRToolBar::counterText(int32_t slide, int32_t count) {
  return QStringLiteral("  %1 / %2  ").arg(slide + 1).arg(count);
}

void LNTRToolBar::setupActions() {
  // Otherwise a right click or long press could open the main window's own menu, where a toolbar
  // can be hidden.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMaximumHeight(kMaximumHeight);
  toolActions[kSave] = addSaveAction();
  struct Button {
    int index;
    const char* icon;
    const char* text;
    void (LNTRToolBar::*signal)();
  };
  // The table's order is the order of the buttons on the bar; index says where each action is
  // kept.
  const Button buttons[] = {
      {kZoom, "ToolbarZoomIcon.png", "Zoom", &LNTRToolBar::zoomSignal},
      {kFind, "ToolbarFindIcon.png", "Find", &LNTRToolBar::findSignal},
      {kIndent, "Toolbar_Indent_Icon_48x48.png", "Indent", &LNTRToolBar::indentOutlinePopupSignal},
      {kSlide, "ToolbarSlideEdits.png", "Slide", &LNTRToolBar::slideOutlinePopupSignal},
      {kSend, "ToolbarSendIcon.png", "Send", &LNTRToolBar::sendSignal},
  };
  for (const Button& button : buttons) {
    toolActions[button.index] =
        addAction(QIcon(iconPath(button.icon)), translatedText(button.text), this, button.signal);
  }
  // The expanding spacer takes up the free width and so pushes the counter and the full screen
  // button to the far end.
  auto* spacer = new QWidget();
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  addWidget(spacer);
  // Has no icon, so its text shows; slideChanged later replaces this text with the counter.
  toolActions[kGotoSlide] = addAction(QIcon(), translatedText("Go to slide"), this, &LNTRToolBar::gotoSlideSignal);
  toolActions[kFullscreen] =
      addAction(themeIcon("general_fullsize"), translatedText("Fullscreen"), this, &LNTRToolBar::fullscreenSignal);
  // Qt flips the check mark on each click before zoomSignal goes out. uncheckZoom clears it with
  // setChecked, which does not trigger the action again.
  toolActions[kZoom]->setCheckable(true);
  toolActions[kZoom]->setChecked(false);
  watchButtons();
  connect(this, &LNTRToolBar::indentOutlinePopupSignal, this, &LNTRToolBar::indentOutlinePopupSlot);
  connect(this, &LNTRToolBar::slideOutlinePopupSignal, this, &LNTRToolBar::slideOutlinePopupSlot);
}

void LNTRToolBar::uncheckZoom() {
  if (toolActions[kZoom] != nullptr) toolActions[kZoom]->setChecked(false);
}

void LNTRToolBar::updateViewMode(lntr_view_mode mode) {
  // The counter's action stands for the whole setup: it is created after zoom, indent and slide,
  // so when it exists the other three do too.
  if (mode > LNTR_VIEW_NOTES || toolActions[kGotoSlide] == nullptr) return;
  toolActions[kGotoSlide]->setVisible(mode == LNTR_VIEW_SLIDE);
  toolActions[kZoom]->setVisible(mode == LNTR_VIEW_SLIDE);
  toolActions[kIndent]->setVisible(mode == LNTR_VIEW_OUTLINE);
  toolActions[kSlide]->setVisible(mode == LNTR_VIEW_OUTLINE);
}

void LNTRToolBar::slideChanged(int32_t slide) {
  int32_t count = 0;
  // A missing bridge or a failed count gives 0, so the counter for slide 0 then reads "1 / 0".
  if (file == nullptr || file->slideCount(&count) != 0) count = 0;
  if (toolActions[kGotoSlide] != nullptr) toolActions[kGotoSlide]->setText(counterText(slide, count));
}

void LNTRToolBar::indentOutlinePopupSlot() {
  QPushButton* increase = iconButton("Toolbar_Increase_Indent_Icon_48x48.png");
  QPushButton* decrease = iconButton("Toolbar_Decrease_Indent_Icon_48x48.png");
  makePopup(toolActions[kIndent], {increase, decrease});
  // Connected before runPopup, so the first click already finds its slot.
  connect(increase, &QPushButton::clicked, this, &LNTRToolBar::increaseIndentOutlineSlot);
  connect(decrease, &QPushButton::clicked, this, &LNTRToolBar::decreaseIndentOutlineSlot);
  runPopup();
}

void LNTRToolBar::slideOutlinePopupSlot() {
  QPushButton* insert = iconButton("ToolbarInsertSlide.png");
  QPushButton* duplicate = iconButton("ToolbarDuplicateSlide.png");
  QPushButton* remove = iconButton("ToolbarDeleteSlide.png");
  makePopup(toolActions[kSlide], {insert, duplicate, remove});
  connect(insert, &QPushButton::clicked, this, &LNTRToolBar::newSlideOutlineSlot);
  connect(duplicate, &QPushButton::clicked, this, &LNTRToolBar::duplicateSlideOutlineSlot);
  connect(remove, &QPushButton::clicked, this, &LNTRToolBar::deleteSlideOutlineSlot);
  runPopup();
}

// The popup is accepted before the signal goes out, so the command does not start under an open
// popup. The other four command slots keep the same order.
void LNTRToolBar::increaseIndentOutlineSlot() {
  acceptPopup();
  emit increaseIndentOutlineSignal();
}

void LNTRToolBar::decreaseIndentOutlineSlot() {
  acceptPopup();
  emit decreaseIndentOutlineSignal();
}

void LNTRToolBar::newSlideOutlineSlot() {
  acceptPopup();
  emit newSlideOutlineSignal();
}

void LNTRToolBar::duplicateSlideOutlineSlot() {
  acceptPopup();
  emit duplicateSlideOutlineSignal();
}

void LNTRToolBar::deleteSlideOutlineSlot() {
  acceptPopup();
  emit deleteSlideOutlineSignal();
}
