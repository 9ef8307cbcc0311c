/*
 * Builds the dialog, fills its Cell tab from a cell-format object and writes the user's edits back
 * into that same object. init must succeed before run: it obtains the cell format, derives the
 * number format from it, builds both tabs and fills them. Filling also records in shown what each
 * control displays, and writeCellValues compares against that record when the dialog ends. Colours
 * take a shorter path, going into the object as soon as they are picked. The number format is
 * edited separately and attached at the end only if numberFormatChanged is set.
 */
#include "cellarium/CELFormatCellDialog.h"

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

#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineText.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "framework/dialogs/FormatDialogControls.h"

namespace {

const char* const kFonts[] = {"Arial", "Times New Roman", "Courier"};
const char* const kSizes[] = {"8", "10", "11", "12", "14", "18", "24", "36", "48", "72"};
// The position in this list is both the button id and the number exchanged with the engine:
// choosing "Center" gives id 2, and 2 is written as the horizontal alignment.
const char* const kAlignments[] = {"General", "Left", "Center", "Right"};
const int kContentMargin = 2;

}  // namespace

CELFormatCellDialog::CELFormatCellDialog(QWidget* parent) : QDialog(parent) {}

// The handles are obtained through file, so a null file means init never got as far as requesting
// them and there is nothing to release.
CELFormatCellDialog::~CELFormatCellDialog() {
  if (file != nullptr) {
    file->releaseCellFormat(&cellFormatHandle);
    file->releaseNumberFormat(&numberFormatHandle);
  }
}

// The order matters: the number format is read out of the cell format, and the controls of both
// tabs must exist before updateFormatControls fills them. A failure returns before the Ok button
// and the layout are made, while handles already obtained stay with the dialog for the destructor
// to release.
uint32_t CELFormatCellDialog::init(DCELFile* bridge) {
  if (bridge == nullptr) {
    return celErrNullPointer;
  }
  setWindowTitle(translatedText("Formatting"));
  file = bridge;
  tabs = new QTabWidget(this);
  uint32_t result = file->cellFormat(&cellFormatHandle);
  if (result == celOk) {
    result = file->cellNumberFormat(cellFormatHandle, &numberFormatHandle);
  }
  if (result == celOk) {
    InitCellFormatControls();
    result = InitNumberFormatControls();
  }
  if (result == celOk) {
    result = updateFormatControls();
  }
  if (result != celOk) {
    return result;
  }
  auto* layout = new QHBoxLayout();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical, this);
  buttons->setCenterButtons(false);
  // No cancel: dismissing the dialog keeps the edits as Ok does.
  connect(buttons, &QDialogButtonBox::accepted, this, &CELFormatCellDialog::formatCellDone);
  connect(buttons, &QDialogButtonBox::rejected, this, &CELFormatCellDialog::formatCellDone);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  setLayout(layout);
  return celOk;
}

// exec blocks until formatCellDone closes the dialog, so the edits are already in the cell format
// when this returns.
int CELFormatCellDialog::run(int tab) {
  if (tabs != nullptr) {
    tabs->setCurrentIndex(tab);
  }
  exec();
  return 1;
}

void CELFormatCellDialog::InitCellFormatControls() {
  auto* scrollArea = new QScrollArea();
  scrollArea->setWidgetResizable(true);
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(kContentMargin, kContentMargin, kContentMargin, kContentMargin);

  createValueButton(fontButton, translatedText("Font"), content);
  fontButton.button->setObjectName("font");
  for (const char* font : kFonts) {
    addItem(fontButton.model.get(), QString::fromLatin1(font));
  }
  createValueButton(sizeButton, translatedText("Size"), content);
  sizeButton.button->setObjectName("size");
  for (const char* size : kSizes) {
    addItem(sizeButton.model.get(), QString::fromLatin1(size));
  }
  layout->addWidget(fontButton.button);
  layout->addWidget(sizeButton.button);

  const CharacterFlagControls controls = addCharacterFlagRows(layout, "Cell color", "cellColor");
  boldBox = controls.bold;
  italicBox = controls.italic;
  underlineBox = controls.underline;
  textColorButton = controls.textColour;
  cellColorButton = controls.backColour;

  layout->addWidget(new QLabel(translatedText("Alignment")));
  QHBoxLayout* alignments = formatDialogRow(layout);
  alignmentGroup = new QButtonGroup(this);
  alignmentGroup->setExclusive(true);
  for (int id = 0; id < 4; ++id) {
    auto* radio = new QRadioButton(translatedText(kAlignments[id]));
    radio->setObjectName(QString("alignment%1").arg(id));
    alignmentGroup->addButton(radio, id);
    alignments->addWidget(radio);
  }
  scrollArea->setWidget(content);
  tabs->addTab(scrollArea, translatedText("Cell"));
  connect(textColorButton, &QPushButton::clicked, this, &CELFormatCellDialog::formatTextColorButton);
  connect(cellColorButton, &QPushButton::clicked, this, &CELFormatCellDialog::formatCellColorButton);
}

uint32_t CELFormatCellDialog::updateFormatControls() {
  // Filling the controls starts from the format as read, so the number format counts as untouched
  // until one of the Number tab's slots reports a change.
  numberFormatChanged = false;
  uint32_t result = updateCellFormatControls();
  if (result == celOk) {
    result = updateNumberFormat();
  }
  if (result != celOk) {
    qDebug() << "CELFormatCellDialog::updateFormatControls() left with error code " << result;
  }
  return result;
}

uint32_t CELFormatCellDialog::updateCellFormatControls() {
  uint32_t result = fillFontControls();
  if (result == celOk) {
    result = fillFlagBox(boldBox, cel_attr_bold);
  }
  if (result == celOk) {
    result = fillFlagBox(italicBox, cel_attr_italic);
  }
  if (result == celOk) {
    result = fillFlagBox(underlineBox, cel_attr_underline);
  }
  if (result == celOk) {
    result = fillAlignment();
  }
  if (result != celOk) {
    qDebug() << "CELFormatCellDialog::updateCellFormatControls() left with error code " << result;
    return result;
  }
  paintColourButtons();
  return celOk;
}

// An indeterminate result is not a failure here: it means the selected cells differ, and the
// control then has to show that state instead of stopping the dialog.
uint32_t CELFormatCellDialog::fillFontControls() {
  // The name is read at its full length: a cut name written back would rename the font.
  QString font;
  uint32_t result = readWholeEngineText(
      [&](uint16_t* buffer, uint16_t* capacity) {
        return cel_cell_format_get_string_value(cellFormatHandle, cel_attr_font_name, buffer, capacity);
      },
      &font);
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  selectOrAppend(this, fontButton, font);
  // The record is taken from the button, not from the text just read, so that writeCellValues
  // later compares two values obtained in the same way.
  shown.font = valueText(fontButton);

  uint32_t points = 0;
  result = cel_cell_format_get_uint_value(cellFormatHandle, cel_attr_font_size, &points);
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  // Cells of different sizes give an empty text. Should it still be there at the end, toInt yields
  // 0 and no size is written.
  selectOrAppend(this, sizeButton, result == celOk ? QString::number(points) : QString());
  shown.size = valueText(sizeButton);
  return celOk;
}

// Underline is read as a number because it has more than an on and an off state; anything but zero
// shows as checked. A value of 2 therefore appears as a plain tick, and since the box still
// matches its record at the end, the 2 survives.
uint32_t CELFormatCellDialog::fillFlagBox(QCheckBox* box, uint32_t kind) {
  uint32_t value = 0;
  uint32_t result = 0;
  if (kind == cel_attr_underline) {
    result = cel_cell_format_get_uint_value(cellFormatHandle, kind, &value);
  } else {
    uint8_t flag = 0;
    result = cel_cell_format_get_boolean_value(cellFormatHandle, kind, &flag);
    value = flag;
  }
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  // The third state is offered only when the cells differ, so the user can return to "leave as
  // is"; with a uniform value a click just toggles between on and off.
  box->setTristate(result == celIndeterminate);
  box->setCheckState(result == celIndeterminate ? Qt::PartiallyChecked : value != 0 ? Qt::Checked : Qt::Unchecked);
  int state = box->checkState();
  (kind == cel_attr_bold ? shown.bold : kind == cel_attr_italic ? shown.italic : shown.underline) = state;
  return celOk;
}

uint32_t CELFormatCellDialog::fillAlignment() {
  uint32_t alignment = 0;
  uint32_t result = cel_cell_format_get_uint_value(cellFormatHandle, cel_attr_horizontal_alignment, &alignment);
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  // An alignment without a button here, or one the cells differ in, checks nothing. checkedId is
  // then -1, which writeCellValues never sends back.
  if (result == celOk && alignmentGroup->button(static_cast<int>(alignment)) != nullptr) {
    alignmentGroup->button(static_cast<int>(alignment))->setChecked(true);
  }
  shown.alignment = alignmentGroup->checkedId();
  return celOk;
}

QColor CELFormatCellDialog::colourOf(uint32_t kind, const QColor& fallback) const {
  uint8_t rgb[3] = {0, 0, 0};
  if (cel_cell_format_get_rgb_value(cellFormatHandle, kind, rgb) != celOk) {
    return fallback;
  }
  return QColor(rgb[0], rgb[1], rgb[2], 255);
}

void CELFormatCellDialog::paintColourButtons() {
  textColorButton->setPalette(QPalette(colourOf(cel_attr_font_colour, Qt::black)));
  cellColorButton->setPalette(QPalette(colourOf(cel_attr_fill_colour, Qt::white)));
}

uint32_t CELFormatCellDialog::formatTextColorButton() { return pickColor(cel_attr_font_colour); }

uint32_t CELFormatCellDialog::formatCellColorButton() { return pickColor(cel_attr_fill_colour); }

// Differing colours still let the picker open. A choice goes straight into the cell format, so
// colours need no entry in shown; leaving the picker without choosing changes nothing and returns
// celOk.
uint32_t CELFormatCellDialog::pickColor(uint32_t kind) {
  uint8_t current[3] = {0, 0, 0};
  uint32_t result = cel_cell_format_get_rgb_value(cellFormatHandle, kind, current);
  if (result != celOk && result != celIndeterminate) {
    return result;
  }
  DColorPickerDialog picker(this);
  picker.createPalette();
  picker.setWindowTitle(translatedText(kind == cel_attr_font_colour ? "Text color" : "Cell color"));
  unsigned char chosen[3] = {0, 0, 0};
  // With cells of different colours no swatch starts checked.
  if (picker.pickColor(result == celOk ? current : nullptr, chosen) != 1) {
    return celOk;
  }
  // Red goes into the lowest byte: 255, 128, 0 becomes 255 + 128 * 256 = 33023, or 0x0080FF.
  uint32_t word = chosen[0] | (chosen[1] << 8) | (chosen[2] << 16);
  result = cel_cell_format_set_rgb_value(cellFormatHandle, kind, word);
  if (result == celOk) {
    paintColourButtons();
  }
  return result;
}

// The cell values go first, and the number format follows only if they were all accepted. Without
// the numberFormatChanged test, a selection with several number formats would be given a single
// one on closing.
uint32_t CELFormatCellDialog::updateCellFormat() {
  if (cellFormatHandle == nullptr) {
    return celErrNullPointer;
  }
  uint32_t result = writeCellValues();
  if (result == celOk && numberFormatHandle != nullptr && numberFormatChanged) {
    result = cel_cell_format_set_number_format(cellFormatHandle, numberFormatHandle);
  }
  return result;
}

// The first failing setter stops the later ones: each step, and each turn of the loop, checks
// result before writing.
uint32_t CELFormatCellDialog::writeCellValues() {
  // Only what the user changed goes back: the values as read lose half points, long names and
  // double underlines, and writing them back untouched would alter every cell on each Ok.
  uint32_t result = celOk;
  QString size = valueText(sizeButton);
  if (size != shown.size && size.toInt() > 0) {
    result = cel_cell_format_set_uint_value(cellFormatHandle, cel_attr_font_size, size.toUInt());
  }
  QString font = valueText(fontButton);
  if (result == celOk && font != shown.font && !font.isEmpty()) {
    // The length passed is QString's count of UTF-16 units, not of visible characters.
    result = cel_cell_format_set_string_value(cellFormatHandle, cel_attr_font_name, engineUnits(font),
                                              static_cast<int32_t>(font.size()));
  }
  const struct {
    QCheckBox* box;
    int shownState;
    uint32_t kind;
  } flags[] = {{boldBox, shown.bold, cel_attr_bold},
               {italicBox, shown.italic, cel_attr_italic},
               {underlineBox, shown.underline, cel_attr_underline}};
  for (const auto& flag : flags) {
    Qt::CheckState state = flag.box->checkState();
    // A partly checked box means the cells keep their own values, so it is skipped even if the
    // user cycled through the other states and came back to it.
    if (result != celOk || state == Qt::PartiallyChecked || state == flag.shownState) {
      continue;
    }
    uint8_t on = state == Qt::Checked ? 1 : 0;
    result = flag.kind == cel_attr_underline ? cel_cell_format_set_uint_value(cellFormatHandle, flag.kind, on)
                                             : cel_cell_format_set_boolean_value(cellFormatHandle, flag.kind, on);
  }
  int alignment = alignmentGroup->checkedId();
  if (result == celOk && alignment >= 0 && alignment != shown.alignment) {
    result = cel_cell_format_set_uint_value(cellFormatHandle, cel_attr_horizontal_alignment,
                                            static_cast<uint32_t>(alignment));
  }
  return result;
}

// Escape and the window's close button reach QDialog through reject, so overriding it is what
// makes them write the edits. done does not call reject, so this cannot recurse.
void CELFormatCellDialog::reject() { formatCellDone(); }

void CELFormatCellDialog::formatCellDone() {
  updateCellFormat();
  done(1);
}
