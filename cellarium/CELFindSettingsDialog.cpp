/*
 * Shows the two search scopes as radio buttons and keeps the choice in scope, which starts as the
 * value passed in and changes only in onAccept. A caller runs the dialog and then reads findScope,
 * so after Cancel it gets back the value it supplied.
 */
#include "cellarium/CELFindSettingsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/app/TextDomain.h"

CELFindSettingsDialog::CELFindSettingsDialog(int scope)
    : QDialog(nullptr),
      scope(scope),
      entireWorkbook(new QRadioButton(translatedText("Entire workbook"))),
      currentWorksheet(new QRadioButton(translatedText("Current worksheet only"))) {
  entireWorkbook->setCheckable(true);
  currentWorksheet->setCheckable(true);
  // A scope other than 0 or 1 checks neither button; onAccept then keeps that value unless the
  // user has picked one.
  entireWorkbook->setChecked(scope == 0);
  currentWorksheet->setChecked(scope == 1);
  auto* choices = new QVBoxLayout();
  choices->addWidget(entireWorkbook);
  choices->addWidget(currentWorksheet);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  buttons->setCenterButtons(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &CELFindSettingsDialog::onAccept);
  // Cancel closes the dialog; without this connection it would do nothing at all.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(buttons);
  setWindowTitle(translatedText("Settings"));
}

void CELFindSettingsDialog::onAccept() {
  if (entireWorkbook->isChecked()) {
    scope = 0;
  } else if (currentWorksheet->isChecked()) {
    scope = 1;
  }
  done(QDialog::Accepted);
}
