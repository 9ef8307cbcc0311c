/*
 * Paints the swatch entirely by itself, without the base class's drawing, so no icon or text
 * appears. The checked state picks the frame's pen and the palette's Window colour fills the
 * patch.
 */
#include "framework/dialogs/DColorButton.h"

#include <QPainter>

namespace {

const int kInset = 4;
const qreal kRadius = 8;
const int kCheckedPenWidth = 4;

}  // namespace

DColorButton::DColorButton(QWidget* parent) : QToolButton(parent) { setAutoFillBackground(false); }

void DColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QBrush(palette().brush(QPalette::Window).color(), Qt::SolidPattern));
  if (isChecked()) {
    painter.setPen(QPen(QColor(255, 255, 0, 255), kCheckedPenWidth));
  } else {
    painter.setPen(QPen(QColor(255, 255, 255, 255)));
  }
  // The pen is centred on the edge: the 4-pixel frame reaches 2 pixels outward, which the inset of
  // 4 leaves room for. A 60-pixel-wide button gets a patch 52 wide.
  painter.drawRoundedRect(QRectF(kInset, kInset, width() - 2 * kInset, height() - 2 * kInset), kRadius, kRadius,
                          Qt::AbsoluteSize);
}
