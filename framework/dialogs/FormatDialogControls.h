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
// A flat button with the translated text whose background shows a colour (its palette's).
QPushButton* formatDialogColourButton(const char* text, const char* name, QBoxLayout* into);
// Selects text in the button's list, appending it first when the list lacks it.
void selectOrAppend(ValueButtonHandler* handler, ValueButtonParts& parts, const QString& text);
// The text the value button shows; empty without a button.
QString valueText(const ValueButtonParts& parts);
