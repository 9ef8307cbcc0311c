/*
 * Exercises reading, writing, clearing and protection checks of single cells on a workbook that
 * SetUp makes anew for each test. Data goes in through xls_write_cell, whose flags select value,
 * XF or number format, and comes back through xls_read_cell, whose flags select the fields to
 * fill. Positions are zero-based and passed as column, then row. A read that returns a cell holds
 * a reference, given up by refilling the record or by cel_cell_cache_release. Cells name their
 * format by an index into the workbook's shared XF table, so format checks go through wb()->xfs.
 */
#include "cellarium-engine/cells/CellAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using officina::test::CellsWorkbook;
using officina::test::RgbWord;

class CellAccess : public ::testing::Test {
 protected:
  void SetUp() override { book_ = CellsWorkbook::Empty(); }
  xls_file* wb() { return book_->wb(); }
  xls_sheet_t* sheet() { return book_->sheet(0); }

  // Returns the index of an XF equal to the argument, which is added to the table if none exists.
  // EXPECT is used because a gtest ASSERT needs a void function, so a failure is recorded and the
  // test runs on.
  uint16_t AddXf(const biff_xf& xf) {
    uint16_t index = 0;
    EXPECT_EQ(xls_find_or_create_xf_index(wb(), &xf, &index), 0u);
    return index;
  }
  // Hands the result code back unchecked, so tests can also expect refusals, such as column 256 or
  // a workbook with unsupported cells.
  BrmResult WriteNumber(uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    return xls_write_cell(sheet(), column, row, &info, nullptr);
  }
  // The copy made by ucs2_dup outlives the temporary from WideName. The value is freed after the
  // write whether or not that succeeded, so callers have nothing to clean up.
  BrmResult WriteText(uint32_t column, uint32_t row, const char* text, bool as_text) {
    xls_write_cell_info info{};
    info.flags = static_cast<uint8_t>(kWriteValue | (as_text ? kWriteEnteredAsText : 0));
    xls_value_string(&info.value, ucs2_dup(officina::test::WideName(text).data()));
    const BrmResult rc = xls_write_cell(sheet(), column, row, &info, nullptr);
    xls_free_value(&info.value);
    return rc;
  }
  // With kReadCell set and a cell present, the returned record carries a reference that becomes
  // the caller's to release.
  xls_read_cell_info Read(uint32_t column, uint32_t row, uint8_t flags) {
    xls_read_cell_info info{};
    info.flags = flags;
    EXPECT_EQ(xls_read_cell(sheet(), column, row, &info, nullptr), 0u);
    return info;
  }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(CellAccess, WrittenValuesReadBack) {
  ASSERT_EQ(WriteNumber(2, 4, 3.25), 0u);
  ASSERT_EQ(WriteText(0, 0, "hello", false), 0u);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_bool(&info.value, 1);
  // Column 255 and row 65535 are the last position of a sheet of 256 columns and 65536 rows.
  ASSERT_EQ(xls_write_cell(sheet(), 255, 65535, &info, nullptr), 0u);

  xls_read_cell_info read = Read(2, 4, kReadCell | kReadNumberFormat);
  ASSERT_NE(read.flags & kReadCellExists, 0);
  ASSERT_NE(read.cell, nullptr);
  EXPECT_EQ(read.cell->value.constant.type, XLS_VALUE_NUMBER);
  EXPECT_EQ(read.cell->value.constant.number, 3.25);
  EXPECT_NE(read.cell->flags & XLS_CELL_OWN_VALUE, 0);
  EXPECT_EQ(read.format_index, 0);
  // Filling the record again gives up the reference it held.
  ASSERT_EQ(xls_read_cell(sheet(), 0, 0, &read, nullptr), 0u);
  EXPECT_EQ(ucs2_cmp(read.cell->value.constant.text, officina::test::WideName("hello").data()), 0);
  cel_cell_cache_release(read.cell);

  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(sheet(), 255, 65535, &value), 0u);
  ASSERT_NE(value.cell, nullptr);
  EXPECT_EQ(value.cell->value.constant.boolean, 1);
  // The record is used again: a position without a cell succeeds too, but leaves value.cell null.
  ASSERT_EQ(xls_get_cell_value(sheet(), 1, 1, &value), 0u);
  EXPECT_EQ(value.cell, nullptr);
  auto_value_release(&value);

  // The used range is half open. Rows 0, 4 and 65535 were written, so it starts at 0 and ends at
  // 65535 + 1; the highest column, 255, gives 256.
  EXPECT_EQ(sheet()->first_row, 0);
  EXPECT_EQ(sheet()->last_row_plus_one, 65536);
  EXPECT_EQ(sheet()->last_column_plus_one, 256);
  EXPECT_EQ(cel_cell_cache_count(&sheet()->cells), 3u);
  // Overwriting keeps one cell.
  ASSERT_EQ(WriteNumber(2, 4, -1), 0u);
  EXPECT_EQ(cel_cell_cache_count(&sheet()->cells), 3u);
  // The first column and the first row past the limits are refused.
  EXPECT_EQ(WriteNumber(256, 0, 1), generalErrUnknownError);
  EXPECT_EQ(WriteNumber(0, 65536, 1), generalErrUnknownError);
}

// The saved file is judged by a Python reader instead of the engine's own, so a mistake shared by
// the engine's writing and reading would still show.
TEST_F(CellAccess, EveryWrittenCellHasAnIndependentlyReadRowRecord) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  // BIFF groups rows in blocks of 32: rows 0 and 5 share the first block, 33 lies in the second
  // and 700 in the twenty-second (700 / 32 = 21, counted from 0).
  for (uint32_t row : {0u, 5u, 33u, 700u}) ASSERT_EQ(WriteNumber(1, row, row), 0u);
  const std::string path = officina::test::MakeTempDir() + "/cells.xls";
  ASSERT_TRUE(book_->Save(path));
  EXPECT_EQ(officina::test::CellsOracle("rows", path),
            "Sheet1!0 0 0 1 -1\n"
            "Sheet1!5 0 0 1 -1\n"
            "Sheet1!33 0 0 1 -1\n"
            "Sheet1!700 0 0 1 -1\n");
}

TEST_F(CellAccess, PositionsWithoutACellReadTheirRowOrColumnFormat) {
  ASSERT_EQ(xls_set_row_xf(sheet(), 3, 17), 0u);
  ASSERT_EQ(xls_set_col_xf(sheet(), 2, 18), 0u);
  // Row 3 has XF 17 and column 2 has XF 18. Where they cross the row wins (17), column 5 of row 3
  // has only the row's, row 4 of column 2 only the column's, and column 5 of row 4 has neither and
  // gets the default, 15.
  struct Case {
    uint32_t column, row;
    uint16_t xf;
  } const cases[] = {{2, 3, 17}, {5, 3, 17}, {2, 4, 18}, {5, 4, 15}};
  for (const Case& c : cases) {
    const xls_read_cell_info info = Read(c.column, c.row, kReadCell | kReadXf | kReadNumberFormat);
    EXPECT_EQ(info.flags & kReadCellExists, 0);
    EXPECT_EQ(info.cell, nullptr);
    EXPECT_EQ(info.xf, c.xf) << c.column << "," << c.row;
    EXPECT_EQ(info.format_index, wb()->xfs[c.xf].format);
  }
  // Row 4 has no format of its own, so the read falls through to this hand-made column entry and
  // must fail instead of returning an XF.
  sheet()->columns[6] = xls_column_t{0, 400, 0, 1};
  xls_read_cell_info info{};
  info.flags = kReadXf;
  EXPECT_EQ(xls_read_cell(sheet(), 6, 4, &info, nullptr), generalErrUnknownError);
}

TEST_F(CellAccess, FontAndFillOfACell) {
  // The workbook starts with four fonts, so these become entries 4 and 5, with colours 10 and 11.
  // Font indexes in an XF skip 4, so these entries are named as 5 and 6 there.
  for (int k = 0; k < 2; ++k) {
    xls_font_t font = wb()->fonts[0];
    font.colour = static_cast<uint16_t>(10 + k);
    // The struct copy still points at font 0's name; without a duplicate two table entries would
    // share one string.
    font.name = ucs2_dup(font.name);
    ASSERT_EQ(xls_array_push(&wb()->font_info, reinterpret_cast<void**>(&wb()->fonts), &font), 0u);
  }
  biff_xf xf = wb()->xfs[15];
  // The used bits mark font and fill as the XF's own, not its parent style's.
  xf.used = kXfUsedFont | kXfUsedFill;
  xf.font = 5;  // entry 4
  // The fill pattern starts at bit 26 of border_colours; this is pattern 1, a solid fill.
  xf.border_colours = 1u << 26;
  // Two seven-bit palette indexes: 10 (red) in the low bits and 9 (white) above them. With a solid
  // pattern the low one is what shows, so it is read as the background colour.
  xf.fill_colours = static_cast<uint16_t>(10 | (9 << 7));
  xls_write_cell_info info{};
  info.flags = kWriteXf;
  info.xf = AddXf(xf);
  ASSERT_EQ(xls_write_cell(sheet(), 1, 1, &info, nullptr), 0u);
  xls_read_cell_info read = Read(1, 1, kReadFont | kReadFill | kReadXf);
  // The read returns a pointer into the workbook's font table, not a copy.
  EXPECT_EQ(read.font, &wb()->fonts[4]);
  EXPECT_EQ(RgbWord(read.font_colour), 0xFF0000u);
  EXPECT_EQ(RgbWord(read.background_colour), 0xFF0000u);
  EXPECT_EQ(RgbWord(read.pattern_colour), 0xFFFFFFu);
  EXPECT_EQ(read.fill_pattern, 1);
  // Another pattern takes the colours the other way round.
  xf.border_colours = 2u << 26;
  // Only the local copy was edited, so AddXf returns a different index and the entry used before
  // keeps its solid pattern.
  info.xf = AddXf(xf);
  ASSERT_EQ(xls_write_cell(sheet(), 1, 1, &info, nullptr), 0u);
  read = Read(1, 1, kReadFill);
  EXPECT_EQ(RgbWord(read.background_colour), 0xFFFFFFu);
  EXPECT_EQ(RgbWord(read.pattern_colour), 0xFF0000u);
  // Without a fill: window background and window text; without a font: entry 0, automatic colour.
  read = Read(9, 9, kReadFill | kReadFont);
  EXPECT_EQ(RgbWord(read.background_colour), 0xFFFFFFu);
  EXPECT_EQ(RgbWord(read.pattern_colour), 0u);
  EXPECT_EQ(read.font, &wb()->fonts[0]);
  EXPECT_EQ(RgbWord(read.font_colour), 0u);
  // Borders of the first border word.
  xf.used = kXfUsedBorder;
  // Each border style takes four bits, lowest first: left 1, right 2, top 3, bottom 4.
  xf.borders = 0x4321;
  info.xf = AddXf(xf);
  ASSERT_EQ(xls_write_cell(sheet(), 2, 2, &info, nullptr), 0u);
  read = Read(2, 2, kReadXf);
  EXPECT_EQ(read.border_left, 1);
  EXPECT_EQ(read.border_right, 2);
  EXPECT_EQ(read.border_top, 3);
  EXPECT_EQ(read.border_bottom, 4);
}

TEST_F(CellAccess, TextEnteredAsTextAndBack) {
  // A cell on style XF 0.
  xls_write_cell_info info{};
  // XF 0 is a style, not a cell XF, so the quote prefix can't simply be set on it: the text write
  // below must move the cell to a cell XF whose parent is style 0.
  info.flags = kWriteXf;
  info.xf = 0;
  ASSERT_EQ(xls_write_cell(sheet(), 0, 0, &info, nullptr), 0u);
  ASSERT_EQ(WriteText(0, 0, "007", true), 0u);
  xls_read_cell_info read = Read(0, 0, kReadXf);
  // Taken by value, because the later writes may add XFs and move the table.
  const biff_xf quoted = wb()->xfs[read.xf];
  // The parent index sits above the low four bits, so parent 0 adds 0 * 16. The 9 is the locked
  // bit, 1, plus the quote prefix bit, 8.
  EXPECT_EQ(quoted.type_protection, 0 * 16 + 9);
  EXPECT_EQ(xls_xf_parent(quoted), 0);
  // 0x20C0 is 65 * 128 + 64: the system colours 64 and 65 in the two seven-bit fields, which is
  // the state of a cell without a fill.
  EXPECT_EQ(quoted.fill_colours, 0x20C0);
  // Horizontal alignment 0 (general) and vertical alignment 2 (bottom), which starts at bit 4.
  EXPECT_EQ(quoted.alignment, 0x20);
  const uint16_t quoted_index = read.xf;
  ASSERT_EQ(WriteText(0, 0, "plain", false), 0u);
  read = Read(0, 0, kReadXf);
  EXPECT_EQ(wb()->xfs[read.xf].type_protection & kXfQuotePrefix, 0);
  EXPECT_NE(read.xf, quoted_index);
  // On a cell XF the prefix is set and cleared in place.
  ASSERT_EQ(WriteText(3, 0, "x", true), 0u);
  read = Read(3, 0, kReadXf);
  EXPECT_EQ(wb()->xfs[read.xf].type_protection, wb()->xfs[15].type_protection | kXfQuotePrefix);
  EXPECT_NE(read.type_protection & kXfQuotePrefix, 0);
  ASSERT_EQ(WriteText(3, 0, "y", false), 0u);
  // Without the prefix the attributes equal XF 15 again, so the cell returns to that index instead
  // of getting a duplicate entry.
  EXPECT_EQ(Read(3, 0, kReadXf).xf, 15);
}

TEST_F(CellAccess, WritingOnlyAnXfCreatesAnEmptyCellAndItsRow) {
  xls_write_cell_info info{};
  info.flags = kWriteXf;
  info.xf = 19;
  ASSERT_EQ(xls_write_cell(sheet(), 4, 77, &info, nullptr), 0u);
  xls_read_cell_info read = Read(4, 77, kReadCell | kReadXf);
  ASSERT_NE(read.cell, nullptr);
  EXPECT_EQ(read.cell->value.kind, XLS_KIND_CONSTANT);
  EXPECT_EQ(read.cell->value.constant.type, XLS_VALUE_EMPTY);
  EXPECT_EQ(read.xf, 19);
  cel_cell_cache_release(read.cell);
  biff_row_v2 row{};
  // Starts at 1, so the 0 expected below shows that the call found a record for row 77, created by
  // the write.
  int missing = 1;
  ASSERT_EQ(xls_sheet_read_row(sheet(), 77, &row, &missing), 0u);
  EXPECT_EQ(missing, 0);
}

TEST_F(CellAccess, NumberFormatsOfAWrite) {
  const std::vector<uint16_t> format = officina::test::WideName("0.000");
  xls_write_cell_info info{};
  info.flags = kWriteValue | kWriteNumberFormat;
  info.format = format.data();
  xls_value_double(&info.value, 2);
  ASSERT_EQ(xls_write_cell(sheet(), 0, 0, &info, nullptr), 0u);
  xls_read_cell_info read = Read(0, 0, kReadNumberFormat | kReadXf);
  // No built-in format has this string, so it gets 164, the first index for a workbook's own
  // formats.
  EXPECT_EQ(read.format_index, 164);
  EXPECT_EQ(ucs2_cmp(read.format, format.data()), 0);
  EXPECT_NE(wb()->xfs[read.xf].used & kXfUsedNumber, 0);
  // By index when no string is given.
  info = xls_write_cell_info{};
  info.flags = kWriteNumberFormat;
  info.format_index = 10;
  ASSERT_EQ(xls_write_cell(sheet(), 1, 0, &info, nullptr), 0u);
  EXPECT_EQ(Read(1, 0, kReadNumberFormat).format_index, 10);
  // Format 300 has no string: format 0 is read.
  info.format_index = 300;
  // The write accepts an index that has no format entry; the fallback to format 0 happens when the
  // cell is read.
  ASSERT_EQ(xls_write_cell(sheet(), 1, 0, &info, nullptr), 0u);
  read = Read(1, 0, kReadNumberFormat);
  EXPECT_EQ(read.format_index, 0);
  EXPECT_EQ(ucs2_cmp(read.format, officina::test::WideName("General").data()), 0);
}

TEST_F(CellAccess, ReferencesLeavingTheSheetBecomeErrors) {
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  info.value.kind = XLS_KIND_FORMULA;
  xls_packed_expr_t& expr = info.value.formula.expr;
  // Nodes lie in one array and name their operands by index, the operand before its operator: node
  // 1 negates node 0.
  expr.count = 2;
  expr.nodes = static_cast<xls_expr_t*>(std::calloc(2, sizeof(xls_expr_t)));
  expr.nodes[0].op = EXPR_OP_CELLREF;
  // The fields are row, column and a relative flag for each. Written to row 0, offset -1 points at
  // row -1, outside the sheet.
  expr.nodes[0].cellref = xls_cell_ref_t{nullptr, -1, 0, 1, 1};  // one row up
  expr.nodes[1].op = EXPR_OP_NEGATE;
  expr.nodes[1].unary.operand = 0;
  ASSERT_EQ(xls_write_cell(sheet(), 3, 0, &info, nullptr), 0u);
  xls_read_cell_info read = Read(3, 0, kReadCell);
  ASSERT_NE(read.cell, nullptr);
  const xls_expr_t& node = read.cell->value.formula.expr.nodes[0];
  EXPECT_EQ(node.op, EXPR_OP_DELETED_AREA);
  // The deleted node still records that it stood for a single cell, not an area.
  EXPECT_EQ(node.deleted.cell, 1);
  cel_cell_cache_release(read.cell);

  // Moved down by one row with the move flag, the same reference stays a reference.
  info = xls_write_cell_info{};
  info.flags = kWriteValue | kWriteMoveReferences;
  info.row_delta = 1;
  info.value.kind = XLS_KIND_FORMULA;
  info.value.formula.expr.count = 1;
  info.value.formula.expr.nodes = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
  info.value.formula.expr.nodes[0].op = EXPR_OP_CELLREF;
  // The row is relative and becomes -1 + 1 = 0, the cell's own row, so it stays inside the sheet.
  // Column 2 has no relative flag.
  info.value.formula.expr.nodes[0].cellref = xls_cell_ref_t{nullptr, -1, 2, 1, 0};
  ASSERT_EQ(xls_write_cell(sheet(), 4, 0, &info, nullptr), 0u);
  read = Read(4, 0, kReadCell);
  const xls_expr_t& moved = read.cell->value.formula.expr.nodes[0];
  EXPECT_EQ(moved.op, EXPR_OP_CELLREF);
  EXPECT_EQ(moved.cellref.row, 0);
  EXPECT_EQ(moved.cellref.column, 2);  // absolute: not moved
  cel_cell_cache_release(read.cell);
}

TEST_F(CellAccess, Clearing) {
  // Clearing a position without a cell succeeds and creates none.
  EXPECT_EQ(xls_clear_cell(sheet(), 9, 9, nullptr, true, true), 0u);
  EXPECT_EQ(cel_cell_cache_count(&sheet()->cells), 0u);
  ASSERT_EQ(WriteNumber(1, 3, 7), 0u);
  xls_write_cell_info info{};
  info.flags = kWriteXf;
  info.xf = 20;
  ASSERT_EQ(xls_write_cell(sheet(), 1, 3, &info, nullptr), 0u);
  // Formatting the row does not touch the cell already in it, which keeps XF 20 until its format
  // is cleared too.
  ASSERT_EQ(xls_set_row_xf(sheet(), 3, 17), 0u);
  ASSERT_EQ(xls_clear_cell(sheet(), 1, 3, nullptr, false, false), 0u);
  xls_read_cell_info read = Read(1, 3, kReadCell | kReadXf);
  ASSERT_NE(read.cell, nullptr);  // the cell stays
  EXPECT_EQ(read.cell->value.constant.type, XLS_VALUE_EMPTY);
  EXPECT_EQ(read.xf, 20);
  cel_cell_cache_release(read.cell);
  // The first flag also clears the format, so the cell falls back to its row's XF 17 instead of
  // the default 15.
  ASSERT_EQ(xls_clear_cell(sheet(), 1, 3, nullptr, true, false), 0u);
  EXPECT_EQ(Read(1, 3, kReadXf).xf, 17);
}

TEST_F(CellAccess, ProtectedSheetsAndLockedCells) {
  ASSERT_EQ(WriteNumber(0, 0, 1), 0u);
  biff_xf unlocked = wb()->xfs[15];
  unlocked.type_protection = static_cast<uint16_t>(unlocked.type_protection & ~kXfLocked);
  unlocked.used |= kXfUsedProtection;  // its own protection, not the style's
  xls_write_cell_info info{};
  info.flags = kWriteValue | kWriteXf;
  info.xf = AddXf(unlocked);
  xls_value_double(&info.value, 2);
  ASSERT_EQ(xls_write_cell(sheet(), 1, 0, &info, nullptr), 0u);
  EXPECT_FALSE(xls_cell_locked(sheet(), 0, 0));  // unprotected
  // Being locked takes effect only on a protected sheet: cell 0,0 has not changed, but now counts
  // as locked.
  xls_sheet_setprotect(sheet(), 1);
  EXPECT_TRUE(xls_cell_locked(sheet(), 0, 0));
  EXPECT_FALSE(xls_cell_locked(sheet(), 1, 0));
  EXPECT_TRUE(xls_cell_locked(sheet(), 7, 7));  // XF 15 is locked
  EXPECT_EQ(xls_clear_cell(sheet(), 0, 0, nullptr, false, false), kCellErrLocked);
  EXPECT_EQ(xls_clear_cell(sheet(), 1, 0, nullptr, false, false), 0u);
  // Selecting: locked cells are refused once only unlocked cells may be selected.
  sheet()->sheet_protection_present = 1;
  sheet()->sheet_protection = kPermitSelectUnlocked;
  // A rectangle is two corners, each row then column, in either order: this is row 0, column 1
  // alone, and the next runs from column 1 back to the locked column 0.
  cell_rect_t only_unlocked{0, 1, 0, 1};
  cell_rect_t with_locked{0, 1, 0, 0};
  EXPECT_TRUE(xls_can_select_range(sheet(), &only_unlocked));
  EXPECT_FALSE(xls_can_select_range(sheet(), &with_locked));
  // The sheet stays protected, but without the presence flag the stored mask is ignored: selecting
  // locked cells is permitted again, while action 0x0004 is not.
  sheet()->sheet_protection_present = 0;
  EXPECT_TRUE(xls_is_action_permitted(sheet(), kPermitSelectLocked));
  EXPECT_FALSE(xls_is_action_permitted(sheet(), 0x0004));
  EXPECT_TRUE(xls_can_select_range(sheet(), &with_locked));
}

TEST_F(CellAccess, SelectingWholeRowsOfUnlockedCells) {
  biff_xf unlocked = wb()->xfs[15];
  unlocked.type_protection = static_cast<uint16_t>(unlocked.type_protection & ~kXfLocked);
  unlocked.used |= kXfUsedProtection;
  const uint16_t open = AddXf(unlocked);
  // With every column unlocked, a position is locked only through its own cell or its row's
  // format.
  for (uint32_t column = 0; column < 256; ++column) ASSERT_EQ(xls_set_col_xf(sheet(), column, open), 0u);
  xls_write_cell_info info{};
  info.flags = kWriteValue | kWriteXf;
  info.xf = open;
  xls_value_double(&info.value, 1);
  ASSERT_EQ(xls_write_cell(sheet(), 7, 300, &info, nullptr), 0u);
  xls_sheet_setprotect(sheet(), 1);
  sheet()->sheet_protection_present = 1;
  sheet()->sheet_protection = kPermitSelectUnlocked;
  // Each row costs one ROW record read, every position of it a table lookup.
  const cell_rect_t everything{1999, 255, 0, 0};
  EXPECT_TRUE(xls_can_select_range(sheet(), &everything));
  // One locked cell, or a row formatted locked, refuses the range.
  info.xf = 15;
  xls_value_double(&info.value, 2);
  ASSERT_EQ(xls_write_cell(sheet(), 200, 1500, &info, nullptr), 0u);
  EXPECT_FALSE(xls_can_select_range(sheet(), &everything));
  // Stops at row 1499, one short of the locked cell in row 1500.
  const cell_rect_t above{0, 0, 1499, 255};
  EXPECT_TRUE(xls_can_select_range(sheet(), &above));
  ASSERT_EQ(xls_set_row_xf(sheet(), 10, 15), 0u);  // XF 15 clears the row's own format
  ASSERT_EQ(xls_set_row_xf(sheet(), 10, 16), 0u);  // a locked cell XF of its own
  EXPECT_FALSE(xls_can_select_range(sheet(), &above));
  const cell_rect_t below{11, 0, 1499, 255};
  EXPECT_TRUE(xls_can_select_range(sheet(), &below));
}

TEST_F(CellAccess, UnsupportedCellsRefuseEdits) {
  // Starts at 9 to show that the call itself sets the count to 0 when there are no entries.
  uint32_t count = 9;
  EXPECT_EQ(xls_unsupported_cells(wb(), &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(xls_unsupported_cells(nullptr, &count), nullptr);
  ASSERT_EQ(WriteNumber(0, 0, 1), 0u);
  for (uint16_t row = 0; row < 12; ++row) {
    const xls_apos_sheet position{sheet(), xls_apos{row, 3}};
    ASSERT_EQ(xls_add_unsupported_cell(wb(), &position), 0u);
  }
  const xls_apos_sheet* cells = xls_unsupported_cells(wb(), &count);
  ASSERT_EQ(count, 12u);
  EXPECT_EQ(cells[11].pos.row, 11);
  EXPECT_EQ(cells[11].sheet, sheet());
  // The listed positions are all in column 3, yet writes at 0,0 and 5,5 fail: one entry blocks
  // edits everywhere. Renaming the sheet is refused as well, while reading still works.
  EXPECT_EQ(WriteNumber(0, 0, 2), kCellErrUnsupportedCells);
  EXPECT_EQ(WriteNumber(5, 5, 2), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_clear_cell(sheet(), 0, 0, nullptr, true, true), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_set_sheet_name(sheet(), officina::test::WideName("Other").data()), kCellErrUnsupportedCells);
  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(sheet(), 0, 0, &value), 0u);
  EXPECT_EQ(value.cell->value.constant.number, 1);  // unchanged
  auto_value_release(&value);
  EXPECT_EQ(cel_cell_cache_count(&sheet()->cells), 1u);
}

}  // namespace
