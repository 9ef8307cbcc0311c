/*
 * Fills the list view with the sheet names read from the engine and keeps a sensible current row
 * across reloads. The names are gathered completely under one engine checkout before the view is
 * touched, so a failed read leaves the old list and selection. The model is made by the first
 * successful reload; until then the row methods answer as for an empty list.
 */
#include "cellarium/QEditSheetListView.h"

#include <QStringListModel>

#include <algorithm>

#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/bridge/EngineCheckout.h"

QEditSheetListView::QEditSheetListView(DCELFile* bridge, QWidget* parent) : QListView(parent), bridge(bridge) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

uint32_t QEditSheetListView::reload() {
  // Read before the new list is set, because resetting the model clears the current index.
  const int remembered = currentRow();
  QStringList list;
  {
    EngineCheckout checkout(bridge);
    if (!checkout.held()) {
      return celErrUnknown;
    }
    int count = 0;
    uint32_t result = bridge->sheetCount(&count);
    for (int sheet = 0; result == celOk && sheet < count; ++sheet) {
      QString title;
      result = bridge->sheetTitle(sheet, &title);
      list << title;
    }
    if (result != celOk) {
      return result;
    }
  }
  if (names == nullptr) {
    names = new QStringListModel(list, this);
    setModel(names);
    setCurrentRow(0);
    return celOk;
  }
  names->setStringList(list);
  // With row 4 remembered and three names left this gives 2; an empty list gives −1, which
  // setCurrentRow ignores.
  setCurrentRow(std::min(std::max(remembered, 0), static_cast<int>(list.size()) - 1));
  return celOk;
}

int QEditSheetListView::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void QEditSheetListView::setCurrentRow(int row) {
  if (names != nullptr && row >= 0 && row < names->rowCount()) {
    setCurrentIndex(names->index(row));
  }
}

int QEditSheetListView::rowCount() const { return names != nullptr ? names->rowCount() : 0; }

QString QEditSheetListView::nameAt(int row) const {
  return names != nullptr && row >= 0 && row < names->rowCount() ? names->stringList().at(row) : QString();
}
