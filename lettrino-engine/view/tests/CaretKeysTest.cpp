// The caret keys on a laid-out fake document outside tables: scripted key sequences against the
// offsets the line table and the document's words say they must reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/FakeSelectionChanger.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "lettrino-engine/tests/support/ViewLayout.h"
#include "lettrino-engine/view/DLTNView.h"
#include "package/messages/MessageTypes.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DLTNView;
using lettrino::DPagination;
using lettrino::DSelection;
using lettrino::test::FakeExtender;
using lettrino::testing::FakeDataProvider;
using lettrino::testing::LayoutHarness;

using KeysChanger = lettrino::testing::FakeSelectionChanger;

constexpr uint32_t kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kHome = 4, kEnd = 5;
constexpr uint32_t kWord = 1, kShift = 2;

// Paragraph 0 wraps over several lines; "HIDDEN" of paragraph 2 is hidden, "field result" of
// paragraph 3 cannot be edited.
const char kText[] =
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen\r"
    "short\r"
    "hidHIDDENden text\r"
    "a field result here\r"
    "end\r";

class CaretKeys : public ::testing::Test {
 protected:
  CaretKeys() : extender(officina::test::MakeTempDir()), doc(kText), changer(&doc, &view) {}

  void SetUp() override {
    text = std::string(kText);
    hiddenStart = static_cast<uint32_t>(text.find("HIDDEN"));
    fieldStart = static_cast<uint32_t>(text.find("field result"));
    doc.Hide(hiddenStart, hiddenStart + 6);
    doc.Protect(fieldStart, fieldStart + 12);
    std::string boxes = "first box\rsecond";
    doc.AddTextbox(0, 9);
    doc.AddTextbox(10, 16);
    doc.SetStory(lettrino::kDomainTextbox, boxes + "\r");
    ASSERT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
    ASSERT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, 1 | 16, this, &pagination));
  }
  void TearDown() override { view.ReleasePagination(&pagination); }

  DSelection Press(DSelection from, std::vector<std::pair<uint32_t, uint32_t>> keys) {
    doc.selections = {from};
    view.HandleMessage(kChannelSelection, Program());
    for (const auto& key : keys) EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, key.first, key.second));
    return doc.selections.at(0);
  }
  // A selection set by the program (source 0): the view forgets its anchor and goal x.
  lettrino::DSelectionChangeMessage* Program() {
    programMessage = new lettrino::DSelectionChangeMessage();
    held.push_back(programMessage);
    return programMessage;
  }
  ~CaretKeys() override {
    for (auto* m : held) m->Release();
  }
  lettrino::DLineInfo Line(uint32_t offset) {
    lettrino::DLineInfo line;
    EXPECT_EQ(NO_ERROR, pagination->GetLineInfoForChar(0, offset, &line));
    return line;
  }
  // One line down or up at the same column (characters have one width): the column's offset, or
  // the last one of a shorter line.
  uint32_t SameColumn(uint32_t offset, bool down) {
    const lettrino::DLineInfo here = Line(offset);
    const lettrino::DLineInfo there = down ? Line(here.end) : Line(here.start - 1);
    return std::min(there.start + (offset - here.start), there.end - 1);
  }

  LayoutHarness harness;
  FakeExtender extender;
  FakeDataProvider doc;
  DLTNView view;
  KeysChanger changer;
  DPagination* pagination = nullptr;
  std::string text;
  uint32_t hiddenStart = 0, fieldStart = 0;
  lettrino::DSelectionChangeMessage* programMessage = nullptr;
  std::vector<lettrino::DSelectionChangeMessage*> held;
};

TEST_F(CaretKeys, LeftRightHomeAndEnd) {
  const auto end = static_cast<uint32_t>(text.size());
  const uint32_t second = Line(0).end;  // the first line wraps here
  const auto shortLine = static_cast<uint32_t>(text.find("short"));
  ASSERT_LT(second, static_cast<uint32_t>(text.find('\r')));
  unsigned wordStart = 0, wordEnd = 0;
  ASSERT_EQ(NO_ERROR, doc.GetVisibleWordBounds(lettrino::kDomainMain, 5, true, &wordStart, &wordEnd));
  unsigned backStart = 0, backEnd = 0;
  ASSERT_EQ(NO_ERROR, doc.GetVisibleWordBounds(lettrino::kDomainMain, 5, false, &backStart, &backEnd));
  struct Case {
    const char* name;
    DSelection from;
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    DSelection expected;
  };
  const std::vector<Case> cases = {
      {"right moves one character", {0, 0}, {{kRight, 0}}, {1, 1}},
      {"right at the story's last position stays", {end - 1, end - 1}, {{kRight, 0}}, {end - 1, end - 1}},
      {"left at the story's start stays", {0, 0}, {{kLeft, 0}}, {0, 0}},
      {"right collapses to the right end", {10, 20}, {{kRight, 0}}, {20, 20}},
      {"left collapses to the left end", {10, 20}, {{kLeft, 0}}, {10, 10}},
      {"right on a backward range", {20, 10}, {{kRight, 0}}, {20, 20}},
      {"left on a backward range", {20, 10}, {{kLeft, 0}}, {10, 10}},
      {"shift+right three times, shift+left", {3, 3}, {{kRight, kShift}, {kRight, kShift}, {kRight, kShift}, {kLeft, kShift}},
       {3, 5}},
      {"shift+left from the start does nothing", {0, 0}, {{kLeft, kShift}}, {0, 0}},
      {"control+right to the word's end", {4, 4}, {{kRight, kWord}}, {wordEnd, wordEnd}},
      {"control+left to the word's start", {6, 6}, {{kLeft, kWord}}, {backStart, backStart}},
      {"control+shift+right extends by a word", {4, 4}, {{kRight, kWord | kShift}}, {4, wordEnd}},
      {"a hidden run is crossed in one press", {hiddenStart, hiddenStart}, {{kRight, 0}}, {hiddenStart + 7, hiddenStart + 7}},
      {"and back in one press", {hiddenStart + 6, hiddenStart + 6}, {{kLeft, 0}}, {hiddenStart - 1, hiddenStart - 1}},
      {"a caret at a field result slides past it", {fieldStart, fieldStart}, {{kRight, 0}},
       {fieldStart + 12, fieldStart + 12}},
      {"and back to its start", {fieldStart + 12, fieldStart + 12}, {{kLeft, 0}}, {fieldStart, fieldStart}},
      {"home: the line's start", {second + 3, second + 3}, {{kHome, 0}}, {second, second}},
      {"end: the wrapped line's end", {2, 2}, {{kEnd, 0}}, {second, second}},
      {"end before a paragraph mark", {shortLine + 1, shortLine + 1}, {{kEnd, 0}},
       {shortLine + 5, shortLine + 5}},
      {"shift+end extends", {2, 2}, {{kEnd, kShift}}, {2, second}},
      {"control+home: the story's start", {30, 30}, {{kHome, kWord}}, {0, 0}},
      {"control+end: the story's last position", {30, 30}, {{kEnd, kWord}}, {end - 1, end - 1}},
      {"control+shift+end selects to the last position", {30, 30}, {{kEnd, kWord | kShift}}, {30, end - 1}},
      {"direction 6 does nothing", {7, 7}, {{6, 0}}, {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DSelection got = Press(c.from, c.keys);
    EXPECT_EQ(c.expected.start, got.start);
    EXPECT_EQ(c.expected.end, got.end);
  }
}

TEST_F(CaretKeys, UpAndDownKeepTheColumn) {
  const auto end = static_cast<uint32_t>(text.size());
  const uint32_t start = 9;  // column 9 of the first line
  const uint32_t down1 = SameColumn(start, true);
  const uint32_t down2 = SameColumn(down1, true);
  EXPECT_EQ(down1, Press({start, start}, {{kDown, 0}}).end);
  EXPECT_EQ(start, Press({start, start}, {{kDown, 0}, {kUp, 0}}).end) << "down then up returns";
  // Through a shorter line and back: the goal x is kept.
  const uint32_t shortLine = static_cast<uint32_t>(text.find("short"));
  const lettrino::DLineInfo last = Line(shortLine - 1);
  const uint32_t column = last.start + 8;
  const DSelection through = Press({column, column}, {{kDown, 0}, {kDown, 0}, {kUp, 0}, {kUp, 0}});
  EXPECT_EQ(column, through.end);
  const DSelection shortened = Press({column, column}, {{kDown, 0}});
  EXPECT_EQ(shortLine + 5, shortened.end) << "a shorter line: its last position";
  // A Left in between forgets the goal: up comes back one column to the left of where it was.
  const DSelection forgot = Press({column, column}, {{kDown, 0}, {kLeft, 0}, {kUp, 0}});
  EXPECT_EQ(last.start + 4, forgot.end);
  // The program setting the selection forgets the goal too.
  Press({column, column}, {{kDown, 0}});
  doc.selections = {{shortLine + 1, shortLine + 1}};
  view.HandleMessage(kChannelSelection, Program());
  ASSERT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, kUp, 0));
  EXPECT_EQ(last.start + 1, doc.selections[0].end);
  EXPECT_EQ(down2, Press({start, start}, {{kDown, 0}, {kDown, 0}}).end);
  EXPECT_EQ(0u, Press({3, 3}, {{kUp, 0}}).end) << "up on the first line";
  EXPECT_EQ(end - 1, Press({end - 2, end - 2}, {{kDown, 0}}).end) << "down on the last line";
  const DSelection extended = Press({start, start}, {{kDown, kShift}, {kDown, kShift}});
  EXPECT_EQ(start, extended.start);
  EXPECT_EQ(down2, extended.end);
  EXPECT_EQ(shortLine, Press({start, start}, {{kDown, kWord}}).end) << "control+down: the next paragraph";
  EXPECT_EQ(0u, Press({shortLine, shortLine}, {{kUp, kWord}}).end) << "control+up: the previous paragraph";
}

TEST_F(CaretKeys, TextboxEndsBoundTheCaret) {
  doc.selectionStory = lettrino::kDomainTextbox;
  struct Case {
    DSelection from;
    uint32_t key;
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      {{8, 8}, kRight, 9}, {{9, 9}, kRight, 9}, {{10, 10}, kLeft, 10}, {{15, 15}, kRight, 16}, {{16, 16}, kRight, 16},
      {{12, 12}, kHome, 10}, {{12, 12}, kDown, 16}, {{3, 3}, kUp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.end << " key " << c.key);
    EXPECT_EQ(c.expected, Press(c.from, {{c.key, 0}}).end);
  }
}

}  // namespace

namespace {

// "ab", rows of three 90-pixel cells "a1\ab1\ac1\a\a" ... (row r at 3 + 10 r), "end", laid out; the
// cells listed (row, cell) continue a vertical merge.
struct TableKeys {
  struct Row {
    unsigned start, end, level;
    int cells, width;  // cells of width pixels each
  };
  TableKeys(unsigned rows, const std::vector<std::pair<unsigned, unsigned>>& merged)
      : TableKeys(Text(rows), Grid(rows), merged) {}
  TableKeys(const std::string& text, const std::vector<Row>& rows, const std::vector<std::pair<unsigned, unsigned>>& merged)
      : extender(officina::test::MakeTempDir()), doc(text), changer(&doc, &view) {
    const int32_t k = harness.manager->Metrics().tableTwipsPerPixel;
    for (unsigned r = 0; r < rows.size(); ++r) {
      lettrino::wdSmallTAP row;
      row.itcMac = static_cast<int16_t>(rows[r].cells);
      for (int i = 0; i <= rows[r].cells; ++i) row.rgdxaCenter[i] = static_cast<int16_t>(i * rows[r].width * k);
      for (const auto& cell : merged)
        if (cell.first == r) row.rgtc[cell.second].words[0] = 0x20;
      doc.AddRow(rows[r].start, rows[r].end, rows[r].level, row);
    }
    EXPECT_EQ(NO_ERROR, view.Init(&doc, &changer, &extender));
    EXPECT_EQ(NO_ERROR, lettrino::testing::LayOutView(&view, harness.manager, 1, nullptr, &pagination));
  }
  ~TableKeys() { view.ReleasePagination(&pagination); }
  static std::vector<Row> Grid(unsigned rows) {
    std::vector<Row> grid;
    for (unsigned r = 0; r < rows; ++r) grid.push_back({3 + 10 * r, 13 + 10 * r, 1, 3, 90});
    return grid;
  }
  static std::string Text(unsigned rows) {
    std::string text = "ab\r";
    for (unsigned r = 1; r <= rows; ++r) {
      for (char column : std::string("abc")) text += std::string(1, column) + std::to_string(r) + "\a";
      text += "\a";
    }
    return text + "end\r";
  }
  // The selection after the keys (direction, flags) pressed from a selection the program set.
  DSelection Press(DSelection from, const std::vector<std::pair<uint32_t, uint32_t>>& keys) {
    doc.selections = {from};
    auto* program = new lettrino::DSelectionChangeMessage();
    view.HandleMessage(kChannelSelection, program);
    program->Release();
    for (const auto& key : keys) EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, key.first, key.second));
    return doc.selections.at(0);
  }

  LayoutHarness harness;
  FakeExtender extender;
  FakeDataProvider doc;
  DLTNView view;
  KeysChanger changer;
  DPagination* pagination = nullptr;
};

// A 3 x 3 table whose cell b3 continues a vertical merge: Up and Down across rows, Right and Left
// past the merged cell, Shift+Right and Shift+Left by cells and rows.
TEST(CaretKeysInTables, RowsCellsAndMergedCells) {
  TableKeys t(3, {{2, 1}});
  ASSERT_EQ(std::string("ab\r") + "a1\ab1\ac1\a\a" + "a2\ab2\ac2\a\a" + "a3\ab3\ac3\a\a" + "end\r", TableKeys::Text(3));
  FakeDataProvider& doc = t.doc;
  DLTNView& view = t.view;
  DPagination* pagination = t.pagination;
  struct Case {
    const char* name;
    uint32_t from;
    std::vector<uint32_t> keys;
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"down: the same column of the next row", 6, {kDown}, 16},
      {"down twice from a1", 3, {kDown, kDown}, 23},
      {"down from the last row: the text below, right half of its 'e'", 23, {kDown}, 34},
      {"up: the same column of the row above", 16, {kUp}, 6},
      {"up from the first row: the text above, right half of its 'a'", 3, {kUp}, 1},
      {"down then up returns", 7, {kDown, kUp}, 7},
      {"right passes a merged continuation cell", 25, {kRight}, 29},
      {"left passes it back", 29, {kLeft}, 25},
      {"right over a cell mark enters the next cell", 5, {kRight}, 6},
      {"home: the cell line's start", 17, {kHome}, 16},
      {"end: before the cell's mark", 16, {kEnd}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.selections = {{c.from, c.from}};
    auto* program = new lettrino::DSelectionChangeMessage();
    view.HandleMessage(kChannelSelection, program);
    program->Release();
    for (uint32_t key : c.keys) EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, key, 0));
    EXPECT_EQ(c.expected, doc.selections.at(0).end);
    EXPECT_EQ(c.expected, doc.selections.at(0).start);
  }
  // Shift+Right: characters in the anchor's cell, then whole cells (the merged b3 passed), the row,
  // the next row.
  struct Extension {
    const char* name;
    DSelection from;
    DSelection expected;
  };
  const std::vector<Extension> extensions = {
      {"characters inside the cell", {6, 6}, {6, 7}},
      {"up to the cell's mark", {6, 8}, {6, 9}},
      {"past the mark: the whole next cell from the cell's start", {7, 9}, {6, 12}},
      {"past the last cell: the whole row", {6, 12}, {3, 13}},
      {"a whole row takes the next row", {3, 13}, {3, 23}},
      {"the merged continuation cell is passed", {23, 26}, {23, 32}},
  };
  // Shift+Left mirrors it on backward selections.
  const std::vector<Extension> backward = {
      {"characters inside the cell", {17, 17}, {17, 16}},
      {"past the cell's start: the whole previous cell, fixed at the cell's end", {17, 16}, {19, 13}},
      {"past the first cell: the whole row", {19, 13}, {23, 13}},
      {"a whole row takes the row above", {23, 13}, {23, 3}},
      {"the merged continuation cell is passed", {31, 29}, {32, 23}},
  };
  // Control+Shift+End and Home from inside a row select whole rows to the story's ends; Shift+Home
  // of a range reaching out of the caret's cell leaves it as it is.
  const std::vector<std::pair<uint32_t, Extension>> homeEnd = {
      {kEnd + 100, {"control+shift+end: from the row's start", {16, 16}, {13, 36}}},
      {kHome + 100,
       {"control+shift+home to a story start outside the table keeps the fixed end", {16, 16}, {16, 0}}},
      {kHome, {"shift+home out of the cell stays", {6, 12}, {6, 12}}},
      {kEnd, {"shift+end inside the cell", {16, 16}, {16, 18}}},
  };
  for (const auto& key : homeEnd) {
    const Extension& e = key.second;
    SCOPED_TRACE(e.name);
    doc.selections = {e.from};
    auto* program = new lettrino::DSelectionChangeMessage();
    view.HandleMessage(kChannelSelection, program);
    program->Release();
    const uint32_t flags = (key.first >= 100 ? kWord : 0) | kShift;
    EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, key.first % 100, flags));
    EXPECT_EQ(e.expected.start, doc.selections.at(0).start);
    EXPECT_EQ(e.expected.end, doc.selections.at(0).end);
  }
  for (size_t i = 0; i < extensions.size() + backward.size(); ++i) {
    const bool right = i < extensions.size();
    const Extension& e = right ? extensions[i] : backward[i - extensions.size()];
    SCOPED_TRACE(e.name);
    doc.selections = {e.from};
    auto* program = new lettrino::DSelectionChangeMessage();
    view.HandleMessage(kChannelSelection, program);
    program->Release();
    EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, right ? kRight : kLeft, kShift));
    EXPECT_EQ(e.expected.start, doc.selections.at(0).start);
    EXPECT_EQ(e.expected.end, doc.selections.at(0).end);
  }
  // One run of presses keeps one anchor: out of the anchor's cell by whole cells and back into it.
  doc.selections = {{7, 7}};
  auto* program = new lettrino::DSelectionChangeMessage();
  view.HandleMessage(kChannelSelection, program);
  program->Release();
  const std::vector<std::pair<uint32_t, DSelection>> run = {
      {kRight, {7, 8}}, {kRight, {7, 9}}, {kRight, {6, 12}}, {kLeft, {7, 9}}, {kLeft, {7, 8}},
  };
  for (const auto& press : run) {
    EXPECT_EQ(NO_ERROR, view.MoveInsertionPoint(pagination, press.first, kShift));
    EXPECT_EQ(press.second.start, doc.selections.at(0).start) << press.second.end;
    EXPECT_EQ(press.second.end, doc.selections.at(0).end);
  }
}

// Shift+Up and Shift+Down by whole rows, back toward the anchor's row, out of and into the table;
// Down over a merged continuation cell; Shift+Right shrinking a backward range of whole cells.
TEST(CaretKeysInTables, RowsByUpAndDownAndShrinkingRanges) {
  TableKeys t(3, {{2, 1}});
  const uint32_t shiftUp = kUp, shiftDown = kDown, shiftLeft = kLeft, shiftRight = kRight;
  struct Case {
    const char* name;
    DSelection from;
    std::vector<uint32_t> keys;  // each pressed with Shift, but for the plain moves below
    DSelection expected;
  };
  const std::vector<Case> cases = {
      {"shift+down from b1: both rows whole", {6, 6}, {shiftDown}, {3, 23}},
      {"again: the merged b3 under the goal x gives its row's first valid cell, the row whole",
       {6, 6},
       {shiftDown, shiftDown},
       {3, 33}},
      {"shift+down, shift+up: back to the anchor", {6, 6}, {shiftDown, shiftUp}, {6, 6}},
      {"shift+up from b2: both rows whole, backward", {16, 16}, {shiftUp}, {22, 3}},
      {"shift+down out of the last row: the fixed end at the row's start", {30, 30}, {shiftDown}, {23, 36}},
      {"shift+up into the table from below: the row entered whole", {34, 34}, {shiftUp}, {34, 23}},
      {"shift+right on a backward range of cells steps back toward the anchor, then characters",
       {21, 21},
       {shiftLeft, shiftLeft, shiftLeft, shiftLeft, shiftRight, shiftRight},
       {21, 19}},
      {"the same run stopped after one shift+right", {21, 21}, {shiftLeft, shiftLeft, shiftLeft, shiftLeft, shiftRight},
       {22, 16}},
      {"shift+left on forward whole rows: the last row leaves (the end kept before the row's end mark)",
       {6, 6},
       {shiftDown, shiftLeft},
       {3, 12}},
      {"then back to characters in the anchor's cell", {6, 6}, {shiftDown, shiftLeft, shiftLeft}, {6, 9}},
      {"shift+right on backward whole rows: the first row leaves", {21, 21}, {shiftUp, shiftRight}, {22, 13}},
      {"then into the anchor's row by cells", {21, 21}, {shiftUp, shiftRight, shiftRight}, {22, 16}},
      {"and back to characters in the anchor's cell", {21, 21}, {shiftUp, shiftRight, shiftRight, shiftRight},
       {21, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (uint32_t key : c.keys) keys.push_back({key, kShift});
    const DSelection got = t.Press(c.from, keys);
    EXPECT_EQ(c.expected.start, got.start);
    EXPECT_EQ(c.expected.end, got.end);
  }
  // Control+Shift+Down: the anchor's cell to the paragraph's end, whole cells, then whole rows.
  const std::vector<std::pair<std::vector<uint32_t>, DSelection>> paragraphs = {
      {{kDown}, {6, 12}}, {{kDown, kDown}, {3, 23}}, {{kDown, kDown, kDown}, {3, 33}}};
  for (const auto& p : paragraphs) {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (uint32_t key : p.first) keys.push_back({key, kWord | kShift});
    const DSelection got = t.Press({6, 6}, keys);
    EXPECT_EQ(p.second.start, got.start) << p.first.size();
    EXPECT_EQ(p.second.end, got.end) << p.first.size();
  }
  // Down without Shift from b2: b3 below continues a merge and takes no caret, so the caret goes on
  // to the text below the table (past the end of its short line).
  const DSelection down = t.Press({16, 16}, {{kDown, 0}});
  EXPECT_EQ(36u, down.end);
  EXPECT_EQ(36u, down.start);
}

// A row whose first cell continues a vertical merge: Shift+Left keeps a forward range off it.
TEST(CaretKeysInTables, ExtensionKeepsOffCellsWithoutCaret) {
  TableKeys t(2, {{1, 0}});
  const DSelection got = t.Press({13, 21}, {{kLeft, kShift}});
  EXPECT_EQ(16u, got.start);
  EXPECT_EQ(20u, got.end);
}

// Up and Down into and out of a nested table: "ab", a row of "a1" and "b1", a row whose first cell
// holds a nested row of "n1" and "n2" (then the cell's own mark) and whose second holds "b2", "end".
TEST(CaretKeysInTables, NestedTables) {
  TableKeys t(std::string("ab\r") + "a1\ab1\a\a" + "n1\an2\a\a\a" + "b2\a\a" + "end\r",
              {{3, 10, 1, 2, 120}, {10, 22, 1, 2, 120}, {10, 17, 2, 2, 50}}, {});
  struct Case {
    const char* name;
    DSelection from;
    uint32_t key;
    uint32_t flags;
    DSelection expected;
  };
  const std::vector<Case> cases = {
      {"down from a1 into the nested row under it", {3, 3}, kDown, 0, {10, 10}},
      {"down from b1 into the outer cell under it", {6, 6}, kDown, 0, {18, 18}},
      {"down out of the nested row: its cell's own paragraph", {13, 13}, kDown, 0, {17, 17}},
      {"shift+down into the nested table takes its row whole", {3, 3}, kDown, kShift, {3, 17}},
      {"shift+down out of it: the fixed end at the nested row's start", {13, 13}, kDown, kShift, {10, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DSelection got = t.Press(c.from, {{c.key, c.flags}});
    EXPECT_EQ(c.expected.start, got.start);
    EXPECT_EQ(c.expected.end, got.end);
  }
  // Up out of the nested row reaches the row above; Shift+Up puts the fixed end after the nested row.
  const DSelection up = t.Press({10, 10}, {{kUp, 0}});
  EXPECT_LT(up.end, 10u);
  EXPECT_GE(up.end, 3u);
  const DSelection shiftUp = t.Press({13, 13}, {{kUp, kShift}});
  EXPECT_EQ(17u, shiftUp.start);
  EXPECT_LT(shiftUp.end, 10u);
}

// A damaged second row claims twelve cells for the three its text holds (its first continuing a
// merge): keys whose goal x lies over a claimed cell, or that look for the row's valid cells, answer
// no error and keep the selection inside the story.
TEST(CaretKeysInTables, DamagedRowsAnswerNoError) {
  TableKeys t(TableKeys::Text(2), {{3, 13, 1, 3, 90}, {13, 23, 1, 12, 20}}, {{1, 0}});
  const std::vector<std::pair<DSelection, std::pair<uint32_t, uint32_t>>> presses = {
      {{10, 10}, {kDown, 0}}, {{10, 10}, {kDown, kShift}}, {{13, 21}, {kLeft, kShift}},
      {{24, 24}, {kUp, 0}},   {{24, 24}, {kUp, kShift}},   {{21, 21}, {kUp, kShift}},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.first.start);
    const DSelection got = t.Press(press.first, {press.second});
    EXPECT_LT(got.start, 27u);
    EXPECT_LT(got.end, 27u);
  }
}

}  // namespace
