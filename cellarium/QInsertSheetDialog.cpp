/*
 * Offers three places for a new sheet and inserts it through the bridge. Each button works out a
 * position and passes it to insertAt, which records it and closes the dialog. The dialog is
 * accepted after a failure too, so its result code does not tell whether a sheet was made.
 */
#include "cellarium/QInsertSheetDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"

QInsertSheetDialog::QInsertSheetDialog(CELWindow* window, int sheetIndex)
    : QDialog(window), window(window), openedIndex(sheetIndex), index(sheetIndex) {
  setWindowTitle(translatedText("Insert sheet"));
  auto* layout = new QVBoxLayout(this);
  auto* atEnd = new QPushButton(translatedText("At the end"), this);
  auto* before = new QPushButton(translatedText("Before current sheet"), this);
  auto* after = new QPushButton(translatedText("After current sheet"), this);
  layout->addWidget(atEnd);
  layout->addWidget(before);
  layout->addWidget(after);
  connect(atEnd, &QPushButton::clicked, this, &QInsertSheetDialog::insertAtEnd);
  connect(before, &QPushButton::clicked, this, &QInsertSheetDialog::insertBefore);
  connect(after, &QPushButton::clicked, this, &QInsertSheetDialog::insertAfter);
}

// The count is asked for at the click; with three sheets the new one gets index 3, one past the
// last.
void QInsertSheetDialog::insertAtEnd() {
  int count = 0;
  uint32_t result = window->bridge()->sheetCount(&count);
  if (result != celOk) {
    showEngineError(result);
    // index still holds the value the dialog was opened with, since insertAt was not reached.
    accept();
    return;
  }
  insertAt(count);
}

void QInsertSheetDialog::insertBefore() { insertAt(index); }

void QInsertSheetDialog::insertAfter() { insertAt(index + 1); }

void QInsertSheetDialog::insertAt(int position) {
  index = position;
  uint32_t result = window->bridge()->insertSheet(position);
  if (result != celOk) {
    // Takes back the position noted above, as no sheet stands there.
    index = openedIndex;
    showEngineError(result);
  }
  accept();
}
