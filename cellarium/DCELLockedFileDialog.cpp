/*
 * Fills a dialog with the cells whose formulas the engine does not support. buildContents lays out
 * the message, the list and the OK button, asks the workbook for the cells, and adds one row per
 * cell under a heading for its sheet. The caller learns of an engine failure from the result code,
 * since nothing is shown as an error here.
 */
#include "cellarium/DCELLockedFileDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"

DCELLockedFileDialog::DCELLockedFileDialog(QWidget* parent) : QDialog(parent) {}

uint32_t DCELLockedFileDialog::buildContents(DCELFile* file) {
  auto* buttons = new QDialogButtonBox(this);
  list = new QListWidget(this);
  auto* row = new QHBoxLayout(this);
  auto* column = new QVBoxLayout();
  auto* label = new QLabel(translatedText("The file contains unsupported functions, and therefore is read-only.  "
                                          "Below is a list of the cells that contain unsupported functions."),
                           this);
  label->setWordWrap(true);
  setWindowTitle(translatedText("Locked file"));
  buttons->setOrientation(Qt::Vertical);
  buttons->setStandardButtons(QDialogButtonBox::Ok);
  buttons->setCenterButtons(false);
  row->setContentsMargins(5, 5, 5, 5);
  column->setContentsMargins(5, 5, 5, 5);

  int count = 0;
  cel_cell_info* cells = nullptr;
  uint32_t result = file->unsupportedFormulas(&count, &cells);
  if (result != celOk) {
    return result;
  }
  // A null array ends the loop at once, whatever the count says.
  for (int i = 0; i < count && cells != nullptr; ++i) {
    // A heading is added when the sheet differs from the previous cell's, so cells on sheets 0, 0,
    // 2 give two headings. This relies on the cells of one sheet standing together.
    if (i == 0 || cells[i].sheet != cells[i - 1].sheet) {
      QString title;
      result = file->sheetTitle(cells[i].sheet, &title);
      if (result != celOk) {
        return result;
      }
      list->addItem(title + ":");
    }
    char reference[8];
    cellReferenceText(reference, cells[i].row, cells[i].column);
    list->addItem(QString::fromLatin1(reference));
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  column->addWidget(label, 0);
  column->addWidget(list, 0);
  row->addLayout(column, 0);
  row->addWidget(buttons);
  return celOk;
}
