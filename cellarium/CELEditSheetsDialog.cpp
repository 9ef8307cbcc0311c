/*
 * Runs the sheet list and the three actions beside it. Each button leads to a slot that works on
 * the list's current row, through a dialog or directly through the window's bridge. The list is a
 * separate view of the workbook, so the slots reload it after a change to bring it up to date.
 */
#include "cellarium/CELEditSheetsDialog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "cellarium/QEditSheetListView.h"
#include "cellarium/QEditSheetNameDialog.h"
#include "cellarium/QInsertSheetDialog.h"
#include "framework/app/TextDomain.h"

namespace {

const int kButtonWidth = 200;

}  // namespace

CELEditSheetsDialog::CELEditSheetsDialog(CELWindow* window)
    : QDialog(window), window(window), list(new QEditSheetListView(window->bridge(), this)) {
  setWindowTitle(translatedText("Edit sheets"));
  auto* layout = new QHBoxLayout(this);
  auto* buttons = new QVBoxLayout();
  layout->addWidget(list);
  layout->addLayout(buttons);
  const char* const texts[] = {"Insert", "Rename", "Delete"};
  // Paired with texts by index, so both arrays and the loop bound must change together.
  void (CELEditSheetsDialog::*const handlers[])(bool) = {&CELEditSheetsDialog::insertSheet,
                                                      &CELEditSheetsDialog::renameSheet,
                                                      &CELEditSheetsDialog::deleteSheet};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(translatedText(texts[i]), this);
    button->setMinimumWidth(kButtonWidth);
    buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, handlers[i]);
  }
  list->reload();
}

void CELEditSheetsDialog::insertSheet(bool) {
  QInsertSheetDialog insert(window, list->currentRow());
  insert.exec();
  list->reload();
  // Must follow the reload, since the index refers to the rows as they stand after the insertion.
  list->setCurrentRow(insert.insertIndex());
}

void CELEditSheetsDialog::renameSheet(bool) {
  const int row = list->currentRow();
  if (row < 0) {
    return;
  }
  QEditSheetNameDialog rename(window, row, list->nameAt(row));
  rename.exec();
  list->reload();
}

void CELEditSheetsDialog::deleteSheet(bool) {
  // Checked before the selection, so a workbook with one sheet gives this error even when no row
  // is chosen.
  if (list->rowCount() == 1) {
    showEngineError(celErrLastSheet);
    return;
  }
  const int row = list->currentRow();
  if (row < 0) {
    return;
  }
  if (QMessageBox::question(this, translatedText("Delete sheet"),
                            translatedText("Deletion of worksheets cannot be undone.  Delete sheet?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  // The row serves directly as the engine's sheet index, so the list must keep the workbook's
  // order.
  uint32_t result = window->bridge()->deleteSheet(row);
  if (result == celOk) {
    list->reload();
  } else {
    showEngineError(result);
  }
}
