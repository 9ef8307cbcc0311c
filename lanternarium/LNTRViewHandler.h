// What the scroll view hands to the view of the present mode: painting, resizing, scrolling, the
// pointer and keys, zoom and the current slide. The scroll view owns one handler at a time and
// replaces it on every change of mode.
#pragma once

#include <cstdint>

class DLNTRFile;
class DZoomSlider;
class QAbstractScrollArea;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QWidget;

class LNTRViewHandler {
 public:
  LNTRViewHandler(QAbstractScrollArea* scrollArea, DLNTRFile* file) : area(scrollArea), file(file) {}
  virtual ~LNTRViewHandler() = default;
  LNTRViewHandler(const LNTRViewHandler&) = delete;
  LNTRViewHandler& operator=(const LNTRViewHandler&) = delete;

  // 0 slide, 1 outline, 2 notes.
  virtual int viewMode() const = 0;
  // No background rendering of this view runs afterwards.
  virtual void stopRenderingThreads() = 0;
  virtual void mousePressEvent(QMouseEvent* event) = 0;
  virtual void mouseReleaseEvent(QMouseEvent* event) = 0;
  virtual void mouseMoveEvent(QMouseEvent* event) = 0;
  virtual void mouseDoubleClickEvent(QMouseEvent* event) = 0;
  virtual void keyPressEvent(QKeyEvent* event) = 0;
  virtual void paintEvent(QPaintEvent* event) = 0;
  virtual void resizeEvent(QResizeEvent* event) = 0;
  // True when the level was taken over.
  virtual bool setZoom(int level) = 0;
  virtual int zoomLevel() const = 0;
  // A new slider for this view's range, child of parent.
  virtual DZoomSlider* createZoomSlider(QWidget* parent) = 0;
  // Called once after creation with the slide of the previous view (0 for the first).
  virtual uint32_t activate(int slide) = 0;
  // The deltas of a scroll, then both scroll bar values.
  virtual void scrollContentsBy(int dx, int dy, int x, int y);
  virtual int currentSlide() const = 0;
  virtual uint32_t goToSlide(int slide) = 0;

  QAbstractScrollArea* scrollArea() const { return area; }

 protected:
  QAbstractScrollArea* area;
  DLNTRFile* file;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
};
