/*
 * Draws a panel with a vertical slider and passes on its values rounded to the zoom step. The
 * constructor only keeps the range; Init creates the slider and label from the parent's size and
 * connects them. Releasing the handle goes through emitZoomSignal, dragging through
 * updateZoomLabel, and setCurrentZoom enters from outside by moving the slider.
 */
#include "framework/dialogs/DZoomSlider.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <new>

#include "framework/app/FrameworkResults.h"

namespace {

const int kPanelWidth = 100;
const int kRightGap = 115;
const int kZoomSliderMargin = 15;
const qreal kCornerRadius = 15;

// The panel's place is worked out in single precision: a parent 480 high gets a panel 432 high
// (480 × 0.9f rounds to 432 in float, while the same product in double truncates to 431).
int scaledHeight(int height, float factor) { return static_cast<int>(static_cast<float>(height) * factor); }

}  // namespace

DZoomSlider::DZoomSlider(int minimumZoom, int maximumZoom, unsigned int zoomStep, QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), minimum(minimumZoom), maximum(maximumZoom), step(zoomStep) {}

int32_t DZoomSlider::Init(bool withLabel) {
  QRect parentRect = parentWidget() != nullptr ? parentWidget()->rect() : QRect();
  int parentWidth = parentRect.width();
  int parentHeight = parentRect.height();

  auto* layout = new QVBoxLayout(this);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setBackgroundRole(QPalette::Window);
  // Half of the tenth that the panel leaves free goes above it: a parent 480 high gives a top of
  // 24, and 432 of panel leaves 24 below.
  float top = static_cast<float>(parentHeight) * 0.1f * 0.5f;
  // The gap counts from the panel's left edge, so 115 less the width of 100 leaves 15 pixels at
  // the right.
  move(parentWidth - kRightGap, static_cast<int>(top));
  setFixedSize(kPanelWidth, scaledHeight(parentHeight, 0.9f));

  slider = new (std::nothrow) QSlider(this);
  if (slider == nullptr) {
    return frameworkErrMemory;
  }
  slider->setMinimum(minimum);
  slider->setMaximum(maximum);
  slider->setOrientation(Qt::Vertical);
  slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Set before the signals are connected, so building the panel reports no zoom.
  slider->setValue(minimum);
  if (step != 0) {
    slider->setTickInterval(static_cast<int>(step));
    slider->setSingleStep(static_cast<int>(step));
    slider->setTickPosition(QSlider::TicksBothSides);
  }
  // Without tracking, valueChanged waits for the release of the handle, while sliderMoved still
  // follows the drag.
  slider->setTracking(false);
  layout->setContentsMargins(kZoomSliderMargin, kZoomSliderMargin, kZoomSliderMargin, kZoomSliderMargin);
  if (withLabel) {
    label = new QLabel(QString(), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    updateZoomLabel(minimum);
  }
  layout->addWidget(slider);
  connect(slider, &QSlider::valueChanged, this, &DZoomSlider::emitZoomSignal);
  connect(slider, &QSlider::sliderMoved, this, &DZoomSlider::updateZoomLabel);
  return frameworkOk;
}

unsigned int DZoomSlider::snapToStep(unsigned int value) const {
  if (step == 0) {
    return value;
  }
  // With step 10, 104 becomes 109 and then 100, while 105 becomes 110 and stays 110.
  unsigned int rounded = value + step / 2;
  return rounded - rounded % step;
}

void DZoomSlider::updateZoomLabel(int zoom) {
  if (label == nullptr) {
    return;
  }
  int snapped = static_cast<int>(snapToStep(static_cast<unsigned int>(zoom)));
  // The lowest position of a range starting at 0 stands for the smallest zoom the programs have.
  label->setText(QString("%1%").arg(snapped > 0 ? snapped : 50));
}

// When snapping changes the value, setValue calls this slot again from within. With step 10, 104
// sets 100, the inner call finds 100 already set, and the nesting ends there.
void DZoomSlider::emitZoomSignal(int zoom) {
  if (step != 0) {
    zoom = static_cast<int>(snapToStep(static_cast<unsigned int>(zoom)));
    // Moving the slider reports the snapped value once more: the signal then comes twice.
    slider->setValue(zoom);
  }
  updateZoomLabel(zoom);
  emit zoomLevelChanged(zoom);
}

// Moving the slider also emits zoomLevelChanged. The comparison stops the loop when a receiver of
// that signal calls back with the value the slider already has.
void DZoomSlider::setCurrentZoom(int zoom) {
  if (slider == nullptr || zoom == slider->value()) {
    return;
  }
  slider->setValue(zoom);
  updateZoomLabel(zoom);
}

void DZoomSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(0, 0, width(), height()), kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
}
