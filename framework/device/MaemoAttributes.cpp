#include "framework/device/MaemoAttributes.h"

#include <QVariant>
#include <QWidget>

namespace {

const char* propertyName(MaemoAttribute attribute) {
  switch (attribute) {
    case MaemoAttribute::StackedWindow:
      return "maemoStackedWindow";
    case MaemoAttribute::ShowProgressIndicator:
      return "maemoShowProgressIndicator";
  }
  return "maemoUnknownAttribute";
}

}  // namespace

void setMaemoAttribute(QWidget* widget, MaemoAttribute attribute, bool on) {
  if (widget == nullptr) {
    return;
  }
  widget->setProperty(propertyName(attribute), on);
  if (attribute == MaemoAttribute::ShowProgressIndicator) {
    if (on) {
      widget->setCursor(Qt::BusyCursor);
    } else {
      widget->unsetCursor();
    }
  }
}

bool testMaemoAttribute(const QWidget* widget, MaemoAttribute attribute) {
  return widget != nullptr && widget->property(propertyName(attribute)).toBool();
}
