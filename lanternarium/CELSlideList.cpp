/*
 * Emits clicked for the current row when Return or Enter is released; other keys go on to
 * QWidget's handler.
 */
#include "lanternarium/CELSlideList.h"

#include <QKeyEvent>

void CELSlideList::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked(currentIndex());
    return;
  }
  QWidget::keyReleaseEvent(event);
}
