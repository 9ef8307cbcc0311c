/*
 * Builds the toolbar's buttons and carries out the formatting ones on the selection. A click emits
 * a signal; for bold, alignment, colour and indent it leads to a slot that gets the bridge from
 * laidOutFile, then opens a popup or the colour picker. The popup's buttons run further slots,
 * which fetch the bridge anew. Character, colour and alignment changes take the selection's format
 * in a HeldFormat, set one attribute in it and hand it back to the bridge. Result codes travel
 * with 0 as success. buildActions comes first: it supplies the bridge source and the actions the
 * popups belong to.
 */
#include "lettrino/LTNToolBar.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPushButton>

#include <memory>
#include <vector>

#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"
#include "framework/app/ThemeIcon.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/ErrorMessages.h"

namespace toolbar {

// A selection whose characters or paragraphs differ in an attribute.
constexpr uint32_t kMixed = ltnMixedSelection;
// In pixels; the colour icon is painted at this size and scaled by QIcon to what the toolbar
// shows.
constexpr int kColorIconSide = 64;

// The selection's character or paragraph format, given back on every path.
template <typename Format>
class HeldFormat {
 public:
  // Construction cannot fail outright: the outcome is kept in status(), which callers check before
  // they use get().
  explicit HeldFormat(DLTNFile* file) : result(read(file)) {}
  ~HeldFormat() { release(); }
  // Two holders of one pointer would release the same format twice.
  HeldFormat(const HeldFormat&) = delete;
  HeldFormat& operator=(const HeldFormat&) = delete;

  uint32_t status() const { return result; }
  // Still owned by the holder: the pointer must not be used after the holder's scope ends.
  Format* get() const { return format; }

 private:
  // A null file yields an error code and leaves format null, so callers may pass the bridge
  // unchecked and test only the status.
  uint32_t read(DLTNFile* file) {
    if (file == nullptr) return ltnErrNullPointer;
    // The branch not chosen is discarded at compile time, so each instantiation calls only the
    // functions that match its format type.
    if constexpr (std::is_same_v<Format, ltn_char_format>) {
      return file->characterFormat(&format);
    } else {
      return file->paragraphFormat(&format);
    }
  }
  void release() {
    // Nothing was obtained, for instance from a null file, so there is nothing to give back.
    if (format == nullptr) return;
    if constexpr (std::is_same_v<Format, ltn_char_format>) {
      engineCall(ltn_release_character_format, &format);
    } else {
      engineCall(ltn_release_paragraph_format, &format);
    }
  }

  // Must stay declared before result: members are initialised in this order, and result's
  // initialiser runs read(), which stores the format here. The other way round, this null would
  // overwrite the pointer just obtained and the format would never be released.
  Format* format = nullptr;
  uint32_t result;
};

using HeldCharFormat = HeldFormat<ltn_char_format>;
using HeldParaFormat = HeldFormat<ltn_para_format>;

// A character attribute's value as a number: booleans 0 or 1, underline its kind.
uint32_t readCharacterValue(ltn_char_format* format, uint32_t attribute, uint32_t* value) {
  const auto which = static_cast<ltn_char_format_attribute>(attribute);
  // Underline is the one attribute handled here as an unsigned kind; any other goes through the
  // boolean call. The result can also be kMixed, so callers judge by it before they rely on the
  // value.
  if (attribute == LTN_CHAR_UNDERLINE) return engineCall(ltn_char_format_get_uint_value, format, which, value);
  bool flag = false;
  const uint32_t result = engineCall(ltn_char_format_get_boolean_value, format, which, &flag);
  *value = flag ? 1u : 0u;
  return result;
}

// Changes only the held format; the selection follows when the caller passes that format to
// setCharacterFormat.
uint32_t writeCharacterValue(ltn_char_format* format, uint32_t attribute, uint32_t value) {
  const auto which = static_cast<ltn_char_format_attribute>(attribute);
  if (attribute == LTN_CHAR_UNDERLINE) return engineCall(ltn_char_format_set_uint_value, format, which, value);
  return engineCall(ltn_char_format_set_boolean_value, format, which, value != 0);
}

const QFont& labelFont() {
  // Built on the first call and then reused. A namespace-level font would be constructed before
  // main has created the application object.
  static const QFont font("Sans", 48, QFont::Bold, false);
  return font;
}

QColor color(const ofc_rgb_value& value) { return QColor(value.red, value.green, value.blue); }

}  // namespace toolbar

LTNToolBar::LTNToolBar() = default;

void LTNToolBar::buildActions(FileSource source, Notice notice) {
  file = std::move(source);
  notLoaded = std::move(notice);
  colorPixmap = QPixmap(toolbar::kColorIconSide, toolbar::kColorIconSide);
  // White until updateToolbarControls first runs with a bridge. The table below copies this pixmap
  // into the colour button's icon, so later repaints have to set the icon again.
  colorPixmap.fill(Qt::white);
  // Keeps a right click from reaching the main window, whose default menu can hide toolbars.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // One row per action from kBold on, in the order of ActionIndex, because the loop below picks
  // rows by index: kEdit is 8 and kBold is 1, so row 7 is Editing. A new action needs its enum
  // value and its row at the same place.
  struct Button {
    QIcon icon;
    QString text;
    void (LTNToolBar::*signal)();
  } const buttons[kActionCount - kBold] = {
      {themeIcon("general_bold"), "Bold", &LTNToolBar::biuSignal},
      {QIcon(iconPath("Alignment_Icon_48x48.png")), "Alignment", &LTNToolBar::alignSignal},
      {QIcon(colorPixmap), "Text color", &LTNToolBar::colorSignal},
      {QIcon(iconPath("Toolbar_Indent_Icon_48x48.png")), "Indent", &LTNToolBar::indentSignal},
      {QIcon(iconPath("ToolbarZoomIcon.png")), translatedText("Zoom"), &LTNToolBar::zoomSignal},
      {QIcon(iconPath("ToolbarFindIcon.png")), "Find", &LTNToolBar::findSignal},
      {QIcon(iconPath("ToolbarSendIcon.png")), "Send", &LTNToolBar::sendSignal},
      {themeIcon("browser_text_cursor"), "Editing", &LTNToolBar::editSignal},
      {themeIcon("general_fullsize"), "Fullscreen", &LTNToolBar::fullscreenSignal},
  };
  toolActions[kSave] = addSaveAction();
  for (int i = kBold; i < kActionCount; ++i) {
    if (i == kEdit) {
      // The expanding spacer takes the free width and so pushes the actions added after it to the
      // far end. The toolbar owns it once added.
      auto* spacer = new QWidget();
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      addWidget(spacer);
    }
    const Button& button = buttons[i - kBold];
    toolActions[i] = addAction(button.icon, button.text, this, button.signal);
  }
  toolActions[kZoom]->setCheckable(true);
  toolActions[kZoom]->setChecked(false);
  toolActions[kEdit]->setVisible(false);
  connect(this, &LTNToolBar::biuSignal, this, &LTNToolBar::biuSlot);
  connect(this, &LTNToolBar::alignSignal, this, &LTNToolBar::alignSlot);
  connect(this, &LTNToolBar::colorSignal, this, &LTNToolBar::colorSlot);
  connect(this, &LTNToolBar::indentSignal, this, &LTNToolBar::indentSlot);
  watchButtons();
  // Comes after the actions exist, so that the colour button gets the icon painted here.
  updateToolbarControls();
}

// The gate for the slots that open a popup or the picker: on null the notice has already been
// given and the caller just returns. Both functions are tested before the call because an empty
// std::function throws when invoked.
DLTNFile* LTNToolBar::laidOutFile() {
  DLTNFile* bridge = file ? file() : nullptr;
  if (bridge == nullptr || bridge->paginationState() != 2) {
    if (notLoaded) notLoaded();
    return nullptr;
  }
  return bridge;
}

void LTNToolBar::biuSlot() {
  DLTNFile* bridge = laidOutFile();
  if (bridge == nullptr) return;
  const char* const icons[] = {"general_bold", "general_italic", "notes_underline"};
  const uint32_t attributes[] = {LTN_CHAR_BOLD, LTN_CHAR_ITALIC, LTN_CHAR_UNDERLINE};
  std::vector<QPushButton*> buttons;
  for (const char* icon : icons) {
    buttons.push_back(new QPushButton(themeIcon(icon), QString()));
    buttons.back()->setCheckable(true);
  }
  makePopup(toolActions[kBold], buttons);
  {
    // The block ends before runPopup, so this format is released by then; a clicked button's slot
    // takes a fresh one.
    toolbar::HeldCharFormat format(bridge);
    uint32_t result = format.status();
    for (size_t i = 0; i < buttons.size() && result == 0; ++i) {
      uint32_t value = 0;
      result = toolbar::readCharacterValue(format.get(), attributes[i], &value);
      // A mixed selection opens unchecked.
      buttons[i]->setChecked(result == 0 && value != 0);
      // Mixed is no failure: cleared, it lets the loop go on to the next attribute. With bold
      // mixed and italic set throughout, bold opens unchecked and italic checked. Any other code
      // ends the loop.
      if (result == toolbar::kMixed) result = 0;
    }
    if (result != 0) {
      // The popup has been made but not yet run, so it is dropped before the message appears.
      dropPopup();
      showErrorMessage(result);
      return;
    }
  }
  // The initial setChecked calls emit no clicked signal, so only the user's press changes the
  // text.
  connect(buttons[0], &QPushButton::clicked, this, &LTNToolBar::boldSlot);
  connect(buttons[1], &QPushButton::clicked, this, &LTNToolBar::italicsSlot);
  connect(buttons[2], &QPushButton::clicked, this, &LTNToolBar::underlineSlot);
  runPopup();
}

// Decides from the selection's present format, not from the button's check mark. The first failing
// code skips the remaining steps and is returned. With a null bridge the holder's status is
// already an error, so the bridge is never dereferenced.
uint32_t LTNToolBar::toggleCharacterAttribute(uint32_t attribute) {
  DLTNFile* bridge = file ? file() : nullptr;
  toolbar::HeldCharFormat format(bridge);
  uint32_t result = format.status();
  uint32_t value = 0;
  bool mixed = false;
  if (result == 0) {
    result = toolbar::readCharacterValue(format.get(), attribute, &value);
    mixed = result == toolbar::kMixed;
    if (mixed) result = 0;
  }
  // Bold and italic on a mixed selection go off for all of it; underline of any kind goes off,
  // none or mixed becomes single.
  uint32_t wanted = 0;
  // An underline value of 3 becomes 0, and 0 becomes 1. The mixed flag is tested first because
  // value then says nothing about the whole selection.
  if (attribute == LTN_CHAR_UNDERLINE) {
    wanted = mixed || value == 0 ? 1u : 0u;
  } else {
    wanted = mixed || value != 0 ? 0u : 1u;
  }
  if (result == 0) result = toolbar::writeCharacterValue(format.get(), attribute, wanted);
  if (result == 0) result = bridge->setCharacterFormat(format.get());
  return result;
}

void LTNToolBar::boldSlot() {
  // A failure leaves the popup open for another try.
  if (const uint32_t result = toggleCharacterAttribute(LTN_CHAR_BOLD)) return showErrorMessage(result);
  acceptPopup();
}

void LTNToolBar::italicsSlot() {
  if (const uint32_t result = toggleCharacterAttribute(LTN_CHAR_ITALIC)) return showErrorMessage(result);
  acceptPopup();
}

void LTNToolBar::underlineSlot() {
  if (const uint32_t result = toggleCharacterAttribute(LTN_CHAR_UNDERLINE)) return showErrorMessage(result);
  acceptPopup();
}

void LTNToolBar::alignSlot() {
  DLTNFile* bridge = laidOutFile();
  if (bridge == nullptr) return;
  // The order is the engine's alignment value, since that value indexes the buttons below: 2
  // checks the right-aligned one. It must also match the numbers passed by leftSlot to
  // justifiedSlot.
  const char* const icons[] = {"Alignment_Left_Icon_48x48.png", "Alignment_Center_Icon_48x48.png",
                               "Alignment_Right_Icon_48x48.png", "Alignment_Justified_Icon_48x48.png"};
  std::vector<QPushButton*> buttons;
  for (const char* icon : icons) {
    buttons.push_back(new QPushButton(QIcon(iconPath(icon)), QString()));
    buttons.back()->setCheckable(true);
  }
  makePopup(toolActions[kAlign], buttons);
  {
    toolbar::HeldParaFormat format(bridge);
    uint32_t result = format.status();
    uint32_t alignment = 0;
    if (result == 0) result = engineCall(ltn_para_format_get_uint_value, format.get(), LTN_PARA_ALIGNMENT, &alignment);
    // Mixed alignments check no button.
    if (result == 0 && alignment < buttons.size()) buttons[alignment]->setChecked(true);
    // The bound check above leaves all four unchecked for a value of 4 or more; that is not
    // treated as an error.
    if (result != 0 && result != toolbar::kMixed) {
      dropPopup();
      showErrorMessage(result);
      return;
    }
  }
  connect(buttons[0], &QPushButton::clicked, this, &LTNToolBar::leftSlot);
  connect(buttons[1], &QPushButton::clicked, this, &LTNToolBar::centerSlot);
  connect(buttons[2], &QPushButton::clicked, this, &LTNToolBar::rightSlot);
  connect(buttons[3], &QPushButton::clicked, this, &LTNToolBar::justifiedSlot);
  runPopup();
}

void LTNToolBar::setAlignment(uint32_t alignment) {
  DLTNFile* bridge = file ? file() : nullptr;
  {
    toolbar::HeldParaFormat format(bridge);
    uint32_t result = format.status();
    if (result == 0) result = engineCall(ltn_para_format_set_uint_value, format.get(), LTN_PARA_ALIGNMENT, alignment);
    if (result == 0) result = bridge->setParagraphFormat(format.get());
    if (result != 0) showErrorMessage(result);
  }
  // Runs after a failure too, so the popup closes once the message has been shown, unlike with the
  // bold, italic and underline slots.
  acceptPopup();
}

void LTNToolBar::leftSlot() { setAlignment(0); }
void LTNToolBar::centerSlot() { setAlignment(1); }
void LTNToolBar::rightSlot() { setAlignment(2); }
void LTNToolBar::justifiedSlot() { setAlignment(3); }

void LTNToolBar::indentSlot() {
  // Only the check matters here: the buttons show no current state, so no format is read.
  if (laidOutFile() == nullptr) return;
  auto* increase = new QPushButton(QIcon(iconPath("Toolbar_Increase_Indent_Icon_48x48.png")), QString());
  auto* decrease = new QPushButton(QIcon(iconPath("Toolbar_Decrease_Indent_Icon_48x48.png")), QString());
  makePopup(toolActions[kIndent], {increase, decrease});
  connect(increase, &QPushButton::clicked, this, &LTNToolBar::increaseIndentSlot);
  connect(decrease, &QPushButton::clicked, this, &LTNToolBar::decreaseIndentSlot);
  runPopup();
}

void LTNToolBar::increaseIndentSlot() {
  DLTNFile* bridge = file ? file() : nullptr;
  // A missing bridge becomes an error code and is reported like a failure of the engine.
  const uint32_t result = bridge != nullptr ? bridge->increaseIndent() : ltnErrNullPointer;
  if (result != 0) showErrorMessage(result);
  acceptPopup();
}

void LTNToolBar::decreaseIndentSlot() {
  DLTNFile* bridge = file ? file() : nullptr;
  const uint32_t result = bridge != nullptr ? bridge->decreaseIndent() : ltnErrNullPointer;
  if (result != 0) showErrorMessage(result);
  acceptPopup();
}

void LTNToolBar::colorSlot() {
  DLTNFile* bridge = laidOutFile();
  if (bridge == nullptr) return;
  uint32_t result = 0;
  {
    toolbar::HeldCharFormat format(bridge);
    result = format.status();
    ofc_rgb_value current{};
    if (result == 0) result = engineCall(ltn_char_format_get_rgb_value, format.get(), LTN_CHAR_TEXT_COLOR, &current);
    // A mixed colour has no swatch checked at the start.
    const bool known = result == 0;
    // Cleared only after known was taken, so the picker still opens for a mixed colour, but
    // without a start colour.
    if (result == toolbar::kMixed) result = 0;
    if (result == 0) {
      DColorPickerDialog picker(this);
      picker.createPalette();
      picker.setWindowTitle(translatedText("Text color"));
      const unsigned char start[3] = {current.red, current.green, current.blue};
      unsigned char chosen[3] = {};
      // Anything but 1 leaves the text as it was; the early return still releases the format
      // through the holder.
      if (picker.pickColor(known ? start : nullptr, chosen) != 1) return;
      const ofc_rgb_value picked{chosen[0], chosen[1], chosen[2]};
      result = engineCall(ltn_char_format_set_rgb_value, format.get(), LTN_CHAR_TEXT_COLOR, picked);
      if (result == 0) result = bridge->setCharacterFormat(format.get());
    }
  }
  if (result != 0) {
    showErrorMessage(result);
    return;
  }
  updateToolbarControls();
}

void LTNToolBar::updateToolbarControls() {
  DLTNFile* bridge = file ? file() : nullptr;
  // No repaint without a bridge: the icon keeps what it last showed.
  if (bridge == nullptr) return;
  // Black on white unless the selection says otherwise (no document, or mixed colours).
  ofc_rgb_value text{0, 0, 0};
  ofc_rgb_value background{255, 255, 255};
  {
    toolbar::HeldCharFormat format(bridge);
    if (format.status() == 0) {
      ofc_rgb_value value{};
      uint32_t result = engineCall(ltn_char_format_get_rgb_value, format.get(), LTN_CHAR_TEXT_COLOR, &value);
      if (result == 0) text = value;
      // The background is still read when the text colours are mixed: mixed text on a yellow
      // background gives a black A on yellow. After any other failure both defaults stay.
      if (result == 0 || result == toolbar::kMixed) {
        if (engineCall(ltn_char_format_get_rgb_value, format.get(), LTN_CHAR_BACKGROUND_COLOR, &value) == 0) {
          background = value;
        }
      }
    }
  }
  QPainter painter(&colorPixmap);
  painter.setBrush(QBrush(toolbar::color(background), Qt::SolidPattern));
  // The default pen draws the outline one pixel past the rectangle's width and height, so 64 by 64
  // is cut to 63 by 63 to keep the right and bottom edges inside the pixmap. The text pen is set
  // later, so the outline stays black.
  painter.drawRect(colorPixmap.rect().adjusted(0, 0, -1, -1));
  painter.setFont(toolbar::labelFont());
  painter.setPen(toolbar::color(text));
  painter.drawText(colorPixmap.rect(), Qt::AlignCenter, "A");
  painter.end();
  if (toolActions[kColor] != nullptr) toolActions[kColor]->setIcon(QIcon(colorPixmap));
}
