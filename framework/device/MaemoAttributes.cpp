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
  if (attribute == MaemoAttribute::StackedWindow && on && widget->parentWidget() != nullptr) {
    // Maemo shows such a window over its parent's, full screen: a window of its own (a child
    // widget would be drawn inside its parent) of the parent window's size.
    QWidget* below = widget->parentWidget()->window();
    widget->setWindowFlag(Qt::Window, true);
    widget->resize(below->size());
  }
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
