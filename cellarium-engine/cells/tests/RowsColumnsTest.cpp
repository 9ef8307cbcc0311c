#include "cellarium-engine/cells/RowsColumns.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"

namespace {

using officina::test::CellsWorkbook;

class RowsColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = CellsWorkbook::Empty();
    // The expected widths depend on this: at 105 twips a digit, the default column width comes to
    // 840 twips.
    book_->wb()->default_digit_width = 105;
  }
  xls_sheet_t* sheet() { return book_->sheet(0); }
  int32_t Top(uint32_t row) {
    // Starts at -1 so that a call which leaves the position unset cannot pass for a row at the top
    // of the sheet.
    int32_t top = -1;
    xls_get_row_height(sheet(), row, &top);
    return top;
  }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(RowsColumns, NewSheetRows) {
  int32_t top = 0;
  EXPECT_EQ(xls_get_row_height(sheet(), 10, &top), 255u);
  EXPECT_EQ(top, 2550);
  EXPECT_EQ(xls_find_row(sheet(), 2549), 9u);
  EXPECT_EQ(xls_find_row(sheet(), 2550), 10u);
  // This position is the bottom of row 65534, just past the last one that can be found. The height
  // query below uses the same 0xFFFF to refuse row 65536.
  EXPECT_EQ(xls_find_row(sheet(), 65535 * 255), 0xFFFFu);
  EXPECT_EQ(xls_get_row_height(sheet(), 65536, &top), 0xFFFFu);
  EXPECT_EQ(xls_get_default_row_height(sheet()), 255u);
  bool uses_default = false;
  ASSERT_EQ(xls_row_uses_default_height(sheet(), 4, &uses_default), 0u);
  EXPECT_TRUE(uses_default);
  EXPECT_FALSE(xls_row_height_is_hard(sheet(), 4));
  EXPECT_FALSE(xls_is_row_hidden(sheet(), 4));
}

TEST_F(RowsColumns, HidingAndShowingARow) {
  EXPECT_EQ(Top(20), 20 * 255);
  ASSERT_EQ(xls_hide_row(sheet(), 3, true), 0u);
  EXPECT_TRUE(xls_is_row_hidden(sheet(), 3));
  EXPECT_EQ(xls_get_row_height(sheet(), 3, nullptr), 0u);
  EXPECT_EQ(Top(20), 19 * 255);
  ASSERT_EQ(xls_hide_row(sheet(), 3, true), 0u);  // already hidden: nothing moves
  EXPECT_EQ(Top(20), 19 * 255);
  ASSERT_EQ(xls_hide_row(sheet(), 3, false), 0u);
  EXPECT_FALSE(xls_is_row_hidden(sheet(), 3));
  EXPECT_EQ(Top(20), 20 * 255);
}

TEST_F(RowsColumns, RowHeights) {
  ASSERT_EQ(xls_set_row_height(sheet(), 5, 400, true), 0u);
  EXPECT_TRUE(xls_row_height_is_hard(sheet(), 5));
  EXPECT_EQ(xls_get_row_height(sheet(), 5, nullptr), 400u);
  EXPECT_EQ(Top(6), 5 * 255 + 400);
  bool uses_default = true;
  ASSERT_EQ(xls_row_uses_default_height(sheet(), 5, &uses_default), 0u);
  EXPECT_FALSE(uses_default);
  // The default height again: custom cleared, later rows move by 255 - 400.
  ASSERT_EQ(xls_set_row_height(sheet(), 5, 0x8000, true), 0u);
  // 0x8000 stands for the default height, so the request to make it custom is not kept.
  EXPECT_FALSE(xls_row_height_is_hard(sheet(), 5));
  EXPECT_EQ(Top(6), 6 * 255);
  ASSERT_EQ(xls_row_uses_default_height(sheet(), 5, &uses_default), 0u);
  EXPECT_TRUE(uses_default);
  // A hidden row keeps hidden and moves nothing.
  ASSERT_EQ(xls_hide_row(sheet(), 8, true), 0u);
  ASSERT_EQ(xls_set_row_height(sheet(), 8, 600, false), 0u);
  EXPECT_TRUE(xls_is_row_hidden(sheet(), 8));
  EXPECT_EQ(Top(9), 8 * 255);
  // The default height moves every row that uses it; the index agrees with a fresh one.
  ASSERT_EQ(xls_set_row_height(sheet(), 2, 100, false), 0u);
  ASSERT_EQ(xls_set_default_row_height(sheet(), 300), 0u);
  EXPECT_EQ(Top(9), 7 * 300 + 100);  // rows 0,1,3,4,5,6,7 by default, 2 is 100
  // Of the 300 rows above, row 8 is hidden and row 2 is 100 high, which leaves 298 at the new
  // default.
  EXPECT_EQ(Top(300), 298 * 300 + 100);  // and 8 hidden
  EXPECT_EQ(xls_set_row_height(sheet(), 70000, 300, false), generalErrUnknownError);
}

TEST_F(RowsColumns, HeightsAndHiddenRowsAsAnIndependentReaderSeesThem) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  ASSERT_EQ(xls_set_row_height(sheet(), 3, 400, true), 0u);
  ASSERT_EQ(xls_set_row_height(sheet(), 40, 615, false), 0u);
  ASSERT_EQ(xls_hide_row(sheet(), 7, true), 0u);
  ASSERT_EQ(xls_set_row_xf(sheet(), 9, 17), 0u);
  // A row on the second sheet shows that each sheet's rows are saved under their own sheet.
  ASSERT_EQ(xls_set_row_height(book_->sheet(1), 0, 1000, true), 0u);
  const std::string path = officina::test::MakeTempDir() + "/rows.xls";
  ASSERT_TRUE(book_->Save(path));
  // Just the changed rows are listed. The last number is the row's XF, or -1 without one, and rows
  // 7 and 9 show height 0 because none was set for them.
  EXPECT_EQ(officina::test::CellsOracle("rows", path),
            "Sheet1!3 400 0 0 -1\n"
            "Sheet1!7 0 1 1 -1\n"
            "Sheet1!9 0 0 1 17\n"
            "Sheet1!40 615 0 0 -1\n"
            "Sheet2!0 1000 0 0 -1\n");
}

TEST_F(RowsColumns, ColumnWidths) {
  EXPECT_EQ(xls_get_col_width(sheet(), 0, nullptr, nullptr), 840u);
  uint32_t left = 0, right = 0;
  EXPECT_EQ(xls_get_col_width(sheet(), 2, &left, &right), 840u);
  EXPECT_EQ(left, 1680u);
  EXPECT_EQ(right, 2520u);
  // The column has an entry, but a stored width of 3 still means the default.
  sheet()->columns[1] = xls_column_t{3, 15, 0, 1};
  EXPECT_EQ(xls_get_col_width(sheet(), 1, nullptr, nullptr), 840u);
  ASSERT_EQ(xls_set_col_width(sheet(), 1, 1050, 0), 0u);
  EXPECT_EQ(sheet()->columns[1].width, 2560);
  EXPECT_EQ(xls_get_col_width(sheet(), 1, nullptr, nullptr), 1050u);
  ASSERT_EQ(xls_set_col_width(sheet(), 4, 1050, 1), 0u);
  // Setting a width on a column without an entry creates one, which starts with XF 15.
  EXPECT_EQ(sheet()->columns[4].xf, 15);
  EXPECT_EQ(sheet()->columns[4].set, 1);
  EXPECT_EQ(xls_get_col_width(sheet(), 5, &left, &right), 840u);
  // The left edge is the sum of columns 0 to 4, of which 1 and 4 are 1050 wide: 4620 twips.
  EXPECT_EQ(left, 840u + 1050 + 840 + 840 + 1050);
  EXPECT_EQ(xls_set_col_width(sheet(), 256, 1050, 0), generalErrUnknownError);
  // Reading a column past the end gives the default width, whereas changing one is an error.
  EXPECT_EQ(xls_get_col_width(sheet(), 300, nullptr, nullptr), 840u);

  EXPECT_FALSE(xls_is_col_hidden(sheet(), 7));
  ASSERT_EQ(xls_hide_col(sheet(), 7, false), 0u);
  EXPECT_EQ(sheet()->columns[7].set, 0);  // showing creates nothing
  ASSERT_EQ(xls_hide_col(sheet(), 7, true), 0u);
  EXPECT_TRUE(xls_is_col_hidden(sheet(), 7));
  EXPECT_EQ(xls_get_col_width(sheet(), 7, nullptr, nullptr), 0u);
  ASSERT_EQ(xls_hide_col(sheet(), 7, false), 0u);
  EXPECT_EQ(xls_get_col_width(sheet(), 7, nullptr, nullptr), 840u);
  // Shown again it holds nothing of its own: no record is left, so a save writes no width for it.
  EXPECT_EQ(sheet()->columns[7].set, 0);
  // A column with a format of its own keeps its record, with the default width for a save to write.
  ASSERT_EQ(xls_set_col_xf(sheet(), 8, 16), 0u);
  ASSERT_EQ(xls_hide_col(sheet(), 8, true), 0u);
  ASSERT_EQ(xls_hide_col(sheet(), 8, false), 0u);
  EXPECT_EQ(sheet()->columns[8].set, 1);
  EXPECT_EQ(sheet()->columns[8].width, sheet()->default_column_width);
  // The default width given back, a record holding only defaults goes; one with a format stays.
  ASSERT_EQ(xls_set_col_width(sheet(), 4, 840, 0), 0u);
  // XF 15 counts as a default, so nothing in column 4's record is worth keeping. Column 8 has XF
  // 16 and keeps its record below.
  EXPECT_EQ(sheet()->columns[4].set, 0);
  ASSERT_EQ(xls_set_col_width(sheet(), 8, 1050, 0), 0u);
  ASSERT_EQ(xls_set_col_width(sheet(), 8, 840, 0), 0u);
  EXPECT_EQ(sheet()->columns[8].set, 1);
  EXPECT_EQ(sheet()->columns[8].width, sheet()->default_column_width);
  EXPECT_EQ(xls_hide_col(sheet(), 999, true), generalErrUnknownError);
  EXPECT_FALSE(xls_is_col_hidden(sheet(), 999));
}

// Stands in for the code that measures a row's contents. It counts its calls, so a test can tell
// that a row was skipped, and answers with the height listed for the row or else with the common
// one.
struct Measure {
  uint32_t height = 500;
  uint32_t calls = 0;
  std::map<uint32_t, uint32_t> by_row;
  static BrmResult Call(void* user, xls_sheet_t*, uint32_t row, uint32_t, uint32_t, uint32_t* height) {
    auto* m = static_cast<Measure*>(user);
    ++m->calls;
    *height = m->by_row.count(row) ? m->by_row[row] : m->height;
    return 0;
  }
  // Sets no height and never looks at its user pointer, so it can be passed with null. It shows
  // whether an error is handed on, or whether measuring was asked for at all.
  static BrmResult Fail(void*, xls_sheet_t*, uint32_t, uint32_t, uint32_t, uint32_t*) { return generalErrUnknownError; }
};

TEST_F(RowsColumns, FittingOneRow) {
  Measure measure;
  // The two flags are exact, which allows heights below the default, and the wrap check, which can
  // leave the row unmeasured.
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 4, 0, 3, false, false, Measure::Call, &measure), 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 4, nullptr), 500u);
  // A fitted height is not hard, so later fits may change it again, as the next steps do.
  EXPECT_FALSE(xls_row_height_is_hard(sheet(), 4));
  EXPECT_EQ(Top(5), 4 * 255 + 500);
  // Below the default height it is raised unless exact.
  measure.height = 100;
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 4, 0, 3, false, false, Measure::Call, &measure), 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 4, nullptr), 255u);
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 4, 0, 3, true, false, Measure::Call, &measure), 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 4, nullptr), 100u);
  // A hard row is left alone, without asking.
  ASSERT_EQ(xls_set_row_height(sheet(), 5, 400, true), 0u);
  // The fits above have already been counted, so the counter starts over for the hard row.
  measure.calls = 0;
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 5, 0, 3, false, false, Measure::Call, &measure), 0u);
  EXPECT_EQ(measure.calls, 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 5, nullptr), 400u);
  EXPECT_EQ(xls_fit_row_to_contents(sheet(), 6, 0, 3, false, false, Measure::Fail, nullptr), generalErrUnknownError);
  // The cache flag must be clear even after a failed fit, since an enabled cache goes on answering
  // from its held row.
  EXPECT_EQ(book_->wb()->drawing_flags & kDrawingCacheEnabled, 0);
}

TEST_F(RowsColumns, FittingWithTheWrapCheck) {
  // Columns 0 and 1 of row 2 take a wrapping XF from their column; column 2 does not wrap.
  biff_xf wrap = book_->wb()->xfs[15];
  wrap.alignment |= kXfWrap;
  // Marks the alignment as in use by this XF, to go with the wrap bit set above.
  wrap.used |= kXfUsedAlignment;
  uint16_t index = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(book_->wb(), &wrap, &index), 0u);
  ASSERT_EQ(xls_set_col_xf(sheet(), 0, index), 0u);
  ASSERT_EQ(xls_set_col_xf(sheet(), 1, index), 0u);
  Measure measure;
  // With the wrap check, one column that does not wrap is enough to leave the row alone: column 2
  // is in this range. The second call stops at column 1, where every column wraps, and the row is
  // measured.
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 2, 0, 2, false, true, Measure::Call, &measure), 0u);
  EXPECT_EQ(measure.calls, 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 2, nullptr), 255u);
  ASSERT_EQ(xls_fit_row_to_contents(sheet(), 2, 0, 1, false, true, Measure::Call, &measure), 0u);
  EXPECT_EQ(xls_get_row_height(sheet(), 2, nullptr), 500u);
}

TEST_F(RowsColumns, FittingAllRows) {
  // The used range is set by hand because no cells are written. It covers rows 0 to 11 and columns
  // 0 to 2.
  sheet()->first_row = 0;
  sheet()->last_row_plus_one = 12;
  sheet()->first_column = 0;
  sheet()->last_column_plus_one = 3;
  ASSERT_EQ(xls_set_row_height(sheet(), 1, 300, false), 0u);
  ASSERT_EQ(xls_set_row_height(sheet(), 6, 280, false), 0u);
  ASSERT_EQ(xls_set_row_height(sheet(), 8, 290, true), 0u);
  ASSERT_EQ(xls_set_row_height(sheet(), 20, 290, false), 0u);  // beyond the used rows
  Measure measure;
  // The callback is also asked for this special row number, and its answer becomes the sheet's new
  // default height.
  measure.by_row[kRowEmptyMeasure] = 270;
  measure.height = 700;
  ASSERT_EQ(xls_fit_all_rows_to_contents(sheet(), 0, 2, false, true, Measure::Call, &measure), 0u);
  EXPECT_EQ(xls_get_default_row_height(sheet()), 270u);
  EXPECT_EQ(xls_get_row_height(sheet(), 1, nullptr), 700u);
  EXPECT_EQ(xls_get_row_height(sheet(), 6, nullptr), 700u);
  EXPECT_EQ(xls_get_row_height(sheet(), 8, nullptr), 290u);   // hard
  EXPECT_EQ(xls_get_row_height(sheet(), 2, nullptr), 270u);   // default rows are skipped
  EXPECT_EQ(xls_get_row_height(sheet(), 20, nullptr), 290u);  // not visited
  // Of rows 0 to 9, rows 1 and 6 were fitted, row 8 is hard and the other seven follow the new
  // default: 1890 + 1400 + 290 = 3580.
  EXPECT_EQ(Top(10), 7 * 270 + 700 + 700 + 290);
  // Success with a callback that can only fail shows that no row was measured.
  EXPECT_EQ(xls_fit_all_existing_rows_to_contents(sheet(), 0, Measure::Fail, nullptr), 0u);  // nothing wraps
}

TEST_F(RowsColumns, TheLookupCacheHoldsTheLastRowRead) {
  ASSERT_EQ(xls_set_row_xf(sheet(), 3, 17), 0u);
  xls_enable_drawing_cache(book_->wb());
  uint16_t xf = 0;
  // This read fills the held copy while row 3 is still visible.
  EXPECT_EQ(xls_get_row_xf(sheet(), 3, &xf), 0);
  EXPECT_EQ(xf, 17);
  EXPECT_FALSE(xls_is_row_hidden(sheet(), 3));
  // Behind the cache's back the row becomes hidden: the held copy still answers.
  biff_row_v2 row{};
  int missing = 1;
  ASSERT_EQ(xls_sheet_read_row(sheet(), 3, &row, &missing), 0u);
  row.options |= kRowHidden;
  // The row is written with the cache off and read with it on again, when a copy kept from before
  // would still say visible.
  xls_disable_drawing_cache(book_->wb());
  ASSERT_EQ(xls_sheet_write_row(sheet(), 3, &row), 0u);
  xls_enable_drawing_cache(book_->wb());
  EXPECT_TRUE(xls_is_row_hidden(sheet(), 3));  // enabling again forgets the held row
  book_->wb()->cached_row.options = 0;         // the held copy is what is read while enabled
  EXPECT_FALSE(xls_is_row_hidden(sheet(), 3));
  EXPECT_TRUE(xls_is_row_hidden(book_->sheet(1), 3) == false);  // another sheet is read anew
  xls_disable_drawing_cache(book_->wb());
  // With the cache off the stored record is read, and its hidden bit was untouched by the edit to
  // the held copy.
  EXPECT_TRUE(xls_is_row_hidden(sheet(), 3));
  // A write drops the held row even while enabled.
  xls_enable_drawing_cache(book_->wb());
  // Puts the hidden row into the held copy, so that the write below has something to drop. If the
  // copy survived, the row would still read as hidden afterwards.
  EXPECT_TRUE(xls_is_row_hidden(sheet(), 3));
  row.options = static_cast<uint16_t>(row.options & ~kRowHidden);
  ASSERT_EQ(xls_sheet_write_row(sheet(), 3, &row), 0u);
  EXPECT_FALSE(xls_is_row_hidden(sheet(), 3));
  xls_disable_drawing_cache(book_->wb());
}

}  // namespace
