/*
 * Builds a grid of category buttons from a table and runs the function list for the one clicked. A
 * category is known by its number: the table position, the button index and the number a slot
 * passes to showFunctions must agree. The list emits this dialog's insertFunction while it runs,
 * before the dialog closes.
 */
#include "cellarium/CELInsertFunctionDialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "cellarium/CELShowFilteredFunctionsDialog.h"
#include "cellarium/FunctionCatalogue.h"
#include "framework/app/TextDomain.h"

namespace {

struct CategoryButton {
  const char* text;  // a gettext msgid; "&&" shows one ampersand
  void (CELInsertFunctionDialog::*slot)(bool);
};

// The order is fixed by the category codes: entry 3 is wired to the slot that passes 3 to
// showFunctions. A new category needs an entry here, a slot, a higher kLastFunctionCategory and a
// larger buttons array.
const CategoryButton kButtons[] = {
    {"All", &CELInsertFunctionDialog::allFilterTriggered},
    {"Financial", &CELInsertFunctionDialog::financialFilterTriggered},
    {"Date && Time", &CELInsertFunctionDialog::dateTimeFilterTriggered},
    {"Math && Trig", &CELInsertFunctionDialog::mathTrigFilterTriggered},
    {"Statistical", &CELInsertFunctionDialog::statisticalFilterTriggered},
    {"Lookup && Reference", &CELInsertFunctionDialog::lookupReferenceFilterTriggered},
    {"Database", &CELInsertFunctionDialog::databaseFilterTriggered},
    {"Text", &CELInsertFunctionDialog::textFilterTriggered},
    {"Logical", &CELInsertFunctionDialog::logicalFilterTriggered},
    {"Information", &CELInsertFunctionDialog::informationFilterTriggered},
};

const int kButtonsPerRow = 2;

}  // namespace

CELInsertFunctionDialog::CELInsertFunctionDialog(QWidget* parent) : QDialog(parent) {
  auto* layout = new QGridLayout();
  for (int code = 0; code <= kLastFunctionCategory; ++code) {
    buttons[code] = new QPushButton(translatedText(kButtons[code].text));
    connect(buttons[code], &QPushButton::clicked, this, kButtons[code].slot);
    buttons[code]->setFlat(true);
    // Cells fill row by row: code 5 goes to row 2, column 1.
    layout->addWidget(buttons[code], code / kButtonsPerRow, code % kButtonsPerRow);
  }
  setWindowTitle(translatedText("Select function category"));
  // Setting the layout makes the dialog the parent of the buttons, which then go with it.
  setLayout(layout);
}

// A category outside 0 to kLastFunctionCategory gives null.
QPushButton* CELInsertFunctionDialog::categoryButton(int category) const {
  return category >= 0 && category <= kLastFunctionCategory ? buttons[category] : nullptr;
}

void CELInsertFunctionDialog::allFilterTriggered(bool) { showFunctions(0); }
void CELInsertFunctionDialog::financialFilterTriggered(bool) { showFunctions(1); }
void CELInsertFunctionDialog::dateTimeFilterTriggered(bool) { showFunctions(2); }
void CELInsertFunctionDialog::mathTrigFilterTriggered(bool) { showFunctions(3); }
void CELInsertFunctionDialog::statisticalFilterTriggered(bool) { showFunctions(4); }
void CELInsertFunctionDialog::lookupReferenceFilterTriggered(bool) { showFunctions(5); }
void CELInsertFunctionDialog::databaseFilterTriggered(bool) { showFunctions(6); }
void CELInsertFunctionDialog::textFilterTriggered(bool) { showFunctions(7); }
void CELInsertFunctionDialog::logicalFilterTriggered(bool) { showFunctions(8); }
void CELInsertFunctionDialog::informationFilterTriggered(bool) { showFunctions(9); }

void CELInsertFunctionDialog::showFunctions(int category) {
  {
    // The inner block destroys the list before this dialog, its parent and owner, closes.
    CELShowFilteredFunctionsDialog list(this, this, functionCatalogue(category));
    list.exec();
  }
  done(1);
}
