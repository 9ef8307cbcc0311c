/*
 * Splits the viewport into fixed strips and one scrolling pane, and maps positions between
 * viewport and content. The constructor settles which bands are kept; the other members rely on a
 * dropped band having length 0, which makes its strip vanish without special cases.
 */
#include "cellarium/FrozenPanes.h"

#include <algorithm>

FrozenPanes::FrozenPanes(const cel_frozen_pane_rect& frozen, QSize viewport)
    : viewport(viewport),
      left(std::max(0, frozen.x)),
      top(std::max(0, frozen.y)),
      columnsWidth(keptLength(frozen.width, viewport.width())),
      rowsHeight(keptLength(frozen.height, viewport.height())) {}

int FrozenPanes::keptLength(int frozenLength, int viewportLength) {
  if (frozenLength <= 0 || viewportLength <= 0) {
    return 0;
  }
  // In an 800 pixel viewport a band of 700 is kept (5600 against 5600), while 701 gives 5608 and
  // is dropped.
  return frozenLength * 8 > viewportLength * 7 ? 0 : frozenLength;
}

QPoint FrozenPanes::contentAt(QPoint viewportPosition, QPoint scroll) const {
  int x = viewportPosition.x() < columnsWidth ? left + viewportPosition.x() : viewportPosition.x() + scroll.x();
  int y = viewportPosition.y() < rowsHeight ? top + viewportPosition.y() : viewportPosition.y() + scroll.y();
  return QPoint(x, y);
}

std::vector<FrozenPanes::Pane> FrozenPanes::panes(QPoint scroll) const {
  const int width = viewport.width() - columnsWidth;
  const int height = viewport.height() - rowsHeight;
  // Scrolling origins include the strip's size, so each pane agrees with contentAt at its top-left
  // corner.
  const Pane all[] = {
      {QRect(columnsWidth, rowsHeight, width, height), scroll + QPoint(columnsWidth, rowsHeight)},
      {QRect(columnsWidth, 0, width, rowsHeight), QPoint(scroll.x() + columnsWidth, top)},
      {QRect(0, rowsHeight, columnsWidth, height), QPoint(left, scroll.y() + rowsHeight)},
      {QRect(0, 0, columnsWidth, rowsHeight), QPoint(left, top)},
  };
  std::vector<Pane> shown;
  for (const Pane& pane : all) {
    if (!pane.area.isEmpty()) {
      shown.push_back(pane);
    }
  }
  return shown;
}

int FrozenPanes::scrollToShow(int scroll, int viewportLength, int frozenStart, int frozenLength, int start, int size,
                              int margin) {
  if (frozenLength > 0 && start < frozenStart + frozenLength) {
    return scroll;
  }
  const int first = scroll + frozenLength;
  const int last = scroll + viewportLength;
  if (start <= first + margin) {
    scroll = start - margin - frozenLength;
  }
  // Tested last, so a span too long for the pane is aligned by its end. With scroll 0, viewport
  // 800, band 100, start 900, size 50 and margin 10, 950 reaches 790 and the scroll becomes 160.
  if (start + size >= last - margin) {
    scroll = start + size - viewportLength + margin;
  }
  return std::max(0, scroll);
}
