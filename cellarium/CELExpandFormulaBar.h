// The editor of the expanded formula dialog: Return closes the dialog instead of breaking the line.
#pragma once

#include <QTextEdit>

class QDialog;

class CELExpandFormulaBar : public QTextEdit {
  Q_OBJECT

 public:
  explicit CELExpandFormulaBar(QDialog* dialog);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QDialog* dialog;
};
