/*
 * Adapts the shared header view to columns: loading, painting and hit testing run along the
 * horizontal axis. A press finds the column, offers the menu, then selects and acts on that
 * column.
 */
#include "cellarium/CELColumnHeaderLabelView.h"

#include <QMouseEvent>

#include <algorithm>

CELColumnHeaderLabelView::CELColumnHeaderLabelView(DCELFile* bridge, QWidget* parent)
    : CELHeaderLabelView(bridge, HeaderAxis::Columns, parent) {}

QSize CELColumnHeaderLabelView::sizeHint() const { return QSize(800, 20); }

uint32_t CELColumnHeaderLabelView::loadLabels(int position) { return loadLabelsAlong(position); }

void CELColumnHeaderLabelView::scrollTo(int x, int) {
  loadLabels(x);
  update();
}

void CELColumnHeaderLabelView::paintEvent(QPaintEvent* event) { paintLabels(event); }

void CELColumnHeaderLabelView::mousePressEvent(QMouseEvent* event) {
  const int column = indexAt(event->pos().x());
  if (column < 0) {
    return;
  }
  // The menu opens clear of the header: at height 20, a press at y 5 gives max(5, 39) = 39.
  QPoint at(event->pos().x() + 20, std::max(event->pos().y(), height() + 19));
  HeaderChoice choice = runMenu(mapToGlobal(at), true);
  // Fitting keeps the selection; every other outcome, none included, selects the column first.
  if (choice != HeaderChoice::Fit) {
    selectWhole(column);
  }
  carryOut(choice, column);
}
