// A push button that shows a label and a value, and lets the user pick the value through its
// pick selector: a tap opens the selector's widget, and a pick becomes the shown value. A value
// wider than its place keeps its beginning and is cut at its end.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>

#include "framework/device/QMaemo5AbstractPickSelector.h"

class QMaemo5ValueButton : public QPushButton {
  Q_OBJECT

 public:
  enum ValueLayout { ValueBesideText = 0, ValueUnderText = 1, ValueUnderTextCentered = 2 };
  Q_ENUM(ValueLayout)

  explicit QMaemo5ValueButton(QWidget* parent = nullptr);
  QMaemo5ValueButton(const QString& text, QWidget* parent = nullptr);

  QString valueText() const { return value; }
  void setValueText(const QString& text);
  ValueLayout valueLayout() const { return layoutOfValue; }
  void setValueLayout(ValueLayout layout);
  // The selector is not owned (it is normally a child of the button). Its current value becomes
  // the shown value.
  void setPickSelector(QMaemo5AbstractPickSelector* selector);
  QMaemo5AbstractPickSelector* pickSelector() const { return selector; }

  QSize sizeHint() const override;
  // Where the value is drawn: beside the text it begins where the text ends; under the text it
  // takes the lower half.
  QRect valueArea() const;
  // The value as drawn: cut at its end with an ellipsis where it is wider than its area.
  QString shownValue() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showPicker();
  // The button inside its margins.
  QRect textArea() const;

  QString value;
  ValueLayout layoutOfValue = ValueBesideText;
  QPointer<QMaemo5AbstractPickSelector> selector;
  QMetaObject::Connection selectedConnection;
};
