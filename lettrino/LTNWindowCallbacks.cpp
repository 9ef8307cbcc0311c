// The engine's reports to the window: an area to draw again and the caret shown or hidden. They
// arrive inside an engine call, with the bridge held, on the thread that made the call; the view's
// part goes to it through queued signals and runs on the GUI thread once the bridge is given back.
#include <QRect>
#include <QtDebug>

#include "framework/bridge/EngineCheckout.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"

void invalidateRectCallbackThunk(ltn_pagination* pagination, ltn_view_mode view, const ofc_rect* rect, void* window) {
  if (window != nullptr) static_cast<ILTNWindow*>(window)->InvalidateRectCallback(pagination, view, rect);
}

void LTNWindow::InvalidateRectCallback(ltn_pagination* pagination, ltn_view_mode, const ofc_rect* rect) {
  if (file == nullptr || pagination == nullptr) return;
  {
    EngineCheckout checkout(file.get());
    ZoomSlot* slot = currentZoomSlot();
    // Only the main text of the zoom level shown is on screen.
    if (slot == nullptr || pagination != slot->views[LTN_VIEW_MODE_MAIN].handle) return;
    qDebug() << "LTNWindow::InvalidateRectCallback entered.";
    emit updateToolbarSignal();
    int32_t height = 0;
    if (mainTextHeight(slot, &height) == ltnOk) {
      // The visible height is the one measured for the layout: this may run on any thread.
      if (height < layoutHeight) {
        file->setShortContentHeight(height);
        height = layoutHeight;
      } else {
        file->setShortContentHeight(-1);
      }
      if (height != slot->contentHeight) {
        slot->contentHeight = height;
        emit editHeightChangeSignal(height);
      }
    }
  }
  if (rect != nullptr) emit areaChangedSignal(QRect(rect->x, rect->y, rect->width, rect->height));
  const int32_t result = refreshCursor();
  if (result != 0) qDebug() << "Error occured attempting to get new pagination height: " << result;
}

void LTNWindow::CursorChangeCallback(bool shown) {
  qDebug() << "CursorChangeCallback: " << (shown ? "true" : "false");
  if (shown) {
    showCursor();
    emit updateToolbarSignal();
  } else {
    hideCursor();
  }
}

void LTNWindow::hideCursor() {
  emit caretHiddenSignal();
  caretShown = false;
}

void LTNWindow::showCursor() {
  hideCursor();
  QRect caret;
  ltn_view_mode mode = LTN_VIEW_MODE_MAIN;
  if (file != nullptr && file->cursorRect(&caret, &mode) == ltnOk && caret.width() >= 0) emit caretShownSignal(caret);
  caretShown = true;
}

int32_t LTNWindow::refreshCursor() {
  if (file == nullptr) return static_cast<int32_t>(ltnErrNullPointer);
  QRect caret;
  // The bridge names no view mode when it has no caret to give.
  auto mode = static_cast<ltn_view_mode>(ZoomSlot::kViewModes);
  const uint32_t result = file->cursorRect(&caret, &mode);
  if (result == ltnOk && mode == LTN_VIEW_MODE_MAIN) {
    cursorChangeCallbackThunk(caret.width() >= 0, static_cast<ILTNWindow*>(this));
  }
  return static_cast<int32_t>(result);
}
