#include "framework/dialogs/FullScreenBackButton.h"

#include <QPainter>

#include "framework/app/ThemeIcon.h"

namespace {

const int kBackButtonRadius = 5;

}  // namespace

FullScreenBackButton::FullScreenBackButton(QWidget* parent) : QToolButton(parent) {
  setIcon(themeIcon("general_fullsize"));
  setContextMenuPolicy(Qt::PreventContextMenu);
  // The panel below is the button's face; the style draws its frame only while it is pressed.
  setAutoRaise(true);
}

void FullScreenBackButton::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(QColor(0, 0, 0, 128), Qt::SolidPattern));
    painter.setPen(Qt::NoPen);
    // Reaching past the right and bottom edges leaves only the top-left corner rounded.
    painter.drawRoundedRect(QRectF(0, 0, width() + kBackButtonRadius, height() + kBackButtonRadius), kBackButtonRadius, kBackButtonRadius, Qt::AbsoluteSize);
  }
  QToolButton::paintEvent(event);
}
