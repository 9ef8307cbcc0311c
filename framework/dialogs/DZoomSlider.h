// The zoom control floating over a document view: a black rounded panel near the parent's right
// edge with a vertical slider and, optionally, the percentage above it. The chosen value is
// snapped to the step and reported through zoomLevelChanged when the handle is released; while
// it is dragged only the label follows. setCurrentZoom keeps it in step with zooms made by other
// means (the zoom keys).
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QSlider;

class DZoomSlider : public QWidget {
  Q_OBJECT

 public:
  DZoomSlider(int minimum, int maximum, unsigned int step, QWidget* parent);

  // Builds the panel at the parent's present size; 0, or 0x07370001 when no slider could be made.
  int32_t Init(bool withLabel);
  // The nearest multiple of the step, halves rounded up; the value itself without a step.
  unsigned int snapToStep(unsigned int value) const;

  QSlider* zoomSlider() const { return slider; }
  QLabel* zoomLabel() const { return label; }

 signals:
  void zoomLevelChanged(int zoom);

 public slots:
  void setCurrentZoom(int zoom);
  void updateZoomLabel(int zoom);
  void emitZoomSignal(int zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSlider* slider = nullptr;
  QLabel* label = nullptr;
  int minimum;
  int maximum;
  unsigned int step;
};
