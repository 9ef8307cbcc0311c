// The thin position indicator beside and below the sheet grid, in place of the grid's own scroll
// bars: it measures the scroll position against the sheet's used area rather than its whole grid,
// and its thumb fades out shortly after each move. It only shows; nothing reacts to its value.
#pragma once

#include <QScrollBar>
#include <QTimer>

#include <cstdint>

class DCELFile;
class DCELScrollViewPane;

class CELTableScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  static constexpr int kFadeStepMs = 100;

  CELTableScrollBar(DCELFile* bridge, Qt::Orientation orientation, DCELScrollViewPane* gridView, QWidget* parent);
  ~CELTableScrollBar() override;

  // The extent and position anew, after a document has been shown.
  void refresh();

  int usedExtent() const { return extent; }
  int thumbOpacity() const { return opacity; }
  bool fading() const { return fadeTimer.isActive(); }

 public slots:
  void zoomLevelSlot(int zoom);
  void tableSizeChanged();
  void sheetChangedSlot(int32_t previous, int32_t current);
  void scrollTo(int x, int y);
  void redrawTimerSlot();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int length() const;
  void updateExtent();
  void setPosition(int position);

  DCELFile* bridge;
  DCELScrollViewPane* gridView;
  int extent = 0;
  int opacity = 255;
  QTimer fadeTimer;
};
