/*
 * Lets the base class build the picker widget, then sets its translated title before handing it
 * back.
 */
#include "cellarium/CELSheetListPickSelector.h"

#include <QWidget>

#include "framework/app/TextDomain.h"

CELSheetListPickSelector::CELSheetListPickSelector(QObject* parent) : QMaemo5ListPickSelector(parent) {}

QWidget* CELSheetListPickSelector::widget(QWidget* parent) {
  QWidget* picker = QMaemo5ListPickSelector::widget(parent);
  picker->setWindowTitle(translatedText("Select sheet"));
  return picker;
}
