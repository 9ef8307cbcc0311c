// The word view's keys over the fake engine: what each key (with its modifiers, the layout state,
// full screen, the zoom and the view mode) asks of the engine and of the window, and which boxes
// it shows.
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/PaneKeyTarget.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::BridgeFixture;
using lettrino::test::TakeInformationBoxes;

// A window that records what the keys ask of it.
class RecordingTarget : public PaneKeyTarget {
 public:
  // Handle 3 is the "3" inside kMove, so the rows also check that the caret moves in the
  // pagination the target hands out.
  ltn_pagination* keyPagination() override { return fake::pagination(3); }
  uint32_t copySelection() override { return record("copy"); }
  uint32_t cutSelection() override { return record("cut"); }
  uint32_t pasteClipboard() override { return record("paste"); }
  bool isFullScreen() const override { return fullScreen; }
  void warnNotFullyLoaded() override { asked.push_back("warn"); }
  int32_t currentZoom() const override { return zoom; }
  void requestZoom(int32_t wanted) override { asked.push_back("zoom " + std::to_string(wanted)); }

  // Logs the ask, then returns the code set for it. The map lookup inserts 0 for an ask without an
  // entry, so only the asks listed in codes fail.
  uint32_t record(const std::string& what) {
    asked.push_back(what);
    return codes[what];
  }

  // The test appends the view's file signals here too, so one list holds the order of asks,
  // notices and signals.
  std::vector<std::string> asked;
  std::map<std::string, uint32_t> codes;
  bool fullScreen = false;
  // requestZoom logs the wanted value but leaves this one alone, so F7 and then F8 both start from
  // 100 and ask for 200 and 0.
  int32_t zoom = 100;
};

// One key event: pressed or released.
struct Stroke {
  bool press;
  int key;
  Qt::KeyboardModifiers modifiers;
  // With Ctrl held this is a control character, such as "\x13" for Ctrl+S; the rows with empty
  // engine lists show that it is not typed.
  QString text;
};

// A press and a release of key; the text a keyboard gives it.
std::vector<Stroke> Click(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
  return {{true, key, modifiers, text}, {false, key, modifiers, text}};
}

// Keeps the order of the operands: Click(A) + Click(B) gives press A, release A, press B, release
// B. The left side is taken by value, so the caller's vector stays as it was.
std::vector<Stroke> operator+(std::vector<Stroke> first, const std::vector<Stroke>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Ctrl held while S is pressed (repeating), released, and pressed again; then Ctrl released first
// and Ctrl+S pressed anew.
std::vector<Stroke> HeldCtrlS() {
  // S goes down four times under the first Ctrl, the fourth after a release of S, yet the table
  // expects one save for them. Only after Ctrl itself is released and pressed again does the fifth
  // press give the second save.
  return {{true, Qt::Key_Control, kCtrl, {}},    {true, Qt::Key_S, kCtrl, "\x13"},
          {true, Qt::Key_S, kCtrl, "\x13"},      {true, Qt::Key_S, kCtrl, "\x13"},
          {false, Qt::Key_S, kCtrl, "\x13"},     {true, Qt::Key_S, kCtrl, "\x13"},
          {false, Qt::Key_S, kCtrl, "\x13"},     {false, Qt::Key_Control, Qt::NoModifier, {}},
          {true, Qt::Key_Control, kCtrl, {}},    {true, Qt::Key_S, kCtrl, "\x13"},
          {false, Qt::Key_S, kCtrl, "\x13"},     {false, Qt::Key_Control, Qt::NoModifier, {}}};
}

// The rows fill this by position and leave off trailing fields that keep their defaults. A new
// field therefore belongs at the end with a default; inserted earlier, it would shift the values
// of the longer rows.
struct KeyCase {
  const char* name;
  std::vector<Stroke> strokes;
  // The engine calls of the keys, as the fake records them.
  std::vector<std::string> engine;
  // What the window was asked, and the view's file signals ("open", "save", "new"), in order.
  std::vector<std::string> window;
  // How many information boxes the whole stroke sequence may show; their wording is not compared.
  int boxes = 0;
  // The setting: view mode, layout state, full screen, zoom, refused engine calls and window asks.
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  // With 2 the editing keys act; the rows with 1 play a layout still running, where the view gives
  // the notice.
  int32_t paginationState = 2;
  bool fullScreen = false;
  int32_t zoom = 100;
  // Keyed by the bare engine function name, without the arguments that the recorded calls carry.
  // windowCodes is keyed by the logged ask instead, such as "copy".
  std::map<std::string, uint32_t> engineCodes = {};
  std::map<std::string, uint32_t> windowCodes = {};
  // What the fake answers when asked whether undo or redo is possible. With false only the two
  // questions may be recorded, with no undo or redo after them.
  bool editPossible = true;
};

const std::string kText = "ltn_file_enter_text file ";
// Two numbers follow: the character (0 Backspace, 1 Delete, 2 Return, 3 Return with Shift, 5 Tab)
// and 1 if Shift was held. Shift+Return changes both, giving "3 1".
const std::string kControl = "ltn_file_enter_control_character file ";
// Two numbers follow: the direction (0 up, 1 down, 2 left, 3 right) and the modifiers added up, 1
// for Ctrl and 2 for Shift. Ctrl+Shift+Right thus ends in "3 3".
const std::string kMove = "ltn_pagination_move_insertion_point 3 ";
const std::string kUndoable = "ltn_file_is_edit_type_possible file ";

std::vector<KeyCase> KeyCases() {
  // One failure code serves the engine and the window rows. A refused tab must stay silent, while
  // a refused backspace, move, undo or copy shows one box.
  const uint32_t refused = 0x07370005;
  const int footnotes = LTN_VIEW_MODE_FOOTNOTES;
  // Engine calls and window asks are kept in separate lists, so a row fixes the order within each
  // list but not between them. In the layout rows "zoom 200" before "warn" is checked, whereas the
  // caret move and its notice are only known to have both happened.
  return {
      {"Letters are typed", Click(Qt::Key_A, Qt::NoModifier, "a") + Click(Qt::Key_B, kShift, "B"),
       {kText + "\"a\"", kText + "\"B\""}, {}},
      {"Backspace, Delete and Shift", Click(Qt::Key_Backspace) + Click(Qt::Key_Backspace, kShift) +
           Click(Qt::Key_Delete) + Click(Qt::Key_Delete, kShift),
       {kControl + "0 0", kControl + "0 1", kControl + "1 0", kControl + "1 1"}, {}},
      {"Return, Enter and their Shift forms", Click(Qt::Key_Return, Qt::NoModifier, "\r") +
           Click(Qt::Key_Return, kShift, "\r") + Click(Qt::Key_Enter, Qt::KeypadModifier, "\r") +
           Click(Qt::Key_Enter, kShift | Qt::KeypadModifier, "\r"),
       {kControl + "2 0", kControl + "3 1", kControl + "2 0", kControl + "3 1"}, {}},
      {"Tab and Shift+Tab", Click(Qt::Key_Tab, Qt::NoModifier, "\t") + Click(Qt::Key_Backtab, kShift),
       {kControl + "5 0", kControl + "5 1"}, {}},
      {"A refused tab shows nothing", Click(Qt::Key_Tab, Qt::NoModifier, "\t"), {kControl + "5 0"}, {}, 0,
       LTN_VIEW_MODE_MAIN, 2, false, 100, {{"ltn_file_enter_control_character", refused}}},
      {"A refused backspace shows the error", Click(Qt::Key_Backspace), {kControl + "0 0"}, {}, 1,
       LTN_VIEW_MODE_MAIN, 2, false, 100, {{"ltn_file_enter_control_character", refused}}},
      {"Arrows move the caret; Shift extends, Ctrl takes the larger unit",
       Click(Qt::Key_Up) + Click(Qt::Key_Down) + Click(Qt::Key_Left, kCtrl) + Click(Qt::Key_Right, kShift) +
           Click(Qt::Key_Right, kCtrlShift),
       {kMove + "0 0", kMove + "1 0", kMove + "2 1", kMove + "3 2", kMove + "3 3"}, {}},
      {"A refused move shows the error", Click(Qt::Key_Left), {kMove + "2 0"}, {}, 1, LTN_VIEW_MODE_MAIN, 2, false,
       100, {{"ltn_pagination_move_insertion_point", refused}}},
      {"Undo and redo when possible", Click(Qt::Key_Z, kCtrl, "\x1a") + Click(Qt::Key_Y, kCtrl, "\x19"),
       {kUndoable + "0 ptr", "ltn_file_undo file", kUndoable + "1 ptr", "ltn_file_redo file"}, {}},
      {"Undo and redo when impossible do nothing", Click(Qt::Key_Z, kCtrl, "\x1a") + Click(Qt::Key_Y, kCtrl, "\x19"),
       {kUndoable + "0 ptr", kUndoable + "1 ptr"}, {}, 0, LTN_VIEW_MODE_MAIN, 2, false, 100, {}, {}, false},
      {"A failed undo shows the error", Click(Qt::Key_Z, kCtrl, "\x1a"), {kUndoable + "0 ptr", "ltn_file_undo file"}, {},
       1, LTN_VIEW_MODE_MAIN, 2, false, 100, {{"ltn_file_undo", refused}}},
      {"Ctrl+C twice copies twice", Click(Qt::Key_C, kCtrl, "\x03") + Click(Qt::Key_C, kCtrl, "\x03"), {},
       {"copy", "copy"}},
      {"Cut and paste go to the window", Click(Qt::Key_X, kCtrl, "\x18") + Click(Qt::Key_V, kCtrl, "\x16"), {},
       {"cut", "paste"}},
      {"A failed copy shows the error", Click(Qt::Key_C, kCtrl, "\x03"), {}, {"copy"}, 1, LTN_VIEW_MODE_MAIN, 2,
       false, 100, {}, {{"copy", refused}}},
      {"Ctrl+A types nothing", Click(Qt::Key_A, kCtrl, "\x01"), {}, {}},
      {"Escape and a bare Shift type nothing", Click(Qt::Key_Escape, Qt::NoModifier, "\x1b") + Click(Qt::Key_Shift, kShift),
       {}, {}},
      {"Ctrl+S held saves once; Ctrl released first saves again", HeldCtrlS(), {}, {"save", "save"}},
      {"Open and new are guarded alike",
       Click(Qt::Key_O, kCtrl, "\x0f") + Click(Qt::Key_O, kCtrl, "\x0f") + Click(Qt::Key_Control) +
           Click(Qt::Key_N, kCtrl, "\x0e") + Click(Qt::Key_N, kCtrl, "\x0e"),
       {}, {"open", "new"}},
      {"F7 and F8 step the zoom", Click(Qt::Key_F7) + Click(Qt::Key_F8), {}, {"zoom 200", "zoom 0"}},
      {"F7 at 200 is refused", Click(Qt::Key_F7), {}, {}, 0, LTN_VIEW_MODE_MAIN, 2, false, 200},
      {"F8 at 0 is refused", Click(Qt::Key_F8), {}, {}, 0, LTN_VIEW_MODE_MAIN, 2, false, 0},
      {"During the layout letters give the notice and type nothing",
       Click(Qt::Key_A, Qt::NoModifier, "a") + Click(Qt::Key_Backspace), {}, {"warn", "warn"}, 0,
       LTN_VIEW_MODE_MAIN, 1},
      {"During the layout the caret, zoom and copy act, then give the notice",
       Click(Qt::Key_Right) + Click(Qt::Key_F7) + Click(Qt::Key_C, kCtrl, "\x03"), {kMove + "3 0"},
       {"warn", "zoom 200", "warn", "copy", "warn"}, 0, LTN_VIEW_MODE_MAIN, 1},
      {"Full screen takes no editing keys but moves the caret",
       Click(Qt::Key_A, Qt::NoModifier, "a") + Click(Qt::Key_S, kCtrl, "\x13") + Click(Qt::Key_Down), {kMove + "1 0"},
       {}, 0, LTN_VIEW_MODE_MAIN, 2, true},
      {"An edit-mode view ignores arrows, zoom, undo, control characters and text",
       Click(Qt::Key_Left) + Click(Qt::Key_F7) + Click(Qt::Key_Z, kCtrl, "\x1a") + Click(Qt::Key_Return) +
           Click(Qt::Key_A, Qt::NoModifier, "a"),
       {}, {}, 0, static_cast<ltn_view_mode>(footnotes)},
      {"An edit-mode view copies, cuts, pastes and saves",
       Click(Qt::Key_C, kCtrl, "\x03") + Click(Qt::Key_X, kCtrl, "\x18") + Click(Qt::Key_V, kCtrl, "\x16") +
           Click(Qt::Key_S, kCtrl, "\x13"),
       {}, {"copy", "cut", "paste", "save"}, 0, static_cast<ltn_view_mode>(footnotes)},
  };
}

// Keeps engine calls that do not come from keys out of the comparison. A key that starts using
// another engine function needs its name here, or the call is dropped before the comparison and no
// row notices it.
bool IsKeyCall(const std::string& call) {
  for (const char* name : {"ltn_file_enter_text", "ltn_file_enter_control_character",
                           "ltn_pagination_move_insertion_point", "ltn_file_is_edit_type_possible", "ltn_file_undo",
                           "ltn_file_redo"}) {
    // rfind from position 0 matches only at the start, so the arguments after the name do not
    // matter.
    if (call.rfind(name, 0) == 0) return true;
  }
  return false;
}

class PaneKeysTest : public BridgeFixture {};

TEST_F(PaneKeysTest, KeysActAsTheirTableSays) {
  // The file is opened once for all rows, so whatever a row changes in the bridge or the fake must
  // be set anew for the next.
  open();
  for (const KeyCase& keyCase : KeyCases()) {
    SCOPED_TRACE(keyCase.name);
    // Declared before the pane, so it outlives the pane that was given its address.
    DLTNTile prototype(0, 0, keyCase.view);
    DLTNScrollViewPane pane(nullptr, keyCase.view);
    // A failure here ends the whole test, not just this row.
    ASSERT_EQ(0, pane.Init(bridge.get(), &prototype, 800, 320));
    RecordingTarget target;
    target.fullScreen = keyCase.fullScreen;
    target.zoom = keyCase.zoom;
    target.codes = keyCase.windowCodes;
    pane.setKeyTarget(&target);
    QObject::connect(&pane, &DScrollViewPane::openFileSignal, [&] { target.asked.push_back("open"); });
    QObject::connect(&pane, &DScrollViewPane::saveFileSignal, [&] { target.asked.push_back("save"); });
    QObject::connect(&pane, &DScrollViewPane::newFileSignal, [&] { target.asked.push_back("new"); });
    bridge->setPaginationState(keyCase.paginationState);
    // Assigning the whole map also drops the refusals of the previous row.
    fake::engine().codes = keyCase.engineCodes;
    fake::engine().editPossible = keyCase.editPossible;
    // Comes after the set-up, so that calls made by Init are not counted as calls of the keys.
    fake::clearCalls();

    for (const Stroke& stroke : keyCase.strokes) {
      // One event each, as a keyboard gives them (QTest would add presses of the modifiers).
      QKeyEvent event(stroke.press ? QEvent::KeyPress : QEvent::KeyRelease, stroke.key, stroke.modifiers,
                      stroke.text);
      // Delivered synchronously, so the effects of one stroke are recorded before the next is
      // sent.
      QApplication::sendEvent(&pane, &event);
    }

    std::vector<std::string> engine = fake::calls();
    engine.erase(std::remove_if(engine.begin(), engine.end(), [](const std::string& c) { return !IsKeyCall(c); }),
                 engine.end());
    EXPECT_EQ(keyCase.engine, engine);
    EXPECT_EQ(keyCase.window, target.asked);
    EXPECT_EQ(keyCase.boxes, TakeInformationBoxes().size());
    // Leaves the layout state at 0 before this pane is destroyed and the next row's pane is
    // initialised.
    bridge->setPaginationState(0);
  }
}

}  // namespace
