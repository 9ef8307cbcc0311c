#include <gtest/gtest.h>

#include <string>

#include "CmdTestSupport.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

using cmd_test::Opened;

// Counts the rows the store asks the command layer's measure to fit.
BrmResult CountingMeasure(void* user_data, xls_sheet_t* sheet, uint32_t row, uint32_t first, uint32_t last,
                          uint32_t* height) {
  ++*static_cast<int*>(user_data);
  return xls_cmd_keep_row_height(nullptr, sheet, row, first, last, height);
}

TEST(FormatCells, RecordsTheOldXfOfEveryCellWithMinusOneWhereNoneWas) {
  Opened s;
  s.Select(1, xls_orange{1, 1, 0, 0});  // Data: only B2 exists
  xls_cmd_format_changes bold{};
  bold.bold = 1;
  ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &bold));
  EXPECT_NE(std::u16string::npos, s.LastLines().find(u"xf_index (-1, -1, -1, 15)"));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  xls_read_cell_info info{};
  ASSERT_EQ(NO_ERROR, xls_read_cell(xls_sheet_handle(s.cmd->workbook, 1), 1, 1, &info, nullptr));
  EXPECT_EQ(15, info.xf);
}

TEST(FormatCells, OnlyFontSizeAndWrapChangesRefitRows) {
  struct Row {
    const char* name;
    void (*set)(xls_cmd_format_changes&);
    bool refits;
  };
  static std::u16string font = u"Arial";
  const Row rows[] = {
      {"fill colour", [](xls_cmd_format_changes& c) { c.cell_color = 1; }, false},
      {"bold", [](xls_cmd_format_changes& c) { c.bold = 1; }, false},
      {"alignment", [](xls_cmd_format_changes& c) { c.halign_left = 1; }, false},
      {"font size", [](xls_cmd_format_changes& c) { c.font_size = 400; }, true},
      {"font", [](xls_cmd_format_changes& c) { c.font = reinterpret_cast<uint16_t*>(&font[0]); }, true},
      {"wrap off", [](xls_cmd_format_changes& c) { c.wordwrap_off = 1; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Opened s;
    int measured = 0;
    s.cmd->measure_row = CountingMeasure;
    s.cmd->measure_user_data = &measured;
    s.Select(0, xls_orange{0, 0, 2, 1});
    xls_cmd_format_changes changes{};
    row.set(changes);
    ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &changes));
    EXPECT_EQ(row.refits, measured > 0);
  }
}

TEST(FormatCells, EntireColumnsAreFormattedAsColumnsAndUndoLeavesNoNewCells) {
  Opened s;
  xls_sheet_t* sheet = s.Select(0, xls_orange{0, 2, 65535, 2});
  xls_cmd_format_changes bold{};
  bold.bold = 1;
  ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &bold));
  EXPECT_EQ(0u, s.LastLines().find(u"format_cols_rows"));
  EXPECT_NE(std::u16string::npos, s.LastLines().find(u"in \"Sheet1\" 1 dim"));
  uint16_t xf = 0;
  EXPECT_EQ(0, xls_get_col_xf(sheet, 2, &xf));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(1, xls_get_col_xf(sheet, 2, &xf));
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  for (uint32_t row = 5; row <= 200; ++row) {
    xls_read_cell_info info{};
    ASSERT_EQ(NO_ERROR, xls_read_cell(sheet, 2, row, &info, nullptr));
    EXPECT_EQ(0, info.flags & kReadCellExists) << row;
  }
}

TEST(ChangeCellSize, UndoRestoresTheOldHeightWithItsHardFlag) {
  Opened s;
  xls_sheet_t* sheet = xls_sheet_handle(s.cmd->workbook, 0);
  ASSERT_TRUE(xls_row_height_is_hard(sheet, 1));
  const uint32_t before = xls_get_row_height(sheet, 1, nullptr);
  ASSERT_EQ(NO_ERROR, xls_do_change_cell_size(s.cmd, sheet, 1, 0, -1, 900, false));
  EXPECT_EQ(900u, xls_get_row_height(sheet, 1, nullptr));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(before, xls_get_row_height(sheet, 1, nullptr));
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(900u, xls_get_row_height(sheet, 1, nullptr));
}

}  // namespace
