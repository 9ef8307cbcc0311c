// The "Formatting" dialog of a word document: font, size, bold, italic, underline, text and
// highlight colours of the selection on the "Character" tab, its alignment on the "Paragraph" tab.
//
// The dialog holds the selection's character and paragraph formats from its building until OK,
// Cancel or any other end gives them back. A value that differs across the selection shows as
// a partially checked box, an empty size, no font or no alignment, and OK writes a tab only when
// the user touched it, and within it only the values that no longer show what was read: a value
// left alone keeps every character's own (a double underline stays double). A picked colour goes
// into the dialog's format at once and reaches the document with OK.
#pragma once

#include <QDialog>

#include <cstdint>

#include "framework/dialogs/ValueButtonHandler.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNFile;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTabWidget;

class LTNFormatDialog : public QDialog, public ValueButtonHandler {
  Q_OBJECT

 public:
  // Builds both tabs from the bridge's selection; a failing step stops the building and is told
  // (buildResult keeps its code), and the dialog is still there to be shown.
  explicit LTNFormatDialog(DLTNFile* bridge);
  ~LTNFormatDialog() override;

  uint32_t buildResult() const { return built; }
  bool holdsFormats() const { return charFormat != nullptr || paraFormat != nullptr; }
  // Dismissal (Escape, closing the window) ends the dialog as Cancel does.
  void reject() override;

 public slots:
  void formatDone();
  void formatCancel();
  void formatTextColorButton();
  void formatBkColorButton();
  void charFormatChangedSlot();
  void charFormatChangedSlot(const QString& value);
  void paraFormatChangedSlot();
  void paraFormatChangedSlot(const QString& value);

 private:
  // What a tab showed when it was filled: a value still showing it is not written back.
  struct ShownValues {
    int font = -1;
    QString size;
    int bold = Qt::Unchecked;
    int italic = Qt::Unchecked;
    int underline = Qt::Unchecked;
    int alignment = -1;
  };

  uint32_t build();
  uint32_t buildCharacterTab();
  uint32_t fillFonts();
  uint32_t readCharacterValues();
  uint32_t readCheckState(QCheckBox* box, ltn_char_format_attribute attribute, int* shownState);
  uint32_t buildParagraphTab();
  uint32_t updateColorButtons();
  uint32_t pickColor(ltn_char_format_attribute attribute);
  // OK's two parts; 0 or the first failing code.
  uint32_t writeCharacterFormat();
  uint32_t writeParagraphFormat();
  void releaseFormats();

  DLTNFile* file;
  uint32_t built = 0;
  QTabWidget* tabs = nullptr;
  ValueButtonParts fontPicker;
  ValueButtonParts sizePicker;
  QCheckBox* boldBox = nullptr;
  QCheckBox* italicBox = nullptr;
  QCheckBox* underlineBox = nullptr;
  QPushButton* textColorButton = nullptr;
  QPushButton* highlightColorButton = nullptr;
  QButtonGroup* alignmentGroup = nullptr;
  ltn_char_format* charFormat = nullptr;
  ltn_para_format* paraFormat = nullptr;
  ShownValues shown;
  bool paragraphChanged = false;
  bool characterChanged = false;
};
