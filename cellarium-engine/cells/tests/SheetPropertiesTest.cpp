/*
 * Tests the sheet-level calls against a small workbook in memory: defaults, used range, selection,
 * frozen panes, names and lookups. The fixture builds an empty workbook and initialises three
 * sheets; the tests then mostly work on the first one, while the other two serve name clashes and
 * lookups. Several tests are sequences in which a later expectation depends on the calls before
 * it, so their steps cannot be reordered freely.
 */
#include "cellarium-engine/cells/SheetProperties.h"

#include <gtest/gtest.h>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using officina::test::CellsWorkbook;
using officina::test::WideName;

// GoogleTest makes a new fixture object for each test, so cells, names and selections set by one
// test do not reach the next.
class SheetProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = CellsWorkbook::Empty();
    // The name and lookup tests count on exactly these three sheets: index 2 is the last valid one
    // and 3 must be refused.
    for (uint32_t k = 0; k < 3; ++k) ASSERT_EQ(xls_sheet_init(wb(), book_->sheet(k)), 0u);
  }
  xls_file* wb() { return book_->wb(); }
  xls_sheet_t* sheet() { return book_->sheet(0); }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(SheetProperties, NewSheetDefaults) {
  EXPECT_EQ(sheet()->bof.build, 10101);
  EXPECT_EQ(sheet()->bof.year, 1997);
  EXPECT_EQ(sheet()->default_column_width, 2048);
  EXPECT_EQ(sheet()->default_row_height, 255);
  biff_window2 window2{};
  xls_sheet_get_WINDOW2(sheet(), &window2);
  EXPECT_EQ(window2.options, 0x00B6);
  EXPECT_EQ(window2.grid_colour, 64);
  uint32_t last_column = 0, last_row = 0;
  xls_sheet_max_dimensions(sheet(), &last_column, &last_row);
  EXPECT_EQ(last_column, 255u);
  EXPECT_EQ(last_row, 65535u);
  // Starting from 9 shows that the call really writes the zeros expected below.
  xls_orange used{9, 9, 9, 9};
  xls_sheet_dimensions(sheet(), &used);
  EXPECT_EQ(used.first_row, 0);
  EXPECT_EQ(used.first_column, 0);
  EXPECT_EQ(used.last_row, 0);
  EXPECT_EQ(used.last_column, 0);
  // Even an empty sheet counts one row and one column, because its used range is the single cell
  // 0, 0.
  EXPECT_EQ(xls_sheet_row_count(sheet()), 1u);
  EXPECT_EQ(xls_sheet_col_count(sheet()), 1u);
}

TEST_F(SheetProperties, UsedRangeFollowsCellsAndTheSelection) {
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1);
  // Column comes before row here, so this is column 4, row 40, while the used range is compared
  // field by field.
  ASSERT_EQ(xls_write_cell(sheet(), 4, 40, &info, nullptr), 0u);
  xls_orange used{};
  xls_sheet_dimensions(sheet(), &used);
  EXPECT_EQ(used.last_column, 4);
  EXPECT_EQ(used.last_row, 40);  // from the INDEX record's row end
  // The selection widens the reported range without any cell being written: columns reach max(4,
  // 9, 7) = 9 and rows max(40, 2, 60) = 60.
  ASSERT_EQ(xls_sheet_set_sel(sheet(), 9, 2, 7, 60), 0u);
  xls_sheet_dimensions(sheet(), &used);
  EXPECT_EQ(used.last_column, 9);
  EXPECT_EQ(used.last_row, 60);
  // Whole columns selected: the selection's far row does not count.
  ASSERT_EQ(xls_sheet_set_sel(sheet(), 1, 0, 1, 65535), 0u);
  // The earlier 9 and 60 are gone again, so the selection's share is worked out from the current
  // selection and not kept.
  xls_sheet_dimensions(sheet(), &used);
  EXPECT_EQ(used.last_row, 40);
  EXPECT_EQ(used.last_column, 4);
  xls_update_sheet_dimensions(sheet(), 2, 1);
  EXPECT_EQ(sheet()->first_row, 1);
  EXPECT_EQ(sheet()->first_column, 2);
}

TEST_F(SheetProperties, SelectionAndFrozenPanesOfASheet) {
  ASSERT_EQ(xls_sheet_set_sel(sheet(), 5, 10, 2, 3), 0u);
  uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
  xls_sheet_get_sel(sheet(), &column, &row, &other_column, &other_row);
  EXPECT_EQ(column, 5u);
  EXPECT_EQ(row, 10u);
  EXPECT_EQ(other_column, 2u);
  EXPECT_EQ(other_row, 3u);
  // Freezing takes its split from the active cell, so the selection has to be set first: row 3 and
  // column 2 become the boundary tested below.
  ASSERT_EQ(xls_sheet_set_sel(sheet(), 2, 3, 2, 3), 0u);
  xls_sheet_freeze_panes(sheet());
  EXPECT_TRUE(xls_is_sheet_frozen(sheet()));
  EXPECT_TRUE(xls_is_row_frozen(sheet(), 3));
  EXPECT_TRUE(xls_is_col_frozen(sheet(), 2));
  biff_pane pane{};
  xls_sheet_get_pane(sheet(), &pane);
  // The raw pane numbers are checked here: 0 is the lower right pane, which takes over when both
  // rows and columns are frozen, and 3 is the upper left one, active again after unfreezing.
  EXPECT_EQ(pane.active_pane, 0);
  xls_sheet_unfreeze_panes(sheet());
  EXPECT_FALSE(xls_is_sheet_frozen(sheet()));
  xls_sheet_get_pane(sheet(), &pane);
  EXPECT_EQ(pane.active_pane, 3);
  xls_set_frozen_hidden_area(sheet(), 12, -4);
  int32_t first = 0, second = 0;
  // Either output may be null, so a caller can ask for one of the two values alone.
  xls_get_frozen_hidden_area(sheet(), &first, nullptr);
  xls_get_frozen_hidden_area(sheet(), nullptr, &second);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, -4);
}

TEST_F(SheetProperties, NamesAndIdentity) {
  EXPECT_EQ(xls_sheet_index(wb(), WideName("sheet2").data(), -1), 1);
  // The length cuts the text to its first six units, "Sheet2"; with -1 the text runs to its
  // terminator.
  EXPECT_EQ(xls_sheet_index(wb(), WideName("Sheet2xyz").data(), 6), 1);
  // A mere prefix of a sheet name must not match.
  EXPECT_EQ(xls_sheet_index(wb(), WideName("Sheet").data(), -1), -1);
  EXPECT_EQ(xls_find_sheet_by_name(wb(), WideName("SHEET3").data(), -1), book_->sheet(2));
  EXPECT_EQ(xls_sheet_handle(wb(), 3), nullptr);
  EXPECT_EQ(xls_sheet_handle(wb(), -1), nullptr);
  EXPECT_EQ(xls_sheet_index(book_->sheet(2)), 2);
  EXPECT_EQ(xls_wb_from_sheet(sheet()), wb());
  EXPECT_EQ(xls_sheet_type(sheet()), 0u);
  EXPECT_TRUE(xls_sheet_is_supported_type(sheet()));
  EXPECT_EQ(cel_file_format(wb()), 0);
  EXPECT_FALSE(xls_is_file_password_protected(wb()));

  struct Case {
    const char* name;
    BrmResult expected;
  } const cases[] = {
      {"SHEET1", 0},                                      // its own name in other case
      {"sheet2", sdmErrSheetNameAlreadyExists},           // another sheet's in other case
      {"", sdmErrSheetNameMustNotBeBlank},
      {"Sales/2024", sdmErrSheetNameHasInvalidChars},
      {"'Q1", sdmErrSheetNameHasInvalidChars},
      {"1234567890123456789012345678901", 0},
      {"12345678901234567890123456789012", sdmErrSheetNameLongerThan31Chars},
      {"Budget", 0},
  };
  // The cases share one sheet, and an accepted name replaces the former one. "SHEET1" has to come
  // first, while the sheet still bears that name in other case, and "Budget" last, because the
  // check after the loop reads it back.
  for (const Case& c : cases) {
    EXPECT_EQ(xls_set_sheet_name(sheet(), WideName(c.name).data()), c.expected) << c.name;
  }
  EXPECT_EQ(ucs2_cmp(xls_sheet_name(sheet()), WideName("Budget").data()), 0);
  EXPECT_EQ(sheet()->stored_name_length, 0u);
  EXPECT_EQ(xls_set_sheet_name(sheet(), nullptr), sdmErrSheetNameMustNotBeBlank);
  EXPECT_EQ(xls_sheet_name(nullptr), nullptr);
}

}  // namespace
