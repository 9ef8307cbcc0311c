/*
 * Emits clicked when Return or Enter is released, with an invalid index if no entry is current.
 */
#include "cellarium/CELFunctionList.h"

#include <QKeyEvent>

void CELFunctionList::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked(currentIndex());
    return;
  }
  QWidget::keyReleaseEvent(event);
}
