// The frozen rows and columns of a sheet as the grid shows them. The engine draws one scrolling
// pane and reports the frozen area in content pixels; the grid keeps that area in place: the
// frozen rows across the top of the viewport, the frozen columns down its left, their crossing in
// the corner, and the rest of the sheet scrolling below and beside them. The scroll values keep
// their meaning: the scrolling pane shows what it would show without frozen panes, less what the
// strips cover.
//
// A frozen band that would leave less than an eighth of the viewport to scroll is not kept, so
// every cell of the sheet can still be brought into view.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

#include "cellarium-engine/interface/CelInterface.h"

class FrozenPanes {
 public:
  // A part of the viewport and the content position shown at its top-left corner.
  struct Pane {
    QRect area;
    QPoint origin;
    bool operator==(const Pane& other) const { return area == other.area && origin == other.origin; }
    bool operator!=(const Pane& other) const { return !(*this == other); }
  };

  FrozenPanes() = default;
  // The engine's frozen area fitted to a viewport of that size.
  FrozenPanes(const cel_frozen_pane_rect& frozen, QSize viewport);

  // The frozen band along one axis that a viewport of that length keeps: its length, or 0.
  static int keptLength(int frozenLength, int viewportLength);

  bool any() const { return columnsWidth > 0 || rowsHeight > 0; }
  // The frozen columns' first content pixel and their width in the viewport (0 without).
  int columnsStart() const { return left; }
  int columnsExtent() const { return columnsWidth; }
  int rowsStart() const { return top; }
  int rowsExtent() const { return rowsHeight; }

  // The content position shown at a viewport position when the view is scrolled to scroll.
  QPoint contentAt(QPoint viewportPosition, QPoint scroll) const;
  // The non-empty parts of the viewport: the scrolling pane first, then the frozen rows, the
  // frozen columns and their corner, as far as they exist.
  std::vector<Pane> panes(QPoint scroll) const;

  // The scroll value along one axis that shows the span start .. start + size with margin beside
  // the frozen band, as the graphics view brings a rectangle into view; a span inside the band is
  // always shown and keeps the scroll. Never below 0.
  static int scrollToShow(int scroll, int viewportLength, int frozenStart, int frozenLength, int start, int size,
                          int margin);

 private:
  QSize viewport;
  int left = 0;
  int top = 0;
  int columnsWidth = 0;
  int rowsHeight = 0;
};
