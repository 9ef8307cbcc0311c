// The button that stays on screen in full-screen mode, in the screen's bottom-right corner: a
// translucent black panel with only its top-left corner rounded, under the platform's
// "general_fullsize" picture. The program's window leaves full-screen mode when it is clicked.
#pragma once

#include <QToolButton>

class FullScreenBackButton : public QToolButton {
  Q_OBJECT

 public:
  explicit FullScreenBackButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
