// The sheet view's scale and geometry: both twips formulas, saturation instead of wrapping, edges
// converted one by one, the two hit tests, scrolling limits and the view rectangle.
#include "cellarium-engine/view/tests/ViewTestSheet.h"

namespace view_test {
namespace {

struct Conversion {
  uint32_t value;
  uint32_t dpi;
  uint32_t zoom;
  uint32_t expected;
};

TEST(ViewGeometry, TwipsToPixelsByBothFormulas) {
  const Conversion cases[] = {
      {255, 72, 100, 12},         // 255 x 72 / 20 = 918, / 72 = 12
      {300, 72, 133, 19},         // 1080 x 1.33 = 1436, / 72 = 19
      {480, 72, 100, 24},         // the row-label column
      {2000000, 72, 100, 100000},  // the second formula: zoom(100000) x 72 / 72
      {2000000, 96, 100, 133333},  // 100000 x 96 / 72
      {999999, 10000, 100, 6944437},  // 999999 x 10000 needs 64 bits: 499999500 / 72
      {4000000000u, 144, 2000, 0xFFFFFFFFu},  // held at the top instead of wrapping
      {0, 72, 100, 0},
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(c.expected, cel_twips_to_pixels(c.value, c.dpi, c.zoom)) << c.value << " " << c.dpi << " " << c.zoom;
  }
}

TEST(ViewGeometry, PixelsToTwipsByBothFormulas) {
  const Conversion cases[] = {
      {12, 72, 100, 240},
      {19, 72, 133, 285},             // 27360 x 100 / 133 = 20571, / 72 = 285
      {1000000, 72, 100, 19998720},   // reverse_zoom(1000000 / 72 = 13888) x 1440
      {4000000, 72, 1, 0xFFFFFFFFu},  // 5555500 x 1440 does not fit: held
      {12, 72, 0, 24000},             // zoom 0 reads as 1 percent instead of dividing by zero
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(c.expected, cel_pixels_to_twips(c.value, c.dpi, c.zoom)) << c.value << " " << c.dpi << " " << c.zoom;
  }
}

TEST(ViewGeometry, EdgesAreConvertedOneByOne) {
  Sheet s;
  // Columns of 254 twips: at 72 dpi each is 12.7 pixels, so each edge is converted on its own from
  // its twips position and pixel widths alternate between 12 and 13 without drifting.
  for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(NO_ERROR, xls_set_col_width(s.sheet(), c, 254, 1));
  for (uint32_t c = 0; c < 4; ++c) {
    uint32_t left = 0, right = 0;
    xls_get_col_width(s.sheet(), c, &left, &right);
    int32_t l = 0, r = 0;
    s.table->state.horizontal_col_pos(c, &l, &r);
    EXPECT_EQ(static_cast<int32_t>(left * 72 / 20 / 72), l) << c;
    EXPECT_EQ(static_cast<int32_t>(right * 72 / 20 / 72), r) << c;
  }
  // Edges at 0, 12.7 and 25.4 pixels: the first two columns are 12 and 13 pixels wide.
  int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
  s.table->state.horizontal_col_pos(0, &l1, &r1);
  s.table->state.horizontal_col_pos(1, &l2, &r2);
  EXPECT_EQ(r1, l2);
  EXPECT_NE(r1 - l1, r2 - l2) << "equal twips, pixel widths differ by one";
  EXPECT_EQ(24, s.table->state.get_label_col0_width());
  EXPECT_EQ(static_cast<int32_t>(cel_twips_to_pixels(xls_get_default_row_height(s.sheet()), 72, 100)),
            s.table->state.get_label_row0_height());
}

TEST(ViewGeometry, ViewRectangleAndScrolling) {
  Sheet s;
  s.Attach();
  s.table->set_rect(0, 0, 799, 479);
  EXPECT_EQ(800, s.table->view.x2);
  EXPECT_EQ(480, s.table->view.y2);
  EXPECT_EQ(0, s.table->view.x1);
  s.table->update_panes();
  s.table->move_offset(-5, 10);
  EXPECT_EQ(0, s.table->panes[kMainPane].scroll_x);
  EXPECT_EQ(10, s.table->panes[kMainPane].scroll_y);
  s.table->move_offset(s.table->state.sheet_width + 50, 0);
  EXPECT_EQ(s.table->state.sheet_width - 1, s.table->panes[kMainPane].scroll_x);
  const rect_t none = s.table->cell_to_coord(0xFFFFFFFFu, 4);
  EXPECT_EQ(0, none.x1 | none.y1 | none.x2 | none.y2);
  s.table->move_offset(10, 20);
  const rect_t b2 = s.table->cell_to_coord(1, 1);
  EXPECT_EQ(s.ColumnLeft(1) - 10, b2.x1);
  EXPECT_EQ(s.RowTop(1) - 20, b2.y1);
}

TEST(ViewGeometry, TheTwoHitTestsDifferBesideHiddenColumns) {
  Sheet s;
  s.Attach();
  const int32_t b_right = s.ColumnLeft(2);
  const int32_t row1_top = s.RowTop(1);
  uint16_t column = 0, row = 0;
  // On a column's right edge both give the next column; on a row's bottom edge the next row.
  ASSERT_EQ(NO_ERROR, s.table->pixel_to_cell(b_right, row1_top, &column, &row));
  EXPECT_EQ(2, column);
  EXPECT_EQ(1, row);
  cell_t cell = s.table->coord_to_cell(b_right, row1_top);
  EXPECT_EQ(2, cell.column);
  EXPECT_EQ(1, cell.row);
  ASSERT_EQ(NO_ERROR, xls_hide_col(s.sheet(), 2, true));
  ASSERT_EQ(b_right, s.ColumnLeft(3)) << "a hidden column takes no room";
  ASSERT_EQ(NO_ERROR, s.table->pixel_to_cell(b_right, row1_top, &column, &row));
  EXPECT_EQ(2, column) << "its left edge is not left of the point";
  cell = s.table->coord_to_cell(b_right, row1_top);
  EXPECT_EQ(3, cell.column);
  // Beyond the sheet.
  EXPECT_EQ(generalErrUnknownError, s.table->pixel_to_cell(s.table->state.sheet_width + 5, 0, &column, &row));
  EXPECT_EQ(256, s.table->coord_to_cell(0x7FFFFFFF, 0).column);
}

TEST(ViewGeometry, ZoomAndResolutionChangeTheExtents) {
  Sheet s;
  s.Attach();
  const int32_t width = s.table->state.sheet_width;
  s.table->set_zoom_percentage(200);
  EXPECT_NEAR(2 * width, s.table->state.sheet_width, 256);
  s.table->set_dpi(144, 144);
  s.table->update_cache_on_sheet_change();
  EXPECT_NEAR(4 * width, s.table->state.sheet_width, 512);
  EXPECT_EQ(144u, s.table->chart.vertical_dpi());
  EXPECT_EQ(200u, s.table->chart.zoom_percentage());
}

}  // namespace
}  // namespace view_test
