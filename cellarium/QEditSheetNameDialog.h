// The new name of a sheet. A name the engine refuses keeps the dialog open with its message.
#pragma once

#include <QDialog>

class CELWindow;
class QLineEdit;

class QEditSheetNameDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaximumNameLength = 31;

  QEditSheetNameDialog(CELWindow* window, int sheetIndex, const QString& name);

  QLineEdit* nameEdit() const { return edit; }

 public slots:
  // Renames the sheet; the dialog closes only when the engine took the name.
  void done();

 private:
  using QDialog::done;

  CELWindow* window;
  int sheetIndex;
  QLineEdit* edit;
};
