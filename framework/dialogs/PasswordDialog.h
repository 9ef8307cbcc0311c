// The prompt for a protected document's password. The dialog only collects the text: each OK
// hands it, with the address of the dialog's result, to whoever listens to PasswordCheckSignal
// (the document window), which tries it, stores the engine's code and either closes the dialog
// with done(1) or calls clearPassword for another try.
//
// The password lives in memory only and as briefly as the dialog can manage: it is never logged,
// the field is emptied together with its undo history after every try and when the dialog
// closes, and the dialog's own copy is overwritten before it is released.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLineEdit;

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(QWidget* parent, const QString& filePath);
  ~PasswordDialog() override;

  // The code the receiver stored for the last try; 0 before any.
  int32_t checkResult() const { return tryResult; }
  // Empties the field and its undo history.
  void clearPassword();
  // The answer to a wrong password: tells the user for three seconds and empties the field for
  // another try; the dialog stays open.
  void refusePassword();
  QString password() const;
  QString filePath() const { return path; }

  void done(int result) override;

 signals:
  void PasswordCheckSignal(const QString& password, int32_t* result);

 public slots:
  // Emits PasswordCheckSignal with the field's text; the receiver decides whether to close.
  void doneSlot();

 private:
  QLineEdit* passwordEdit = nullptr;
  QString path;
  int32_t tryResult = 0;
};
