// The find bar's settings: where a search looks, the entire workbook (scope 0) or the current
// worksheet only (scope 1).
#pragma once

#include <QDialog>

class QRadioButton;

class CELFindSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CELFindSettingsDialog(int scope);

  // The scope as chosen: changed only by OK.
  int findScope() const { return scope; }
  QRadioButton* workbookButton() const { return entireWorkbook; }
  QRadioButton* worksheetButton() const { return currentWorksheet; }

 public slots:
  void onAccept();

 private:
  int scope;
  QRadioButton* entireWorkbook;
  QRadioButton* currentWorksheet;
};
