/*
 * Applies format changes to single cells, whole rows and whole columns, and checks which XFs and
 * which cells result. Each test starts from an empty workbook, applies a change record, then reads
 * XFs back by position and counts the cells in the sheet's cache. A changed XF is added to the
 * workbook once and shared. Cells are created where a formatted row meets a formatted column,
 * while other empty positions go on reading the row's or column's XF.
 */
#include "cellarium-engine/cells/FormatCells.h"

#include <gtest/gtest.h>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"

namespace {

using officina::test::CellsWorkbook;

class FormatCells : public ::testing::Test {
 protected:
  void SetUp() override { book_ = CellsWorkbook::Empty(); }
  xls_file* wb() { return book_->wb(); }
  xls_sheet_t* sheet() { return book_->sheet(0); }
  uint32_t Cells() { return cel_cell_cache_count(&sheet()->cells); }
  // Gives the XF that applies at a position even when no cell is there, so a caller that cares
  // about the difference passes exists.
  uint16_t XfAt(uint32_t column, uint32_t row, bool* exists = nullptr) {
    xls_read_cell_info info{};
    info.flags = kReadXf;
    EXPECT_EQ(xls_read_cell(sheet(), column, row, &info, nullptr), 0u);
    // The flags go in as the request and come back with kReadCellExists set when the position
    // holds a cell.
    if (exists != nullptr) *exists = (info.flags & kReadCellExists) != 0;
    return info.xf;
  }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(FormatCells, ACellGetsTheChangedXfOnceShared) {
  xls_format_cell_p change{};
  change.alignment_given = 1;
  change.horizontal_alignment = 3;
  const xls_sheet_apos a1{0, 0, 0};
  const xls_sheet_apos b2{0, 1, 1};
  ASSERT_EQ(xls_format_cell(wb(), &a1, &change), 0u);
  ASSERT_EQ(xls_format_cell(wb(), &b2, &change), 0u);
  bool exists = false;
  const uint16_t xf = XfAt(0, 0, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(XfAt(1, 1), xf);
  // The workbook starts with 21 XFs, so 22 means that A1 and B2 share one new XF.
  EXPECT_EQ(wb()->xf_info.count, 22u);
  EXPECT_EQ(wb()->xfs[xf].alignment & 7, 3);
  EXPECT_EQ(wb()->xfs[xf].type_protection & kXfStyle, 0);
  // Again: the XF stays, nothing is written.
  ASSERT_EQ(xls_format_cell(wb(), &a1, &change), 0u);
  EXPECT_EQ(Cells(), 2u);
  const xls_sheet_apos missing_sheet{7, 0, 0};
  EXPECT_EQ(xls_format_cell(wb(), &missing_sheet, &change), generalErrUnknownError);
}

TEST_F(FormatCells, AChangeThatGivesTheCurrentXfWritesNothing) {
  xls_format_cell_p change{};
  change.protection = 0x01;  // lock: XF 15 is locked already, but the change sets the protection-used bit
  biff_xf target = wb()->xfs[15];
  ASSERT_EQ(apply_changes_to_xf(wb(), &change, &target), 0u);
  // An empty change leads back to the XF that C3 already reads, so no cell is made to hold it.
  xls_format_cell_p nothing{};
  const xls_sheet_apos c3{0, 2, 2};
  ASSERT_EQ(xls_format_cell(wb(), &c3, &nothing), 0u);
  EXPECT_EQ(Cells(), 0u);
}

TEST_F(FormatCells, FormattingARowReachesFormattedColumnsAndExistingCells) {
  ASSERT_EQ(xls_set_col_xf(sheet(), 3, 20), 0u);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1);
  // The cell at column 5, row 9 puts columns 0 and 4 inside the used range, which makes the checks
  // for absent cells further down meaningful.
  ASSERT_EQ(xls_write_cell(sheet(), 5, 9, &info, nullptr), 0u);  // used range up to column 5
  xls_value_double(&info.value, 2);
  ASSERT_EQ(xls_write_cell(sheet(), 1, 2, &info, nullptr), 0u);
  xls_format_cell_p change{};
  change.fill_given = 1;
  change.fill_colour = 10;
  ASSERT_EQ(xls_format_row(sheet(), 2, &change), 0u);
  uint16_t row_xf = 0;
  // The row and column getters return 0 when a format is set and 1 when there is none.
  EXPECT_EQ(xls_get_row_xf(sheet(), 2, &row_xf), 0);
  EXPECT_EQ(wb()->xfs[row_xf].fill_colours & 0x7F, 10);
  bool exists = false;
  const uint16_t at3 = XfAt(3, 2, &exists);
  EXPECT_TRUE(exists);  // column 3 has a format: the intersection gets a cell
  EXPECT_NE(at3, 20);
  EXPECT_EQ(wb()->xfs[at3].fill_colours & 0x7F, 10);
  // The XF at the crossing is built from the column's XF 20: the fill changes and the alignment is
  // kept.
  EXPECT_EQ(wb()->xfs[at3].alignment, wb()->xfs[20].alignment);
  EXPECT_EQ(wb()->xfs[XfAt(1, 2)].fill_colours & 0x7F, 10);  // the existing cell
  XfAt(0, 2, &exists);
  EXPECT_FALSE(exists);
  XfAt(4, 2, &exists);
  EXPECT_FALSE(exists);
  // The two cells written above, plus the new one where row 2 meets column 3.
  EXPECT_EQ(Cells(), 3u);
  EXPECT_EQ(XfAt(4, 2), row_xf);  // empty positions read the row's format
}

TEST_F(FormatCells, FormattingAColumn) {
  ASSERT_EQ(xls_set_row_xf(sheet(), 4, 17), 0u);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1);
  // Stretches the used rows to row 6, so that row 5 lies inside them but has neither a format nor
  // a cell in column 2.
  ASSERT_EQ(xls_write_cell(sheet(), 0, 6, &info, nullptr), 0u);
  xls_value_double(&info.value, 1);
  ASSERT_EQ(xls_write_cell(sheet(), 2, 1, &info, nullptr), 0u);
  xls_format_cell_p change{};
  change.protection = 0x04;  // wrap
  ASSERT_EQ(xls_format_column(sheet(), 2, &change), 0u);
  uint16_t column_xf = 0;
  EXPECT_EQ(xls_get_col_xf(sheet(), 2, &column_xf), 0);
  // Wrap is given in the change's protection byte but ends up in the XF's alignment bits.
  EXPECT_NE(wb()->xfs[column_xf].alignment & kXfWrap, 0);
  bool exists = false;
  EXPECT_NE(wb()->xfs[XfAt(2, 4, &exists)].alignment & kXfWrap, 0);
  EXPECT_TRUE(exists);  // the formatted row 4 meets the column
  EXPECT_NE(wb()->xfs[XfAt(2, 1)].alignment & kXfWrap, 0);
  XfAt(2, 5, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(XfAt(2, 5), column_xf);
  // Columns run from 0 to 255 and rows from 0 to 65535, so these are the first indexes past the
  // end.
  EXPECT_EQ(xls_format_column(sheet(), 256, &change), generalErrUnknownError);
  EXPECT_EQ(xls_format_row(sheet(), 65536, &change), generalErrUnknownError);
}

TEST_F(FormatCells, UnsupportedCellsRefuseFormatChanges) {
  const xls_apos_sheet position{sheet(), xls_apos{0, 0}};
  ASSERT_EQ(xls_add_unsupported_cell(wb(), &position), 0u);
  xls_format_cell_p change{};
  change.fill_given = 1;
  change.fill_colour = 12;
  const xls_sheet_apos a1{0, 0, 0};
  EXPECT_EQ(xls_format_cell(wb(), &a1, &change), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_format_row(sheet(), 1, &change), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_format_column(sheet(), 1, &change), kCellErrUnsupportedCells);
  uint16_t xf = 0;
  EXPECT_EQ(xls_get_row_xf(sheet(), 1, &xf), 1);
  EXPECT_EQ(xls_get_col_xf(sheet(), 1, &xf), 1);
  // The refusal comes before anything is changed: no row or column format, no XF beyond the first
  // 21 and no cell.
  EXPECT_EQ(wb()->xf_info.count, 21u);
  EXPECT_EQ(Cells(), 0u);
}

}  // namespace
