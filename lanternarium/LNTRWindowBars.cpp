// The window's bars: the toolbar over the view and its commands' connections.
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/LNTRWindow.h"

void LNTRWindow::buildToolBar() {
  toolBar = new LNTRToolBar(file.get());
  toolBar->setupActions();
  addToolBar(toolBar);
  connect(toolBar, &LNTRToolBar::saveSignal, this, &LNTRWindow::saveSlot);
  connect(toolBar, &LNTRToolBar::saveAsSignal, this, &LNTRWindow::saveAsSlot);
  connect(toolBar, &LNTRToolBar::zoomSignal, this, &LNTRWindow::zoomSlot);
  connect(toolBar, &LNTRToolBar::sendSignal, this, &LNTRWindow::sendSlot);
  connect(toolBar, &LNTRToolBar::fullscreenSignal, this, &LNTRWindow::fullscreenSlot);
  connect(toolBar, &LNTRToolBar::increaseIndentOutlineSignal, this, &LNTRWindow::increaseIndentOutlineSlot);
  connect(toolBar, &LNTRToolBar::decreaseIndentOutlineSignal, this, &LNTRWindow::decreaseIndentOutlineSlot);
  connect(toolBar, &LNTRToolBar::newSlideOutlineSignal, this, &LNTRWindow::newSlideOutlineSlot);
  connect(toolBar, &LNTRToolBar::duplicateSlideOutlineSignal, this, &LNTRWindow::duplicateSlideOutlineSlot);
  connect(toolBar, &LNTRToolBar::deleteSlideOutlineSignal, this, &LNTRWindow::deleteSlideOutlineSlot);
  connect(file.get(), &DLNTRFile::slideChanged, toolBar, &LNTRToolBar::slideChanged);
}

void LNTRWindow::barsFollowViewMode(lntr_view_mode mode) { toolBar->updateViewMode(mode); }

void LNTRWindow::showToolBar(bool shown) { toolBar->setVisible(shown); }

void LNTRWindow::hideBars() { showToolBar(false); }
