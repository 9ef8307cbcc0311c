// Where a new sheet goes: at the end, before or after the sheet chosen in the edit sheets dialog.
#pragma once

#include <QDialog>

class CELWindow;

class QInsertSheetDialog : public QDialog {
  Q_OBJECT

 public:
  QInsertSheetDialog(CELWindow* window, int sheetIndex);

  // Where the new sheet went; the index the dialog was opened with when nothing was inserted.
  int insertIndex() const { return index; }

 public slots:
  void insertAtEnd();
  void insertBefore();
  void insertAfter();

 private:
  void insertAt(int position);

  CELWindow* window;
  int openedIndex;
  int index;
};
