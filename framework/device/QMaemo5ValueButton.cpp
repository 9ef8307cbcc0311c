/*
 * Draws a button with a label and a value and keeps the value in step with a pick selector. A
 * click asks the selector for a picker widget; the selector's signal then sets the value, which
 * renews the size hint and the painting. Size, areas and drawing all depend on the same value
 * layout and margin, so they must change together.
 */
#include "framework/device/QMaemo5ValueButton.h"

#include <QDialog>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

#include "framework/device/QMaemo5AbstractPickSelector.h"

namespace {

const int kMargin = 8;

}  // namespace

QMaemo5ValueButton::QMaemo5ValueButton(QWidget* parent) : QMaemo5ValueButton(QString(), parent) {}

QMaemo5ValueButton::QMaemo5ValueButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  connect(this, &QPushButton::clicked, this, &QMaemo5ValueButton::showPicker);
}

void QMaemo5ValueButton::setValueText(const QString& text) {
  value = text;
  updateGeometry();
  update();
}

void QMaemo5ValueButton::setValueLayout(ValueLayout layout) {
  layoutOfValue = layout;
  updateGeometry();
  update();
}

void QMaemo5ValueButton::setPickSelector(QMaemo5AbstractPickSelector* pickSelector) {
  // Otherwise a replaced selector would go on changing the value.
  disconnect(selectedConnection);
  selector = pickSelector;
  if (selector == nullptr) {
    return;
  }
  selectedConnection =
      connect(selector, &QMaemo5AbstractPickSelector::selected, this, &QMaemo5ValueButton::setValueText);
  setValueText(selector->currentValueText());
}

void QMaemo5ValueButton::showPicker() {
  if (selector == nullptr) {
    return;
  }
  QWidget* picker = selector->widget(this);
  if (picker == nullptr) {
    return;
  }
  // The selector hands over ownership of the picker, so it is freed on closing.
  picker->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* dialog = qobject_cast<QDialog*>(picker)) {
    // Returns at once; the pick arrives later through the selector's signal.
    dialog->open();
  } else {
    picker->show();
  }
}

QSize QMaemo5ValueButton::sizeHint() const {
  QFontMetrics metrics = fontMetrics();
  int textWidth = metrics.horizontalAdvance(text());
  int valueWidth = metrics.horizontalAdvance(value);
  bool beside = layoutOfValue == ValueBesideText;
  // With a text 50 wide and a value 30 wide, beside needs 50 + 30 + 24 = 104 and under needs 50 +
  // 16 = 66.
  int width = beside ? textWidth + valueWidth + 3 * kMargin : qMax(textWidth, valueWidth) + 2 * kMargin;
  int height = (beside ? 1 : 2) * metrics.height() + 2 * kMargin;
  return QSize(width, height).expandedTo(QPushButton::sizeHint());
}

QRect QMaemo5ValueButton::textArea() const { return rect().adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2); }

QRect QMaemo5ValueButton::valueArea() const {
  QRect area = textArea();
  if (layoutOfValue != ValueBesideText) {
    int top = area.top() + area.height() / 2;
    // QRect's bottom is its last row, hence the + 1: a button 40 high has an area from 4 to 35,
    // and the value gets 20 to 35, 16 rows.
    return QRect(area.left(), top, area.width(), area.bottom() - top + 1);
  }
  // The value starts where the label ends, so its beginning stays in view however long it is.
  if (!text().isEmpty()) {
    area.setLeft(area.left() + fontMetrics().horizontalAdvance(text()) + kMargin);
  }
  return area;
}

QString QMaemo5ValueButton::shownValue() const {
  // A long label can leave a negative width, which counts as 0.
  return fontMetrics().elidedText(value, Qt::ElideRight, std::max(0, valueArea().width()));
}

void QMaemo5ValueButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style draws only the button's frame; label and value are painted separately below.
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);

  const QRect area = textArea();
  const QRect valueRect = valueArea();
  if (layoutOfValue == ValueBesideText) {
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, shownValue());
    return;
  }
  Qt::Alignment horizontal = layoutOfValue == ValueUnderText ? Qt::AlignLeft : Qt::AlignHCenter;
  QRect top(area.left(), area.top(), area.width(), valueRect.top() - area.top());
  painter.drawText(top, horizontal | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, top.width()));
  painter.drawText(valueRect, horizontal | Qt::AlignVCenter, shownValue());
}
