/*
 * Shows the selection as text, read from the window's file whenever the selection slot runs, and
 * turns a mouse release into a go-to request.
 */
#include "cellarium/CELLabel.h"

#include "cellarium/CELWindow.h"
#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"

namespace {

const int kMinimumWidth = 100;

}  // namespace

CELLabel::CELLabel(CELWindow* window) : QLabel(nullptr), window(window) {
  setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
}

// The minimum width is fixed, so it does not vary with the length of the reference.
QSize CELLabel::minimumSizeHint() const {
  QSize hint = QLabel::minimumSizeHint();
  hint.setWidth(kMinimumWidth);
  return hint;
}

// Without a file or a readable selection the previous text stays.
void CELLabel::onChangeCellSelection() {
  DCELFile* file = window->bridge();
  cel_cell_reference first{}, last{};
  if (file == nullptr || file->selection(&first, &last) != celOk) {
    return;
  }
  char text[kRangeReferenceTextSize] = {};
  rangeReferenceText(text, first.row, first.column, last.row, last.column);
  setText(QString::fromLatin1(text));
}

void CELLabel::mouseReleaseEvent(QMouseEvent*) { emit gotoCellRequested(); }
