// The word window's go-to dialog: "Top", "Middle" and "Bottom" of the document. The dialog only
// reports the choice through GoToSignal; the window moves its view and the caret.
#pragma once

#include <QDialog>

#include <cstdint>

class GoToDialog : public QDialog {
  Q_OBJECT

 public:
  enum GoToLocation { Top = 0, Middle = 1, Bottom = 2 };
  Q_ENUM(GoToLocation)

  explicit GoToDialog(QWidget* parent);

  // Builds the three buttons; 0, or 0x07370001 when a widget could not be made.
  uint32_t buildButtons();

 signals:
  void GoToSignal(GoToDialog::GoToLocation location);

 public slots:
  void TopButtonPressed();
  void MiddleButtonPressed();
  void BottomButtonPressed();

 private:
  void choose(GoToLocation location);
};
