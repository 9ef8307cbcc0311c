#include "cellarium/CELRowHeaderLabelView.h"

#include <QMouseEvent>

#include <algorithm>

#include "cellarium/CellReferences.h"

namespace {

const int kNarrowestWidth = 30;
// The outline on both sides, a pixel of air inside each, and the header's last column.
const int kLabelFrame = 6;

}  // namespace

CELRowHeaderLabelView::CELRowHeaderLabelView(DCELFile* bridge, QWidget* parent)
    : CELHeaderLabelView(bridge, HeaderAxis::Rows, parent) {}

QSize CELRowHeaderLabelView::sizeHint() const {
  // The widest number, that of the sheet's last row, fits inside its label's outline with a pixel
  // of air on either side and one to spare for centring.
  const int widest = fontMetrics().horizontalAdvance(headerLabelText(HeaderAxis::Rows, kLastGridRow));
  return QSize(std::max(kNarrowestWidth, widest + kLabelFrame), 800);
}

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
