/*
 * Builds the toolbar's buttons and applies bold, italic and underline to the selection.
 * createActions has to run first, because the other methods use the actions it stores. The bold
 * button opens a popup whose buttons show the selection's present state; a click there fetches the
 * cell format afresh, flips one attribute in it and hands it back to the file. HeldCellFormat ties
 * the fetched format to a scope, so that early returns release it too.
 */
#include "cellarium/CELToolBar.h"

#include <QIcon>
#include <QPushButton>

#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "cellarium/SavePopupProbe.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/TextDomain.h"
#include "framework/app/ThemeIcon.h"

// Accessors the engine library may not export yet: absent, they answer "not implemented".
#pragma weak cel_cell_format_get_boolean_value
#pragma weak cel_cell_format_set_boolean_value
#pragma weak cel_cell_format_get_uint_value
#pragma weak cel_cell_format_set_uint_value

namespace {

const int kToolBarMaximumHeight = 58;
const int kFormattingEdit = 2;
// These numbers go to the engine as they are. Underline is told apart from the other two because
// it is read and written through the unsigned accessors, not the boolean ones.
const uint32_t kBoldAttribute = 0;
const uint32_t kItalicAttribute = 1;
const uint32_t kUnderlineAttribute = 2;

// The cell format of the selection, given back on every path.
class HeldCellFormat {
 public:
  explicit HeldCellFormat(DCELFile* file) : file(file), result(file->cellFormat(&format)) {}
  // Runs even when the fetch failed, so callers check status() for success but have no release of
  // their own to do.
  ~HeldCellFormat() { file->releaseCellFormat(&format); }
  // A copy would release the same format a second time.
  HeldCellFormat(const HeldCellFormat&) = delete;
  HeldCellFormat& operator=(const HeldCellFormat&) = delete;

  uint32_t status() const { return result; }
  cel_cell_format* get() const { return format; }
  // A boolean or unsigned attribute; a selection whose cells differ in it reads as mixed and off.
  uint32_t read(uint32_t attribute, bool* on, bool* mixed) const {
    uint32_t value = 0;
    uint32_t code;
    if (attribute == kUnderlineAttribute) {
      // A weak function that the library does not export has a null address, so this test has to
      // come before the call.
      code = cel_cell_format_get_uint_value == nullptr ? celErrNotImplemented
                                                       : cel_cell_format_get_uint_value(format, attribute, &value);
    } else {
      uint8_t flag = 0;
      code = cel_cell_format_get_boolean_value == nullptr
                 ? celErrNotImplemented
                 : cel_cell_format_get_boolean_value(format, attribute, &flag);
      value = flag;
    }
    *on = code == celOk && value != 0;
    *mixed = code == celIndeterminate;
    // A mixed selection is an answer, not an error: it comes back as celOk with on false and mixed
    // true, so callers testing for celOk carry on.
    return code == celIndeterminate ? celOk : code;
  }
  // Changes the held format alone; the cells change when toggleAttribute passes it to
  // setCellFormat.
  uint32_t write(uint32_t attribute, bool on) const {
    if (attribute == kUnderlineAttribute) {
      return cel_cell_format_set_uint_value == nullptr ? celErrNotImplemented
                                                       : cel_cell_format_set_uint_value(format, attribute, on ? 1 : 0);
    }
    return cel_cell_format_set_boolean_value == nullptr
               ? celErrNotImplemented
               : cel_cell_format_set_boolean_value(format, attribute, on ? 1 : 0);
  }

 private:
  DCELFile* file;
  // Must stay declared before result. Members are initialised in this order, and result's
  // initialiser fills format; the other way round, the null default would overwrite the fetched
  // pointer.
  cel_cell_format* format = nullptr;
  uint32_t result;
};

}  // namespace

CELToolBar::CELToolBar(DCELFile* file) : file(file) {}

int CELToolBar::createActions() {
  auto* spacer = new QWidget();
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMaximumHeight(kToolBarMaximumHeight);
  // The rows follow ActionIndex from kBold on, since the loop below finds them by i - kBold: kZoom
  // is 4 and kBold is 1, so zoom takes row 3. A new action needs its place in both.
  struct Button {
    QIcon icon;
    const char* text;
    void (CELToolBar::*signal)();
  } const buttons[] = {
      {themeIcon("general_bold"), "Bold", &CELToolBar::biuSignal},
      {QIcon(iconPath("ToolbarFormatCellIcon.png")), "Format cell", &CELToolBar::formatCellSignal},
      {QIcon(iconPath("ToolbarFormatNumberIcon.png")), "Format number", &CELToolBar::formatNumberSignal},
      {QIcon(iconPath("ToolbarZoomIcon.png")), "Zoom", &CELToolBar::zoomSignal},
      {QIcon(iconPath("ToolbarFindIcon.png")), "Find", &CELToolBar::findSignal},
      {QIcon(iconPath("ToolbarSendIcon.png")), "Send", &CELToolBar::sendSignal},
      {themeIcon("general_fullsize"), "Fullscreen", &CELToolBar::fullscreenSignal},
  };
  toolActions[kSave] = addSaveAction();
  for (int i = kBold; i < kActionCount; ++i) {
    // The expanding spacer goes in just before the last button and pushes it to the far end of the
    // bar.
    if (i == kFullscreen) {
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      addWidget(spacer);
    }
    toolActions[i] = addAction(buttons[i - kBold].icon, translatedText(buttons[i - kBold].text), this,
                               buttons[i - kBold].signal);
  }
  toolActions[kZoom]->setCheckable(true);
  toolActions[kZoom]->setChecked(false);
  toolActions[kFind]->setShortcut(mnemonicShortcut(translatedText("&Find")));
  watchButtons();
  // The bar answers this signal itself, by opening the popup.
  connect(this, &CELToolBar::biuSignal, this, &CELToolBar::biuSlot);
  SavePopupProbe::watch(this, widgetForAction(toolActions[kSave]), [this] { savePopupSlot(); });
  return 0;
}

uint32_t CELToolBar::updateButtonsForPossibleEditTypes() {
  bool possible = false;
  uint32_t result = file->isEditTypePossible(kFormattingEdit, &possible);
  // On failure the buttons keep the enabled state they had.
  if (result != celOk) {
    return result;
  }
  for (int i : {kBold, kFormatCell, kFormatNumber}) {
    toolActions[i]->setEnabled(possible);
  }
  return celOk;
}

uint32_t CELToolBar::sheetChangedSlot(int32_t, int32_t) { return updateButtonsForPossibleEditTypes(); }

void CELToolBar::biuSlot() {
  const char* const icons[] = {"general_bold", "general_italic", "notes_underline"};
  QPushButton* buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new QPushButton(themeIcon(icons[i]), QString());
    buttons[i]->setCheckable(true);
  }
  makePopup(toolActions[kBold], {buttons[0], buttons[1], buttons[2]});
  uint32_t result;
  {
    // The inner scope releases this format before the popup runs, so it is not held while a click
    // fetches and changes another.
    HeldCellFormat format(file);
    result = format.status();
    const uint32_t attributes[] = {kBoldAttribute, kItalicAttribute, kUnderlineAttribute};
    for (int i = 0; i < 3 && result == celOk; ++i) {
      bool on = false, mixed = false;
      result = format.read(attributes[i], &on, &mixed);
      buttons[i]->setChecked(on);
    }
  }
  if (result != celOk) {
    dropPopup();
    showEngineError(result);
    return;
  }
  connect(buttons[0], &QPushButton::clicked, this, &CELToolBar::boldSlot);
  connect(buttons[1], &QPushButton::clicked, this, &CELToolBar::italicsSlot);
  connect(buttons[2], &QPushButton::clicked, this, &CELToolBar::underlineSlot);
  runPopup();
}

// The popup closes whether or not the toggle worked; toggleAttribute has shown the error by then.
void CELToolBar::boldSlot() {
  toggleFontFlag(kBoldAttribute);
  acceptPopup();
}

void CELToolBar::italicsSlot() {
  toggleFontFlag(kItalicAttribute);
  acceptPopup();
}

uint32_t CELToolBar::toggleFontFlag(uint32_t attribute) { return toggleAttribute(attribute); }

uint32_t CELToolBar::underlineSlot() {
  uint32_t result = toggleAttribute(kUnderlineAttribute);
  // A failure leaves the popup open for another try.
  if (result == celOk) {
    acceptPopup();
  }
  return result;
}

uint32_t CELToolBar::toggleAttribute(uint32_t attribute) {
  if (file == nullptr) {
    // Has to come before the format is fetched, because HeldCellFormat calls through the file
    // pointer at once.
    return celErrNullPointer;
  }
  HeldCellFormat format(file);
  uint32_t result = format.status();
  bool on = false, mixed = false;
  if (result == celOk) result = format.read(attribute, &on, &mixed);
  // Bold and italic on a mixed selection go on for all of it; underline goes off.
  bool wanted = attribute == kUnderlineAttribute ? !on && !mixed : !on;
  if (result == celOk) result = format.write(attribute, wanted);
  if (result == celOk) result = file->setCellFormat(format.get());
  if (result != celOk) {
    showEngineError(result);
  }
  return result;
}
