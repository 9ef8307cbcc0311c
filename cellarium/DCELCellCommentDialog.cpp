/*
 * Shows one cell's comment read-only: init builds the widgets and has to run before showComment,
 * which fetches the text through the bridge and blocks until the dialog is closed.
 */
#include "cellarium/DCELCellCommentDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QtDebug>

#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QAbstractKineticScroller.h"

DCELCellCommentDialog::DCELCellCommentDialog(QWidget* parent) : QDialog(parent) {}

uint32_t DCELCellCommentDialog::init() {
  auto* layout = new QHBoxLayout(this);
  editor = new QTextEdit(this);
  // The scroller may be missing; the editor is then used without kinetic scrolling.
  if (QAbstractKineticScroller* scroller = QAbstractKineticScroller::of(editor)) {
    scroller->setMode(QAbstractKineticScroller::AutoMode);
    scroller->setEnabled(true);
  }
  qDebug() << "Init comment dialog";
  editor->setReadOnly(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical, this);
  buttons->setCenterButtons(false);
  layout->addWidget(editor);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setWindowTitle(translatedText("Cell comment"));
  return celOk;
}

uint32_t DCELCellCommentDialog::showComment(DCELFile* bridge, const cel_cell_reference* cell) {
  // editor is null until init has run, so a call made too early is refused here.
  if (bridge == nullptr || cell == nullptr || editor == nullptr) {
    return celErrNullPointer;
  }
  qDebug() << "Showing comment dialog for cell " << cell->column << ", " << cell->row;
  QString text;
  // The read comes before exec, so a failure returns without the dialog ever appearing.
  uint32_t result = bridge->comment(cell, &text);
  if (result != celOk) {
    qDebug() << "DCELCellCommentDialog::showComment left with error code " << result;
    return result;
  }
  // Document text: markup in a comment is shown as it stands, never interpreted.
  editor->setPlainText(text);
  // Runs its own event loop: the caller continues only after the user has closed the dialog.
  exec();
  return celOk;
}
