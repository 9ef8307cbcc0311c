// The format dialog's "Number" tab: a category with its settings, edited in the dialog's
// number-format object, and a sample of the active cell under the format being built.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include "cellarium/CELFormatCellDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "cellarium/NumberFormatChoices.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/FormatDialogControls.h"

using namespace number_format_choices;

namespace {

// The order must match the order in which addNumberPages adds its pages, because a row of the
// category list is used directly as a page index: row 2, "Currency", opens the third page.
const char* const kCategories[] = {"General",    "Number",     "Currency", "Date",
                                   "Time",       "Percentage", "Scientific", "Text"};
// The values the Date and Time lists show under each default format: a serial date and a fraction
// of a day.
const char kDateSample[] = "36964";
// 0.56525 of a day is 48837.6 seconds, or 13:33:57.6.
const char kTimeSample[] = "0.56525";

// The stack takes over the new widget and numbers pages in the order of these calls. The returned
// layout belongs to that widget, which is how addNumberPages finds the parent for its value
// buttons.
QVBoxLayout* page(QStackedWidget* pages) {
  auto* widget = new QWidget();
  auto* layout = new QVBoxLayout(widget);
  pages->addWidget(widget);
  return layout;
}

}  // namespace

// Passes the code through unchanged, so a slot can log and return in one statement.
uint32_t CELFormatCellDialog::logged(const char* function, uint32_t result) const {
  if (result != celOk) {
    qDebug() << (QString("CELFormatCellDialog::") + function + "() left with error code ") << result;
  }
  return result;
}

// An indeterminate answer is turned into mixed = true with celOk, which lets callers treat every
// other code as a real failure. On failure mixed is left untouched.
uint32_t CELFormatCellDialog::isNumberFormatMixed(bool* mixed) {
  // Asking for none of the text is enough to learn whether the cells share one.
  uint16_t none = 0;
  uint16_t capacity = 0;
  uint32_t result = cel_cell_format_get_string_value(cellFormatHandle, cel_attr_number_format, &none, &capacity);
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  *mixed = result == celIndeterminate;
  return celOk;
}

// All the lists are requested from the engine before the controls are made, so a failure leaves no
// half-built tab. The lists' contents later serve as keys: the currency, date and time slots look
// the chosen text up in a fresh copy of the same list.
uint32_t CELFormatCellDialog::InitNumberFormatControls() {
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  auto* scrollArea = new QScrollArea();
  auto* sampleRow = new QWidget();
  auto* sampleLayout = new QHBoxLayout(sampleRow);
  bool mixed = false;
  uint32_t result = isNumberFormatMixed(&mixed);
  QStringList currencies;
  QStringList dates;
  QStringList times;
  if (result == celOk) {
    result = file->currencyDescriptions(&currencies);
  }
  if (result == celOk) {
    result = file->numberFormatSamples(kDateSample, kDateCategory, &dates);
  }
  if (result == celOk) {
    result = file->numberFormatSamples(kTimeSample, kTimeCategory, &times);
  }
  if (result != celOk) {
    // Neither widget has a parent yet, so both must be deleted by hand. content was created as a
    // child of the dialog and goes with it.
    delete scrollArea;
    delete sampleRow;
    return logged("InitNumberFormatControls", result);
  }
  pages = new QStackedWidget();
  pages->setObjectName("pages");
  sampleLabel = new QLabel(translatedText("Sample:"));
  sampleLabel->setObjectName("sample");
  // sampleMarkup supplies the text together with its colour as markup, which the label has to
  // interpret.
  sampleLabel->setTextFormat(Qt::RichText);
  sampleLayout->addWidget(new QLabel(translatedText("Sample:") + " "), 0);
  sampleLayout->addWidget(sampleLabel, 1);

  createValueButton(categoryButton, translatedText("Category"), content);
  categoryButton.button->setObjectName("category");
  for (const char* category : kCategories) {
    addItem(categoryButton.model.get(), translatedText(category));
  }
  // The empty row exists only when the cells had different number formats at opening. It follows
  // the eight categories, at row 8, and has no page behind it.
  if (mixed) {
    addItem(categoryButton.model.get(), QString());
  }
  layout->addWidget(categoryButton.button);
  layout->addWidget(sampleRow);
  layout->addWidget(pages);
  addNumberPages(currencies, dates, times);
  scrollArea->setWidgetResizable(true);
  scrollArea->setWidget(content);
  tabs->addTab(scrollArea, translatedText("Number"));
  connectNumberFormatControls();
  return celOk;
}

// Every category gets a page, even General and Text, which have no settings: leaving one out would
// shift the pages after it away from their rows in the category list.
void CELFormatCellDialog::addNumberPages(const QStringList& currencies, const QStringList& dates,
                                         const QStringList& times) {
  auto valueButton = [this](ValueButtonParts& parts, const char* text, const char* name, QVBoxLayout* into,
                            const QStringList& entries) {
    createValueButton(parts, translatedText(text), into->parentWidget());
    parts.button->setObjectName(name);
    for (const QString& entry : entries) {
      addItem(parts.model.get(), entry);
    }
    into->addWidget(parts.button);
  };
  QStringList places;
  // The highest count is included, and row n holds the text n, which numberFormatDecimalPlacesSlot
  // converts back to a number.
  for (int count = 0; count <= kMostPlaces; ++count) {
    places << QString::number(count);
  }
  page(pages)->addStretch();  // General

  QVBoxLayout* number = page(pages);
  valueButton(numberPlaces, "Decimal places", "numberPlaces", number, places);
  thousandsBox = formatDialogCheckBox("Use 1000 separator", "thousands", number);
  numberParenBox = formatDialogCheckBox("() Negative", "numberParen", number);
  numberRedBox = formatDialogCheckBox("Red negative", "numberRed", number);
  number->addStretch();

  QVBoxLayout* currency = page(pages);
  valueButton(currencyButton, "Currency", "currency", currency, currencies);
  valueButton(currencyPlaces, "Decimal places", "currencyPlaces", currency, places);
  currencyParenBox = formatDialogCheckBox("() Negative", "currencyParen", currency);
  currencyRedBox = formatDialogCheckBox("Red negative", "currencyRed", currency);
  currency->addStretch();

  QVBoxLayout* date = page(pages);
  valueButton(dateButton, "Format", "dateFormat", date, dates);
  date->addStretch();
  QVBoxLayout* time = page(pages);
  valueButton(timeButton, "Format", "timeFormat", time, times);
  time->addStretch();

  QVBoxLayout* percentage = page(pages);
  valueButton(percentagePlaces, "Decimal places", "percentagePlaces", percentage, places);
  percentage->addStretch();
  QVBoxLayout* scientific = page(pages);
  valueButton(scientificPlaces, "Decimal places", "scientificPlaces", scientific, places);
  scientific->addStretch();
  page(pages)->addStretch();  // Text
}

// Runs once, after all pages exist, since it takes the buttons and boxes that addNumberPages
// created.
void CELFormatCellDialog::connectNumberFormatControls() {
  using Selector = QMaemo5ListPickSelector;
  connect(categoryButton.selector, &Selector::selected, this, &CELFormatCellDialog::switchNumberFormatCategory);
  // The four buttons share one slot because they all edit the same decimal count in the number
  // format; only the page they stand on differs. The same holds for the pairs of red and
  // parenthesis boxes below.
  for (ValueButtonParts* parts : {&numberPlaces, &currencyPlaces, &percentagePlaces, &scientificPlaces}) {
    connect(parts->selector, &Selector::selected, this, &CELFormatCellDialog::numberFormatDecimalPlacesSlot);
  }
  connect(thousandsBox, &QCheckBox::stateChanged, this, &CELFormatCellDialog::numberFormatThousandsSlot);
  for (QCheckBox* box : {numberRedBox, currencyRedBox}) {
    connect(box, &QCheckBox::stateChanged, this, &CELFormatCellDialog::numberFormatRedNegSlot);
  }
  for (QCheckBox* box : {numberParenBox, currencyParenBox}) {
    connect(box, &QCheckBox::stateChanged, this, &CELFormatCellDialog::numberFormatParenNegSlot);
  }
  connect(dateButton.selector, &Selector::selected, this, &CELFormatCellDialog::numberFormatDateSlot);
  connect(timeButton.selector, &Selector::selected, this, &CELFormatCellDialog::numberFormatTimeSlot);
  connect(currencyButton.selector, &Selector::selected, this, &CELFormatCellDialog::numberFormatCurrencySlot);
}

// Only a failure to read the settings is returned, and it makes init fail. The category choice and
// the sample are brought up to date afterwards without affecting the result.
uint32_t CELFormatCellDialog::updateNumberFormat() {
  uint32_t result = updateNumberFormatControls();
  if (result != celOk) {
    return logged("updateNumberFormat", result);
  }
  selectNumberFormatCategory();
  updateNumberFormatSample();
  return celOk;
}

// Fills the page of the format's current category. It serves both the first display and a category
// switch, after which the new page has to show what the number format now holds.
uint32_t CELFormatCellDialog::updateNumberFormatControls() {
  sampleLabel->setStyleSheet(sampleBackground(colourOf(cel_attr_fill_colour, Qt::white)));
  if (numberFormatHandle == nullptr) {
    return celErrNullPointer;
  }
  uint32_t listCategory = 0;
  uint32_t listIndex = 0;
  // This asks where the format stands among the default formats, which is separate from its own
  // category read below; the date and time lists need both answers.
  uint32_t result =
      cel_number_format_string_get_category_and_default_index(numberFormatHandle, &listCategory, &listIndex);
  uint32_t category = 0;
  if (result == celOk) {
    result = cel_number_format_get_category(numberFormatHandle, &category);
  }
  return result == celOk ? showCategorySettings(category, listCategory, listIndex) : result;
}

uint32_t CELFormatCellDialog::showCategorySettings(uint32_t category, uint32_t listCategory, uint32_t listIndex) {
  // Showing the handle's settings is no change of them: the boxes stay quiet meanwhile.
  QSignalBlocker quiet[] = {QSignalBlocker(thousandsBox), QSignalBlocker(numberParenBox), QSignalBlocker(numberRedBox),
                            QSignalBlocker(currencyParenBox), QSignalBlocker(currencyRedBox)};
  auto showFlag = [this](cel_result (*get)(cel_number_format*, uint8_t*), QCheckBox* box) {
    uint8_t flag = 0;
    uint32_t result = get(numberFormatHandle, &flag);
    if (result == celOk) {
      box->setChecked(flag != 0);
    }
    return result;
  };
  auto showPlaces = [this](ValueButtonParts& parts) {
    int32_t places = 0;
    uint32_t result = cel_number_format_get_decimal_places(numberFormatHandle, &places);
    if (result == celOk) {
      setCurrentRow(parts, placesEntry(places));
    }
    return result;
  };
  uint32_t result = celOk;
  // The cases are engine category numbers, not rows: category 2 fills the Number page, which is
  // row 1. categoryEntry and entryCategory convert between the two, so neither number may be used
  // in place of the other.
  switch (category) {
    case 2:
      result = showPlaces(numberPlaces);
      if (result == celOk) result = showFlag(cel_number_format_get_thousand_separator, thousandsBox);
      if (result == celOk) result = showFlag(cel_number_format_get_parenthesis_negative, numberParenBox);
      if (result == celOk) result = showFlag(cel_number_format_get_red_negative, numberRedBox);
      return result;
    case kCurrencyCategory: {
      result = showPlaces(currencyPlaces);
      if (result == celOk) result = showFlag(cel_number_format_get_parenthesis_negative, currencyParenBox);
      if (result == celOk) result = showFlag(cel_number_format_get_red_negative, currencyRedBox);
      if (result != celOk) return result;
      qDebug() << "Currency category " << listCategory << " index " << listIndex;
      int32_t currency = 0;
      result = cel_number_format_get_currency(numberFormatHandle, &currency);
      // The engine's currency number is used as the row, as numberFormatCurrencySlot does in the
      // other direction, so the list must keep the order of currencyDescriptions.
      if (result == celOk) setCurrentRow(currencyButton, currency);
      return result;
    }
    case kDateCategory:
    case kTimeCategory:
      // The index is a row of this list only if the matching default belongs to the same category.
      // Otherwise no row is selected here, and that is not an error.
      if (listCategory == category) {
        setCurrentRow(category == kDateCategory ? dateButton : timeButton, static_cast<int>(listIndex));
      }
      return celOk;
    case 6:
      return showPlaces(percentagePlaces);
    case 7:
      return showPlaces(scientificPlaces);
    default:
      return celOk;
  }
}

uint32_t CELFormatCellDialog::selectNumberFormatCategory() {
  if (numberFormatHandle == nullptr) {
    return celErrNullPointer;
  }
  bool mixed = false;
  uint32_t result = isNumberFormatMixed(&mixed);
  uint32_t category = 0;
  // With mixed formats the category is not read and stays 0; categoryEntry is told of the mix
  // through its second argument.
  if (result == celOk && !mixed) {
    result = cel_number_format_get_category(numberFormatHandle, &category);
  }
  if (result != celOk) {
    return result;
  }
  int entry = categoryEntry(category, mixed);
  // The empty entry has no page of its own: the page shown stays.
  if (entry < kEntryCount) {
    pages->setCurrentIndex(entry);
  }
  setCurrentRow(categoryButton, entry);
  return celOk;
}

// Shows the number format as edited so far, before anything is attached to the cell format. If the
// preview fails, the label keeps its earlier text.
uint32_t CELFormatCellDialog::updateNumberFormatSample() {
  QString text;
  QColor colour;
  uint32_t result = file->numberFormatPreview(numberFormatHandle, &text, &colour);
  if (result != celOk) {
    return logged("updateNumberFormatSample", result);
  }
  // Black is taken to mean that the format sets no colour of its own, so the cell's font colour is
  // used: a red negative stays red, while a black result in a cell with blue text turns blue. A
  // QColor left unset also compares equal to black here.
  if (colour.rgb() == QColor(Qt::black).rgb()) {
    colour = colourOf(cel_attr_font_colour, Qt::black);
  }
  sampleLabel->setText(sampleMarkup(text, colour));
  return celOk;
}

// Every successful edit of the number format has to end here: the flag is what makes
// updateCellFormat attach the format on closing. It is set before the sample is drawn, so a
// failing preview does not lose the edit.
uint32_t CELFormatCellDialog::numberFormatHasChanged() {
  numberFormatChanged = true;
  return logged("numberFormatHasChanged", updateNumberFormatSample());
}

// Switching changes the category in the number format first, then refreshes the sample, and last
// fills the new page from the result, so the page shows the settings that come with the new
// category.
uint32_t CELFormatCellDialog::switchNumberFormatCategory(const QString&) {
  // The entry is told by its place: the empty entry and a translated label may look alike.
  int entry = currentRow(categoryButton);
  qDebug() << "Switching to category " << entry;
  if (entry < 0) {
    return celOk;
  }
  uint32_t result = celOk;
  if (entry == kMixedEntry) {
    // Going back to the empty entry withdraws the earlier edits: with the flag cleared,
    // updateCellFormat attaches no number format and the cells keep their different ones.
    numberFormatChanged = false;
    pages->setCurrentIndex(kGeneralEntry);
  } else {
    pages->setCurrentIndex(entry);
    if (numberFormatHandle != nullptr) {
      uint32_t old = 0;
      uint32_t category = entryCategory(entry);
      result = cel_number_format_get_category(numberFormatHandle, &old);
      if (result == celOk) {
        result = cel_number_format_set_category(numberFormatHandle, static_cast<int32_t>(category));
      }
      // The locale's currency is only a starting value on entering the category. If Currency is
      // chosen again while it is already set, the currency the user picked is kept.
      if (result == celOk && category == kCurrencyCategory && old != kCurrencyCategory) {
        int currency = 0;
        result = file->getLocaleCurrencyIndex(&currency);
        if (result == celOk) {
          result = cel_number_format_set_currency(numberFormatHandle, currency);
        }
      }
      if (result == celOk) {
        result = numberFormatHasChanged();
      }
    }
  }
  if (result == celOk) {
    result = updateNumberFormatControls();
  }
  return logged("switchNumberFormatCategory", result);
}

uint32_t CELFormatCellDialog::numberFormatDecimalPlacesSlot(const QString& entry) {
  if (numberFormatHandle == nullptr) {
    return celErrNullPointer;
  }
  uint32_t result = cel_number_format_set_decimal_places(numberFormatHandle, entry.toInt());
  if (result == celOk) {
    result = numberFormatHasChanged();
  }
  return logged("numberFormatDecimalPlacesSlot", result);
}

// The setter is passed in, so the three check box slots share the null test, the conversion of the
// box's state to 1 or 0, the change notice and the logging.
uint32_t CELFormatCellDialog::setNumberFlag(const char* slot, int state,
                                            cel_result (*set)(cel_number_format*, uint8_t)) {
  if (numberFormatHandle == nullptr) {
    return celErrNullPointer;
  }
  uint32_t result = celOk;
  if (state != Qt::PartiallyChecked) {
    result = set(numberFormatHandle, state == Qt::Checked ? 1 : 0);
  }
  if (result == celOk) {
    result = numberFormatHasChanged();
  }
  return logged(slot, result);
}

uint32_t CELFormatCellDialog::numberFormatThousandsSlot(int state) {
  return setNumberFlag("numberFormatThousandsSlot", state, cel_number_format_set_thousand_separator);
}

uint32_t CELFormatCellDialog::numberFormatRedNegSlot(int state) {
  return setNumberFlag("numberFormatRedNegSlot", state, cel_number_format_set_red_negative);
}

uint32_t CELFormatCellDialog::numberFormatParenNegSlot(int state) {
  return setNumberFlag("numberFormatParenNegSlot", state, cel_number_format_set_parenthesis_negative);
}

uint32_t CELFormatCellDialog::numberFormatCurrencySlot(const QString& entry) {
  if (numberFormatHandle == nullptr || file == nullptr) {
    return celErrNullPointer;
  }
  QStringList descriptions;
  uint32_t result = file->currencyDescriptions(&descriptions);
  // The position of the chosen text is the currency number the engine expects. A text not in the
  // list gives -1, and the number format is then left alone. Of two equal descriptions the first
  // would be taken.
  int index = descriptions.indexOf(entry);
  if (result == celOk && index >= 0) {
    result = cel_number_format_set_currency(numberFormatHandle, index);
    if (result == celOk) {
      result = numberFormatHasChanged();
    }
  }
  return logged("numberFormatCurrencySlot", result);
}

// Picking a date or time replaces the whole number-format object with one made from the chosen
// default, instead of adjusting the current one. A copy of the old handle must therefore not be
// used after this call.
uint32_t CELFormatCellDialog::switchToDefaultFormat(const char* slot, const QString& entry, const QString& value,
                                                    int category) {
  if (numberFormatHandle == nullptr || file == nullptr) {
    return celErrNullPointer;
  }
  QStringList samples;
  // The value must be the one the list was built from, because the choice is recognised by its
  // formatted text. With another value the samples would read differently, indexOf would give -1
  // and the choice would have no effect.
  uint32_t result = file->numberFormatSamples(value, category, &samples);
  int index = samples.indexOf(entry);
  if (result == celOk && index >= 0) {
    file->releaseNumberFormat(&numberFormatHandle);
    result = file->createNumberFormatFromDefault(category, index, &numberFormatHandle);
    if (result == celOk) {
      result = numberFormatHasChanged();
    }
  }
  return logged(slot, result);
}

// Uses the same sample and category as InitNumberFormatControls did for the date list, so the
// texts match; the time slot below does likewise with its own pair.
uint32_t CELFormatCellDialog::numberFormatDateSlot(const QString& entry) {
  return switchToDefaultFormat("numberFormatDateSlot", entry, kDateSample, kDateCategory);
}

uint32_t CELFormatCellDialog::numberFormatTimeSlot(const QString& entry) {
  return switchToDefaultFormat("numberFormatTimeSlot", entry, kTimeSample, kTimeCategory);
}
