// The format cells dialog: font, size, bold, italic, underline, text and fill colours and
// horizontal alignment on the "Cell" tab (CELFormatCellDialog.cpp), the number format on the
// "Number" tab (CELFormatCellDialogNumbers.cpp).
//
// It edits one cell-format object describing the whole selection: a value the cells differ in
// reads as indeterminate and is written back only when the user changed it, so every cell keeps
// its own. The window applies the object to the selection once the dialog has closed. The dialog
// has no cancel: Ok and dismissing it both end it with the edits kept.
#pragma once

#include <QColor>
#include <QDialog>

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"
#include "framework/dialogs/ValueButtonHandler.h"

class DCELFile;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class CELFormatCellDialog : public QDialog, public ValueButtonHandler {
  Q_OBJECT

 public:
  explicit CELFormatCellDialog(QWidget* parent);
  ~CELFormatCellDialog() override;

  // Builds and fills both tabs for the active sheet's selection: 0, or the first failing step's
  // code, in which case the dialog is not to be run.
  uint32_t init(DCELFile* bridge);
  // Runs the dialog modally on the tab (0 "Cell", 1 "Number"); 1 whatever the outcome.
  int run(int tab);
  // The edited format for the window to apply; null when none was obtained.
  cel_cell_format* cellFormat() const { return cellFormatHandle; }
  // Dismissing the dialog (Escape, closing it, a tap outside) ends it as Ok does.
  void reject() override;

 public slots:
  uint32_t updateCellFormat();
  uint32_t switchNumberFormatCategory(const QString& entry);
  void formatCellDone();
  uint32_t formatCellColorButton();
  uint32_t formatTextColorButton();
  uint32_t numberFormatThousandsSlot(int state);
  uint32_t numberFormatRedNegSlot(int state);
  uint32_t numberFormatParenNegSlot(int state);
  uint32_t numberFormatDecimalPlacesSlot(const QString& entry);
  uint32_t numberFormatCurrencySlot(const QString& entry);
  uint32_t numberFormatDateSlot(const QString& entry);
  uint32_t numberFormatTimeSlot(const QString& entry);

 private:
  // What the Cell tab showed when it was filled: a value still showing it is not written back.
  struct ShownValues {
    QString font;
    QString size;
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int alignment = -1;
  };

  // Cell tab.
  void InitCellFormatControls();
  uint32_t updateFormatControls();
  uint32_t updateCellFormatControls();
  uint32_t fillFontControls();
  uint32_t fillFlagBox(QCheckBox* box, uint32_t kind);
  uint32_t fillAlignment();
  void paintColourButtons();
  // The value's colour, or fallback when the cells differ in it; other failures: fallback.
  QColor colourOf(uint32_t kind, const QColor& fallback) const;
  uint32_t pickColor(uint32_t kind);
  uint32_t writeCellValues();

  // Number tab.
  uint32_t InitNumberFormatControls();
  void addNumberPages(const QStringList& currencies, const QStringList& dates, const QStringList& times);
  void connectNumberFormatControls();
  uint32_t updateNumberFormat();
  uint32_t updateNumberFormatControls();
  uint32_t showCategorySettings(uint32_t category, uint32_t listCategory, uint32_t listIndex);
  uint32_t selectNumberFormatCategory();
  uint32_t updateNumberFormatSample();
  uint32_t numberFormatHasChanged();
  uint32_t isNumberFormatMixed(bool* mixed);
  uint32_t setNumberFlag(const char* slot, int state, cel_result (*set)(cel_number_format*, uint8_t));
  uint32_t switchToDefaultFormat(const char* slot, const QString& entry, const QString& value, int category);
  uint32_t logged(const char* function, uint32_t result) const;

  cel_cell_format* cellFormatHandle = nullptr;
  cel_number_format* numberFormatHandle = nullptr;
  DCELFile* file = nullptr;
  bool numberFormatChanged = false;

  ValueButtonParts fontButton;
  ValueButtonParts sizeButton;
  QCheckBox* boldBox = nullptr;
  QCheckBox* italicBox = nullptr;
  QCheckBox* underlineBox = nullptr;
  QPushButton* textColorButton = nullptr;
  QPushButton* cellColorButton = nullptr;
  QButtonGroup* alignmentGroup = nullptr;
  QTabWidget* tabs = nullptr;
  ShownValues shown;

  ValueButtonParts categoryButton;
  QLabel* sampleLabel = nullptr;
  QStackedWidget* pages = nullptr;
  ValueButtonParts numberPlaces;
  ValueButtonParts currencyPlaces;
  ValueButtonParts percentagePlaces;
  ValueButtonParts scientificPlaces;
  ValueButtonParts currencyButton;
  ValueButtonParts dateButton;
  ValueButtonParts timeButton;
  QCheckBox* thousandsBox = nullptr;
  QCheckBox* numberParenBox = nullptr;
  QCheckBox* numberRedBox = nullptr;
  QCheckBox* currencyParenBox = nullptr;
  QCheckBox* currencyRedBox = nullptr;
};
