// The window's bars: the toolbar over the view, the find bar under it, and their connections; the
// slide picker and the slide sorter they open.
#include <QLayout>

#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/LNTRFindToolbar.h"
#include "lanternarium/LNTRSlidePicker.h"
#include "lanternarium/LNTRSlideSorter.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/LNTRWindow.h"

// Needs the bridge and must run before buildViews, which adjusts the toolbar to the view mode. The
// popup signals for indent and slide are not connected here, as the toolbar answers them itself.
void LNTRWindow::buildToolBar() {
  toolBar = new LNTRToolBar(file.get());
  toolBar->setupActions();
  addToolBar(toolBar);
  connect(toolBar, &LNTRToolBar::saveSignal, this, &LNTRWindow::saveSlot);
  connect(toolBar, &LNTRToolBar::saveAsSignal, this, &LNTRWindow::saveAsSlot);
  connect(toolBar, &LNTRToolBar::zoomSignal, this, &LNTRWindow::zoomSlot);
  connect(toolBar, &LNTRToolBar::findSignal, this, &LNTRWindow::findSlot);
  connect(toolBar, &LNTRToolBar::sendSignal, this, &LNTRWindow::sendSlot);
  connect(toolBar, &LNTRToolBar::fullscreenSignal, this, &LNTRWindow::fullscreenSlot);
  connect(toolBar, &LNTRToolBar::gotoSlideSignal, this, &LNTRWindow::gotoSlideSlot);
  connect(toolBar, &LNTRToolBar::increaseIndentOutlineSignal, this, &LNTRWindow::increaseIndentOutlineSlot);
  connect(toolBar, &LNTRToolBar::decreaseIndentOutlineSignal, this, &LNTRWindow::decreaseIndentOutlineSlot);
  connect(toolBar, &LNTRToolBar::newSlideOutlineSignal, this, &LNTRWindow::newSlideOutlineSlot);
  connect(toolBar, &LNTRToolBar::duplicateSlideOutlineSignal, this, &LNTRWindow::duplicateSlideOutlineSlot);
  connect(toolBar, &LNTRToolBar::deleteSlideOutlineSignal, this, &LNTRWindow::deleteSlideOutlineSlot);
  // This one runs the other way, from the bridge to the toolbar: a view that shows a slide emits
  // it on the bridge, and the counter follows without knowing the view.
  connect(file.get(), &DLNTRFile::slideChanged, toolBar, &LNTRToolBar::slideChanged);
}

// Must run after the view is created, since the last two connections start from it.
void LNTRWindow::buildFindToolbar(QLayout* layout) {
  findToolbar = new LNTRFindToolbar(file.get(), this);
  findToolbar->setupUi();
  // A hidden widget takes no room in the layout, so the view fills the window until a search
  // begins.
  findToolbar->hide();
  layout->addWidget(findToolbar);
  connect(findToolbar, &LNTRFindToolbar::slideChanged, this, &LNTRWindow::goToSlide);
  connect(findToolbar, &LNTRFindToolbar::closeToolbarSignal, this, &LNTRWindow::onCloseFindToolbar);
  // The finish signals cross over: a search done in the slide view leads to the outline, and one
  // done in the outline leads back to the slide view.
  connect(findToolbar, &LNTRFindToolbar::searchInSlideViewFinished, this, &LNTRWindow::setOutlineViewMode);
  connect(findToolbar, &LNTRFindToolbar::searchInOutlineViewFinished, this, &LNTRWindow::setSlideViewMode);
  connect(view, &DLNTRScrollView::findSignal, this, &LNTRWindow::findSlot);
  connect(view, &DLNTRScrollView::gotoSlideSignal, this, &LNTRWindow::gotoSlideSlot);
}

// Call it after the scroll view has changed mode, as currentSlide is read from that view. The
// toolbar must exist; the find bar may still be missing.
void LNTRWindow::barsFollowViewMode(lntr_view_mode mode) {
  toolBar->updateViewMode(mode);
  // A hidden bar has no find run: the Find command starts one for the view it finds.
  if (findToolbar != nullptr && findToolbar->isVisible()) {
    findToolbar->setSearchView(mode, currentSlide());
  }
}

void LNTRWindow::showToolBar(bool shown) { toolBar->setVisible(shown); }

// Nothing here remembers what was visible, so whoever hides the bars must decide what to show
// again.
void LNTRWindow::hideBars() {
  showToolBar(false);
  if (findToolbar != nullptr) {
    findToolbar->hide();
  }
}

// The find bar takes the toolbar's place until onCloseFindToolbar swaps them back.
void LNTRWindow::findSlot() {
  showToolBar(false);
  if (findToolbar == nullptr) {
    return;
  }
  findToolbar->focusAndStartSearch();
  findToolbar->show();
  // Catches up with mode changes made while the bar was hidden, which barsFollowViewMode did not
  // pass on.
  findToolbar->setSearchView(viewMode(), currentSlide());
}

void LNTRWindow::onCloseFindToolbar() {
  showToolBar(true);
  if (findToolbar != nullptr) {
    findToolbar->hide();
  }
}

void LNTRWindow::gotoSlideSlot() {
  LNTRSlidePicker picker(this, file.get());
  // exec keeps its own event loop running until the picker closes, so the picker can live on the
  // stack. Its return value is not used; what it is to change, it has to reach through the window
  // or the bridge.
  picker.exec();
}

void LNTRWindow::slideSorterActionSlot() {
  LNTRSlideSorter sorter(this, file.get());
  // Works as the picker does: modal, on the stack and with its return value unused.
  sorter.exec();
}
