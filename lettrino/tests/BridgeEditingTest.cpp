// The word bridge's editing, find, clipboard, selection and pointer operations over the fake engine:
// what reaches the engine, what comes back, and which selection signal follows.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lettrino/DLTNFile.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::BridgeFixture;

// No signal, or selectionChanged with false or true.
enum class Follow { None, Edit, Move };

// One row of the table that the success, failure and no-document tests share. A new bridge
// operation that makes exactly one engine call needs just a row here to be covered by all three;
// name only labels the failure messages.
struct Operation {
  const char* name;
  std::function<uint32_t(DLTNFile&)> run;
  // The engine call as recorded, with the pagination of the record (index 3) and crop 500.
  std::string call;
  // What the view must hear after a success; a failed operation must stay silent whatever stands
  // here.
  Follow signal;
};

// The engine's structures take UTF-16 text as uint16_t. The pointer stays valid because string
// literals live as long as the program.
const uint16_t* Units(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The entries differ in both fields, so the recorded paste, 0 with the second path, proves that
// the entry given was the one passed on. Cut and copy hand over the whole array with its count of
// 2.
const ltn_clipboard kClipboards[2] = {{1, Units(u"/var/tmp/c1")}, {0, Units(u"/var/tmp/c2")}};

// Builds the rows with the exact text the fake engine records. Pointer positions arrive with the
// crop of 500 added to y, so 20 becomes 520 and -20 becomes 480, while x stays as it is. The view
// mode comes before the click count in a mouse-down call, and three clicks are sent as 2, the same
// as a double click.
std::vector<Operation> Operations() {
  // Made-up addresses are enough because the recorded calls show a format just as ptr. They are
  // static so that the lambdas can use them without a capture.
  static ltn_char_format* const charFormat = reinterpret_cast<ltn_char_format*>(0x10);
  static ltn_para_format* const paraFormat = reinterpret_cast<ltn_para_format*>(0x20);
  return {
      {"setFindReplaceParameters", [](DLTNFile& b) { return b.setFindReplaceParameters("cat", "dog", 1); },
       "ltn_file_set_find_replace_parameters file \"cat\" \"dog\" 1", Follow::None},
      {"initializeFindReplace", [](DLTNFile& b) { return b.initializeFindReplace(7, 12); },
       "ltn_file_initialize_find_replace file 7 12", Follow::None},
      {"findNext",
       [](DLTNFile& b) {
         // The status is given by pointer, so the expected signal depends on the fake engine
         // reporting a match unless a test sets another status.
         ltn_find_status s;
         return b.findNext(&s);
       },
       "ltn_file_find_next file", Follow::Move},
      {"replace",
       [](DLTNFile& b) {
         ltn_find_status s;
         return b.replace(&s);
       },
       "ltn_file_replace file", Follow::Move},
      {"replaceAll",
       [](DLTNFile& b) {
         ltn_find_status s;
         uint32_t n;
         return b.replaceAll(&s, &n);
       },
       "ltn_file_do_replace_all file", Follow::Move},
      {"endFindReplace", [](DLTNFile& b) { return b.endFindReplace(); }, "ltn_file_end_find_replace file",
       Follow::None},
      {"cut", [](DLTNFile& b) { return b.cut(2, kClipboards); }, "ltn_file_cut file 2 ptr", Follow::Edit},
      {"copy", [](DLTNFile& b) { return b.copy(2, kClipboards); }, "ltn_file_copy file 2 ptr", Follow::None},
      {"paste", [](DLTNFile& b) { return b.paste(&kClipboards[1]); }, "ltn_file_paste file 0 \"/var/tmp/c2\"",
       Follow::Edit},
      {"canUndo",
       [](DLTNFile& b) {
         // Undo and redo ask the same engine entry and differ only in its edit type argument: 0
         // here, 1 for canRedo.
         bool f;
         return b.canUndo(&f);
       },
       "ltn_file_is_edit_type_possible file 0 ptr", Follow::None},
      {"canRedo",
       [](DLTNFile& b) {
         bool f;
         return b.canRedo(&f);
       },
       "ltn_file_is_edit_type_possible file 1 ptr", Follow::None},
      {"undo", [](DLTNFile& b) { return b.undo(); }, "ltn_file_undo file", Follow::Edit},
      {"redo", [](DLTNFile& b) { return b.redo(); }, "ltn_file_redo file", Follow::Edit},
      {"increaseIndent", [](DLTNFile& b) { return b.increaseIndent(); }, "ltn_file_increase_indent file", Follow::Edit},
      {"decreaseIndent", [](DLTNFile& b) { return b.decreaseIndent(); }, "ltn_file_decrease_indent file", Follow::Edit},
      {"setParagraphFormat", [](DLTNFile& b) { return b.setParagraphFormat(paraFormat); },
       "ltn_file_set_paragraph_format file ptr", Follow::Edit},
      {"setCharacterFormat", [](DLTNFile& b) { return b.setCharacterFormat(charFormat); },
       "ltn_file_set_character_format file ptr", Follow::Edit},
      {"fontCount",
       [](DLTNFile& b) {
         uint32_t n;
         return b.fontCount(&n);
       },
       "ltn_file_get_num_fonts file", Follow::None},
      {"enterText", [](DLTNFile& b) { return b.enterText("Grüße"); }, "ltn_file_enter_text file \"Grüße\"",
       Follow::Edit},
      {"enterControlCharacter", [](DLTNFile& b) { return b.enterControlCharacter(LTN_CONTROL_TAB, true); },
       "ltn_file_enter_control_character file 5 1", Follow::Edit},
      {"moveInsertionPoint",
       [](DLTNFile& b) { return b.moveInsertionPoint(fake::pagination(6), LTN_MOVE_RIGHT, LTN_NAVIGATE_EXTEND); },
       "ltn_pagination_move_insertion_point 6 3 2", Follow::Move},
      {"getSelection", [](DLTNFile& b) { return b.getSelection(nullptr, nullptr, nullptr, nullptr); },
       "ltn_file_get_selection file", Follow::None},
      {"mouseDown once", [](DLTNFile& b) { return b.mouseDown(LTN_VIEW_MODE_MAIN, 10, 20, 1); },
       "ltn_pagination_mouse_down 3 0 1 10 520", Follow::None},
      {"mouseDown twice", [](DLTNFile& b) { return b.mouseDown(LTN_VIEW_MODE_FOOTNOTES, 10, 20, 2); },
       "ltn_pagination_mouse_down 3 1 2 10 520", Follow::None},
      {"mouseDown thrice", [](DLTNFile& b) { return b.mouseDown(LTN_VIEW_MODE_MAIN, 10, -20, 3); },
       "ltn_pagination_mouse_down 3 0 2 10 480", Follow::None},
      {"mouseMove", [](DLTNFile& b) { return b.mouseMove(11, 21); }, "ltn_pagination_mouse_move 3 11 521",
       Follow::None},
      {"mouseUp", [](DLTNFile& b) { return b.mouseUp(12, 22); }, "ltn_pagination_mouse_up 3 12 522", Follow::None},
      {"clickInfo",
       [](DLTNFile& b) {
         // A click query is shifted like the mouse events: y 6 is asked as 506, in the record's
         // pagination 3.
         ltn_click_info* i;
         return b.clickInfo(LTN_VIEW_MODE_MAIN, 5, 6, &i);
       },
       "ltn_pagination_get_click_info 3 0 5 506", Follow::None},
      {"characterOffsetAtPoint",
       [](DLTNFile& b) {
         // The pagination handed in, 6, is asked instead of the record's 3, yet the crop still
         // applies: y 8 becomes 508.
         uint32_t o;
         return b.characterOffsetAtPoint(fake::pagination(6), LTN_VIEW_MODE_MAIN, 7, 8, &o);
       },
       "ltn_pagination_get_character_offset_at_point 6 0 7 508", Follow::None},
  };
}

// Gives each test a bridge that already has a current pagination, a pagination state other than 0
// and a crop. The document is not open yet: tests that need one call open() first, and the
// settings made here still hold afterwards.
class BridgeEditingTest : public BridgeFixture {
 protected:
  // The base set-up runs first because the lines after it configure the bridge that the base
  // provides. The handle 3 and the crop of 500 are the numbers that the expected calls throughout
  // the tests are built on.
  void SetUp() override {
    BridgeFixture::SetUp();
    record.handle = fake::pagination(3);
    bridge->setPagination(&record);
    bridge->setPaginationState(2);
    bridge->setCrop(500, 900);
  }

  ViewModePagination record;
};

// Runs each row against the open document and compares the whole call list, so an additional
// engine call fails the test just as a missing one does. That is why the record is cleared before
// each row.
TEST_F(BridgeEditingTest, EachOperationMakesItsEngineCallAndTellsTheViewOnSuccess) {
  open();
  for (const Operation& op : Operations()) {
    fake::clearCalls();
    // A new spy for each row counts only the signals of that row.
    QSignalSpy moved(bridge.get(), &DLTNFile::selectionChanged);
    EXPECT_EQ(0u, op.run(*bridge)) << op.name;
    EXPECT_EQ(std::vector<std::string>{op.call}, fake::calls()) << op.name;
    if (op.signal == Follow::None) {
      EXPECT_EQ(0, moved.count()) << op.name;
    } else {
      // This must be an assertion that ends the test, since the next line reads the first signal
      // and would index an empty list.
      ASSERT_EQ(1, moved.count()) << op.name;
      EXPECT_EQ(op.signal == Follow::Move, moved.at(0).at(0).toBool()) << op.name;
    }
    // No hold on the engine may be left once the operation has returned.
    EXPECT_EQ(0, bridge->holdCount()) << op.name;
  }
}

// Makes the engine entry of each row fail in turn. The code must come back unchanged, and even the
// operations that signal on success must send nothing.
TEST_F(BridgeEditingTest, AFailedOperationReturnsTheEngineCodeAndTellsNothing) {
  open();
  for (const Operation& op : Operations()) {
    // The fake engine looks codes up by entry name, which is the recorded call up to its first
    // space: "ltn_file_cut file 2 ptr" gives ltn_file_cut.
    const std::string entry = op.call.substr(0, op.call.find(' '));
    fake::engine().codes[entry] = 0x07370A08;
    QSignalSpy moved(bridge.get(), &DLTNFile::selectionChanged);
    EXPECT_EQ(0x07370A08u, op.run(*bridge)) << op.name;
    EXPECT_EQ(0, moved.count()) << op.name;
    // Cleared so that the next row fails through its own entry alone.
    fake::engine().codes.clear();
  }
}

// The expected 0x07370003 is ltnErrNullPointer. The record and the state are set on this bridge
// too, which leaves the document as the one thing lacking: with a document but no pagination, the
// pointer operations answer 0 instead.
TEST_F(BridgeEditingTest, WithoutADocumentEveryOperationAnswersNullPointerAndCallsNothing) {
  DLTNFile empty(nullptr);
  empty.setPagination(&record);
  empty.setPaginationState(2);
  QSignalSpy moved(&empty, &DLTNFile::selectionChanged);
  QSignalSpy scrolled(&empty, &DLTNFile::scrollTo);
  // Operations that the table leaves out, several of which have tests of their own further down.
  // The lambdas capture the bridge by reference and run before it goes out of scope.
  std::vector<std::pair<const char*, std::function<uint32_t()>>> more = {
      {"defaultFindString",
       [&] {
         QString t;
         return empty.defaultFindString(&t);
       }},
      {"fontName",
       [&] {
         QString t;
         return empty.fontName(0, &t);
       }},
      {"selectRange", [&] { return empty.selectRange(1, 2); }},
      {"paragraphFormat",
       [&] {
         ltn_para_format* f = nullptr;
         return empty.paragraphFormat(&f);
       }},
      {"characterFormat",
       [&] {
         ltn_char_format* f = nullptr;
         return empty.characterFormat(&f);
       }},
      {"locateCharacterRange",
       [&] {
         ofc_rect r[3];
         uint32_t n = 0;
         return empty.locateCharacterRange(fake::pagination(3), LTN_VIEW_MODE_MAIN, 0, 1, r, &n);
       }},
      {"getSelectionRectangles",
       [&] {
         QList<QRect> r;
         return empty.getSelectionRectangles(LTN_VIEW_MODE_MAIN, 0, 1, &r);
       }},
      {"selectionRectangles",
       [&] {
         QList<QRect> r;
         return empty.selectionRectangles(&r);
       }},
      {"cursorRect",
       [&] {
         QRect r;
         return empty.cursorRect(&r, nullptr);
       }},
      {"scrollToCharacter locked",
       [&] { return empty.scrollToCharacter(fake::pagination(3), LTN_VIEW_MODE_MAIN, 0, true); }},
      {"scrollToCharacter held",
       [&] { return empty.scrollToCharacter(fake::pagination(3), LTN_VIEW_MODE_MAIN, 0, false); }},
  };
  for (const Operation& op : Operations()) {
    EXPECT_EQ(0x07370003u, op.run(empty)) << op.name;
  }
  for (auto& [name, run] : more) {
    EXPECT_EQ(0x07370003u, run()) << name;
  }
  // Checked once after both loops: a single engine call or signal from any row fails here, though
  // the message does not tell which row it was.
  EXPECT_TRUE(fake::calls().empty());
  EXPECT_EQ(0, moved.count());
  EXPECT_EQ(0, scrolled.count());
}

// Having no pagination is no error: the operations answer 0, send nothing and leave the click
// pointer and the list of rectangles as they were. Only the caret is written, to say that there is
// none.
TEST_F(BridgeEditingTest, WithoutACurrentPaginationThePointerOperationsSendNothing) {
  open();
  ViewModePagination none;
  // Covers both ways of lacking a pagination: no record at all, and a record whose handle is null.
  // The cast gives both list elements the same type, which the loop needs to deduce its list.
  for (ViewModePagination* current : {static_cast<ViewModePagination*>(nullptr), &none}) {
    bridge->setPagination(current);
    ltn_click_info* info = nullptr;
    QList<QRect> rects;
    // Starts as a visible caret of width 3, so the width of -1 checked below must have been
    // written by the bridge.
    QRect caret(1, 2, 3, 4);
    EXPECT_EQ(0u, bridge->mouseDown(LTN_VIEW_MODE_MAIN, 1, 1, 1));
    EXPECT_EQ(0u, bridge->mouseMove(1, 1));
    EXPECT_EQ(0u, bridge->mouseUp(1, 1));
    EXPECT_EQ(0u, bridge->clickInfo(LTN_VIEW_MODE_MAIN, 1, 1, &info));
    EXPECT_EQ(0u, bridge->getSelectionRectangles(LTN_VIEW_MODE_MAIN, 0, 5, &rects));
    EXPECT_EQ(0u, bridge->selectRange(0, 5));
    EXPECT_EQ(0u, bridge->cursorRect(&caret, nullptr));
    EXPECT_EQ(-1, caret.width());
    EXPECT_EQ(nullptr, info);
    EXPECT_TRUE(rects.isEmpty());
  }
  EXPECT_TRUE(fake::calls().empty());
}

// Runs findNext, replace and replaceAll for each case. With a status pointer only a match moves
// the view. Without one the bridge signals after each successful call, even when the engine has
// reported the end of the search.
TEST_F(BridgeEditingTest, FindStepsTellTheViewOnlyAboutASelectedMatch) {
  open();
  struct Case {
    const char* name;
    ltn_find_status engineStatus;
    bool givePointer;
    int signalCount;
  };
  const Case cases[] = {
      {"a match", LTN_FIND_FOUND, true, 1},
      {"no match", LTN_FIND_NOT_FOUND, true, 0},
      {"the end", LTN_FIND_COMPLETE, true, 0},
      {"no status pointer", LTN_FIND_COMPLETE, false, 1},
  };
  for (const Case& c : cases) {
    fake::engine().findStatus = c.engineStatus;
    fake::engine().replaced = 4;
    for (int step = 0; step < 3; ++step) {
      QSignalSpy moved(bridge.get(), &DLTNFile::selectionChanged);
      // Starts as not found, so a status of found or complete must have come from the engine.
      ltn_find_status status = LTN_FIND_NOT_FOUND;
      ltn_find_status* where = c.givePointer ? &status : nullptr;
      uint32_t replaced = 0;
      uint32_t result = step == 0   ? bridge->findNext(where)
                        : step == 1 ? bridge->replace(where)
                                    : bridge->replaceAll(where, &replaced);
      EXPECT_EQ(0u, result) << c.name << step;
      ASSERT_EQ(c.signalCount, moved.count()) << c.name << step;
      if (c.signalCount == 1) EXPECT_TRUE(moved.at(0).at(0).toBool()) << c.name << step;
      if (c.givePointer) EXPECT_EQ(c.engineStatus, status) << c.name << step;
      // The number of replacements is handed back in each case, whether or not a signal was sent
      // and even without a status pointer.
      if (step == 2) EXPECT_EQ(4u, replaced) << c.name;
    }
  }
}

// Texts are read in two calls: the first passes no buffer and learns the length, the second passes
// a buffer of that size. "Times New Roman" has 15 characters, so the second call offers room for
// 16.
TEST_F(BridgeEditingTest, TwoPassReadsOfTheFindWordAndFontNames) {
  open();
  fake::engine().defaultFindString = "Wort";
  fake::engine().fonts = {"Times New Roman", ""};
  QString word;
  ASSERT_EQ(0u, bridge->defaultFindString(&word));
  EXPECT_EQ("Wort", word);
  // A marker text: a successful read must replace it, even with an empty name, and a failed one
  // must leave it alone.
  QString name = "unchanged";
  ASSERT_EQ(0u, bridge->fontName(0, &name));
  EXPECT_EQ("Times New Roman", name);
  ASSERT_EQ(0u, bridge->fontName(1, &name));
  EXPECT_EQ("", name) << "an empty name (capacity 1) is an empty text";
  name = "unchanged";
  // Only the fonts 0 and 1 exist, so index 2 is the first one out of range; the engine's code is
  // passed on.
  EXPECT_EQ(0x07370004u, bridge->fontName(2, &name));
  EXPECT_EQ("unchanged", name);
  const std::vector<std::string> reads = fake::callsOf("ltn_file_get_font_name");
  // The later reads of fonts 1 and 2 add further calls, so this asks for at least two and compares
  // only the pair made for font 0.
  ASSERT_LE(2u, reads.size());
  EXPECT_EQ("ltn_file_get_font_name file 0 null 0", reads[0]) << "the length first";
  EXPECT_EQ("ltn_file_get_font_name file 0 ptr 16", reads[1]) << "then the text with room for its terminator";
  uint32_t count = 0;
  ASSERT_EQ(0u, bridge->fontCount(&count));
  EXPECT_EQ(2u, count);
}

TEST_F(BridgeEditingTest, FormatHandlesAreTheCallersToRelease) {
  open();
  ltn_char_format* character = nullptr;
  ltn_para_format* paragraph = nullptr;
  ASSERT_EQ(0u, bridge->characterFormat(&character));
  ASSERT_EQ(0u, bridge->paragraphFormat(&paragraph));
  // Each read leaves one live format in the fake engine, and the count returns to zero only
  // through the release calls below. A caller that skips them leaks the format.
  EXPECT_EQ(1, fake::engine().liveCharFormats);
  EXPECT_EQ(1, fake::engine().liveParaFormats);
  ltn_release_character_format(&character);
  ltn_release_paragraph_format(&paragraph);
  EXPECT_EQ(0, fake::engine().liveCharFormats);
  EXPECT_EQ(0, fake::engine().liveParaFormats);
}

// The way back from the engine takes the crop off again: y 520 becomes 20, 540 becomes 40 and 580
// becomes 80, while x and the sizes stay. Of the four rectangles on offer the last is dropped.
TEST_F(BridgeEditingTest, RectanglesComeBackInViewCoordinatesThreeAtMost) {
  open();
  fake::engine().rangeRects = {{10, 520, 100, 20}, {0, 540, 300, 40}, {0, 580, 50, 20}, {0, 600, 9, 9}};
  QList<QRect> rects;
  ASSERT_EQ(0u, bridge->getSelectionRectangles(LTN_VIEW_MODE_COMMENTS, 3, 90, &rects));
  EXPECT_EQ((QList<QRect>{QRect(10, 20, 100, 20), QRect(0, 40, 300, 40), QRect(0, 80, 50, 20)}), rects);
  // QRect counts its right and bottom edges as the last pixel inside: 10 + 100 - 1 is 109, and 20
  // + 20 - 1 is 39.
  EXPECT_EQ(109, rects[0].right());
  EXPECT_EQ(39, rects[0].bottom());
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_locate_character_range 3 2 3 90"}), fake::calls());

  fake::clearCalls();
  fake::engine().selectionView = LTN_VIEW_MODE_FOOTNOTES;
  // A selection made backwards, its start behind its end. The bridge puts the ends in order before
  // it asks for rectangles, hence 7 40 in the expected call, and takes the view mode 1 from the
  // selection itself.
  fake::engine().selectionStart = 40;
  fake::engine().selectionEnd = 7;
  rects.clear();
  ASSERT_EQ(0u, bridge->selectionRectangles(&rects));
  EXPECT_EQ(3, rects.size());
  EXPECT_EQ((std::vector<std::string>{"ltn_file_get_selection file", "ltn_pagination_locate_character_range 3 1 7 40"}),
            fake::calls());

  fake::engine().codes["ltn_pagination_locate_character_range"] = 0x07370902;
  // Emptied first, so that the check below shows that a failed call added no rectangles.
  rects.clear();
  EXPECT_EQ(0x07370902u, bridge->getSelectionRectangles(LTN_VIEW_MODE_MAIN, 0, 1, &rects));
  EXPECT_TRUE(rects.isEmpty());
}

// A width of -1 is the sign for no caret. It is set both when nothing is laid out yet, which is a
// success without an engine call, and when the engine fails, whose code is then returned.
TEST_F(BridgeEditingTest, TheCaretBeforeTheFirstChunkAndAfterIt) {
  open();
  bridge->setPaginationState(0);
  QRect caret(1, 2, 3, 4);
  EXPECT_EQ(0u, bridge->cursorRect(&caret, nullptr));
  EXPECT_EQ(QRect(0, 0, -1, 0), caret);
  EXPECT_TRUE(fake::calls().empty());

  // State 1 is enough for the engine to be asked. The caret's y of 530 comes back as 30, and the
  // view mode it stands in is reported along with it.
  bridge->setPaginationState(1);
  fake::engine().cursor = {30, 530, 2, 18};
  fake::engine().cursorView = LTN_VIEW_MODE_ENDNOTES;
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  ASSERT_EQ(0u, bridge->cursorRect(&caret, &view));
  EXPECT_EQ(QRect(30, 30, 2, 18), caret);
  EXPECT_EQ(LTN_VIEW_MODE_ENDNOTES, view);

  fake::engine().codes["ltn_pagination_get_cursor_location"] = 0x07370909;
  EXPECT_EQ(0x07370909u, bridge->cursorRect(&caret, &view));
  EXPECT_EQ(-1, caret.width()) << "a failure shows no caret";
}

// A character is located as a range of length one, so 99999 is asked as 99999 to 100000. When the
// engine succeeds but gives no rectangle, the answer is ltnErrUnknown and the view is not asked to
// scroll.
TEST_F(BridgeEditingTest, ScrollingToACharacterAsksTheViewForItsLine) {
  open();
  QSignalSpy scrolled(bridge.get(), &DLTNFile::scrollTo);
  EXPECT_EQ(0x073700FFu, bridge->scrollToCharacter(fake::pagination(5), LTN_VIEW_MODE_MAIN, 99999, true))
      << "past the text no rectangle comes back";
  EXPECT_EQ(0, scrolled.count());
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_locate_character_range 5 0 99999 100000"}), fake::calls());

  fake::engine().rangeRects = {{40, 1500, 8, 20}};
  ASSERT_EQ(0u, bridge->scrollToCharacter(fake::pagination(5), LTN_VIEW_MODE_MAIN, 12, true));
  ASSERT_EQ(1, scrolled.count());
  // The rectangle's x of 40 is not passed on: the first argument is 0, and the second is its top
  // less the crop, 1500 - 500 = 1000.
  EXPECT_EQ(0, scrolled.at(0).at(0).toInt());
  EXPECT_EQ(1000, scrolled.at(0).at(1).toInt()) << "in the view's coordinates";

  // Asked without the lock by a holder.
  ltn_file* hold = bridge->lockEngine();
  // The last argument false is for a caller that already holds the engine, as here between
  // lockEngine and unlockEngine. The view is asked to scroll just the same, which brings the count
  // to 2.
  ASSERT_EQ(0u, bridge->scrollToCharacter(fake::pagination(5), LTN_VIEW_MODE_MAIN, 12, false));
  bridge->unlockEngine(&hold);
  EXPECT_EQ(2, scrolled.count());

  fake::engine().codes["ltn_pagination_locate_character_range"] = 0x07370902;
  EXPECT_EQ(0x07370902u, bridge->scrollToCharacter(fake::pagination(5), LTN_VIEW_MODE_MAIN, 12, true));
  EXPECT_EQ(2, scrolled.count());
}

// A range is selected by imitating a mouse drag, because the end where the button is released
// becomes the moving end of the selection. The range is located with its smaller offset first in
// both directions; only the drag is reversed.
TEST_F(BridgeEditingTest, SelectingARangeDragsFromItsAnchorToItsMovingEnd) {
  open();
  // Document coordinates; the view sees them 500 higher.
  fake::engine().rangeRects = {{10, 520, 100, 20}, {0, 540, 300, 20}, {0, 560, 50, 20}};
  struct Case {
    uint32_t from;
    uint32_t to;
    std::vector<std::string> calls;
  };
  // The upper point lies one pixel inside the first rectangle: 10 + 1 and 520 + 1 give 11 521. The
  // lower one is the last pixel of the last rectangle: 0 + 50 - 1 and 560 + 20 - 1 give 49 579.
  // From 10 to 5 the same two points change places.
  const Case cases[] = {
      {5,
       10,
       {"ltn_pagination_locate_character_range 3 0 5 10", "ltn_pagination_mouse_down 3 0 1 11 521",
        "ltn_pagination_mouse_move 3 49 579", "ltn_pagination_mouse_up 3 49 579"}},
      {10,
       5,
       {"ltn_pagination_locate_character_range 3 0 5 10", "ltn_pagination_mouse_down 3 0 1 49 579",
        "ltn_pagination_mouse_move 3 11 521", "ltn_pagination_mouse_up 3 11 521"}},
  };
  for (const Case& c : cases) {
    fake::clearCalls();
    ASSERT_EQ(0u, bridge->selectRange(c.from, c.to));
    EXPECT_EQ(c.calls, fake::calls()) << c.from << " to " << c.to;
  }

  fake::clearCalls();
  fake::engine().rangeRects.clear();
  // A range without rectangles still counts as a success, although the selection was not changed.
  EXPECT_EQ(0u, bridge->selectRange(5, 10));
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_locate_character_range 3 0 5 10"}), fake::calls())
      << "no rectangle, no drag";

  fake::engine().rangeRects = {{10, 520, 100, 20}};
  fake::engine().codes["ltn_pagination_mouse_move"] = 0x0737000F;
  fake::clearCalls();
  EXPECT_EQ(0x0737000Fu, bridge->selectRange(5, 10));
  // The three calls are the location, the mouse-down and the failing move; no mouse-up follows.
  EXPECT_EQ(3u, fake::calls().size()) << "the first failing call ends the drag";
}

// The bridge hands out the address of the engine's own record, not a copy, so the caller reads it
// and releases nothing.
TEST_F(BridgeEditingTest, TheClickRecordStaysTheEngines) {
  open();
  fake::engine().click = {LTN_CLICK_EXTERNAL_HYPERLINK, 0, 0, 4, 9};
  fake::engine().linkText = u"http://example.org/";
  ltn_click_info* info = nullptr;
  ASSERT_EQ(0u, bridge->clickInfo(LTN_VIEW_MODE_MAIN, 3, 4, &info));
  // Comparing the addresses proves that no copy was made, and stopping here on a mismatch keeps
  // the next line from reading through a wrong pointer.
  ASSERT_EQ(&fake::engine().click, info);
  EXPECT_EQ(QString("http://example.org/"), QString::fromUtf16(reinterpret_cast<const char16_t*>(info->target)));
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_get_click_info 3 0 3 504"}), fake::calls());
}

// Before each call the variable holds the opposite of the expected answer: true before canUndo,
// then the false it left before canRedo. Both results must therefore have been written by the
// call.
TEST_F(BridgeEditingTest, CanUndoAndRedoReportTheEnginesFlag) {
  open();
  fake::engine().editPossible = false;
  bool possible = true;
  ASSERT_EQ(0u, bridge->canUndo(&possible));
  EXPECT_FALSE(possible);
  fake::engine().editPossible = true;
  ASSERT_EQ(0u, bridge->canRedo(&possible));
  EXPECT_TRUE(possible);
}

}  // namespace
