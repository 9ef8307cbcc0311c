/*
 * Asks for a sheet's new name and hands it to the engine through the window's bridge; the engine's
 * answer decides whether the dialog closes or the user tries again.
 */
#include "cellarium/QEditSheetNameDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"

QEditSheetNameDialog::QEditSheetNameDialog(CELWindow* window, int sheetIndex, const QString& name)
    : QDialog(window), window(window), sheetIndex(sheetIndex), edit(new QLineEdit(this)) {
  setWindowTitle(translatedText("Rename sheet"));
  auto* layout = new QHBoxLayout(this);
  edit->setMaxLength(kMaximumNameLength);
  edit->setText(name);
  auto* doneButton = new QPushButton(translatedText("Done"), this);
  layout->addWidget(edit);
  layout->addWidget(doneButton);
  // The lambda picks the slot without arguments; QDialog has a done(int) of the same name.
  connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
}

void QEditSheetNameDialog::done() {
  uint32_t result = window->bridge()->renameSheet(sheetIndex, edit->text());
  if (result == celOk) {
    accept();
    return;
  }
  showEngineError(result);
  // The refused text stays in the field, ready to be corrected.
  edit->setFocus(Qt::OtherFocusReason);
}
