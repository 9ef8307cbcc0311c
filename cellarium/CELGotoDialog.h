// The go-to dialog: the user types a cell reference such as B12, and "Go" has the grid select that
// cell and scroll it into view. It is opened over the window's cell label, whose selection request
// carries the cell to the grid.
#pragma once

#include <QDialog>

class CELLabel;
class QLineEdit;

class CELGotoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CELGotoDialog(CELLabel* label);

  QLineEdit* referenceEdit() const { return edit; }

 public slots:
  // A valid reference is sent to the grid and closes the dialog; anything else shows the message
  // and keeps the dialog open with the text as typed.
  void onAccept();

 private:
  CELLabel* label;
  QLineEdit* edit;
};

// Runs the dialog modally over label.
void runGotoDialog(CELLabel* label);
