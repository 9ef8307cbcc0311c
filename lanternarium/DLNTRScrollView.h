// The presentation program's document view: a scroll area that draws nothing itself and hands its
// viewport's paint, resize, scroll, pointer and key events to the view handler of the present mode
// (0 slide, 1 outline, 2 notes; 3 reports no view). It turns Ctrl+N, Ctrl+S, Ctrl+O, Ctrl+G and
// Ctrl+F into signals, relays zoom between the handler and a zoom slider, and keeps one saved text
// selection for the window.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <memory>

#include "lanternarium/LNTRViewHandler.h"

class DLNTRFile;
class DZoomSlider;

class DLNTRScrollView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit DLNTRScrollView(QWidget* parent);
  ~DLNTRScrollView() override;

  void setFile(DLNTRFile* bridge) { file = bridge; }
  // Makes mode the present view, handing the current slide over; the present mode again changes
  // nothing. A mode other than 0 leaves the view empty until its handler exists.
  void setViewMode(int mode);
  int viewMode() const;
  LNTRViewHandler* viewHandler() const { return handler.get(); }
  void stopRenderingThreads();

  DZoomSlider* createZoomSlider();
  void announceZoomLevel();

  void saveSelection();
  uint32_t restoreSelection();
  int savedSelectionMode() const { return savedMode; }

 signals:
  void zoomLevelChanged(int zoom);
  void newFileSignal();
  void openFileSignal();
  void saveFileSignal();
  void gotoSlideSignal();
  void findSignal();

 public slots:
  int currentSlide() const;
  void goToSlide(int32_t slide);
  void setZoom(int level);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  DLNTRFile* file = nullptr;
  std::unique_ptr<LNTRViewHandler> handler;
  int32_t savedMode = 3;
  uint32_t savedStart = 0;
  uint32_t savedEnd = 0;
};
