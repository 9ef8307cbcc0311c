// What the view's keys ask of the window: the pagination the caret moves in and the zoom (the
// clipboard is LTNWindowClipboard.cpp's).
#include "lettrino/LTNWindow.h"

#include "lettrino/DLTNScrollViewPane.h"

ltn_pagination* LTNWindow::keyPagination() {
  ViewModePagination* pagination = currentPagination();
  return pagination != nullptr ? pagination->handle : nullptr;
}

void LTNWindow::requestZoom(int32_t zoom) { view->setZoom(zoom); }
