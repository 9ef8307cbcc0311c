/*
 * Shows two check boxes for the case and whole-word find bits and turns them back into one option
 * value. The caller's value goes in through the constructor, is rebuilt in onAccept, and can be
 * read once the dialog has closed.
 */
#include "lettrino/LTNFindSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "framework/app/TextDomain.h"
#include "lettrino-engine/interface/LtnInterface.h"

LTNFindSettingsDialog::LTNFindSettingsDialog(uint32_t options)
    : QDialog(nullptr),
      options(options),
      matchCase(new QCheckBox(translatedText("Match case"), this)),
      wholeWord(new QCheckBox(translatedText("Match whole word"), this)) {
  matchCase->setChecked((options & LTN_FIND_MATCH_CASE) != 0);
  wholeWord->setChecked((options & LTN_FIND_WHOLE_WORD) != 0);
  auto* choices = new QVBoxLayout();
  choices->addWidget(matchCase);
  choices->addWidget(wholeWord);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  buttons->setCenterButtons(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &LTNFindSettingsDialog::onAccept);
  // Cancel closes the dialog and keeps the options.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(buttons);
  setWindowTitle(translatedText("Settings"));
}

void LTNFindSettingsDialog::onAccept() {
  // Starting from zero drops a bit the user unchecked, and with it any bit that has no box here.
  // With both boxes checked the result is 1 | 2 = 3.
  options = 0;
  if (matchCase->isChecked()) {
    options |= LTN_FIND_MATCH_CASE;
  }
  if (wholeWord->isChecked()) {
    options |= LTN_FIND_WHOLE_WORD;
  }
  done(QDialog::Accepted);
}
