/*
 * Creates the rows, check boxes and colour buttons of a format tab, and links a value button's
 * list with plain text. The builders add each control to the layout they are given and return it,
 * so the caller can set its state and read it back. selectOrAppend writes a text into a value
 * button and valueText reads the shown one.
 */
#include "framework/dialogs/FormatDialogControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItem>
#include <QVBoxLayout>

#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/ValueButtonHandler.h"

namespace {

// A flat button with the translated text whose background shows a colour (its palette's).
QPushButton* formatDialogColourButton(const char* text, const char* name, QBoxLayout* into) {
  auto* button = new QPushButton(translatedText(text));
  button->setObjectName(name);
  button->setFlat(true);
  // A flat button draws no panel of its own while it is not pressed, so the palette's background
  // needs this fill to be seen.
  button->setAutoFillBackground(true);
  into->addWidget(button);
  return button;
}

}  // namespace

QHBoxLayout* formatDialogRow(QVBoxLayout* into) {
  auto* layout = new QHBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  // The column takes ownership of the row, so the caller must not delete it.
  into->addLayout(layout);
  return layout;
}

QCheckBox* formatDialogCheckBox(const char* text, const char* name, QBoxLayout* into) {
  auto* box = new QCheckBox(translatedText(text));
  box->setObjectName(name);
  into->addWidget(box);
  return box;
}

// The controls come back without any state set; the caller fills in the checks and colours.
CharacterFlagControls addCharacterFlagRows(QVBoxLayout* into, const char* backText, const char* backName) {
  CharacterFlagControls controls;
  QHBoxLayout* flags = formatDialogRow(into);
  controls.bold = formatDialogCheckBox("Bold", "bold", flags);
  controls.italic = formatDialogCheckBox("Italic", "italic", flags);
  controls.underline = formatDialogCheckBox("Underline", "underline", flags);
  QHBoxLayout* colours = formatDialogRow(into);
  controls.textColour = formatDialogColourButton("Text color", "textColor", colours);
  controls.backColour = formatDialogColourButton(backText, backName, colours);
  return controls;
}

void selectOrAppend(ValueButtonHandler* handler, ValueButtonParts& parts, const QString& text) {
  // The match is exact, including case, and the first of several equal items wins.
  QList<QStandardItem*> found = parts.model->findItems(text, Qt::MatchExactly, 0);
  int chosen = found.isEmpty() ? -1 : found.first()->row();
  if (chosen < 0) {
    handler->addItem(parts.model.get(), text);
    // The appended item is the last row: adding "10.5" to a list of three selects row 3.
    chosen = parts.model->rowCount() - 1;
  }
  handler->setCurrentRow(parts, chosen);
}

QString valueText(const ValueButtonParts& parts) { return parts.button != nullptr ? parts.button->valueText() : QString(); }
