// "Select function": the functions of one category, each shown by its syntax; a tap (or Return on
// the highlighted entry) sends it through the owning insert dialog.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

class CELFunctionList;
class CELInsertFunctionDialog;
class QStringListModel;

class CELShowFilteredFunctionsDialog : public QDialog {
  Q_OBJECT

 public:
  CELShowFilteredFunctionsDialog(QWidget* parent, CELInsertFunctionDialog* owner, const QStringList& entries);

  CELFunctionList* list() const { return functionList; }

 public slots:
  void clicked(const QModelIndex& index);

 private:
  CELInsertFunctionDialog* owner;
  QStringListModel* model;
  CELFunctionList* functionList;
};
