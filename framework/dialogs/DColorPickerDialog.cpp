/*
 * Lets the user pick one of sixteen fixed colours from a grid of swatches. createPalette() builds
 * the grid and must run before pickColor(), which preselects the current colour, runs the dialog
 * and copies out the choice. Both rely on the button group, whose ids are indexes into kPalette,
 * so a checked button leads straight to its colour.
 */
#include "framework/dialogs/DColorPickerDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include <cstring>

#include "framework/app/FrameworkResults.h"
#include "framework/dialogs/DColorButton.h"

// Three bytes per colour: red, green, blue. The order fixes both the button ids and the places in
// the grid.
const unsigned char DColorPickerDialog::kPalette[kPaletteSize][3] = {
    {0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0x80, 0x00},
    {0x80, 0x00, 0x80}, {0x99, 0x66, 0x33}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0xFF}};

namespace {

// The side squared must equal kPaletteSize: fewer cells would leave ids without a button, more
// would read past the table.
const int kGridSide = 4;

}  // namespace

DColorPickerDialog::DColorPickerDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags()) {}

int32_t DColorPickerDialog::createPalette() {
  auto* layout = new QHBoxLayout(this);
  auto* container = new QWidget(nullptr, Qt::WindowFlags());
  auto* grid = new QGridLayout;
  auto* buttons = new QDialogButtonBox(this);
  buttonGroup = new QButtonGroup(this);
  buttonGroup->setExclusive(true);
  for (int row = 0; row < kGridSide; ++row) {
    for (int column = 0; column < kGridSide; ++column) {
      // The palette runs down the columns: row 2 of column 1 gives 2 + 4 * 1 = 6, the green entry.
      int k = row + kGridSide * column;
      auto* swatch = new DColorButton(container);
      QPalette colours = swatch->palette();
      colours.setBrush(QPalette::Window, QBrush(QColor(kPalette[k][0], kPalette[k][1], kPalette[k][2], 255)));
      swatch->setAutoFillBackground(true);
      swatch->setPalette(colours);
      swatch->setCheckable(true);
      buttonGroup->addButton(swatch, k);
      grid->addWidget(swatch, row, column);
    }
  }
  // Installing the grid gives the container its layout; the container itself gets its parent when
  // it is added to the outer layout.
  container->setLayout(grid);
  buttons->setOrientation(Qt::Vertical);
  buttons->setStandardButtons(QDialogButtonBox::Ok);
  buttons->setCenterButtons(false);
  layout->addWidget(container);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return frameworkOk;
}

// current and chosen each point to three bytes and may be null. A current colour outside the
// palette leaves the selection as it was.
int DColorPickerDialog::pickColor(const unsigned char* current, unsigned char* chosen) {
  if (current != nullptr && buttonGroup != nullptr) {
    for (int k = 0; k < kPaletteSize; ++k) {
      if (std::memcmp(kPalette[k], current, 3) == 0) {
        buttonGroup->button(k)->setChecked(true);
        break;
      }
    }
  }
  int result = exec();
  // With chosen given, having no swatch checked returns 0 even after OK. Otherwise the colour is
  // copied whatever way the dialog ended, so the caller must go by the result before using it.
  if (chosen != nullptr) {
    int checked = buttonGroup != nullptr ? buttonGroup->checkedId() : -1;
    if (checked < 0 || checked >= kPaletteSize) {
      return 0;
    }
    std::memcpy(chosen, kPalette[checked], 3);
  }
  return result;
}
