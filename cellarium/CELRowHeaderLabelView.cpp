#include "cellarium/CELRowHeaderLabelView.h"

#include <QMouseEvent>

#include <algorithm>

CELRowHeaderLabelView::CELRowHeaderLabelView(DCELFile* bridge, QWidget* parent)
    : CELHeaderLabelView(bridge, HeaderAxis::Rows, parent) {}

QSize CELRowHeaderLabelView::sizeHint() const { return QSize(30, 800); }

uint32_t CELRowHeaderLabelView::loadLabels(int position) { return loadLabelsAlong(position); }

void CELRowHeaderLabelView::scrollTo(int, int y) {
  loadLabels(y);
  update();
}

void CELRowHeaderLabelView::paintEvent(QPaintEvent* event) { paintLabels(event); }

void CELRowHeaderLabelView::mousePressEvent(QMouseEvent* event) {
  const int row = indexAt(event->pos().y());
  if (row < 0) {
    return;
  }
  selectWhole(row);
  QPoint at(std::max(event->pos().x(), width() + 19), event->pos().y());
  carryOut(runMenu(mapToGlobal(at), false), row);
}
