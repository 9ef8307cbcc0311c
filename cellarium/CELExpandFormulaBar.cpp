/*
 * Restricts a text edit to plain text wrapped at any character and, while it is writable, turns
 * Return and Enter into acceptance of the dialog; other keys keep their usual editing behaviour.
 */
#include "cellarium/CELExpandFormulaBar.h"

#include <QDialog>
#include <QKeyEvent>

namespace {

const int kMaximumHeight = 200;

}  // namespace

CELExpandFormulaBar::CELExpandFormulaBar(QDialog* dialog) : QTextEdit(nullptr), dialog(dialog) {
  setAcceptRichText(false);
  setMaximumHeight(kMaximumHeight);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setWordWrapMode(QTextOption::WrapAnywhere);
  setReadOnly(false);
}

void CELExpandFormulaBar::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    dialog->accept();
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}
