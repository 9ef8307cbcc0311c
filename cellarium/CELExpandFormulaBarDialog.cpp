/*
 * Copies the formula bar's text into the larger editor and copies it back through one slot tied to
 * both accepted and rejected, so Escape keeps the edits too.
 */
#include "cellarium/CELExpandFormulaBarDialog.h"

#include <QHBoxLayout>
#include <QTextCursor>

#include "cellarium/CELExpandFormulaBar.h"
#include "framework/app/TextDomain.h"

CELExpandFormulaBarDialog::CELExpandFormulaBarDialog(QWidget* parent, QTextEdit* formulaBar)
    : QDialog(parent), formulaBar(formulaBar), editor(new CELExpandFormulaBar(this)) {
  setWindowTitle(translatedText("Cell contents"));
  editor->setPlainText(formulaBar->toPlainText());
  // All of it selected, so that typing replaces it.
  editor->selectAll();
  auto* layout = new QHBoxLayout();
  layout->addWidget(editor);
  setLayout(layout);
  connect(this, &QDialog::rejected, this, &CELExpandFormulaBarDialog::finished);
  connect(this, &QDialog::accepted, this, &CELExpandFormulaBarDialog::finished);
}

// The bar must outlive the dialog, because it is written to as the dialog ends.
void CELExpandFormulaBarDialog::finished() { formulaBar->setPlainText(editor->toPlainText()); }
