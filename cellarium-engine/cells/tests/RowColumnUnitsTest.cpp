/*
 * Converts stored row heights and column widths to twips and back, working on plain values without
 * a workbook. Row records are read with their hidden and default-height bits taken into account,
 * and changed through a setter that keeps the custom-height option in step.
 */
#include "cellarium-engine/cells/RowColumnUnits.h"

#include <gtest/gtest.h>

namespace {

biff_row_v2 Row(uint16_t height, uint16_t options) {
  biff_row_v2 row{};
  row.height = height;
  row.options = options;
  return row;
}

TEST(RowColumnUnits, EffectiveRowHeight) {
  EXPECT_EQ(xls_row_effective_height(Row(400, 0), false, 255), 400u);
  EXPECT_EQ(xls_row_effective_height(Row(400, kRowHidden), false, 255), 0u);
  EXPECT_EQ(xls_row_effective_height(Row(0x8000, 0x0100), false, 255), 255u);
  // The 0x8000 bit selects the default height passed in, whatever the lower bits hold.
  EXPECT_EQ(xls_row_effective_height(Row(0x8123, 0), false, 300), 300u);
  // With the flag set, a stored height of 0 means the default; without it, 0 stays 0.
  EXPECT_EQ(xls_row_effective_height(Row(0, 0), true, 255), 255u);
  EXPECT_EQ(xls_row_effective_height(Row(0, 0), false, 255), 0u);
}

TEST(RowColumnUnits, ApplyingAHeight) {
  biff_row_v2 row = Row(0x8000, 0x0100);
  xls_row_apply_height(&row, 400, true);
  EXPECT_EQ(row.height, 400);
  EXPECT_EQ(row.options, 0x0100 | kRowCustomHeight);
  xls_row_apply_height(&row, 500, false);
  EXPECT_EQ(row.height, 500);
  EXPECT_EQ(row.options, 0x0100);
  xls_row_apply_height(&row, 600, true);
  xls_row_apply_height(&row, 0x8000, true);  // the default height drops the custom option
  EXPECT_EQ(row.height, 0x8000);
  EXPECT_EQ(row.options, 0x0100);
  xls_row_apply_height(&row, 0x12345, false);
  EXPECT_EQ(row.height, 0xFFFF);
  row = Row(300, kRowHidden);
  xls_row_apply_height(&row, 200, false);  // a hidden row stays hidden
  EXPECT_EQ(row.options & kRowHidden, kRowHidden);
  EXPECT_EQ(xls_row_effective_height(row, false, 255), 0u);
}

TEST(RowColumnUnits, ColumnWidths) {
  struct Case {
    uint16_t width, options;
    bool set;
    uint32_t expected;
  } const cases[] = {
      {0, 0, false, 840},             // no entry: the default width
      {3, 0, true, 840},              // widths up to 3 mean the default
      {4, 0, true, 1},                // 4 * 105 / 256
      {2560, 0, true, 1050},          // ten digits
      {2560, kColumnHidden, true, 0}, // hidden
      {2560, kColumnHidden, false, 840},  // the options of an unset entry do not count
      {0xFFFF, 0, true, 26879},
  };
  for (const Case& c : cases) {
    // The default width is 2048 * 105 / 256 = 840 twips. Fractions are dropped: 65535 * 105 / 256
    // is 26879.6 and gives 26879.
    EXPECT_EQ(xls_column_width_twips(c.width, c.options, c.set, 2048, 105), c.expected) << c.width;
  }
  // The inverse is 1050 * 256 / 105 = 2560. Results too large for 16 bits are capped at 0xFFFF,
  // and a digit width of 0 gives 0.
  EXPECT_EQ(xls_column_width_from_twips(1050, 105), 2560);
  EXPECT_EQ(xls_column_width_from_twips(840, 105), 2048);
  EXPECT_EQ(xls_column_width_from_twips(0, 105), 0);
  EXPECT_EQ(xls_column_width_from_twips(1000000, 105), 0xFFFF);
  EXPECT_EQ(xls_column_width_from_twips(0xFFFFFFFFu, 1), 0xFFFF);
  EXPECT_EQ(xls_column_width_from_twips(1050, 0), 0);
  // Widths go out and back within one twip.
  for (uint32_t twips = 100; twips < 5000; twips += 37) {
    const uint32_t back = xls_column_width_twips(xls_column_width_from_twips(twips, 105), 0, true, 2048, 105);
    // The subtraction is unsigned, so a width that came back larger than it went out would wrap
    // around and fail too.
    EXPECT_LE(twips - back, 1u) << twips;
  }
}

}  // namespace
