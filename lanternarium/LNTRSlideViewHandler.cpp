/*
 * Turns input into changes of slideIndex or zoom, and each change into a viewport update; the
 * paint then asks the cache for the pixmap of slideIndex. When the cache reports that slide
 * through pixmapReady, the viewport is painted again. The cache dimensions, the scroll ranges and
 * the scaled fallback drawing derive from contentWidth and contentHeight, so updateScrollRanges
 * must run after a change of zoom or area size. Paging ends in showSlide, which also emits the
 * bridge's slideChanged.
 */
#include "lanternarium/LNTRSlideViewHandler.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtDebug>

#include <algorithm>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/tiles/FirstTileProbe.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/SlideGestures.h"

namespace {

// Read in the constructor and written in setZoom; both must use the same key or a chosen zoom is
// not found again.
const char kZoomSetting[] = "SlideZoomLevel";

}  // namespace

LNTRSlideViewHandler::LNTRSlideViewHandler(QAbstractScrollArea* scrollArea, DLNTRFile* file)
    : LNTRViewHandler(scrollArea, file), cache(file, 0, 0) {
  DApplicationSettings* settings = DApplicationSettings::instance();
  // Whether the key exists is passed beside its value, so a setting not stored yet can be told
  // from a stored one.
  zoom = storedSlideZoom(settings->contains(kZoomSetting), settings->value(kZoomSetting));
  connect(&cache, &LNTRSlidePixmapCache::pixmapReady, this, &LNTRSlideViewHandler::pixmapReady);
  if (file != nullptr) {
    connect(file, &DLNTRFile::redrawNeeded, this, &LNTRSlideViewHandler::invalidateAllSlides);
  }
  // The cache was built with 0 by 0 and gets its real dimensions here; zoom must be set by then,
  // because contentWidth reads it.
  updateScrollRanges();
}

LNTRSlideViewHandler::~LNTRSlideViewHandler() = default;

// Multiplies before dividing, as this is integer arithmetic: zoom 150 on a width of 805 gives
// 120750 / 100 = 1207, while 150 / 100 first would give 1 and lose the zoom.
int LNTRSlideViewHandler::contentWidth() const { return zoom * area->width() / 100; }

int LNTRSlideViewHandler::contentHeight() const { return zoom * area->height() / 100; }

// The range is the part of the content that does not fit: at zoom 150 an area 800 wide has content
// 1200 wide and scrolls from 0 to 400; at 100 the range is 0. Qt pulls a scroll bar value beyond
// the new range back into it.
void LNTRSlideViewHandler::updateScrollRanges() {
  cache.setDimensions(contentWidth(), contentHeight());
  area->horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - area->width()));
  area->verticalScrollBar()->setRange(0, std::max(0, contentHeight() - area->height()));
  area->horizontalScrollBar()->setPageStep(area->width());
  area->verticalScrollBar()->setPageStep(area->height());
}

void LNTRSlideViewHandler::repaint() { area->viewport()->update(); }

void LNTRSlideViewHandler::stopRenderingThreads() { cache.stopRendering(); }

void LNTRSlideViewHandler::pixmapReady(int slide) {
  // A render of a slide that is not on screen changes nothing visible, so it causes no repaint.
  if (slide == slideIndex) {
    repaint();
  }
}

void LNTRSlideViewHandler::invalidateAllSlides() {
  if (!area->isEnabled()) {
    return;
  }
  // lastPixmap is kept, so the next paint can still show the old picture until the new render
  // arrives.
  LNTRSlidePixmapCache::clearAll();
  repaint();
}

void LNTRSlideViewHandler::paintEvent(QPaintEvent*) {
  if (file == nullptr) {
    return;
  }
  QWidget* viewport = area->viewport();
  QPainter painter(viewport);
  bool found = false;
  const QPixmap pixmap = cache.getSlidePixmap(slideIndex, &found);
  const QRect target(0, 0, viewport->width(), viewport->height());
  if (found) {
    // The cached pixmap covers the whole content, so the visible part is cut out at the scroll
    // offset without scaling: with scrollX 200 and a viewport 800 wide, columns 200 to 999 are
    // drawn.
    painter.drawPixmap(target, pixmap, QRect(scrollX, scrollY, viewport->width(), viewport->height()));
    lastPixmap = pixmap;
    // The probe is told of a real render, not of the scaled fallback below.
    if (FirstTileProbe::armed()) {
      FirstTileProbe::tileShown();
    }
  } else if (!lastPixmap.isNull()) {
    // Here the whole old pixmap is stretched over the content rectangle, which is shifted instead
    // of cut: with scrollX 200 it starts 200 pixels left of the viewport and is clipped there.
    painter.drawPixmap(QRect(-scrollX, -scrollY, contentWidth(), contentHeight()), lastPixmap);
  }
}

void LNTRSlideViewHandler::resizeEvent(QResizeEvent*) {
  qDebug() << "LNTRSlideViewHandler - resizing to " << area->size();
  updateScrollRanges();
}

// Needs a file; both callers check it first. slideIndex is set before the signal, so a slot that
// asks for currentSlide gets the new slide. The signal is sent even when the index stays the same,
// as when paging back from slide 0.
void LNTRSlideViewHandler::showSlide(int slide) {
  slideIndex = slide;
  repaint();
  emit file->slideChanged(slideIndex);
}

uint32_t LNTRSlideViewHandler::previousSlide() {
  if (file == nullptr) {
    return lntrErrNullPointer;
  }
  showSlide(std::max(0, slideIndex - 1));
  return lntrOk;
}

// Paging past the end is stopped by the clamp in goToSlide: with 5 slides, index 4 asks for 5 and
// gets 4.
uint32_t LNTRSlideViewHandler::nextSlide() { return goToSlide(slideIndex + 1); }

uint32_t LNTRSlideViewHandler::goToSlide(int slide) {
  if (file == nullptr) {
    return lntrErrNullPointer;
  }
  int32_t count = 0;
  const uint32_t result = file->slideCount(&count);
  if (result != lntrOk) {
    return result;
  }
  // An empty presentation has no slide to clamp to; it counts as success, with no repaint and no
  // signal.
  if (count <= 0) {
    return lntrOk;
  }
  showSlide(std::clamp(slide, 0, count - 1));
  return lntrOk;
}

void LNTRSlideViewHandler::mousePressEvent(QMouseEvent* event) {
  pressX = event->pos().x();
  pressY = event->pos().y();
}

void LNTRSlideViewHandler::mouseReleaseEvent(QMouseEvent* event) {
  // Above the minimum zoom a drag does not page, since the content is then larger than the area.
  if (zoom != kSlideZoomMinimum) {
    return;
  }
  const QWidget* viewport = area->viewport();
  // The distances are release minus press: down at x 600 and up at x 200 gives -400. The sign of
  // the step chooses the direction and 0 means no paging.
  const int step =
      slideSwipeStep(event->pos().x() - pressX, event->pos().y() - pressY, viewport->width(), viewport->height());
  if (step < 0) {
    previousSlide();
  } else if (step > 0) {
    nextSlide();
  }
}

void LNTRSlideViewHandler::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      previousSlide();
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      nextSlide();
      return;
    case Qt::Key_F7:
      zoomIn();
      return;
    case Qt::Key_F8:
      zoomOut();
      return;
    default:
      break;
  }
  // Comes after the paging and zoom keys because paging checks the file itself and zooming needs
  // none; undo and redo below call the bridge directly.
  if (file == nullptr) {
    return;
  }
  const QKeySequence pressed = pressedKeys(event);
  // Failures are not told; a success redraws through the bridge's redrawNeeded.
  if (matchesMnemonic(pressed, "Undo&Z")) {
    file->undo();
  } else if (matchesMnemonic(pressed, "Redo&Y")) {
    file->redo();
  }
}

// Neither checks nor stores the level; callers keep it in range. The ranges come first, so the
// repaint asks the cache for pixmaps of the new dimensions.
void LNTRSlideViewHandler::setZoomLevel(int level) {
  zoom = level;
  updateScrollRanges();
  repaint();
}

// Steps from the keys are not written to the settings, unlike those through setZoom. An unchanged
// level means there is nothing to redo.
void LNTRSlideViewHandler::zoomIn() {
  const int level = slideZoomIn(zoom);
  if (level != zoom) {
    setZoomLevel(level);
  }
}

void LNTRSlideViewHandler::zoomOut() {
  const int level = slideZoomOut(zoom);
  if (level != zoom) {
    setZoomLevel(level);
  }
}

bool LNTRSlideViewHandler::setZoom(int level) {
  // The present level is refused too, so the ranges, the repaint and the setting are touched only
  // on a real change.
  if (level < kSlideZoomMinimum || level > kSlideZoomMaximum || level == zoom) {
    return false;
  }
  qDebug() << "New zoom level = " << level;
  setZoomLevel(level);
  DApplicationSettings::instance()->setValue(kZoomSetting, level);
  return true;
}

DZoomSlider* LNTRSlideViewHandler::createZoomSlider(QWidget* parent) {
  return new DZoomSlider(kSlideZoomMinimum, kSlideZoomMaximum, kSlideZoomStep, parent);
}

uint32_t LNTRSlideViewHandler::activate(int slide) {
  updateScrollRanges();
  // Keeps Qt from erasing the viewport before a paint, which would flicker when slides change.
  area->viewport()->setAutoFillBackground(false);
  area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  return goToSlide(slide);
}
