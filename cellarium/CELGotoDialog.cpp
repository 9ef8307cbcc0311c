/*
 * Asks for a cell reference and sends the chosen cell out through the label's own selection
 * signal, so whatever listens to the label handles the jump. Invalid input shows a message and
 * keeps the dialog open for another try.
 */
#include "cellarium/CELGotoDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "cellarium/CELLabel.h"
#include "cellarium/CellReferences.h"
#include "cellarium/EngineErrors.h"
#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5InformationBox.h"

namespace {

// The longest reference, IV65536.
const int kReferenceLength = 7;

}  // namespace

CELGotoDialog::CELGotoDialog(CELLabel* label) : QDialog(label), label(label), edit(new QLineEdit()) {
  setWindowTitle(translatedText("Go to cell"));
  // Two column letters and five row digits make up the seven characters allowed.
  edit->setMaxLength(kReferenceLength);
  auto* buttons = new QDialogButtonBox(Qt::Vertical);
  buttons->setCenterButtons(false);
  buttons->addButton(translatedText("Go"), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CELGotoDialog::onAccept);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(new QLabel(translatedText("Go to cell:")));
  layout->addWidget(edit);
  layout->addWidget(buttons);
}

void CELGotoDialog::onAccept() {
  QByteArray text = edit->text().toLatin1();
  int parsed[2] = {0, 0};
  // Zero characters read means no reference was found, which includes an empty field.
  if (parseCellReference(text.constData(), parsed) == 0) {
    QMaemo5InformationBox::information(
        this, blackRichText(translatedText("Please enter a valid reference between A1 to IV65536.")),
        QMaemo5InformationBox::NoTimeout);
    return;
  }
  const cel_cell_reference cell{parsed[0], parsed[1]};
  // Both ends are the same cell, so the selection is a single cell.
  emit label->doChangeCellSelection(cell, cell);
  done(QDialog::Accepted);
}

void runGotoDialog(CELLabel* label) {
  // The dialog lives on the stack, and exec() blocks until it is closed.
  CELGotoDialog dialog(label);
  dialog.exec();
}
