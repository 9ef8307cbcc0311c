/*
 * Edits the formatting of a selection through two engine format objects, one for characters and
 * one for paragraphs, fetched while the dialog is built. Building fills the controls from them and
 * records in shown what the controls then display. User input mostly just sets a changed flag per
 * tab; a picked colour is the exception and goes straight into the character format. OK compares
 * the controls with shown, puts the differences into the format objects and hands these to the
 * bridge, characters before paragraphs. Releasing a format also nulls its pointer, which is how
 * the other methods know that it is gone.
 */
#include "lettrino/LTNFormatDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <limits>

#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "framework/dialogs/FormatDialogControls.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LtnResults.h"

namespace formatdialog {

// The sizes offered in points; the selection's own size joins them when it is not among them.
const char* const kSizes[] = {"8", "11", "12", "14", "18", "24", "36", "48", "72"};
// The position is the radio button's id and also the engine's alignment value, so reordering these
// names would apply a different alignment than the one shown.
const char* const kAlignments[] = {"Left", "Center", "Right", "Justified"};
const int kContentMargin = 2;

// A getter's answer that still lets the dialog go on: a value, or a selection that differs in it.
bool readable(uint32_t result) { return result == ltnOk || result == ltnMixedSelection; }

QColor colourOf(const ofc_rgb_value& rgb) { return QColor(rgb.red, rgb.green, rgb.blue, 255); }

// A scroll area holding a fresh page with a vertical box, added to the tabs under the title.
QVBoxLayout* addPage(QTabWidget* tabs, const char* title) {
  // Nothing here gets a parent by hand: the layout installs itself on the page, setWidget gives
  // the page to the scroll area, and addTab gives the scroll area to the tabs.
  auto* scrollArea = new QScrollArea();
  // The page goes in empty and gets its rows later; being resizable lets it follow its layout as
  // that grows.
  scrollArea->setWidgetResizable(true);
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(kContentMargin, kContentMargin, kContentMargin, kContentMargin);
  scrollArea->setWidget(page);
  tabs->addTab(scrollArea, translatedText(title));
  return layout;
}

}  // namespace formatdialog

LTNFormatDialog::LTNFormatDialog(DLTNFile* bridge) : QDialog(nullptr), file(bridge) {
  setWindowTitle(translatedText("Formatting"));
  auto* layout = new QHBoxLayout(this);
  tabs = new QTabWidget();
  layout->addWidget(tabs);
  // A failing step leaves later controls unbuilt: alignmentGroup can still be null, and shown can
  // still hold its defaults.
  built = build();
  // Whatever was built is shown, with OK to close it.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical);
  buttons->setCenterButtons(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &LTNFormatDialog::formatDone);
  connect(buttons, &QDialogButtonBox::rejected, this, &LTNFormatDialog::formatCancel);
  layout->addWidget(buttons);
  if (built != ltnOk) {
    qDebug() << "LTNFormatDialog::LTNFormatDialog() left with error code " << built;
    showErrorMessage(built);
  }
}

LTNFormatDialog::~LTNFormatDialog() {
  // Every end releases the formats; this covers a dialog deleted without being run.
  releaseFormats();
}

uint32_t LTNFormatDialog::build() {
  if (file == nullptr) {
    return ltnErrNullPointer;
  }
  uint32_t result = buildCharacterTab();
  if (result == ltnOk) {
    result = buildParagraphTab();
  }
  // The colours come last because they need both the character format and the buttons from the
  // first tab.
  if (result == ltnOk) {
    result = updateColorButtons();
  }
  return result;
}

uint32_t LTNFormatDialog::buildCharacterTab() {
  QVBoxLayout* layout = formatdialog::addPage(tabs, "Character");
  QWidget* page = layout->parentWidget();
  createValueButton(fontPicker, translatedText("Font"), page);
  fontPicker.button->setObjectName("font");
  createValueButton(sizePicker, translatedText("Size"), page);
  sizePicker.button->setObjectName("size");
  layout->addWidget(fontPicker.button);
  layout->addWidget(sizePicker.button);
  const CharacterFlagControls controls = addCharacterFlagRows(layout, "Highlight color", "highlightColor");
  boldBox = controls.bold;
  italicBox = controls.italic;
  underlineBox = controls.underline;
  textColorButton = controls.textColour;
  highlightColorButton = controls.backColour;

  // The list has to be filled before the values are read, because the selection's font is chosen
  // by its row.
  uint32_t result = fillFonts();
  if (result != ltnOk) {
    return result;
  }
  for (const char* size : formatdialog::kSizes) {
    addItem(sizePicker.model.get(), QString::fromLatin1(size));
  }
  connect(textColorButton, &QPushButton::clicked, this, &LTNFormatDialog::formatTextColorButton);
  connect(highlightColorButton, &QPushButton::clicked, this, &LTNFormatDialog::formatBkColorButton);
  result = file->characterFormat(&charFormat);
  if (result == ltnOk) {
    result = readCharacterValues();
  }
  if (result != ltnOk) {
    return result;
  }
  // Connected only after the values were read, so if reading failed no click can mark this tab as
  // changed, and OK will not write it. The colour buttons already have a slot that opens the
  // picker; slots run in connection order, so the mark is set once the picker has closed.
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(boldBox), static_cast<QAbstractButton*>(italicBox),
                                  static_cast<QAbstractButton*>(underlineBox),
                                  static_cast<QAbstractButton*>(textColorButton),
                                  static_cast<QAbstractButton*>(highlightColorButton)}) {
    connect(button, &QAbstractButton::clicked, this, qOverload<>(&LTNFormatDialog::charFormatChangedSlot));
  }
  for (QMaemo5ListPickSelector* selector : {fontPicker.selector, sizePicker.selector}) {
    connect(selector, &QMaemo5ListPickSelector::selected, this,
            qOverload<const QString&>(&LTNFormatDialog::charFormatChangedSlot));
  }
  return ltnOk;
}

// Names are appended in engine order, so a row in the list equals the engine's font index; reading
// and writing the font both rely on this. The first name that fails ends the loop and its code is
// returned. A count of 0 leaves an empty list and is no error.
uint32_t LTNFormatDialog::fillFonts() {
  uint32_t count = 0;
  uint32_t result = file->fontCount(&count);
  for (uint32_t i = 0; result == ltnOk && i < count; ++i) {
    QString name;
    result = file->fontName(i, &name);
    if (result == ltnOk) {
      addItem(fontPicker.model.get(), name);
    }
  }
  return result;
}

uint32_t LTNFormatDialog::readCharacterValues() {
  uint32_t font = 0;
  uint32_t result = engineCall(ltn_char_format_get_uint_value, charFormat, LTN_CHAR_FONT, &font);
  if (!formatdialog::readable(result)) {
    return result;
  }
  // A mixed font, or an index past the list, leaves no font chosen.
  setCurrentRow(fontPicker, result == ltnOk && font <= uint32_t{std::numeric_limits<int>::max()}
                                ? static_cast<int>(font)
                                : -1);
  // Taken back from the picker and not from font, so that the comparison at OK is made against
  // what the picker really shows.
  shown.font = currentRow(fontPicker);

  uint32_t halfPoints = 0;
  result = engineCall(ltn_char_format_get_uint_value, charFormat, LTN_CHAR_SIZE, &halfPoints);
  if (!formatdialog::readable(result)) {
    return result;
  }
  // The engine counts in half points: 24 becomes "12", which matches an offered size, and 21
  // becomes "10.5". A mixed selection gives an empty text.
  const QString size = result == ltnOk ? QString("%1").arg(halfPoints / 2.0, 0, 'g', -1) : QString();
  selectOrAppend(this, sizePicker, size);
  shown.size = valueText(sizePicker);

  result = readCheckState(boldBox, LTN_CHAR_BOLD, &shown.bold);
  if (result == ltnOk) {
    result = readCheckState(italicBox, LTN_CHAR_ITALIC, &shown.italic);
  }
  if (result == ltnOk) {
    result = readCheckState(underlineBox, LTN_CHAR_UNDERLINE, &shown.underline);
  }
  return result;
}

uint32_t LTNFormatDialog::readCheckState(QCheckBox* box, ltn_char_format_attribute attribute, int* shownState) {
  uint32_t value = 0;
  uint32_t result = ltnOk;
  // The engine keeps underline as a number and the other two as booleans. Any underline value but
  // 0 shows as checked.
  if (attribute == LTN_CHAR_UNDERLINE) {
    result = engineCall(ltn_char_format_get_uint_value, charFormat, attribute, &value);
  } else {
    bool flag = false;
    result = engineCall(ltn_char_format_get_boolean_value, charFormat, attribute, &flag);
    value = flag ? 1 : 0;
  }
  if (!formatdialog::readable(result)) {
    return result;
  }
  const bool mixed = result == ltnMixedSelection;
  // Only a mixed value gets the third state, so the user can click back to "leave as it is". A
  // uniform value switches between on and off only.
  box->setTristate(mixed);
  box->setCheckState(mixed ? Qt::PartiallyChecked : value != 0 ? Qt::Checked : Qt::Unchecked);
  *shownState = box->checkState();
  return ltnOk;
}

uint32_t LTNFormatDialog::buildParagraphTab() {
  QVBoxLayout* layout = formatdialog::addPage(tabs, "Paragraph");
  layout->addWidget(new QLabel(translatedText("Alignment")));
  QHBoxLayout* row = formatDialogRow(layout);
  alignmentGroup = new QButtonGroup(this);
  for (int id = 0; id < 4; ++id) {
    auto* radio = new QRadioButton(translatedText(formatdialog::kAlignments[id]));
    radio->setObjectName(QString("alignment%1").arg(id));
    alignmentGroup->addButton(radio, id);
    row->addWidget(radio);
  }
  uint32_t result = file->paragraphFormat(&paraFormat);
  uint32_t alignment = 0;
  if (result == ltnOk) {
    result = engineCall(ltn_para_format_get_uint_value, paraFormat, LTN_PARA_ALIGNMENT, &alignment);
  }
  if (!formatdialog::readable(result)) {
    return result;
  }
  // A mixed alignment, or one the dialog does not offer, checks none.
  if (result == ltnOk && alignment < 4) {
    alignmentGroup->button(static_cast<int>(alignment))->setChecked(true);
  }
  // This is -1 when no button is checked, so after a mixed selection any choice counts as a
  // change.
  shown.alignment = alignmentGroup->checkedId();
  // As on the character tab, the buttons are connected only after a successful read.
  for (QAbstractButton* radio : alignmentGroup->buttons()) {
    connect(radio, &QAbstractButton::clicked, this, qOverload<>(&LTNFormatDialog::paraFormatChangedSlot));
  }
  return ltnOk;
}

// Paints both buttons from the held format, not from the document, so a picked colour shows before
// OK applies it. Black text and a white background stand in where the selection has several
// colours.
uint32_t LTNFormatDialog::updateColorButtons() {
  if (charFormat == nullptr) {
    return ltnErrNullPointer;
  }
  const struct {
    ltn_char_format_attribute attribute;
    ofc_rgb_value fallback;
    QPushButton* button;
  } colours[] = {{LTN_CHAR_TEXT_COLOR, {0, 0, 0}, textColorButton},
                 {LTN_CHAR_BACKGROUND_COLOR, {255, 255, 255}, highlightColorButton}};
  for (const auto& colour : colours) {
    ofc_rgb_value rgb = colour.fallback;
    const uint32_t result = engineCall(ltn_char_format_get_rgb_value, charFormat, colour.attribute, &rgb);
    if (!formatdialog::readable(result)) {
      return result;
    }
    // For a mixed selection the fallback is taken again, whatever the getter may have left in rgb.
    colour.button->setPalette(QPalette(formatdialog::colourOf(result == ltnOk ? rgb : colour.fallback)));
  }
  return ltnOk;
}

uint32_t LTNFormatDialog::pickColor(ltn_char_format_attribute attribute) {
  // A failed OK releases the format but leaves the dialog open, so a colour button can still be
  // pressed when there is none.
  if (charFormat == nullptr) {
    return ltnErrNullPointer;
  }
  ofc_rgb_value current{0, 0, 0};
  uint32_t result = engineCall(ltn_char_format_get_rgb_value, charFormat, attribute, &current);
  if (!formatdialog::readable(result)) {
    return result;
  }
  DColorPickerDialog picker(this);
  picker.createPalette();
  picker.setWindowTitle(translatedText(attribute == LTN_CHAR_TEXT_COLOR ? "Text color" : "Highlight color"));
  const unsigned char initial[3] = {current.red, current.green, current.blue};
  unsigned char chosen[3] = {0, 0, 0};
  // A selection in several colours starts with no swatch checked; a cancelled picker is no failure.
  if (picker.pickColor(result == ltnOk ? initial : nullptr, chosen) != 1) {
    return ltnOk;
  }
  // Only the held format changes here. The button's second connection sets characterChanged,
  // without which OK would not hand the colour to the document.
  result = engineCall(ltn_char_format_set_rgb_value, charFormat, attribute, ofc_rgb_value{chosen[0], chosen[1], chosen[2]});
  return result == ltnOk ? updateColorButtons() : result;
}

void LTNFormatDialog::formatTextColorButton() {
  const uint32_t result = pickColor(LTN_CHAR_TEXT_COLOR);
  if (result != ltnOk) {
    showErrorMessage(result);
  }
}

void LTNFormatDialog::formatBkColorButton() {
  const uint32_t result = pickColor(LTN_CHAR_BACKGROUND_COLOR);
  if (result != ltnOk) {
    showErrorMessage(result);
  }
}

// The flags are never cleared. A value that was changed and then put back is caught by the
// comparison with shown.
void LTNFormatDialog::charFormatChangedSlot() { characterChanged = true; }

void LTNFormatDialog::charFormatChangedSlot(const QString&) { characterChanged = true; }

void LTNFormatDialog::paraFormatChangedSlot() { paragraphChanged = true; }

void LTNFormatDialog::paraFormatChangedSlot(const QString&) { paragraphChanged = true; }

// Puts only the differing values into the held format; the document is reached by the last call
// alone, and only if every setter before it succeeded.
uint32_t LTNFormatDialog::writeCharacterFormat() {
  uint32_t result = ltnOk;
  const QString size = valueText(sizePicker);
  bool number = false;
  // "10.5" gives 21 half points, and "10.3" gives 20.6, which the cast cuts to 20. An empty text,
  // as a mixed selection shows, is not a number and is skipped.
  const double halfPoints = size.toDouble(&number) * 2;
  if (size != shown.size && number && halfPoints > 0) {
    // Converting a double beyond the range of uint32_t is undefined in C++, so the value is capped
    // first.
    const double limited = std::min(halfPoints, double{std::numeric_limits<uint32_t>::max()});
    result = engineCall(ltn_char_format_set_uint_value, charFormat, LTN_CHAR_SIZE, static_cast<uint32_t>(limited));
  }
  const int font = currentRow(fontPicker);
  // Row -1 means that no font is chosen, so a mixed selection keeps its fonts.
  if (result == ltnOk && font >= 0 && font != shown.font) {
    result = engineCall(ltn_char_format_set_uint_value, charFormat, LTN_CHAR_FONT, static_cast<uint32_t>(font));
  }
  const struct {
    QCheckBox* box;
    int shownState;
    ltn_char_format_attribute attribute;
  } flags[] = {{boldBox, shown.bold, LTN_CHAR_BOLD},
               {italicBox, shown.italic, LTN_CHAR_ITALIC},
               {underlineBox, shown.underline, LTN_CHAR_UNDERLINE}};
  for (const auto& flag : flags) {
    const Qt::CheckState state = flag.box->checkState();
    // A partly checked box stands for a mixed value left alone. A box clicked twice is back at its
    // shown state and is not written either. Once a setter has failed, the remaining flags are
    // passed over, so the first code survives.
    if (result != ltnOk || state == Qt::PartiallyChecked || state == flag.shownState) {
      continue;
    }
    const bool on = state == Qt::Checked;
    // Underline needs the number setter, as in readCheckState. Writing 1 replaces whatever kind of
    // underline was there, which is why an unchanged box must not get this far.
    result = flag.attribute == LTN_CHAR_UNDERLINE
                 ? engineCall(ltn_char_format_set_uint_value, charFormat, flag.attribute, uint32_t{on ? 1u : 0u})
                 : engineCall(ltn_char_format_set_boolean_value, charFormat, flag.attribute, on);
  }
  return result == ltnOk ? file->setCharacterFormat(charFormat) : result;
}

uint32_t LTNFormatDialog::writeParagraphFormat() {
  const int alignment = alignmentGroup != nullptr ? alignmentGroup->checkedId() : -1;
  // With alignment 1 shown and still checked nothing is written; choosing 3 writes 3. No checked
  // button, or no group at all, counts as nothing to do.
  if (alignment < 0 || alignment == shown.alignment) {
    return ltnOk;
  }
  uint32_t result =
      engineCall(ltn_para_format_set_uint_value, paraFormat, LTN_PARA_ALIGNMENT, static_cast<uint32_t>(alignment));
  return result == ltnOk ? file->setParagraphFormat(paraFormat) : result;
}

void LTNFormatDialog::formatDone() {
  // A failed OK gave the formats back: nothing is left to apply.
  if (!holdsFormats()) {
    done(0);
    return;
  }
  uint32_t result = ltnOk;
  if (characterChanged && charFormat != nullptr) {
    result = writeCharacterFormat();
  }
  // The character part is finished and its format released before the paragraph part starts, so an
  // error in the paragraph part does not take back character changes already applied.
  if (result == ltnOk) {
    engineCall(ltn_release_character_format, &charFormat);
    charFormat = nullptr;
  }
  if (result == ltnOk && paragraphChanged && paraFormat != nullptr) {
    result = writeParagraphFormat();
  }
  if (result != ltnOk) {
    qDebug() << "LTNFormatDialog::formatDone() left with error code " << result;
    // The dialog stays open after an error but has no formats left, so the next OK closes it with
    // 0.
    releaseFormats();
    showErrorMessage(result);
    return;
  }
  releaseFormats();
  // The result is 1 even when nothing was touched, so it does not prove that the document changed.
  done(1);
}

void LTNFormatDialog::formatCancel() {
  releaseFormats();
  // This must be done and not reject, which is overridden to call this method and would recurse
  // without end.
  done(0);
}

void LTNFormatDialog::reject() { formatCancel(); }

// Can be called repeatedly: the destructor runs it again after OK or Cancel, finds both pointers
// null and does nothing.
void LTNFormatDialog::releaseFormats() {
  if (charFormat != nullptr) {
    engineCall(ltn_release_character_format, &charFormat);
    charFormat = nullptr;
  }
  if (paraFormat != nullptr) {
    engineCall(ltn_release_paragraph_format, &paraFormat);
    paraFormat = nullptr;
  }
}
