#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/commands/CellText.h"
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

namespace {

struct MissingCell {
  const char* name;
  uint16_t row;
  uint16_t column;
  char format;  // 'R' its row's, 'C' its column's, 'D' the sheet's default
};

// A position without a cell reads as its row's format, else its column's, on both formats and
// whatever the read asks for: the XF index the read hands out is that format's, as the format
// display, the captures and the commands take it. The formats are set in the store, as a file may
// hold a row's and a column's format without a cell where they meet (the format command would make
// one); their XFs come from formatting a row and a column of another sheet.
TEST(FormatCells, AMissingCellReadsItsRowsElseItsColumnsFormat) {
  const std::vector<MissingCell> cases = {
      {"in the formatted row", 5, 2, 'R'},
      {"in the formatted column", 9, 4, 'C'},
      {"where both meet: the row's", 5, 4, 'R'},
      {"in neither", 9, 2, 'D'},
  };
  const uint8_t requests[] = {0, kReadXf, kReadNumberFormat | kReadFont, kReadCell};
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    Opened s(format);
    xls_sheet_t* other = s.Select(2, xls_orange{5, 0, 5, 255});
    xls_cmd_format_changes italic{};
    italic.italic = 1;
    ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &italic));
    s.Select(2, xls_orange{0, 4, 65535, 4});
    xls_cmd_format_changes bold{};
    bold.bold = 1;
    ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &bold));
    uint16_t row_xf = 0, column_xf = 0;
    ASSERT_EQ(0, xls_get_row_xf(other, 5, &row_xf));
    xls_get_col_xf(other, 4, &column_xf);
    xls_sheet_t* data = xls_sheet_handle(s.cmd->workbook, 1);  // only B2 and the merged G2:H3 hold cells
    ASSERT_EQ(NO_ERROR, xls_set_row_xf(data, 5, row_xf));
    ASSERT_EQ(NO_ERROR, xls_set_col_xf(data, 4, column_xf));
    const uint16_t default_xf = format == CEL_FORMAT_XLSX ? 0 : 15;
    ASSERT_NE(row_xf, column_xf);
    ASSERT_NE(row_xf, default_xf);
    ASSERT_NE(column_xf, default_xf);
    for (const MissingCell& c : cases) {
      const uint16_t expected = c.format == 'R' ? row_xf : c.format == 'C' ? column_xf : default_xf;
      for (const uint8_t request : requests) {
        SCOPED_TRACE(std::string(c.name) + " asking " + std::to_string(request) +
                     (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)"));
        xls_read_cell_info info{};
        info.flags = request;
        ASSERT_EQ(NO_ERROR, xls_read_cell(data, c.column, c.row, &info, nullptr));
        EXPECT_EQ(0, info.flags & kReadCellExists);
        EXPECT_EQ(expected, info.xf);
        cel_cell_cache_release(info.cell);
      }
      uint16_t xf = 0;
      bool exists = true;
      ASSERT_EQ(NO_ERROR, xls_cmd_cell_xf(data, c.column, c.row, &xf, &exists));
      EXPECT_FALSE(exists);
      EXPECT_EQ(expected, xf);
    }
  }
}

}  // namespace
