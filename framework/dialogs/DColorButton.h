// A swatch of the colour picker: a rounded patch of the Window colour of its palette, framed in
// yellow (4 pixels) while checked and in thin white otherwise.
#pragma once

#include <QToolButton>

class DColorButton : public QToolButton {
  Q_OBJECT

 public:
  explicit DColorButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
