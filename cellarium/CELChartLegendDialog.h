// The legend of the chart on the active chart sheet: one row per data series, its colour swatch
// beside its title, under the window title "Legend: " and the chart's title.
#pragma once

#include <QDialog>

#include <cstdint>

class DCELFile;

class CELChartLegendDialog : public QDialog {
 public:
  explicit CELChartLegendDialog(QWidget* parent);

  // Fills the dialog from the active sheet's chart: 0, or the code of the first call that failed
  // (a worksheet gives 0x07370004); the dialog is then not to be shown.
  uint32_t buildLegend(DCELFile* bridge);

  // Titles are read with room for this many characters; longer ones are cut.
  static constexpr uint16_t kTitleCapacity = 32;
  static constexpr int kSwatchWidth = 64;
  static constexpr int kSwatchHeight = 32;
};
