#include "framework/dialogs/PasswordDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/dialogs/SecretText.h"

PasswordDialog::PasswordDialog(QWidget* parent, const QString& filePath) : QDialog(parent), path(filePath) {
  auto* entry = new QWidget(this);
  auto* entryLayout = new QVBoxLayout(entry);
  auto* prompt = new QLabel(translatedText("Enter password to open file:"), entry);
  passwordEdit = new QLineEdit(entry);
  passwordEdit->setObjectName("passwordEdit");
  passwordEdit->setEchoMode(QLineEdit::Password);
  passwordEdit->setCompleter(nullptr);
  passwordEdit->setInputMethodHints(passwordEdit->inputMethodHints() | Qt::ImhSensitiveData);
  entryLayout->addWidget(prompt);
  entryLayout->addWidget(passwordEdit);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical, this);
  buttons->setCenterButtons(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::doneSlot);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(entry);
  layout->addWidget(buttons);
  setWindowTitle(translatedText("Password required"));
}

PasswordDialog::~PasswordDialog() { clearPassword(); }

void PasswordDialog::clearPassword() {
  // The copy shares the field's buffer: once the field lets go, the units zeroed are the ones it
  // held. setText, unlike clear, also drops the undo history, which would otherwise give the
  // password back on an undo.
  QString held = passwordEdit->text();
  passwordEdit->setText(QString());
  overwriteSecret(&held);
}

QString PasswordDialog::password() const { return passwordEdit->text(); }

void PasswordDialog::doneSlot() {
  QString text = passwordEdit->text();
  emit PasswordCheckSignal(text, &tryResult);
  // Only once the field has let go of the text is this copy the last one the dialog holds.
  clearPassword();
  overwriteSecret(&text);
}

void PasswordDialog::refusePassword() {
  QMaemo5InformationBox::information(
      nullptr,
      blackRichText(translatedText("The password entered is invalid. Please make sure you are entering it correctly.")),
      3000);
  clearPassword();
}

void PasswordDialog::done(int result) {
  clearPassword();
  QDialog::done(result);
}
