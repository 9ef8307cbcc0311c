/*
 * Reports Return and Enter as a signal in place of QComboBox's own handling, and adds texts to a
 * box's list without duplicates.
 */
#include "framework/dialogs/EditComboBox.h"

#include <QKeyEvent>

EditComboBox::EditComboBox() : QComboBox(nullptr) { setEditable(true); }

void EditComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit editCommited(currentText());
    return;
  }
  QComboBox::keyPressEvent(event);
}

void rememberText(QComboBox* box, const QString& text) {
  // With "Total" listed, "total" finds it and nothing is added.
  if (box->findText(text, Qt::MatchFixedString) < 0) {
    box->addItem(text);
  }
}
