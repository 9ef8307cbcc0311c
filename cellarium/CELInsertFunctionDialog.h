// "Select function category": ten category buttons; each opens the list of that category's
// functions, and the one chosen there is sent on through insertFunction.
#pragma once

#include <QDialog>

class QPushButton;

class CELInsertFunctionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CELInsertFunctionDialog(QWidget* parent);

  QPushButton* categoryButton(int category) const;

 signals:
  void insertFunction(const QString& syntax);

 public slots:
  void allFilterTriggered(bool checked);
  void financialFilterTriggered(bool checked);
  void dateTimeFilterTriggered(bool checked);
  void mathTrigFilterTriggered(bool checked);
  void statisticalFilterTriggered(bool checked);
  void lookupReferenceFilterTriggered(bool checked);
  void databaseFilterTriggered(bool checked);
  void textFilterTriggered(bool checked);
  void logicalFilterTriggered(bool checked);
  void informationFilterTriggered(bool checked);
  // Runs the list of the category's functions, then closes this dialog whatever was chosen.
  void showFunctions(int category);

 private:
  QPushButton* buttons[10] = {};
};
