/*
 * Sizes the scrollable content, paints the caret over the tiles and passes on zoom requests for
 * one view mode of a document. A stored character range takes effect only when GetContentsSize
 * next runs, which then crops the file to that range and reports the cropped height. The caret is
 * kept in content coordinates and is shifted by the scroll bar values both for painting and for
 * requesting repaints. Zoom steps change no state here: they end in the zoomLevelChanged signal,
 * and the window remains the source of the current zoom.
 */
#include "lettrino/DLTNScrollViewPane.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <QtDebug>

#include <algorithm>

#include "framework/bridge/EngineCheckout.h"
#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/FirstTileProbe.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/ILTNWindow.h"

DLTNScrollViewPane::DLTNScrollViewPane(QWidget* parent, ltn_view_mode view) : DScrollViewPane(parent), view(view) {
  // The mouse handlers use the timers created here without a null check, so this must run before
  // any event arrives.
  setUpPointer();
}

void DLTNScrollViewPane::setCharacterRange(uint32_t start, uint32_t end) {
  rangeStart = start;
  rangeEnd = end;
}

int32_t DLTNScrollViewPane::layoutWidth(int32_t zoom) const {
  // The size hint rather than the bar's present width keeps the result the same when the bar
  // appears: 800 with a hint of 20 gives 780, or 1560 at zoom 200.
  const int32_t width = contentsRect().width() - verticalScrollBar()->sizeHint().width();
  return zoom == 200 ? width * 2 : width;
}

int32_t DLTNScrollViewPane::visibleHeight() const { return contentsRect().height() + 2; }

int32_t DLTNScrollViewPane::cropToRange(DLTNFile* file, ltn_pagination* pagination) {
  ofc_rect rects[3] = {};
  uint32_t count = 0;
  const uint32_t result = file->locateCharacterRange(pagination, view, rangeStart, rangeEnd, rects, &count);
  if (result != 0 || count == 0) {
    file->setCrop(0, -1);
    return -1;
  }
  // The sums are 64-bit so that y plus height cannot overflow before the range check below.
  // Rectangles at y 100, height 20 and y 120, height 30 give a crop of 100 to 150 and a returned
  // height of 50.
  int64_t top = rects[0].y;
  int64_t bottom = int64_t{rects[0].y} + rects[0].height;
  // The count may exceed the array, so no more than the three stored rectangles are read.
  for (uint32_t i = 1; i < std::min(count, 3u); ++i) {
    top = std::min<int64_t>(top, rects[i].y);
    bottom = std::max<int64_t>(bottom, int64_t{rects[i].y} + rects[i].height);
  }
  if (top < 0 || bottom > INT32_MAX) {
    file->setCrop(0, -1);
    return -1;
  }
  file->setCrop(static_cast<int32_t>(top), static_cast<int32_t>(bottom));
  return static_cast<int32_t>(bottom - top);
}

int32_t DLTNScrollViewPane::GetContentsSize(unsigned int* width, unsigned int* height) {
  auto* file = static_cast<DLTNFile*>(bridge);
  // Without its window the view is as wide as it is and as high as the window last said.
  int32_t contentWidth = viewport()->width();
  int32_t contentHeight = scene != nullptr ? static_cast<int32_t>(scene->sceneRect().height()) : 0;
  if (window != nullptr && file != nullptr) {
    // Held to the end of this block, because cropToRange expects the bridge to be held.
    EngineCheckout checkout(file);
    contentWidth = window->contentWidth();
    ViewModePagination* record = window->currentPagination();
    if (file->paginationState() == 2 && record != nullptr && record->handle != nullptr) {
      int32_t laidOut = 0;
      const uint32_t result = engineCall(ltn_pagination_get_view_height, record->handle, view, &laidOut);
      // On failure the caller's width and height stay unwritten.
      if (result != 0) return static_cast<int32_t>(result);
      contentHeight = laidOut;
      const bool ranged = rangeStart != 0 || rangeEnd != UINT32_MAX;
      // With the default range the crop is left untouched; a range that cannot be located gives -1
      // and keeps the full laid-out height.
      const int32_t cropped = ranged ? cropToRange(file, record->handle) : -1;
      if (cropped >= 0) contentHeight = cropped;
    }
    // While the layout grows, the rows announced so far; never less than the view.
    contentHeight = std::max(contentHeight, window->visibleHeight());
    qDebug() << "Content Size Requested: [" << contentWidth << ", " << contentHeight << "]";
  }
  if (width != nullptr) *width = static_cast<unsigned int>(std::max(contentWidth, 0));
  if (height != nullptr) *height = static_cast<unsigned int>(std::max(contentHeight, 0));
  return 0;
}

int32_t DLTNScrollViewPane::DrawOverlays(QPaintEvent* event) {
  // The qualified call is needed because the inherited member named scene hides QGraphicsView's
  // function.
  if (FirstTileProbe::armed() && event != nullptr && QGraphicsView::scene() != nullptr &&
      !QGraphicsView::scene()->items(mapToScene(event->rect()).boundingRect()).isEmpty()) {
    FirstTileProbe::tileShown();
  }
  if (caret.width() >= 0 && hasFocus()) {
    QPainter painter(viewport());
    const QRect onScreen = caret.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.fillRect(onScreen.adjusted(0, 0, onScreen.width() == 0 ? 1 : 0, 0), Qt::black);
  }
  return 0;
}

void DLTNScrollViewPane::repaintContentArea(const QRect& area) {
  if (viewport() == nullptr) return;
  // One pixel more on each side: a caret of width 0 is drawn one pixel wide.
  viewport()->update(
      area.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value()).adjusted(-1, -1, 1, 1));
}

void DLTNScrollViewPane::invalidateRect(const QRect& area) {
  if (renderer == nullptr || area.width() <= 0 || area.height() <= 0) return;
  // Cached tiles must go before rendering, or the old content could be shown again.
  renderer->tileCache()->invalidateArea(area.x(), area.y(), area.width(), area.height());
  renderVisibleArea();
}

void DLTNScrollViewPane::showCaret(const QRect& place) {
  hideCaret();
  caret = place;
  if (caret.width() >= 0) repaintContentArea(caret);
}

void DLTNScrollViewPane::hideCaret() {
  if (caret.width() < 0) return;
  // The old place is copied because the field is reset before its area is repainted.
  const QRect former = caret;
  caret = QRect(0, 0, -1, 0);
  repaintContentArea(former);
}

int DLTNScrollViewPane::setZoom(int zoom) {
  const int current = window != nullptr ? window->currentZoom() : kZoomStep;
  // The unsigned comparison also refuses negative values: a step down from 0 gives -100, which
  // wraps far above 200.
  if (static_cast<unsigned int>(zoom) <= static_cast<unsigned int>(kMaximumZoom) && zoom != current) {
    emit zoomLevelChanged(zoom);
  }
  return 0;
}

int DLTNScrollViewPane::zoomIn() {
  if (view != LTN_VIEW_MODE_MAIN || window == nullptr) return 0;
  return setZoom(window->currentZoom() + kZoomStep);
}

int DLTNScrollViewPane::zoomOut() {
  if (view != LTN_VIEW_MODE_MAIN || window == nullptr) return 0;
  return setZoom(window->currentZoom() - kZoomStep);
}

void DLTNScrollViewPane::announceZoom() { emit zoomLevelChanged(window != nullptr ? window->currentZoom() : kZoomStep); }

