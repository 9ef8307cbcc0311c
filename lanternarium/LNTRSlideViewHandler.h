// The slide view: one slide, rendered in the background by the pixmap cache at the scroll area's
// size times the zoom (100 to 200 per cent). At 100 per cent a swipe pages; the arrow keys page,
// the zoom keys (F7, F8) zoom, Ctrl+Z and Ctrl+Y undo and redo.
//
// Painting never waits for the engine: a slide not rendered yet at the present size is asked for,
// and meanwhile the last pixmap painted is shown scaled to the present content size.
#pragma once

#include <QObject>
#include <QPixmap>

#include <cstdint>

#include "lanternarium/LNTRSlidePixmapCache.h"
#include "lanternarium/LNTRViewHandler.h"

class LNTRSlideViewHandler : public QObject, public LNTRViewHandler {
  Q_OBJECT

 public:
  LNTRSlideViewHandler(QAbstractScrollArea* scrollArea, DLNTRFile* file);
  ~LNTRSlideViewHandler() override;

  int viewMode() const override { return 0; }
  void stopRenderingThreads() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool setZoom(int level) override;
  int zoomLevel() const override { return zoom; }
  DZoomSlider* createZoomSlider(QWidget* parent) override;
  uint32_t activate(int slide) override;
  int currentSlide() const override { return slideIndex; }
  uint32_t goToSlide(int slide) override;

  uint32_t previousSlide();
  uint32_t nextSlide();
  void zoomIn();
  void zoomOut();
  LNTRSlidePixmapCache* pixmapCache() { return &cache; }
  // The size slides are rendered at: the scroll area's times the zoom.
  int contentWidth() const;
  int contentHeight() const;

 public slots:
  void pixmapReady(int slide);
  void invalidateAllSlides();

 private:
  void updateScrollRanges();
  void repaint();
  void showSlide(int slide);
  void setZoomLevel(int level);

  int32_t slideIndex = 0;
  LNTRSlidePixmapCache cache;
  int32_t zoom;
  int32_t pressX = 0;
  int32_t pressY = 0;
  QPixmap lastPixmap;
};
