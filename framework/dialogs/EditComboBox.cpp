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
