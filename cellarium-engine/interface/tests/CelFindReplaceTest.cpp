// Find and replace: the running search's walkthroughs as tables of steps, replacing through the
// cell-edit command, replace-all, cel_find's list and its growing span, and the highlight colour;
// every case on a new .xls and on its .xlsx twin.
#include <string>
#include <vector>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/view/CELTable.h"

namespace {

using namespace entry_test;

// Flags for cel_find_initialize_find_replace, which say where to search and whether to pause. The
// match options below go to a different call and reuse the values 1 and 2, so the two sets must
// not be mixed.
constexpr uint32_t kThisSheet = 1, kFindInWorkbook = 2, kLimit = 4;
constexpr uint32_t kMatchCase = 1, kWholeCell = 2;

// One step's outcome: the state, and on a match the listed sheet, column and row.
struct Step {
  // 0 is a match, 1 the end of the first pass over a sheet, 2 the same over the workbook, 3 a
  // pause at the cell limit, and 4 the end of the search. The position stays at -1 for a step
  // without a match.
  int32_t state;
  int32_t sheet = -1, column = -1, row = -1;
  bool operator==(const Step& o) const {
    return state == o.state && sheet == o.sheet && column == o.column && row == o.row;
  }
};

// Lets gtest print the steps of a failed comparison in words. It sits in the namespace of Step,
// where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{state " << s.state << " sheet " << s.sheet << " column " << s.column << " row " << s.row << "}";
}

Step Found(int32_t sheet, int32_t column, int32_t row) { return Step{0, sheet, column, row}; }

// Begin sets up a search, Next takes one step of it and Steps collects several, so a test can
// compare a whole walk with a list. A search keeps its position in file between the calls.
class FindReplace : public BothFormatsTest {
 protected:
  // The order is fixed: end the search before, give the texts and options, then set the start. An
  // assertion that fails here leaves just this helper, and the test itself goes on.
  void Begin(const std::u16string& text, uint32_t options, int32_t sheet, int32_t column, int32_t row, uint32_t flags,
             uint32_t limit = 0, const std::u16string& replace = u"") {
    ASSERT_EQ(0u, cel_find_end_find_replace(file));
    ASSERT_EQ(0u, cel_find_set_find_replace_parameters(file, U16(text), U16(replace), options));
    // The engine takes the row before the column, the reverse of this helper's own arguments.
    ASSERT_EQ(0u, cel_find_initialize_find_replace(file, sheet, row, column, flags, limit));
  }
  // The position is taken over on a match alone; for other states info is dropped, so its contents
  // cannot upset a comparison.
  Step Next() {
    int32_t state = -1;
    cel_cell_info info{-1, 0, 0, 0, 0, -1, -1};
    EXPECT_EQ(0u, cel_find_find_next(file, &state, &info));
    return state == 0 ? Found(info.sheet, info.column, info.row) : Step{state};
  }
  // Calls Next exactly count times, even after the search has ended, which lets a test check that
  // state 4 repeats.
  std::vector<Step> Steps(size_t count) {
    std::vector<Step> steps;
    for (size_t i = 0; i < count; ++i) steps.push_back(Next());
    return steps;
  }
  // Appends a worksheet and lists it; returns its listed index.
  int32_t AddSheet() {
    // xls_sheet_insertnew works on the workbook directly instead of going through a cel_ call, so
    // the current workbook is set for it by this scope.
    current_wb_scope scope(file->workbook);
    xls_sheet_t* made = nullptr;
    EXPECT_EQ(0u, xls_sheet_insertnew(file->workbook, nullptr, &made, file->locale));
    // The sheet list has to be renewed before the count is read; the new sheet is the last one
    // listed, hence count - 1.
    EXPECT_EQ(0u, cel_file_list_sheets(file));
    int32_t count = 0;
    cel_get_sheet_count(file, &count);
    return count - 1;
  }
  // Reads a cell by selecting it first, so each use moves the selection. The buffer starts zeroed
  // and holds 64 units with the closing zero.
  std::u16string Value(int32_t column, int32_t row) {
    const cel_cell_reference cell{column, row};
    EXPECT_EQ(0u, cel_select_cell(file, &cell));
    uint16_t buffer[64] = {};
    uint16_t capacity = 64;
    EXPECT_EQ(0u, cel_get_cell_value(file, buffer, &capacity));
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
  }
};

// The search starts at C5 (column 2, row 4), finds D5 and B9, and reports 1 at the end of the
// sheet. The next call wraps round to A1, which lies before the start, and then 4 comes back for
// good.
TEST_P(FindReplace, ThisSheetFromC5) {
  Put(0, 0, "x");
  Put(3, 4, "x");
  Put(1, 8, "x");
  Begin(u"x", 0, 0, 2, 4, kThisSheet);
  EXPECT_EQ((std::vector<Step>{Found(0, 3, 4), Found(0, 1, 8), Step{1}, Found(0, 0, 0), Step{4}, Step{4}}), Steps(6));
}

// Put names no sheet, so the second sheet is made active to receive its "y" and the first is made
// active again before the search.
TEST_P(FindReplace, WorkbookOverTwoSheets) {
  Put(0, 0, "x");
  const int32_t second = AddSheet();
  ASSERT_EQ(0u, cel_set_active_sheet(file, second));
  Put(4, 4, "y");
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  Begin(u"x", 0, 0, 2, 4, kFindInWorkbook);
  // From C5 to the end of the second sheet there is no "x", so the first pass ends with 2 before a
  // match; A1 turns up in the second pass.
  EXPECT_EQ((std::vector<Step>{Step{2}, Found(0, 0, 0), Step{4}}), Steps(3));
  // With neither flag one call goes on into the second pass by itself.
  Begin(u"x", 0, 0, 2, 4, 0);
  EXPECT_EQ((std::vector<Step>{Found(0, 0, 0), Step{4}}), Steps(2));
  Begin(u"y", 0, 0, 2, 4, kFindInWorkbook);
  // The match on the second sheet belongs to the first pass, so it comes before state 2, and the
  // second pass adds nothing.
  EXPECT_EQ((std::vector<Step>{Found(second, 4, 4), Step{2}, Step{4}}), Steps(3));
  // A search from a sheet's first cell has no second pass.
  Begin(u"x", 0, 0, 0, 0, kThisSheet);
  EXPECT_EQ((std::vector<Step>{Found(0, 0, 0), Step{1}, Step{4}}), Steps(3));
}

// The lists follow from A1 "X", A2 "xy", A3 "x" and A4 "1234.5": match-case drops A1, whole-cell
// drops A2, and both together with "X" leave A1 alone. "34.5" is found inside A4.
TEST_P(FindReplace, MatchOptions) {
  Put(0, 0, "X");
  Put(0, 1, "xy");
  Put(0, 2, "x");
  Put(0, 3, "1234.5");
  struct Case {
    std::u16string text;
    uint32_t options;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {u"x", 0, {Found(0, 0, 0), Found(0, 0, 1), Found(0, 0, 2), Step{1}}},
      {u"x", kMatchCase, {Found(0, 0, 1), Found(0, 0, 2), Step{1}}},
      {u"x", kWholeCell, {Found(0, 0, 0), Found(0, 0, 2), Step{1}}},
      {u"X", kWholeCell | kMatchCase, {Found(0, 0, 0), Step{1}}},
      {u"34.5", 0, {Found(0, 0, 3), Step{1}}},
  };
  for (const Case& c : cases) {
    Begin(c.text, c.options, 0, 0, 0, kThisSheet);
    // A list closes with state 1, so a surplus match would show up in its place. The text is
    // narrowed for the message, which works because the cases are plain ASCII.
    EXPECT_EQ(c.steps, Steps(c.steps.size())) << std::string(c.text.begin(), c.text.end()) << " " << c.options;
  }
}

// With a limit of 2 the first call looks at A1 and A2 and pauses, the second at A3 and A4, and the
// third reaches the "x" in A6 as its second cell. A pause keeps the position, so the next call
// simply goes on.
TEST_P(FindReplace, TheCellLimitPausesInState3) {
  for (int32_t row = 0; row < 5; ++row) Put(0, row, "a");
  Put(0, 5, "x");
  Begin(u"x", 0, 0, 0, 0, kThisSheet | kLimit, 2);
  EXPECT_EQ((std::vector<Step>{Step{3}, Step{3}, Found(0, 0, 5), Step{1}}), Steps(4));
}

// The bounds are 65536 rows and 256 columns, so those numbers are the first ones refused. The
// arguments run sheet, row, column.
TEST_P(FindReplace, RefusalsAndNoParameters) {
  int32_t state = 9;
  EXPECT_EQ(kNull, cel_find_find_next(file, &state, nullptr)) << "no search text";
  EXPECT_EQ(kInvalid, cel_find_initialize_find_replace(file, 5, 0, 0, 1, 0));
  EXPECT_EQ(kInvalid, cel_find_initialize_find_replace(file, 0, 65536, 0, 1, 0));
  EXPECT_EQ(kInvalid, cel_find_initialize_find_replace(file, 0, 0, 256, 1, 0));
  EXPECT_EQ(kInvalid, cel_find_initialize_find_replace(file, 0, -1, 0, 1, 0));
  EXPECT_EQ(kNull, cel_find_find_next(nullptr, &state, nullptr));
  // An instance without a document, to tell kNoDocument apart from the kNull of a missing instance
  // or text.
  cel_file* empty = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &empty));
  EXPECT_EQ(kNoDocument, cel_find_find_next(empty, &state, nullptr));
  EXPECT_EQ(kNull, cel_find_set_find_replace_parameters(empty, U16(std::u16string(u"x")), nullptr, 0));
  cel_release_file_instance(&empty);
}

// cel_find_replace works on the match that Next has just found, so a search step has to come
// first.
TEST_P(FindReplace, ReplaceGoesThroughTheCellEditAndIsUndone) {
  Put(0, 0, "axb");
  Put(0, 2, "x");
  Begin(u"x", 0, 0, 0, 0, kThisSheet, 0, u"zz");
  EXPECT_EQ(Found(0, 0, 0), Next());
  int32_t state = -1;
  cel_cell_info info{};
  ASSERT_EQ(0u, cel_find_replace(file, &state, &info));
  EXPECT_EQ(0, state);
  EXPECT_EQ(2, info.row) << "the replace steps on to the next match";
  EXPECT_EQ(u"azzb", Value(0, 0));
  // Reading the value above moved the selection, yet one undo brings back "axb": the selection is
  // not a step of its own.
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(u"axb", Value(0, 0));
}

// The start is A4 (column 0, row 3), so B4 and C8 are replaced and A1 is not: state 1 and a count
// of 2, with no wrap to the second pass.
TEST_P(FindReplace, ReplaceAllStopsAtTheEndOfTheFirstPass) {
  Put(0, 0, "x1");
  Put(1, 3, "x2");
  Put(2, 7, "x3");
  Begin(u"x", 0, 0, 0, 3, kThisSheet, 0, u"y");
  int32_t state = -1;
  uint32_t count = 0;
  ASSERT_EQ(0u, cel_find_do_replace_all(file, &state, &count));
  EXPECT_EQ(1, state);
  EXPECT_EQ(2u, count) << "A1 lies before the start";
  EXPECT_EQ(u"x1", Value(0, 0));
  EXPECT_EQ(u"y2", Value(1, 3));
  EXPECT_EQ(u"y3", Value(2, 7));
  // The second run starts at A1, where the last "x" is left, so one cell changes; the end is
  // reported as 2 because the whole workbook was searched.
  Begin(u"x", 0, 0, 0, 0, kFindInWorkbook, 0, u"y");
  ASSERT_EQ(0u, cel_find_do_replace_all(file, &state, &count));
  EXPECT_EQ(2, state);
  EXPECT_EQ(1u, count);
}

// Inserted text is not searched again, or "x x" with "xx" for "x" would not end. Occurrences are
// taken from the left without overlap: "aaaaa" holds two of "aa" and a spare "a", which gives
// "bba".
TEST_P(FindReplace, ReplacingChangesEveryOccurrenceInTheCell) {
  struct Case {
    const char* text;
    std::u16string find;
    uint32_t options;
    std::u16string with;
    std::u16string replaced;
  };
  const Case cases[] = {
      {"x and x", u"x", 0, u"y", u"y and y"},
      {"Apple APPLE apple", u"apple", 0, u"kiwi", u"kiwi kiwi kiwi"},
      {"Apple APPLE apple", u"apple", kMatchCase, u"kiwi", u"Apple APPLE kiwi"},
      {"aaaaa", u"aa", 0, u"b", u"bba"},
      {"x x", u"x", 0, u"xx", u"xx xx"},
      {"a-b-c", u"-", 0, u"", u"abc"},
  };
  for (const Case& c : cases) {
    Put(0, 0, c.text);
    Begin(c.find, c.options, 0, 0, 0, kThisSheet, 0, c.with);
    int32_t state = -1;
    uint32_t count = 0;
    ASSERT_EQ(0u, cel_find_do_replace_all(file, &state, &count)) << c.text;
    // The count is of cells changed, not of occurrences: three in "Apple APPLE apple" still count
    // as 1.
    EXPECT_EQ(1u, count) << c.text;
    EXPECT_EQ(c.replaced, Value(0, 0)) << c.text;
  }
}

// Only A2 is unlocked before protection goes on. The other cells have the locked attribute by
// default, so of three matches one is replaced and counted.
TEST_P(FindReplace, ReplaceAllSkipsLockedCellsAndDoesNotCountThem) {
  Put(0, 0, "x1");
  Put(0, 1, "x2");
  Put(0, 2, "x3");
  Select(0, 1, 0, 1);
  cel_cell_format* format = nullptr;
  ASSERT_EQ(0u, cel_get_cell_format(file, &format));
  ASSERT_EQ(0u, cel_cell_format_set_boolean_value(format, cel_attr_locked, 0));
  ASSERT_EQ(0u, cel_set_cell_format(file, format));
  cel_release_cell_format(&format);
  // Protection comes last, so that the cells are filled and the format is changed while the sheet
  // still takes edits.
  ASSERT_EQ(0u, xls_do_protection(file->cmd, true));
  Begin(u"x", 0, 0, 0, 0, kThisSheet, 0, u"y");
  int32_t state = -1;
  uint32_t count = 0;
  ASSERT_EQ(0u, cel_find_do_replace_all(file, &state, &count));
  EXPECT_EQ(1u, count);
  EXPECT_EQ(u"x1", Value(0, 0));
  EXPECT_EQ(u"y2", Value(0, 1));
}

// "find me" stands in column B at rows 0, 5 and so on up to 45, ten cells, and "find" in D31. The
// requests then widen one cached list step by step.
TEST_P(FindReplace, CelFindCachesAndGrowsItsSpan) {
  for (int32_t row = 0; row < 50; row += 5) Put(1, row, "find me");
  Put(3, 30, "find");
  // Copies the engine's list into pairs of row and column, in the order given, so the comparisons
  // check the sorting too.
  auto list = [&]() {
    int32_t count = 0;
    cel_cell_info* found = nullptr;
    EXPECT_EQ(0u, cel_get_found_regions(file, &count, &found));
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t i = 0; i < count; ++i) cells.emplace_back(found[i].row, found[i].column);
    return cells;
  };
  const std::u16string text = u"FIND";
  ASSERT_EQ(0u, cel_find(file, U16(text), 0, 30, 0, 40));
  // Rows 30 to 40 count with both ends; within a row the lower column comes first. "FIND" matches
  // lower-case text, so case is ignored.
  const std::vector<std::pair<int32_t, int32_t>> first = {{30, 1}, {30, 3}, {35, 1}, {40, 1}};
  EXPECT_EQ(first, list());
  ASSERT_EQ(0u, cel_find(file, U16(text), 0, 30, 0, 40));
  EXPECT_EQ(first, list()) << "the same request adds nothing";
  // The span grows at both ends, to 25 and to 41. The new match in row 25 goes to the front of the
  // list, not to its end.
  ASSERT_EQ(0u, cel_find(file, U16(text), 0, 25, 0, 41));
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{25, 1}, {30, 1}, {30, 3}, {35, 1}, {40, 1}}), list());
  EXPECT_EQ(kInvalid, cel_find(file, U16(text), 0, 10, 0, 20)) << "rows that do not touch the span";
  // Row 42 follows directly on the span's last row 41, which is enough to join it; row 45 makes
  // the sixth match.
  ASSERT_EQ(0u, cel_find(file, U16(text), 0, 42, 0, 45));
  EXPECT_EQ(6u, list().size());
  EXPECT_EQ(kInvalid, cel_find(file, U16(text), 0, 40, 0, 39));
  EXPECT_EQ(kInvalid, cel_find(file, U16(text), 1, 0, 0, 0));
  EXPECT_EQ(kNull, cel_find(file, nullptr, 0, 0, 0, 0));
  // Another text starts afresh.
  ASSERT_EQ(0u, cel_find(file, U16(std::u16string(u"me")), 0, 0, 0, 65535));
  // D31 holds "find" without "me", so just the ten cells of column B match.
  EXPECT_EQ(10u, list().size());
  ASSERT_EQ(0u, cel_stop_find(file));
  EXPECT_TRUE(list().empty());
}

// Draws the sheet into a buffer and looks at two pixels, one in the selection and one beside it.
TEST_P(FindReplace, TheHighlightColourFillsTheSelection) {
  // Without this option the highlight colour would have nothing to fill, so it is turned on first.
  ASSERT_EQ(0u, cel_file_set_configuration_bool(file, CEL_OPTION_SELECTION_FILL, 1));
  const uint8_t blue[3] = {0, 0, 255};
  ASSERT_EQ(0u, cel_set_highlight_color(file, blue));
  EXPECT_EQ(kNull, cel_set_highlight_color(file, nullptr));
  Select(1, 1, 2, 2);
  std::vector<uint32_t> pixels(400 * 300);
  ASSERT_EQ(0u, cel_set_offscreen_buffer(file, 0, pixels.data(), 400, 300));
  ASSERT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  int32_t left = 0, top = 0, width = 0, height = 0;
  const cel_cell_reference b2{1, 1};
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, 0, &b2, &left, &top, &width, &height));
  // Middle of B2 as a row times 400 plus a column, away from the cell's borders. The mask drops
  // the top byte and keeps the three colour bytes.
  const uint32_t centre = pixels[size_t(top + height / 2) * 400 + size_t(left + width / 2)] & 0xFFFFFF;
  // Blue may sit in the low or the high colour byte, depending on the pixel order of the buffer;
  // both are accepted.
  EXPECT_TRUE(centre == 0x0000FF || centre == 0xFF0000) << std::hex << centre;
  // Half of B2's width to the left of its edge falls in A2, outside the selection, which must stay
  // white.
  const uint32_t outside = pixels[size_t(top + height / 2) * 400 + size_t(left - width / 2)] & 0xFFFFFF;
  EXPECT_EQ(0xFFFFFFu, outside);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, FindReplace, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX),
                         FormatName);

}  // namespace
