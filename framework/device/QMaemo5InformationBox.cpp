/*
 * Shows a message in a frameless window that lays itself over its parent when shown. Text and
 * timeout are set before showing, because the show event reads both to size the box and start its
 * timer.
 */
#include "framework/device/QMaemo5InformationBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

void QMaemo5InformationBox::information(QWidget* parent, const QString& message, int timeout) {
  auto* box = new QMaemo5InformationBox(parent != nullptr ? parent->window() : nullptr);
  box->setText(message);
  box->setTimeout(timeout);
  // Nobody keeps a pointer to this box, so closing it, by tap or timer, must free it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

QMaemo5InformationBox::QMaemo5InformationBox(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), label(new QLabel(this)) {
  setObjectName("informationBox");
  label->setWordWrap(true);
  label->setTextFormat(Qt::AutoText);
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(label);
}

void QMaemo5InformationBox::setText(const QString& message) { label->setText(message); }

QString QMaemo5InformationBox::text() const { return label->text(); }

// A negative time becomes 0, which is NoTimeout: the box then waits for a tap.
void QMaemo5InformationBox::setTimeout(int milliseconds) { timeoutMs = milliseconds < 0 ? 0 : milliseconds; }

void QMaemo5InformationBox::mousePressEvent(QMouseEvent*) {
  emit clicked();
  close();
}

void QMaemo5InformationBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* over = parentWidget();
  if (over != nullptr) {
    resize(over->width(), sizeHint().height());
    // The box is a window, so it moves in screen coordinates.
    move(over->mapToGlobal(QPoint(0, 0)));
  }
  if (timeoutMs != NoTimeout) {
    QTimer::singleShot(timeoutMs, this, &QWidget::close);
  }
}
