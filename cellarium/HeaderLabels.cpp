/*
 * Serves the row and column headers: it makes label texts, finds the label under a position and
 * carries out a header menu choice on the DCELFile. Indexes are zero-based throughout, and engine
 * results are passed back unchanged.
 */
#include "cellarium/HeaderLabels.h"

#include <algorithm>

#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"

QString headerLabelText(HeaderAxis axis, int index) {
  if (axis == HeaderAxis::Rows) {
    return QString::number(index + 1);
  }
  char letters[2];
  // The explicit length means letters needs no terminator.
  return QString::fromLatin1(letters, columnLetters(letters, index));
}

int headerLabelAt(const cel_label_info* labels, int count, int position) {
  if (labels == nullptr) {
    return -1;
  }
  for (int i = 0; i + 1 < count; ++i) {
    // Neighbouring labels bound a span that excludes its start and includes its end. With
    // positions 0, 64 and 128, position 64 gives 0, 65 gives 1, and 0 gives -1.
    if (labels[i].position < position && position <= labels[i + 1].position) {
      return i;
    }
  }
  return -1;
}

uint32_t runHeaderChoice(DCELFile* file, HeaderAxis axis, HeaderChoice choice, int index,
                         const std::function<bool()>& confirm) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  const bool columns = axis == HeaderAxis::Columns;
  const int last = columns ? kLastGridColumn : kLastGridRow;
  switch (choice) {
    case HeaderChoice::Fit:
      // Fit on a row does nothing and counts as success.
      return columns ? file->autofitColumn(index) : celOk;
    case HeaderChoice::Hide:
      return columns ? file->hideColumns(index, index) : file->hideRows(index, index);
    case HeaderChoice::Unhide: {
      // The neighbour after the sheet's last column or row does not exist.
      int next = std::min(index + 1, last);
      return columns ? file->unhideColumns(index, next) : file->unhideRows(index, next);
    }
    case HeaderChoice::Insert:
      if (index >= last) {
        return celErrSheetLimit;
      }
      return columns ? file->insertColumns(index, 1) : file->insertRows(index, 1);
    case HeaderChoice::Delete:
      // Declining is not an error, so it reports celOk with the sheet unchanged.
      if (!confirm()) {
        return celOk;
      }
      return columns ? file->deleteColumns(index, 1) : file->deleteRows(index, 1);
    case HeaderChoice::None:
      break;
  }
  return celOk;
}
