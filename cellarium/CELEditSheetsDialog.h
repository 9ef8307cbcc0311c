// The edit sheets dialog: the workbook's sheets in a list, with buttons to insert a sheet, rename
// the chosen one and delete it, each through its own small dialog or question.
#pragma once

#include <QDialog>

class CELWindow;
class QEditSheetListView;

class CELEditSheetsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CELEditSheetsDialog(CELWindow* window);

  QEditSheetListView* sheetList() const { return list; }

 public slots:
  void insertSheet(bool checked);
  void deleteSheet(bool checked);
  void renameSheet(bool checked);

 private:
  CELWindow* window;
  QEditSheetListView* list;
};
