// The controls the programs' format dialogs build alike: rows of a tab, named check boxes, the
// flat colour buttons, and the value buttons' text lists.
#pragma once

#include <QString>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ValueButtonHandler;
struct ValueButtonParts;

// A horizontal row without margins, added below what the column holds.
QHBoxLayout* formatDialogRow(QVBoxLayout* into);
// A check box with the translated text, named for tests, added to the layout.
QCheckBox* formatDialogCheckBox(const char* text, const char* name, QBoxLayout* into);
// The rows of a character format: Bold, Italic and Underline check boxes ("bold", "italic",
// "underline"), then the "Text color" button ("textColor") beside a second colour's button.
struct CharacterFlagControls {
  QCheckBox* bold = nullptr;
  QCheckBox* italic = nullptr;
  QCheckBox* underline = nullptr;
  QPushButton* textColour = nullptr;
  QPushButton* backColour = nullptr;
};
CharacterFlagControls addCharacterFlagRows(QVBoxLayout* into, const char* backText, const char* backName);
// Selects text in the button's list, appending it first when the list lacks it.
void selectOrAppend(ValueButtonHandler* handler, ValueButtonParts& parts, const QString& text);
// The text the value button shows; empty without a button.
QString valueText(const ValueButtonParts& parts);
