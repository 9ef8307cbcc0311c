/*
 * Hosts the document view and leaves drawing, input, zoom and scrolling to a handler that
 * setViewMode creates. Without a handler, events are dropped and queries give fixed answers.
 * Shortcuts are tried before the handler sees a key and leave the widget as signals. The selection
 * is saved from and restored to the engine through the shared file bridge.
 */
#include "lanternarium/DLNTRScrollView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QtDebug>

#include "framework/app/PlatformUtilities.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LNTRSlideViewHandler.h"
#include "lanternarium/LntrResults.h"

DLNTRScrollView::DLNTRScrollView(QWidget* parent) : QAbstractScrollArea(parent) {}

DLNTRScrollView::~DLNTRScrollView() = default;

void DLNTRScrollView::setViewMode(int mode) {
  // The slide number lives in the handler, so it is read before the reset and given to the new
  // one. Without an old handler it stays 0.
  int slide = 0;
  if (handler != nullptr) {
    slide = handler->currentSlide();
    if (handler->viewMode() == mode) {
      return;
    }
    // The old handler is destroyed before a new one is built on the same widget, so two never
    // exist side by side.
    handler.reset();
  }
  // The outline and notes views come with their own handlers; until then those modes stay empty.
  if (mode == LNTR_VIEW_SLIDE) {
    qDebug() << "DLNTRScrollView - switching to slide view";
    handler = std::make_unique<LNTRSlideViewHandler>(this, file);
  }
  if (handler != nullptr) {
    handler->activate(slide);
  }
  viewport()->update();
}

// 3 means that no handler is active; it lies outside the modes 0 to 2 that restoreSelection
// accepts.
int DLNTRScrollView::viewMode() const { return handler != nullptr ? handler->viewMode() : 3; }

void DLNTRScrollView::stopRenderingThreads() {
  if (handler != nullptr) {
    handler->stopRenderingThreads();
  }
}

int DLNTRScrollView::currentSlide() const { return handler != nullptr ? handler->currentSlide() : 0; }

void DLNTRScrollView::goToSlide(int32_t slide) {
  if (handler != nullptr) {
    handler->goToSlide(slide);
  }
}

void DLNTRScrollView::setZoom(int level) {
  // The signal goes out only if the handler reports true, so a refused level is not announced.
  if (handler != nullptr && handler->setZoom(level)) {
    emit zoomLevelChanged(level);
  }
}

DZoomSlider* DLNTRScrollView::createZoomSlider() {
  return handler != nullptr ? handler->createZoomSlider(this) : nullptr;
}

void DLNTRScrollView::announceZoomLevel() {
  if (handler != nullptr) {
    emit zoomLevelChanged(handler->zoomLevel());
  }
}

void DLNTRScrollView::saveSelection() {
  if (file == nullptr) {
    return;
  }
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  int32_t slide = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  // On failure the selection saved earlier stays as it was. The slide is fetched because the call
  // returns it, but it is not kept, as setSelection takes none.
  if (file->getSelection(&mode, &slide, &start, &end) == lntrOk) {
    savedMode = static_cast<int32_t>(mode);
    savedStart = start;
    savedEnd = end;
  }
}

uint32_t DLNTRScrollView::restoreSelection() {
  // With nothing usable saved this counts as success and the engine is not asked.
  if (file == nullptr || savedMode < 0 || savedMode > 2) {
    return lntrOk;
  }
  return file->setSelection(static_cast<lntr_view_mode>(savedMode), savedStart, savedEnd);
}

void DLNTRScrollView::mousePressEvent(QMouseEvent* event) {
  if (handler != nullptr) handler->mousePressEvent(event);
}

void DLNTRScrollView::mouseReleaseEvent(QMouseEvent* event) {
  if (handler != nullptr) handler->mouseReleaseEvent(event);
}

void DLNTRScrollView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (handler != nullptr) handler->mouseDoubleClickEvent(event);
}

void DLNTRScrollView::mouseMoveEvent(QMouseEvent* event) {
  if (handler != nullptr) handler->mouseMoveEvent(event);
}

// Shortcuts work even without a handler. The first match wins and ends the event, so the handler
// never sees that key.
void DLNTRScrollView::keyPressEvent(QKeyEvent* event) {
  struct Shortcut {
    const char* text;
    void (DLNTRScrollView::*signal)();
  };
  static const Shortcut kShortcuts[] = {
      {"New&N", &DLNTRScrollView::newFileSignal},     {"Save&S", &DLNTRScrollView::saveFileSignal},
      {"Open&O", &DLNTRScrollView::openFileSignal},   {"Goto&G", &DLNTRScrollView::gotoSlideSignal},
      {"Find&F", &DLNTRScrollView::findSignal},
  };
  const QKeySequence pressed = pressedKeys(event);
  for (const Shortcut& shortcut : kShortcuts) {
    if (matchesMnemonic(pressed, shortcut.text)) {
      // The table holds pointers to signals, which are ordinary member functions; calling one
      // through the pointer emits it.
      emit(this->*shortcut.signal)();
      return;
    }
  }
  if (handler != nullptr) handler->keyPressEvent(event);
}

// QAbstractScrollArea delivers the viewport's paint events here, so painting must open its painter
// on viewport() and not on this widget.
void DLNTRScrollView::paintEvent(QPaintEvent* event) {
  if (handler != nullptr) handler->paintEvent(event);
}

void DLNTRScrollView::resizeEvent(QResizeEvent* event) {
  if (handler != nullptr) handler->resizeEvent(event);
}

void DLNTRScrollView::scrollContentsBy(int dx, int dy) {
  if (handler == nullptr) {
    return;
  }
  // The handler gets both the movement and the new scroll bar values. The base class version does
  // nothing, so the update below is what makes the move visible.
  handler->scrollContentsBy(dx, dy, horizontalScrollBar()->value(), verticalScrollBar()->value());
  viewport()->update();
}
