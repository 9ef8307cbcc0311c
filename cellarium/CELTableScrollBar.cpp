/*
 * Turns the view's scroll position into a thumb drawn against the sheet's used area. Changes of
 * zoom, sheet or content measure the extent again through updateExtent and then run setPosition,
 * while plain scrolling goes to setPosition alone. setPosition sets range and value, makes the
 * thumb opaque and starts the timer whose ticks fade it; paintEvent draws from the state these
 * leave behind.
 */
#include "cellarium/CELTableScrollBar.h"

#include <QPainter>
#include <QResizeEvent>

#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/EngineResults.h"
#include "cellarium/ScrollIndicator.h"
#include "framework/bridge/EngineCheckout.h"

CELTableScrollBar::CELTableScrollBar(DCELFile* bridge, Qt::Orientation orientation, DCELScrollViewPane* gridView,
                                     QWidget* parent)
    : QScrollBar(orientation, parent), bridge(bridge), gridView(gridView) {
  connect(&fadeTimer, &QTimer::timeout, this, &CELTableScrollBar::redrawTimerSlot);
}

CELTableScrollBar::~CELTableScrollBar() { fadeTimer.stop(); }

int CELTableScrollBar::length() const { return orientation() == Qt::Vertical ? height() : width(); }

void CELTableScrollBar::refresh() {
  updateExtent();
  setPosition(value());
}

void CELTableScrollBar::zoomLevelSlot(int) { tableSizeChanged(); }

void CELTableScrollBar::tableSizeChanged() { refresh(); }

void CELTableScrollBar::sheetChangedSlot(int32_t, int32_t) { refresh(); }

void CELTableScrollBar::scrollTo(int x, int y) { setPosition(orientation() == Qt::Vertical ? y : x); }

// Measures the active sheet along this bar's own axis while the engine is checked out. If a call
// fails, the former extent stays. A chart sheet takes its extent from the zoom and the bar's
// length instead of a last used cell.
void CELTableScrollBar::updateExtent() {
  EngineCheckout checkout(bridge);
  if (!checkout.held()) {
    return;
  }
  int sheet = 0;
  bool chart = false;
  uint32_t result = bridge->activeSheet(&sheet);
  if (result == celOk) result = bridge->isChartSheet(&chart);
  if (result != celOk) {
    return;
  }
  if (chart) {
    extent = chartIndicatorExtent(gridView != nullptr ? gridView->zoom() : 100, length());
    return;
  }
  cel_cell_reference used{};
  int right = 0, bottom = 0;
  result = bridge->sheetUsedLast(sheet, &used);
  if (result == celOk) result = bridge->cellEnd(sheet, used, &right, &bottom);
  if (result == celOk) {
    extent = orientation() == Qt::Vertical ? bottom : right;
  }
}

void CELTableScrollBar::setPosition(int position) {
  bool chart = false;
  if (bridge == nullptr || bridge->isChartSheet(&chart) != celOk) {
    return;
  }
  // The range has to be set before the value, because Qt clamps a value to the maximum: with a
  // maximum of 100, setValue(250) would stop at 100.
  setMaximum(scrollIndicatorMaximum(chart, extent, position, pageStep()));
  if (value() >= 0) {
    setValue(position);
    opacity = 255;
    fadeTimer.start(kFadeStepMs);
    update();
  }
}

void CELTableScrollBar::redrawTimerSlot() {
  opacity = scrollIndicatorFade(opacity);
  update();
  if (opacity == 0) {
    fadeTimer.stop();
  }
}

void CELTableScrollBar::resizeEvent(QResizeEvent* event) {
  QScrollBar::resizeEvent(event);
  setPageStep(length());
}

void CELTableScrollBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::NoPen);
  // The track is the sheet view's own background, so that the view reaches the window's edges;
  // only the thumb shows, and fades.
  painter.fillRect(QRect(0, 0, width(), height()), gridView != nullptr ? gridView->backgroundBrush() : QBrush(Qt::black));
  ThumbSpan thumb = scrollIndicatorThumb(length(), value(), maximum(), pageStep());
  // Both ends are inclusive pixels, so start 10 and end 29 paint 20 pixels, and an end before the
  // start means there is no thumb.
  if (thumb.end < thumb.start) {
    return;
  }
  QRect area = orientation() == Qt::Vertical ? QRect(QPoint(0, thumb.start), QPoint(width() - 1, thumb.end))
                                             : QRect(QPoint(thumb.start, 0), QPoint(thumb.end, height() - 1));
  painter.fillRect(area, QColor(255, 255, 255, opacity));
}
