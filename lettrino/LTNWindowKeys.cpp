// What the view's keys ask of the window: the pagination the caret moves in, the zoom, the
// clipboard (not offered by this window yet) and the layout notice.
#include "lettrino/LTNWindow.h"

#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LtnResults.h"

ltn_pagination* LTNWindow::keyPagination() {
  ViewModePagination* pagination = currentPagination();
  return pagination != nullptr ? pagination->handle : nullptr;
}

uint32_t LTNWindow::copySelection() { return ltnErrNotImplemented; }

uint32_t LTNWindow::cutSelection() { return ltnErrNotImplemented; }

uint32_t LTNWindow::pasteClipboard() { return ltnErrNotImplemented; }

bool LTNWindow::isFullScreen() const { return QWidget::isFullScreen(); }

void LTNWindow::requestZoom(int32_t zoom) { view->setZoom(zoom); }
