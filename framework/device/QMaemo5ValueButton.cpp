#include "framework/device/QMaemo5ValueButton.h"

#include <QDialog>
#include <QStyleOptionButton>
#include <QStylePainter>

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
  picker->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* dialog = qobject_cast<QDialog*>(picker)) {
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
  int width = beside ? textWidth + valueWidth + 3 * kMargin : qMax(textWidth, valueWidth) + 2 * kMargin;
  int height = (beside ? 1 : 2) * metrics.height() + 2 * kMargin;
  return QSize(width, height).expandedTo(QPushButton::sizeHint());
}

void QMaemo5ValueButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);

  QRect area = rect().adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
  switch (layoutOfValue) {
    case ValueBesideText:
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
      painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, value);
      break;
    case ValueUnderText:
    case ValueUnderTextCentered: {
      Qt::Alignment horizontal = layoutOfValue == ValueUnderText ? Qt::AlignLeft : Qt::AlignHCenter;
      QRect top(area.left(), area.top(), area.width(), area.height() / 2);
      QRect bottom(area.left(), top.bottom() + 1, area.width(), area.height() - top.height());
      painter.drawText(top, horizontal | Qt::AlignVCenter, text());
      painter.drawText(bottom, horizontal | Qt::AlignVCenter, value);
      break;
    }
  }
}
