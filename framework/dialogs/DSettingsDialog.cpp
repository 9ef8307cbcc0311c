/*
 * Offers the two formats for new files in a value button beside Save and Cancel, and turns the
 * chosen row back into a number. Row numbers double as the stored setting's values, so the
 * constructor can preselect straight from the settings. Save only closes the dialog as accepted;
 * nothing here writes the setting.
 */
#include "framework/dialogs/DSettingsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5ValueButton.h"

const char DSettingsDialog::kNewFileTypeKey[] = "NewFileType";

DSettingsDialog::DSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(translatedText("Settings"));
  createValueButton(format, translatedText("Format for new files"), this);
  // The products' own names: not translated.
  addItem(format.model.get(), "MS Office 97-2004, X, XP");
  // Has to stay the second item: its row, 1, is what newFileType compares with.
  addItem(format.model.get(), "MS Office 2007-2008");
  // Another value (a later format, a damaged store) leaves nothing chosen.
  setCurrentRow(format, DApplicationSettings::instance()->commonInt(kNewFileTypeKey));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Vertical, this);
  buttons->setCenterButtons(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(format.button);
  layout->addWidget(buttons);
}

int DSettingsDialog::newFileType() const { return currentRow(format) == 1 ? 1 : 0; }
