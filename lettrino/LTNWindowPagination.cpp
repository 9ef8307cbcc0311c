// The window's layout in the background: zoom slots, the layout task, its height steps, zoom
// changes and resizes, the progress bar and layout failures.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QThread>
#include <QtDebug>

#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/tiles/FirstTileProbe.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"

namespace {

// The view grows in rows of this height during the first layout (one tile row).
constexpr int32_t kHeightStep = 320;
// Characters laid out per chunk. The engine's own choice, a tenth of the document, holds the engine
// for a second or more in a long document, and the view can neither paint nor scroll meanwhile.
constexpr int32_t kLayoutChunk = 20000;
// Widths below this are not worth laying the document out again for.
constexpr int32_t kSmallestRelayoutWidth = 400;
// The size the other view modes (notes, comments, text boxes) are laid out to.
constexpr int32_t kSideViewWidth = 776;
constexpr int32_t kSideViewHeight = 250;
// The zoom values of the slider, and the cache limit of the largest one.
constexpr int32_t kZoomSmall = 0;
constexpr int32_t kZoomNormal = 100;
constexpr int32_t kZoomLarge = 200;
constexpr uint32_t kLargeZoomPictureCache = 0x01000000;
// Above this resolution, widths and heights are doubled.
constexpr uint32_t kNormalDpi = 144;

struct LayoutScale {
  uint32_t dpi;
  uint32_t pictureCache;
};

LayoutScale scaleOfZoom(int32_t zoom) {
  switch (zoom) {
    case kZoomSmall:
      return {72, 0};
    case kZoomNormal:
      return {kNormalDpi, 0};
    case kZoomLarge:
      return {198, kLargeZoomPictureCache};
    default:
      return {static_cast<uint32_t>(zoom), 0};
  }
}

void cursorChangeThunk(bool shown, void* window) {
  if (window != nullptr) static_cast<ILTNWindow*>(window)->CursorChangeCallback(shown);
}

}  // namespace

void cursorChangeCallbackThunk(bool shown, void* window) { cursorChangeThunk(shown, window); }

int32_t LTNWindow::startZoom() {
  // A stored value other than the slider's three reads as the usual one.
  int32_t zoom = DApplicationSettings::instance()->value("ZoomLevel");
  if (!DApplicationSettings::instance()->contains("ZoomLevel")) return kZoomNormal;
  return zoom == kZoomSmall || zoom == kZoomNormal || zoom == kZoomLarge ? zoom : kZoomNormal;
}

void LTNWindow::resetSlots() {
  EngineCheckout checkout(file.get());
  for (ZoomSlot& slot : zoomSlots) slot = ZoomSlot{};
  currentSlot = -1;
  requestedSlot = -1;
  topOffset = 0;
  file->setPagination(nullptr);
}

ZoomSlot* LTNWindow::currentZoomSlot() {
  return const_cast<ZoomSlot*>(static_cast<const LTNWindow*>(this)->currentZoomSlot());
}

const ZoomSlot* LTNWindow::currentZoomSlot() const {
  if (currentSlot < 0) return nullptr;
  if (zoomSlots[currentSlot].zoom == -1) {
    qDebug() << "! Pagination not initialized";
    return nullptr;
  }
  return &zoomSlots[currentSlot];
}

int32_t LTNWindow::slotOfZoom(int32_t zoom) const {
  for (int i = 0; i < kZoomSlots; ++i) {
    if (zoomSlots[i].zoom == zoom) return i;
  }
  return -1;
}

ViewModePagination* LTNWindow::currentPagination() { return paginationAt(LTN_VIEW_MODE_MAIN); }

ViewModePagination* LTNWindow::paginationAt(ltn_view_mode mode) {
  if (static_cast<uint32_t>(mode) >= static_cast<uint32_t>(ZoomSlot::kViewModes)) return nullptr;
  EngineCheckout checkout(file.get());
  ZoomSlot* slot = currentZoomSlot();
  return slot != nullptr ? &slot->views[mode] : nullptr;
}

int32_t LTNWindow::currentZoom() const {
  EngineCheckout checkout(file.get());
  if (requestedSlot >= 0) return zoomSlots[requestedSlot].zoom;
  if (currentSlot >= 0) return zoomSlots[currentSlot].zoom;
  return kZoomNormal;
}

ZoomSlot LTNWindow::zoomSlot(int index) const {
  EngineCheckout checkout(file.get());
  return index >= 0 && index < kZoomSlots ? zoomSlots[index] : ZoomSlot{};
}

int32_t LTNWindow::currentSlotIndex() const {
  EngineCheckout checkout(file.get());
  return currentSlot;
}

int32_t LTNWindow::requestedSlotIndex() const {
  EngineCheckout checkout(file.get());
  return requestedSlot;
}

void LTNWindow::initPagination(int32_t zoom) {
  bool stop = false;
  {
    EngineCheckout checkout(file.get());
    int32_t index = slotOfZoom(zoom);
    if (index >= 0) {
      qDebug().noquote() << QString("Zoom level %1 already initialized").arg(zoom);
      return;
    }
    index = slotOfZoom(-1);
    if (index < 0) {
      qDebug() << "! Running out of pagination slots.";
      return;
    }
    if (currentSlot == -1) {
      currentSlot = index;
      zoomSlots[index].zoom = zoom;
      file->setPagination(&zoomSlots[index].views[LTN_VIEW_MODE_MAIN]);
    } else {
      stop = zoomSlots[currentSlot].laidOut;
      requestedSlot = index;
      zoomSlots[index].zoom = zoom;
    }
  }
  // A running layout of a slot already laid out (after a resize, say) makes way for the new zoom;
  // the first layout of the current slot finishes first, and the task then lays the new one out.
  if (stop) {
    stopPagination();
    qDebug() << "Canceling pagination during initPagination()";
  }
  schedulePagination();
}

void LTNWindow::measureLayout() {
  layoutWidth = view->contentsRect().width() - view->verticalScrollBar()->sizeHint().width();
  layoutHeight = visibleHeight();
  QColor colour = palette().color(QPalette::Highlight);
  highlight = ofc_rgb_value{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                            static_cast<uint8_t>(colour.blue())};
}

void LTNWindow::schedulePagination() {
  if (view == nullptr || file == nullptr) return;
  bool needed = false;
  {
    EngineCheckout checkout(file.get());
    measureLayout();
    if (layoutWidth <= 0 || layoutHeight <= 0) return;
    const bool currentLaidOut = currentSlot >= 0 && zoomSlots[currentSlot].laidOut;
    if (!currentLaidOut && paginationTask.isRunning()) {
      qDebug() << (requestedSlot < 0 ? "Still paginating the app start zoom level"
                                     : "Still paginating the app start zoom level, prepared zoom level queued.");
      return;
    }
  }
  paginationTask.waitForFinished();
  {
    EngineCheckout checkout(file.get());
    needed = (currentSlot >= 0 && !zoomSlots[currentSlot].laidOut) ||
             (requestedSlot >= 0 && !zoomSlots[requestedSlot].laidOut);
  }
  if (needed) paginationTask.start([this] { PaginateDoc(); });
}

void LTNWindow::stopPagination() {
  if (!paginationTask.isRunning()) return;
  mCancelPagination = true;
  paginationTask.waitForFinished();
  if (mCancelPagination) qDebug() << "! mCancelPagination must be false ";
  qDebug() << "Pagination stopped.";
}

bool LTNWindow::paginationRunning() const { return paginationTask.isRunning(); }

void LTNWindow::waitForPagination() {
  // A completed layout posts its view work, which may schedule the next one.
  do {
    paginationTask.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  } while (paginationTask.isRunning());
}

void LTNWindow::PaginateDoc() {
  qDebug() << "LTNWindow::PaginateDoc() entered";
  // A zoom level requested during a layout is laid out by the same task right after it.
  bool another = true;
  while (another) {
    another = false;
    uint32_t result = paginateSlot(&another);
    if (result != ltnOk) {
      another = false;
      mCancelPagination = false;
      emit paginationErrorSignal(static_cast<int>(result));
    }
  }
}

void LTNWindow::releaseSlot(ZoomSlot* slot) {
  for (ViewModePagination& pagination : slot->views) {
    if (pagination.handle != nullptr) engineCall(ltn_release_pagination, &pagination.handle);
  }
}

void LTNWindow::releaseAllSlots() {
  EngineCheckout checkout(file.get());
  for (ZoomSlot& slot : zoomSlots) {
    if (slot.views[LTN_VIEW_MODE_MAIN].handle != nullptr) releaseSlot(&slot);
    slot.laidOut = false;
  }
  file->setPaginationState(0);
}

uint32_t LTNWindow::mainTextHeight(const ZoomSlot* slot, int32_t* height) const {
  return engineCall(ltn_pagination_get_view_height, slot->views[LTN_VIEW_MODE_MAIN].handle, LTN_VIEW_MODE_MAIN,
                    height);
}

uint32_t LTNWindow::paginateSlot(bool* another) {
  file->setPaginationState(0);
  ltn_file* engine = file->lockEngine();
  if (engine == nullptr) return ltnOk;
  auto leave = [this, &engine](uint32_t code) {
    file->unlockEngine(&engine);
    qDebug() << "LTNWindow::PaginateDoc() left with error: " << code;
    return code;
  };
  if (file->fileName().isEmpty() || currentSlot == -1) return leave(ltnOk);
  const bool initial = !zoomSlots[currentSlot].laidOut;
  const int32_t index = initial ? currentSlot : requestedSlot;
  if (!initial && (index < 0 || zoomSlots[index].laidOut)) {
    file->unlockEngine(&engine);
    return ltnOk;
  }
  ZoomSlot& slot = zoomSlots[index];
  qDebug().noquote() << (initial ? "Paginate initial zoom level " : "Paginate requested zoom level ") << slot.zoom;

  // Laid out again (after a resize): the old paginations go first, or they would stay in the
  // engine and follow every edit.
  releaseSlot(&slot);
  const LayoutScale scale = scaleOfZoom(currentZoom());
  const bool doubled = scale.dpi > kNormalDpi;
  uint32_t result = ltnOk;
  for (int mode = 0; mode < ZoomSlot::kViewModes; ++mode) {
    ViewModePagination& pagination = slot.views[mode];
    int32_t width = mode == 0 ? layoutWidth : kSideViewWidth;
    int32_t height = mode == 0 ? layoutHeight : kSideViewHeight;
    if (mode == 0) slot.layoutWidth = width;
    if (doubled) {
      width *= 2;
      height *= 2;
    }
    pagination = ViewModePagination{};
    pagination.width = width;
    pagination.height = height;
    pagination.textWidth = width;
    // A side view lays out its own story only: with all five, each of the four would lay the whole
    // main text out again.
    if (mode != LTN_VIEW_MODE_MAIN) pagination.viewMask = 1 << mode;
    ltn_pagination_settings settings{0, width, pagination.viewMask, height, width, pagination.margin, scale.dpi,
                                     scale.pictureCache};
    result = engineCall(ltn_file_initialize_word_wrap_pagination, engine, &settings, kLayoutChunk, &pagination.handle);
  }
  const ViewModePagination& main = slot.views[LTN_VIEW_MODE_MAIN];
  qDebug() << "Start word wrap pagination " << main.viewMask << main.width << main.height << main.textWidth
           << main.margin << "with err: " << result;
  file->unlockEngine(&engine);
  emit paginationProgress(0);

  uint32_t progress = 0;
  while (result == ltnOk) {
    engine = file->lockEngine();
    if (mCancelPagination || file->fileName().isEmpty()) {
      if (engine != nullptr) releaseSlot(&slot);
      file->setPaginationState(0);
      slot.heightMark = 0;
      mCancelPagination = false;
      file->unlockEngine(&engine);
      emit paginationProgress(100);
      qDebug() << "LTNWindow::PaginateDoc() left caused by cancel.";
      return ltnOk;
    }
    if (engine == nullptr) break;
    result = engineCall(ltn_pagination_process_chunk, slot.views[LTN_VIEW_MODE_MAIN].handle, &progress);
    if (!firstPaginationDone && result == ltnOk) result = ConditionallyUpdateHeight(&slot, engine);
    for (int mode = 1; mode < ZoomSlot::kViewModes; ++mode) {
      engineCall(ltn_pagination_process_chunk, slot.views[mode].handle, static_cast<uint32_t*>(nullptr));
    }
    file->unlockEngine(&engine);
    // The GUI and the renderer wait for the bridge between two chunks.
    QThread::yieldCurrentThread();
    emit paginationProgress(static_cast<int>(progress));
    qDebug().noquote() << QString(" Process chunk in zoom level %1 completed %2").arg(slot.zoom).arg(progress);
    // An engine that reports the whole document done has nothing left to lay out.
    if (result == ltnOk && progress >= 100) result = ltnPaginationComplete;
  }
  qDebug() << "Last chunk processed";
  emit paginationProgress(100);
  if (result == ltnPaginationComplete) {
    result = ltnOk;
    file->setPaginationState(2);
    qDebug() << "Pagination completed";
    FirstTileProbe::layoutComplete();
  }

  engine = file->lockEngine();
  if (result != ltnOk) return leave(result);
  if (engine == nullptr || file->fileName().isEmpty()) {
    file->unlockEngine(&engine);
  } else {
    int32_t height = 0;
    result = mainTextHeight(&slot, &height);
    if (result == ltnOk) {
      slot.heightMark = height;
      slot.contentHeight = height;
      if (height < layoutHeight) {
        file->setShortContentHeight(height);
        slot.contentHeight = layoutHeight;
      } else {
        file->setShortContentHeight(-1);
      }
      emit paginationCompleteSignal(slot.contentHeight);
      ILTNWindow* self = this;
      result = engineCall(ltn_file_register_callback, engine, LTN_CALLBACK_INVALIDATE_RECT,
                          reinterpret_cast<ltn_callback>(&invalidateRectCallbackThunk), static_cast<void*>(self));
      if (result == ltnOk) {
        result = engineCall(ltn_file_register_callback, engine, LTN_CALLBACK_CURSOR_CHANGE,
                            reinterpret_cast<ltn_callback>(&cursorChangeCallbackThunk), static_cast<void*>(self));
      }
      if (result == ltnOk) result = engineCall(ltn_file_set_highlight_color, engine, &highlight);
    }
    if (result != ltnOk) return leave(result);
    file->unlockEngine(&engine);
  }

  // Completion: the bookkeeping now, the view's part on the GUI thread.
  engine = file->lockEngine();
  bool switched = false;
  if (initial) {
    zoomSlots[index].laidOut = true;
    *another = requestedSlot >= 0 && !zoomSlots[requestedSlot].laidOut;
  } else {
    file->setPagination(&zoomSlots[index].views[LTN_VIEW_MODE_MAIN]);
    currentSlot = index;
    requestedSlot = -1;
    zoomSlots[index].laidOut = true;
    switched = true;
  }
  const int32_t zoom = zoomSlots[index].zoom;
  const uint32_t offset = topOffset;
  file->unlockEngine(&engine);
  qDebug() << "Finished pagination";
  mCancelPagination = false;
  firstPaginationDone = true;
  emit paginationFinishedSignal(switched, zoom, offset);
  qDebug() << "LTNWindow::PaginateDoc() left with error: " << ltnOk;
  return ltnOk;
}

void LTNWindow::paginationFinished(bool switched, int zoom, uint offset) {
  if (view == nullptr || file == nullptr || file->fileName().isEmpty()) return;
  if (switched) {
    if (zoomSlider != nullptr) zoomSlider->setCurrentZoom(zoom);
    scrollToOffset(offset);
    DApplicationSettings::instance()->setValue("ZoomLevel", zoom);
    qDebug() << "Reset scroll offset to " << offset;
  }
  view->refreshAll();
  refreshCursor();
  // Where the document shows on the screen, below the menu and the toolbar (screen tests).
  const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
  qDebug().noquote() << QString("Document view at %1 %2").arg(origin.x()).arg(origin.y());
}

void LTNWindow::scrollToOffset(uint32_t offset) {
  // The character is found with the bridge held (a layout may replace the pagination at any
  // other time); the view scrolls once the bridge is given back, its scroll reaching the tile
  // cache, which is never taken under the bridge.
  int32_t top = -1;
  {
    EngineCheckout checkout(file.get());
    const ZoomSlot* slot = currentZoomSlot();
    ofc_rect found[3] = {};
    uint32_t count = 0;
    if (slot != nullptr && slot->views[LTN_VIEW_MODE_MAIN].handle != nullptr && offset != UINT32_MAX &&
        file->locateCharacterRange(slot->views[LTN_VIEW_MODE_MAIN].handle, LTN_VIEW_MODE_MAIN, offset, offset + 1,
                                   found, &count) == ltnOk &&
        count > 0) {
      top = found[0].y - file->cropTop();
    }
  }
  if (top >= 0) view->scrollTo(0, top);
}

uint32_t LTNWindow::ConditionallyUpdateHeight(ZoomSlot* slot, ltn_file* engine) {
  qDebug() << "LTNWindow::ConditionallyUpdateHeight() entered";
  int32_t height = 0;
  uint32_t result = mainTextHeight(slot, &height);
  if (result == ltnOk) {
    const int32_t steps = height / kHeightStep;
    if (steps > 1 && steps > slot->heightMark) {
      emit paginationChunkSignal(steps * kHeightStep);
      slot->heightMark = steps;
      if (file->paginationState() != 1) {
        ILTNWindow* self = this;
        result = engineCall(ltn_file_register_callback, engine, LTN_CALLBACK_CURSOR_CHANGE,
                            reinterpret_cast<ltn_callback>(&cursorChangeCallbackThunk), static_cast<void*>(self));
        file->setPaginationState(1);
      }
    }
  }
  slot->contentHeight = result == ltnOk ? height : 0;
  qDebug() << "LTNWindow::ConditionallyUpdateHeight() left";
  return result;
}

void LTNWindow::zoomLevelChanged(int zoom) {
  qDebug() << "Change zoom level to " << zoom;
  if (file == nullptr || view == nullptr) return;
  uint32_t offset = 0;
  bool stop = false;
  int32_t index = -1;
  {
    EngineCheckout checkout(file.get());
    ZoomSlot* current = currentZoomSlot();
    if (current != nullptr &&
        file->characterOffsetAtPoint(current->views[LTN_VIEW_MODE_MAIN].handle, LTN_VIEW_MODE_MAIN, 0,
                                     view->verticalScrollBar()->value(), &offset) != ltnOk) {
      offset = 0;
    }
    topOffset = offset;
    qDebug().noquote() << QString("Save current offset [%1]").arg(offset);
    index = slotOfZoom(zoom);
    if (index >= 0 && !zoomSlots[index].laidOut) stop = current != nullptr && current->laidOut;
  }
  if (index < 0) {
    initPagination(zoom);
    return;
  }
  bool laidOut = false;
  int32_t height = 0;
  {
    EngineCheckout checkout(file.get());
    laidOut = zoomSlots[index].laidOut;
    if (laidOut && index != currentSlot) {
      currentSlot = index;
      file->setPagination(&zoomSlots[index].views[LTN_VIEW_MODE_MAIN]);
      height = zoomSlots[index].contentHeight;
    } else if (laidOut) {
      index = -1;
    }
  }
  if (!laidOut) {
    if (stop) {
      stopPagination();
      qDebug() << "Canceling pagination during zoomLevelChanged()";
    }
    {
      EngineCheckout checkout(file.get());
      requestedSlot = index;
    }
    schedulePagination();
  } else if (index >= 0) {
    // The view is reached with the bridge given back (the renderer takes the cache, then the bridge).
    view->heightChangeSlot(height);
    scrollToOffset(offset);
    qDebug() << "Reset scroll offset to " << offset;
    DApplicationSettings::instance()->setValue("ZoomLevel", zoom);
    view->refreshAll();
  }
  refreshCursor();
}

void LTNWindow::viewResizedSlot() {
  qDebug() << "LTNWindow::viewResizedSlot() entered.";
  if (view == nullptr || file == nullptr || currentSlotIndex() < 0) {
    qDebug() << "LTNWindow::viewResizedSlot() left.";
    return;
  }
  // Both widths before doubling: compared at one scale, a resize at zoom 200 that leaves the
  // width as it was lays nothing out again.
  const int32_t width = view->contentsRect().width() - view->verticalScrollBar()->sizeHint().width();
  int32_t laidOutWidth = 0;
  bool scheduledAtWidth = false;
  {
    EngineCheckout checkout(file.get());
    const ZoomSlot* current = currentZoomSlot();
    laidOutWidth = current != nullptr ? current->layoutWidth : 0;
    // A layout already started at this width is not begun again.
    scheduledAtWidth = paginationRunning() && layoutWidth == width;
  }
  if (width == laidOutWidth || scheduledAtWidth) {
    qDebug() << "No width change since last pagination";
  } else if (width < kSmallestRelayoutWidth) {
    qDebug() << "Width too small to concider a new pagination.";
  } else {
    if (paginationRunning()) {
      stopPagination();
      qDebug() << "Canceling pagination during viewResizedSlot()";
    }
    {
      EngineCheckout checkout(file.get());
      for (ZoomSlot& slot : zoomSlots) slot.laidOut = false;
      requestedSlot = -1;
    }
    schedulePagination();
  }
  qDebug() << "LTNWindow::viewResizedSlot() left.";
}

void LTNWindow::showPaginationProgressState(int percent) {
  if (progressBar == nullptr && percent == 0) {
    progressBar = new QProgressBar(centralWidget());
    progressBar->adjustSize();
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->show();
  } else if (progressBar != nullptr && percent == 100) {
    delete progressBar;
    progressBar = nullptr;
  } else if (progressBar != nullptr) {
    progressBar->reset();
    progressBar->setValue(percent);
  }
}

void LTNWindow::paginationError(int code) {
  if (!firstPaginationDone) {
    QMaemo5InformationBox::information(
        nullptr,
        blackRichText(translatedText("This file cannot be opened because it is not a valid MS Word 97-2008 file.")),
        QMaemo5InformationBox::NoTimeout);
  } else {
    QMessageBox::critical(nullptr, translatedText("Pagination Error"),
                          translatedText("Error during pagination: %1").arg(code), QMessageBox::Ok);
  }
  close();
}

void LTNWindow::warnNotFullyLoaded() {
  if (firstPaginationDone) return;
  QMaemo5InformationBox::information(
      nullptr, blackRichText(translatedText("Unable access this feature until the document has been fully loaded.")),
      QMaemo5InformationBox::NoTimeout);
}

void LTNWindow::zoomActionSlot() {
  if (view == nullptr) return;
  if (zoomSlider != nullptr) {
    delete zoomSlider;
    zoomSlider = nullptr;
    view->setFocus();
    return;
  }
  zoomSlider = new DZoomSlider(DLTNScrollViewPane::kMinimumZoom, DLTNScrollViewPane::kMaximumZoom,
                               DLTNScrollViewPane::kZoomStep, view);
  zoomSlider->Init(true);
  connect(view, &DLTNScrollViewPane::zoomLevelChanged, zoomSlider, &DZoomSlider::setCurrentZoom);
  connect(zoomSlider, &DZoomSlider::zoomLevelChanged, view, &DLTNScrollViewPane::setZoom);
  view->announceZoom();
  zoomSlider->show();
}
