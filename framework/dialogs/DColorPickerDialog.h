// The colour choice of the programs' format dialogs: a fixed palette of 16 colours in a 4 × 4
// grid of swatches, one checked at a time, and OK beside it.
#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;

class DColorPickerDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPaletteSize = 16;
  // Red, green, blue of each entry; entry k sits at row k mod 4, column k div 4.
  static const unsigned char kPalette[kPaletteSize][3];

  explicit DColorPickerDialog(QWidget* parent = nullptr);

  // Builds the swatches and the button box; 0.
  int32_t createPalette();
  // Checks current's swatch when the palette has it (current may be null), runs the dialog and
  // copies the checked entry into chosen (may be null). The dialog's result, also when it was
  // rejected (the caller looks at it); 0 when a colour was asked for and none is checked.
  int pickColor(const unsigned char* current, unsigned char* chosen);

  QButtonGroup* swatches() const { return buttonGroup; }

 private:
  QButtonGroup* buttonGroup = nullptr;
};
