/*
 * Tests sorting from the bottom up: how two values compare, how value types rank, how the two sort
 * routines order rows, and what the sort command does to a workbook. The command tests sort small
 * ranges by one key and then look at the cells, the comments, the borders and the journal text.
 * Where a sort is refused, both the sheet and the journal must be as they were before. The last
 * test saves the workbook and has a Python script read the comment boxes, so it needs olefile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/model/XlsSheetComments.h"

namespace {

using cmd_test::Opened;

// The comparison's result codes, read as "a comes ... b". They are not signed: before is 2, so a
// test for less than zero would never see it.
constexpr int kEqual = 0, kAfter = 1, kBefore = 2;

// The leading 2 is the rank of a text, as SortRanks expects it from set_sort_value_type; Number
// passes 1 in the same way. The casts only fit the value's non-const pointer, and both strings
// outlive the call.
int Text(const std::u16string& a, const std::u16string& b) {
  xls_basic_value_t x{}, y{};
  x.type = y.type = XLS_VALUE_TEXT;
  x.text = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(a.c_str()));
  y.text = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(b.c_str()));
  return xls_sort_compare_values(2, &x, &y);
}

int Number(double a, double b) {
  xls_basic_value_t x{}, y{};
  x.type = y.type = XLS_VALUE_NUMBER;
  x.number = a;
  y.number = b;
  return xls_sort_compare_values(1, &x, &y);
}

// The order is the one expected for a against b; the reverse is checked only where the table has a
// row for it.
struct TextCase {
  const char16_t* a;
  const char16_t* b;
  int order;
};

TEST(SortCollation, Pairs) {
  const TextCase cases[] = {
      {u"r\u00E9sum\u00E9", u"resume", kAfter},
      {u"r\u00E9sum\u00E9", u"resumf", kBefore},
      {u"\u00C6ther", u"aether", kEqual},
      {u"stra\u00DFe", u"strasse", kEqual},
      {u"\u0152uvre", u"oeuvre", kEqual},
      {u"abc", u"ABC", kEqual},
      {u"\u00C0b", u"\u00E0b", kEqual},
      {u"coop", u"co-op", kBefore},
      {u"co-op", u"coop", kAfter},
      {u"a-b", u"ab-", kBefore},
      {u"a\u2013b", u"a-b", kAfter},
      {u"", u"a", kBefore},
      {u"", u"", kEqual},
      {u"ab", u"abc", kBefore},
      {u" ", u"!", kBefore},
      {u"!", u"+", kBefore},
      {u"+", u"\u00A2", kBefore},
      {u"\u00A2", u"\u00A7", kBefore},
      {u"\u00A7", u"0", kBefore},
      {u"9", u"a", kBefore},
      {u"z", u"\u0100", kBefore},
      {u"b", u"\u00E0", kAfter},
      {u"\u00E1", u"\u00E0", kBefore},
      {u"a", u"\u00AA", kBefore},
      {u"o", u"\u00BA", kBefore},
      {u"\u00F6", u"\u00F8", kBefore},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(workbook_dump::Utf8Name(reinterpret_cast<const uint16_t*>(c.a)) + " vs " +
                 workbook_dump::Utf8Name(reinterpret_cast<const uint16_t*>(c.b)));
    EXPECT_EQ(c.order, Text(c.a, c.b));
  }
}

// Each character is compared with its right neighbour in both directions. That pins the chain of
// neighbours; pairs further apart are not compared.
TEST(SortCollation, DigitsGoZeroFractionsThenEachDigitWithItsSuperscript) {
  const std::u16string order = u"0\u00BC\u00BD\u00BE1\u00B92\u00B23\u00B3456789";
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    EXPECT_EQ(kBefore, Text(order.substr(k, 1), order.substr(k + 1, 1))) << k;
    EXPECT_EQ(kAfter, Text(order.substr(k + 1, 1), order.substr(k, 1))) << k;
  }
}

TEST(SortCollation, CaseFoldsAsTheCLocaleWhateverTheProgramSet) {
  const char* before = setlocale(LC_CTYPE, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = before ? before : "C";
  setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(kEqual, Text(u"QUIET", u"quiet"));
  // In a UTF-8 locale the library's own case mapping would fold U+0100 to U+0101 and make the two
  // equal. The expected result is after, since 0x101 is greater than 0x100.
  EXPECT_EQ(kAfter, Text(u"\u0101", u"\u0100")) << "above U+00FF only the code decides";
  // The checks above are EXPECT and not ASSERT, so that this line runs even when one fails and the
  // locale does not leak into other tests.
  setlocale(LC_CTYPE, saved.c_str());
}

// A sort needs an answer for each pair, also where ordinary comparison gives none. NaN therefore
// equals itself and comes after infinity, and two infinities are equal although their difference
// is NaN.
TEST(SortNumbers, TotalOrderWithTheCloseEqualityAndNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A gap of 5e-15 at 1.0 still counts as equal, ten times that no longer does.
  EXPECT_EQ(kEqual, Number(1.0, 1.0 + 5e-15));
  EXPECT_EQ(kBefore, Number(1.0, 1.0 + 5e-14));
  EXPECT_EQ(kBefore, Number(-1.0, 0.5));
  EXPECT_EQ(kAfter, Number(0.0, -0.0001));
  EXPECT_EQ(kEqual, Number(nan, nan));
  EXPECT_EQ(kAfter, Number(nan, inf));
  EXPECT_EQ(kBefore, Number(-inf, -1e308));
  EXPECT_EQ(kAfter, Number(inf, 1e308));
  EXPECT_EQ(kEqual, Number(inf, inf));
}

// A descending sort puts the higher rank first. An empty cell is therefore ranked 5 when ascending
// but 0 when descending, and comes last both ways. Integers and other numbers share rank 1, so
// they are ordered by value among each other.
TEST(SortRanks, EmptyCellsComeLastBothWays) {
  struct Row {
    uint32_t type;
    int32_t ascending, descending;
  };
  const Row rows[] = {{XLS_VALUE_INTEGER, 1, 1}, {XLS_VALUE_NUMBER, 1, 1}, {XLS_VALUE_TEXT, 2, 2},
                      {XLS_VALUE_BOOLEAN, 3, 3}, {XLS_VALUE_ERROR, 4, 4},  {XLS_VALUE_EMPTY, 5, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.ascending, set_sort_value_type(row.type, true));
    EXPECT_EQ(row.descending, set_sort_value_type(row.type, false));
  }
}

TEST(SortOrder, QuickSortAndInsertionSortAgree) {
  // The fixed seed gives the same rows on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int32_t count : {10, 11, 40, 1000}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<sort_value_info> rows(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) {
        rows[size_t(k)].offset = uint16_t(k);
        rows[size_t(k)].rank[0] = random() % 4 == 0 ? 5 : 1;  // some empty keys
        rows[size_t(k)].value[0].type = XLS_VALUE_NUMBER;
        // Five values for the first key and three for the second give many ties, which is where
        // two sort routines could differ.
        rows[size_t(k)].value[0].number = double(random() % 5);
        rows[size_t(k)].rank[1] = 1;
        rows[size_t(k)].value[1].type = XLS_VALUE_NUMBER;
        rows[size_t(k)].value[1].number = double(random() % 3);
      }
      // The first key is ascending throughout; the second changes direction from round to round.
      xls_sort_info info{0, 0, count - 1, 1, {{0, 1}, {1, uint8_t(round % 2)}, {-1, 1}}};
      std::vector<sort_value_info> quick = rows, insertion = rows;
      // quick_sort takes the last index, inclusive, while insertion_sort takes the number of rows.
      quick_sort(quick.data(), &info, 0, count - 1);
      insertion_sort(insertion.data(), &info, count);
      // The offset is the row's original index, so equal offsets mean the same order for tied rows
      // as well, not just equal keys.
      for (int32_t k = 0; k < count; ++k) EXPECT_EQ(insertion[size_t(k)].offset, quick[size_t(k)].offset);
    }
  }
}

// The stack is not measured: recursion that went as deep as the number of rows would show as a
// crash. 65536 rows is also the most that the 16-bit offset can number, 0 to 65535.
TEST(SortOrder, QuickSortKeepsItsStackShallowOnTheLargestRange) {
  std::vector<sort_value_info> rows(65536);
  for (size_t k = 0; k < rows.size(); ++k) {
    rows[k].offset = uint16_t(k);
    rows[k].rank[0] = 1;
    rows[k].value[0].type = XLS_VALUE_NUMBER;
    rows[k].value[0].number = double(k % 2);  // two values: many equal keys
  }
  xls_sort_info info{0, 0, 65535, 0, {{0, 0}, {-1, 1}, {-1, 1}}};
  quick_sort(rows.data(), &info, 0, 65535);
  EXPECT_EQ(1.0, rows.front().value[0].number);
  // Tied rows keep their original order even in a descending sort. Odd rows hold 1.0, so the first
  // of them, 1, leads; even rows hold 0.0, so the last of them, 65534, ends the range.
  EXPECT_EQ(1u, rows.front().offset);
  EXPECT_EQ(65534u, rows.back().offset);
}

// Builds a sort by one key. The parameters give both rows and then both columns, while the record
// wants the first corner and then the last one, so the middle two swap places.
xls_sort_info Column(int32_t first_row, int32_t last_row, int32_t first_column, int32_t last_column, int16_t key,
                     bool ascending) {
  return xls_sort_info{first_row, first_column, last_row, last_column, {{key, uint8_t(ascending)}, {-1, 1}, {-1, 1}}};
}

// Row 12 gets no value in column 0, so the range also holds an empty cell, which Cell reports as
// "none".
TEST(Sort, TypesInRankOrderBothWays) {
  for (bool ascending : {true, false}) {
    Opened s;
    ASSERT_EQ(NO_ERROR, s.TypeAt(1, 10, 0, u"text"));
    ASSERT_EQ(NO_ERROR, s.TypeAt(1, 11, 0, u"TRUE"));
    ASSERT_EQ(NO_ERROR, s.TypeAt(1, 13, 0, u"7"));
    // Column 1 labels each row with its original place, which shows whether whole rows moved or
    // just the keys.
    for (uint16_t row = 10; row <= 13; ++row) ASSERT_EQ(NO_ERROR, s.TypeAt(1, row, 1, u"row " + std::u16string(1, u'0' + row - 10)));
    const xls_sort_info info = Column(10, 13, 0, 1, 0, ascending);
    ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
    const std::vector<std::string> expected =
        ascending ? std::vector<std::string>{"7", "text", "TRUE", "none"} : std::vector<std::string>{"TRUE", "text", "7", "none"};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(expected[k], s.Cell(1, 10 + k, 0)) << ascending << k;
    // Ascending, the 7 from row 13 comes first and brings "row 3" along; descending it is TRUE
    // from row 11 with "row 1".
    EXPECT_EQ(ascending ? "row 3" : "row 1", s.Cell(1, 10, 1));
  }
}

// Text() is the journal. It must not grow when column A is already 0, 10, 20, 30, nor when the
// range is a single row, whatever the direction.
TEST(Sort, RowsAlreadyInOrderRecordNothing) {
  Opened s;
  const std::u16string before = s.Text();
  const xls_sort_info info = Column(0, 3, 0, 2, 0, true);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
  EXPECT_EQ(before, s.Text());
  const xls_sort_info one_row = Column(2, 2, 0, 2, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &one_row));
  EXPECT_EQ(before, s.Text());
}

TEST(Sort, HiddenRowsKeepTheirPlace) {
  Opened s;
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 0, 0, 0});
  // The row is hidden on the sheet itself and not by a command, so the single undo below takes
  // back the sort.
  ASSERT_EQ(NO_ERROR, xls_hide_row(sheet, 2, true));
  const xls_sort_info info = Column(0, 3, 0, 2, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
  // Only rows 0, 1 and 3 take part. Their 0, 10 and 30 become 30, 10 and 0, while the 20 stays in
  // hidden row 2.
  EXPECT_EQ("30", s.Cell(0, 0, 0));
  EXPECT_EQ("10", s.Cell(0, 1, 0));
  EXPECT_EQ("20", s.Cell(0, 2, 0));
  EXPECT_EQ("0", s.Cell(0, 3, 0));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  for (uint32_t row = 0; row < 4; ++row) EXPECT_EQ(std::to_string(row * 10), s.Cell(0, row, 0));
}

TEST(Sort, BordersStayWithTheirCells) {
  Opened s;
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 0, 0, 0});
  biff_xf xf{};
  // Starting from the default cell's record means that the new format differs from it in the
  // border alone.
  ASSERT_EQ(NO_ERROR, xls_get_xf_record(s.cmd->workbook, kXfDefaultCell, &xf));
  xf.borders = 0x00001000;  // a thin bottom line
  xf.used |= kXfUsedBorder;
  uint16_t bordered = 0;
  ASSERT_EQ(NO_ERROR, xls_find_or_create_xf_index(s.cmd->workbook, &xf, &bordered));
  xls_write_cell_info write{};
  write.flags = kWriteXf;
  write.xf = bordered;
  // The cell calls take the column before the row, so this is row 1 of column 0, the cell holding
  // 10.
  ASSERT_EQ(NO_ERROR, xls_write_cell(sheet, 0, 1, &write, nullptr));
  const xls_sort_info info = Column(0, 3, 0, 2, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
  EXPECT_EQ("20", s.Cell(0, 1, 0));
  xls_read_cell_info cell{};
  cell.flags = kReadXf;
  ASSERT_EQ(NO_ERROR, xls_read_cell(sheet, 0, 1, &cell, nullptr));
  // Row 1 now holds the 20 from row 2 but still has the line. Row 2 received the 10 that used to
  // be bordered, and it must have none.
  EXPECT_NE(0, cell.border_bottom);
  ASSERT_EQ(NO_ERROR, xls_read_cell(sheet, 0, 2, &cell, nullptr));
  EXPECT_EQ(0, cell.border_bottom);
}

TEST(Sort, ACircularResultIsRefusedAndTheRangeRestored) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(2, 0, 0, u"5"));
  ASSERT_EQ(NO_ERROR, s.TypeAt(2, 0, 1, u"7"));
  ASSERT_EQ(NO_ERROR, s.TypeAt(2, 1, 0, u"1"));
  // The absolute reference does not shift with its row. Ascending by column 0, the row with 1
  // moves to the top, so its =$B$1 would land in B1 and refer to itself.
  ASSERT_EQ(NO_ERROR, s.TypeAt(2, 1, 1, u"=$B$1"));
  const std::string before = s.Dump();
  const std::u16string journal = s.Text();
  const xls_sort_info info = Column(0, 1, 0, 1, 0, true);
  EXPECT_EQ(0x07371723u, xls_do_sort(s.cmd, &info));
  EXPECT_EQ(before, s.Dump());
  EXPECT_EQ(journal, s.Text());
}

// Covers four cases: a comment whose row moves, one whose visible row ends where it was, one in a
// hidden row, and one in column 5, outside the sorted columns 0 to 2.
TEST(Sort, CommentsMoveWithTheirRowsAndHiddenRowsKeepTheirs) {
  Opened s;
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 0, 0, 0});
  const auto note = [&](int32_t row, int32_t column, const std::u16string& text) {
    return xls_do_set_cell_comment(s.cmd, sheet, cell_t{row, column}, reinterpret_cast<const uint16_t*>(text.data()),
                                   uint32_t(text.size()));
  };
  ASSERT_EQ(NO_ERROR, note(0, 0, u"zero"));
  ASSERT_EQ(NO_ERROR, note(2, 1, u"twenty"));
  ASSERT_EQ(NO_ERROR, note(1, 2, u"ten, hidden"));
  ASSERT_EQ(NO_ERROR, note(3, 5, u"outside"));
  ASSERT_EQ(NO_ERROR, xls_do_hide_unhide(s.cmd, 1, 1, -1, -1, true));
  const std::string before = s.Dump();
  const xls_sort_info info = Column(0, 3, 0, 2, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
  // Rows 0, 2, 3 held 0, 20, 30: descending they hold 30, 20, 0; row 1 stays.
  EXPECT_EQ("0", s.Cell(0, 3, 0));
  const std::string after = s.Dump();
  EXPECT_NE(std::string::npos, after.find("  comment 3,0 'zero'\n"));
  EXPECT_NE(std::string::npos, after.find("  comment 2,1 'twenty'\n"));
  EXPECT_NE(std::string::npos, after.find("  comment 1,2 'ten, hidden'\n"));
  EXPECT_NE(std::string::npos, after.find("  comment 3,5 'outside'\n")) << "right of the range";
  {
    // A second session built from the journal text alone must arrive at the same state, so the
    // journal has to carry what the sort did to the comments too.
    cmd_test::Session replayed(s.Text());
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(after, replayed.Dump()) << "replay";
  }
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(before, s.Dump()) << "undo";
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(after, s.Dump()) << "redo";
}

// damaged.xlsx keeps the first sheet's note (A1) in a drawing no XML reader takes, so that note may
// never move: a sort that would move it is refused with no cell moved and nothing journalled; a
// sort beside it (B1:B2) moves no note and goes through.
TEST(Sort, ANoteWhoseDrawingNoReaderTakesIsNeverMoved) {
  cmd_test::Session s(u"", true, CEL_FORMAT_XLSX);
  ASSERT_TRUE(s.document.Load(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/damaged.xlsx"));
  ASSERT_EQ(NO_ERROR, s.OpenFile(u"/docs/damaged.xlsx"));
  current_wb_scope scope(s.cmd->workbook);
  xls_sheet_t* sheet = xls_sheet_handle(s.cmd->workbook, 0);
  ASSERT_NE(sheet, nullptr);
  // Reads the sheet afresh at each call, so the same lambda serves before and after a sort.
  const auto cells_and_notes = [sheet] { return workbook_dump::Cells(sheet, 2, 2) + workbook_dump::MergedAndComments(sheet); };
  const std::string before = cells_and_notes();
  const std::u16string journal = s.Text();
  ASSERT_EQ(before,
            "  cell 0,0 '10' xf 0\n  cell 0,1 '11' xf 0\n  cell 1,0 '20' xf 0\n  cell 1,1 '21' xf 0\n"
            "  comment 0,0 'Ann: first'\n");
  // Descending, the rows of A1:B2 would change places and take the note from A1 to A2.
  const xls_sort_info with_note = Column(0, 1, 0, 1, 0, false);
  EXPECT_EQ(0x0737174Fu, xls_do_sort(s.cmd, &with_note));
  EXPECT_EQ(before, cells_and_notes());
  EXPECT_EQ(journal, s.Text());
  // The range is column 1 alone, so 11 and 21 change places while column 0 and its note stay.
  const xls_sort_info beside = Column(0, 1, 1, 1, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &beside));
  EXPECT_EQ(cells_and_notes(),
            "  cell 0,0 '10' xf 0\n  cell 0,1 '21' xf 0\n  cell 1,0 '20' xf 0\n  cell 1,1 '11' xf 0\n"
            "  comment 0,0 'Ann: first'\n");
  EXPECT_NE(journal, s.Text());
}

// Calls the reordering of notes directly, with orders given as a list of the rows in their new
// sequence. Both refusals must leave the sheet as it was.
TEST(Sort, TheStoreRefusesAnOrderOutsideTheRange) {
  Opened s;
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 0, 0, 0});
  const std::u16string text = u"stays";
  ASSERT_EQ(NO_ERROR, xls_do_set_cell_comment(s.cmd, sheet, cell_t{1, 0}, reinterpret_cast<const uint16_t*>(text.data()),
                                              uint32_t(text.size())));
  const std::string before = s.Dump();
  const xls_orange range{0, 0, 2, 1};
  // The range has rows 0 to 2, so the 3 names a row outside it.
  const uint16_t outside[] = {2, 1, 3};
  EXPECT_EQ(generalErrUnknownError, xls_reorder_notes(sheet, &range, outside));
  const xls_orange reversed{2, 0, 0, 1};
  const uint16_t order[] = {2, 1, 0};
  EXPECT_EQ(generalErrUnknownError, xls_reorder_notes(sheet, &reversed, order));
  EXPECT_EQ(before, s.Dump());
  // Not in the order at all: to the first row.
  const uint16_t without[] = {2, 2, 0};
  ASSERT_EQ(NO_ERROR, xls_reorder_notes(sheet, &range, without));
  EXPECT_NE(std::string::npos, s.Dump().find("  comment 0,0 'stays'\n"));
}

// The rows of each comment box as python3-olefile reads them from the saved workbook:
// "row,column box top-bottom", sorted.
std::vector<std::string> SavedBoxes(xls_file* wb) {
  officina::test::MemStream target;
  const brm_io io = target.Io();
  EXPECT_EQ(NO_ERROR, xls_save_as(wb, &io, false));
  const std::string path = officina::test::MakeTempDir() + "/boxes.xls";
  EXPECT_TRUE(officina::test::WriteFileBytes(path, target.bytes));
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/commands/tests/comment_boxes.py",
                                         {path}, &out));
  std::vector<std::string> boxes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Drops the start of the line up to the first space at or after position 5. Without such a
    // space find returns npos, npos + 1 is 0, and the whole line is kept.
    boxes.push_back(line.substr(line.find(' ', 5) + 1));
  }
  // Sorting makes the lists comparable whatever order the file stores the boxes in.
  std::sort(boxes.begin(), boxes.end());
  return boxes;
}

// The comment boxes of a session's first sheet with comments set at the cells.
std::vector<std::string> BoxesOfComments(Opened& s, const std::vector<std::pair<cell_t, std::u16string>>& comments) {
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 0, 0, 0});
  for (const auto& [cell, text] : comments) {
    EXPECT_EQ(NO_ERROR, xls_do_set_cell_comment(s.cmd, sheet, cell, reinterpret_cast<const uint16_t*>(text.data()),
                                                uint32_t(text.size())));
  }
  return SavedBoxes(s.cmd->workbook);
}

// A sort moves each comment box with its comment: the box lies where a comment set at its new cell
// puts its box; undo moves it back.
TEST(Sort, CommentBoxesFollowTheirComments) {
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  Opened s;
  const std::vector<std::string> before =
      BoxesOfComments(s, {{cell_t{0, 0}, u"zero"}, {cell_t{2, 1}, u"twenty"}, {cell_t{3, 2}, u"thirty"}});
  // Without this count two empty lists would compare equal below, and the test would pass with no
  // box read.
  ASSERT_EQ(before.size(), 3u);
  const xls_sort_info info = Column(0, 3, 0, 2, 0, false);
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &info));
  // Rows 0 to 3 held 0, 10, 20, 30: descending, the row r of each comment becomes 3 - r.
  Opened placed;
  // The expected boxes come from a fresh workbook whose comments are set directly at the new
  // cells, so no coordinates need to be written into the test.
  EXPECT_EQ(SavedBoxes(s.cmd->workbook),
            BoxesOfComments(placed, {{cell_t{3, 0}, u"zero"}, {cell_t{1, 1}, u"twenty"}, {cell_t{0, 2}, u"thirty"}}));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(SavedBoxes(s.cmd->workbook), before);
}

}  // namespace
