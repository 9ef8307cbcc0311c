// "Cell contents": the formula bar's text in a large word-wrapping editor. Closing the dialog in any
// way hands the edited text back to the bar; nothing is stored in the document here.
#pragma once

#include <QDialog>

class CELExpandFormulaBar;
class QTextEdit;

class CELExpandFormulaBarDialog : public QDialog {
  Q_OBJECT

 public:
  // formulaBar: the editor whose text is edited; not owned.
  CELExpandFormulaBarDialog(QWidget* parent, QTextEdit* formulaBar);

  CELExpandFormulaBar* editorWidget() const { return editor; }

 public slots:
  void finished();

 private:
  QTextEdit* formulaBar;
  CELExpandFormulaBar* editor;
};
