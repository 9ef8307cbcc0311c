// The sheet geometry: refusals of every entry point, bounds of cells and merged ranges from pixels
// and references, header labels over hidden rows and columns, sizes and their limits, and the saved
// scroll position with a frozen split.
#include <string>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/CelGeometry.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/view/CELTable.h"

namespace {

using namespace entry_test;

// The fields start at -1, so an output that a call leaves alone stands out in a comparison.
struct Bounds {
  int32_t left = -1, top = -1, width = -1, height = -1;
};

// The helpers are of two kinds: some go through the cel_ calls under test, while the twip readers
// and Freeze go to the workbook itself, to check or prepare what those calls see.
class Geometry : public EntryTest {
 protected:
  Bounds FromReference(int32_t sheet, int32_t column, int32_t row) {
    Bounds b;
    const cel_cell_reference cell = Ref(column, row);
    EXPECT_EQ(0u, cel_get_cell_bounds_from_reference(file, sheet, &cell, &b.left, &b.top, &b.width, &b.height));
    return b;
  }
  Bounds AtPixel(int32_t sheet, int32_t x, int32_t y) {
    Bounds b;
    EXPECT_EQ(0u, cel_cell_bounds(file, sheet, x, y, &b.left, &b.top, &b.width, &b.height));
    return b;
  }
  // Copies the labels into a vector and gives the engine's array back at once, so the tests own
  // what they compare. The array is released just for a count above 0, because a release with
  // count 0 is refused.
  std::vector<cel_label_info> Labels(bool rows, int32_t sheet, int32_t from, int32_t to) {
    int32_t count = -1;
    cel_label_info* labels = nullptr;
    const cel_result rc = rows ? cel_get_row_label_info(file, sheet, from, to, &count, &labels)
                               : cel_get_column_label_info(file, sheet, from, to, &count, &labels);
    EXPECT_EQ(0u, rc);
    std::vector<cel_label_info> out(labels, labels + (count > 0 ? count : 0));
    if (count > 0) EXPECT_EQ(0u, cel_release_label_info(count, &labels));
    EXPECT_EQ(nullptr, labels);
    return out;
  }
  // Reads the stored height without the cel_ layer, so a resize is checked against the workbook
  // and not against the pixel geometry. The current workbook is set for the time of the read.
  uint32_t RowTwips(int32_t sheet_index, uint32_t row) {
    current_wb_scope scope(file->workbook);
    return xls_get_row_height(xls_sheet_handle(file->workbook, sheet_index), row, nullptr);
  }
  uint32_t ColumnTwips(int32_t sheet_index, uint32_t column) {
    current_wb_scope scope(file->workbook);
    return xls_get_col_width(xls_sheet_handle(file->workbook, sheet_index), column, nullptr, nullptr);
  }
  // Frozen panes with the split after x columns and y rows.
  void Freeze(int32_t sheet_index, uint16_t x, uint16_t y) {
    current_wb_scope scope(file->workbook);
    xls_sheet_t* sheet = xls_sheet_handle(file->workbook, sheet_index);
    // WINDOW2 is read, given the frozen bit and written back, so the sheet's other view options
    // stay as they are.
    biff_window2 window2{};
    xls_sheet_get_WINDOW2(sheet, &window2);
    window2.options |= kWindow2Frozen;
    xls_sheet_set_WINDOW2(sheet, &window2);
    // The order is split column, split row, top row, left column: the row comes before the column
    // in the second pair. The scrolling pane thus starts right at the split.
    const biff_pane pane{x, y, y, x, kPaneLowerRight};
    xls_sheet_set_pane(sheet, &pane);
  }
};

// Codes for the same mistake differ between calls: without a document the bounds calls give
// kNoDocument, while labels, dimensions, resizing and autofit give kNull. A caller that tells
// these apart depends on the rows below.
TEST_F(Geometry, Refusals) {
  int32_t v = 0, pair[2] = {0, 0};
  cel_label_info* labels = nullptr;
  cel_cell_reference out{};
  // The first references past the sheet, which has columns 0 to 255 and rows 0 to 65535.
  const cel_cell_reference a1 = Ref(0, 0), outside = Ref(256, 0), below = Ref(0, 65536);
  // Pixel size of the whole sheet. The last valid pixel is one less, so the width and height
  // themselves must be refused.
  const int32_t width = file->table->state.sheet_width, height = file->table->state.sheet_height;
  const uint32_t a_width = ColumnTwips(0, 0), row1 = RowTwips(0, 0);
  // x = -2 is refused by cel_cell_bounds, but -1 is not in the table for it: that value asks for
  // the header corner. For cel_get_cell_reference_at_location -1 is already outside.
  RunTable({
      {"bounds null file", [&] { return cel_cell_bounds(nullptr, 0, 1, 1, &v, &v, &v, &v); }, kNull},
      {"bounds no document", [&] { return cel_cell_bounds(empty, 0, 1, 1, &v, &v, &v, &v); }, kNoDocument},
      {"bounds unlisted", [&] { return cel_cell_bounds(file, 4, 1, 1, &v, &v, &v, &v); }, kInvalid},
      {"bounds x at the width", [&] { return cel_cell_bounds(file, 0, width, 1, &v, &v, &v, &v); }, kInvalid},
      {"bounds y at the height", [&] { return cel_cell_bounds(file, 0, 1, height, &v, &v, &v, &v); }, kInvalid},
      {"bounds x -2", [&] { return cel_cell_bounds(file, 0, -2, 1, &v, &v, &v, &v); }, kInvalid},
      {"bounds null outs", [&] { return cel_cell_bounds(file, 1, 1, 1, nullptr, nullptr, nullptr, nullptr); }, 0},
      {"reference null file", [&] { return cel_get_cell_bounds_from_reference(nullptr, 0, &a1, &v, &v, &v, &v); }, kNull},
      {"reference no document", [&] { return cel_get_cell_bounds_from_reference(empty, 0, &a1, &v, &v, &v, &v); },
       kNoDocument},
      {"reference unlisted", [&] { return cel_get_cell_bounds_from_reference(file, 5, &a1, &v, &v, &v, &v); }, kInvalid},
      {"reference null", [&] { return cel_get_cell_bounds_from_reference(file, 0, nullptr, &v, &v, &v, &v); }, kNull},
      {"reference column 256", [&] { return cel_get_cell_bounds_from_reference(file, 0, &outside, &v, &v, &v, &v); },
       kInvalid},
      {"reference row 65536", [&] { return cel_get_cell_bounds_from_reference(file, 1, &below, &v, &v, &v, &v); },
       kInvalid},
      {"location null file", [&] { return cel_get_cell_reference_at_location(nullptr, 0, 1, 1, &out); }, kNull},
      {"location null out", [&] { return cel_get_cell_reference_at_location(file, 0, 1, 1, nullptr); }, kNull},
      {"location no document", [&] { return cel_get_cell_reference_at_location(empty, 0, 1, 1, &out); }, kNoDocument},
      {"location unlisted", [&] { return cel_get_cell_reference_at_location(file, 4, 1, 1, &out); }, kInvalid},
      {"location x -1", [&] { return cel_get_cell_reference_at_location(file, 0, -1, 1, &out); }, kInvalid},
      {"location y at the height", [&] { return cel_get_cell_reference_at_location(file, 2, 1, height, &out); },
       kInvalid},
      {"rows null file", [&] { return cel_get_row_label_info(nullptr, 0, 0, 9, &v, &labels); }, kNull},
      {"rows no document", [&] { return cel_get_row_label_info(empty, 0, 0, 9, &v, &labels); }, kNull},
      {"rows null count", [&] { return cel_get_row_label_info(file, 0, 0, 9, nullptr, &labels); }, kNull},
      {"rows null array", [&] { return cel_get_row_label_info(file, 0, 0, 9, &v, nullptr); }, kNull},
      {"rows unlisted", [&] { return cel_get_row_label_info(file, 4, 0, 9, &v, &labels); }, kInvalid},
      {"rows y -1", [&] { return cel_get_row_label_info(file, 0, -1, 9, &v, &labels); }, kInvalid},
      {"rows to before from", [&] { return cel_get_row_label_info(file, 0, 200, 9, &v, &labels); }, kInvalid},
      {"columns to before from", [&] { return cel_get_column_label_info(file, 1, 300, 9, &v, &labels); }, kInvalid},
      {"columns x at the width", [&] { return cel_get_column_label_info(file, 0, 0, width, &v, &labels); }, kInvalid},
      {"release null", [&] { return cel_release_label_info(3, nullptr); }, kNull},
      {"release count 0", [&] { return cel_release_label_info(0, &labels); }, kNull},
      {"dimensions null file", [&] { return cel_get_sheet_dimensions(nullptr, 0, pair, pair); }, kNull},
      {"dimensions no document", [&] { return cel_get_sheet_dimensions(empty, 0, pair, pair); }, kNull},
      {"dimensions unlisted", [&] { return cel_get_sheet_dimensions(file, 4, pair, pair); }, kInvalid},
      {"dimensions null outs", [&] { return cel_get_sheet_dimensions(file, 0, nullptr, nullptr); }, 0},
      {"resize row null file", [&] { return cel_resize_row(nullptr, 0, 5); }, kNull},
      {"resize row no document", [&] { return cel_resize_row(empty, 0, 5); }, kNull},
      {"resize row 65536", [&] { return cel_resize_row(file, 65536, 5); }, kInvalid},
      {"resize row to zero", [&] { return cel_resize_row(file, 0, -100000); }, 0x07371750u},
      {"resize column 256", [&] { return cel_resize_column(file, 256, 5); }, kInvalid},
      {"resize column -1", [&] { return cel_resize_column(file, -1, 5); }, kInvalid},
      {"resize column to zero", [&] { return cel_resize_column(file, 0, -100000); }, 0x07371750u},
      {"autofit null file", [&] { return cel_autofit_column(nullptr, 0); }, kNull},
      {"autofit no document", [&] { return cel_autofit_column(empty, 0); }, kNull},
      {"autofit column 256", [&] { return cel_autofit_column(file, 256); }, kInvalid},
      {"offset get null file", [&] { return cel_get_saved_sheet_view_offset(nullptr, 0, &out); }, kNull},
      {"offset get null out", [&] { return cel_get_saved_sheet_view_offset(file, 0, nullptr); }, kNull},
      {"offset get missing sheet", [&] { return cel_get_saved_sheet_view_offset(file, 5, &out); }, kInvalid},
      {"offset set null file", [&] { return cel_set_saved_sheet_view_offset(nullptr, 0, &a1); }, kNull},
      {"offset set null offset", [&] { return cel_set_saved_sheet_view_offset(file, 0, nullptr); }, kNull},
      {"offset set no document", [&] { return cel_set_saved_sheet_view_offset(empty, 0, &a1); }, kNoDocument},
      {"offset set missing sheet", [&] { return cel_set_saved_sheet_view_offset(file, -1, &a1); }, kInvalid},
      {"offset set outside", [&] { return cel_set_saved_sheet_view_offset(file, 0, &outside); }, kInvalid},
  });
  // The two resizes by -100000 pixels return an error of their own, and the sizes noted before the
  // table must still hold.
  EXPECT_EQ(row1, RowTwips(0, 0)) << "refused resizes change nothing";
  EXPECT_EQ(a_width, ColumnTwips(0, 0));
  // Starts at 1, so the 0 expected below has to come from the call. No refused call may mark the
  // document as changed, nor may the few that succeed.
  uint32_t changed = 1;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(0u, changed);
}

// A chart sheet has no cells: asking for labels succeeds with an empty answer, while bounds,
// resizing and autofit are refused.
TEST_F(Geometry, AChartSheet) {
  const int32_t chart = AddChartSheet();
  int32_t count = -1, v = 0;
  // A pointer that is not null but points to no label. The call has to overwrite it with null,
  // which a pointer starting at null could not show.
  cel_label_info* labels = reinterpret_cast<cel_label_info*>(&count);
  RunTable({
      {"row labels", [&] { return cel_get_row_label_info(file, chart, 0, 10, &count, &labels); }, 0},
      {"bounds", [&] { return cel_cell_bounds(file, chart, 1, 1, &v, &v, &v, &v); }, kInvalid},
  });
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, labels);
  EXPECT_EQ(kNull, cel_release_label_info(count, &labels));
  // Resizing and autofit take no sheet argument and work on the active sheet, so the chart sheet
  // has to be active first.
  ASSERT_EQ(0u, cel_set_active_sheet(file, chart));
  RunTable({
      {"resize", [&] { return cel_resize_row(file, 1, 5); }, kInvalid},
      {"autofit", [&] { return cel_autofit_column(file, 1); }, kInvalid},
  });
}

// Compares merged ranges with the same cells on a sheet without merges. Pixels anywhere in a
// merged range must lead to its first cell and to the bounds of the whole range.
TEST_F(Geometry, BoundsAndCellsUnderPixels) {
  const Bounds b2 = FromReference(kData, 1, 1);
  EXPECT_GT(b2.left, 0);
  EXPECT_GT(b2.width, 0);
  // For "merged B2:C3 at C3" the pixels of column 2, row 2 are tried, B2 (1, 1) must be reported,
  // and the bounds must reach to C3 (2, 2).
  struct Case {
    const char* name;
    int32_t sheet, column, row;       // the cell whose pixels are tried
    int32_t got_column, got_row;      // the cell reported there
    int32_t last_column, last_row;    // the far corner of the bounds
  } cases[] = {
      {"plain B2", kData, 1, 1, 1, 1, 1, 1},
      {"merged B2:C3 at C3", kMerged, 2, 2, 1, 1, 2, 2},
      {"merged E5:F6 at E6", kMerged, 4, 5, 4, 4, 5, 5},
      {"A1", kMerged, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The merged sheet is laid out as the frozen one, which has no merged ranges.
    const int32_t plain_sheet = c.sheet == kMerged ? kFrozen : c.sheet;
    const Bounds cell = FromReference(c.sheet, c.column, c.row);
    const Bounds first = FromReference(plain_sheet, c.got_column, c.got_row);
    const Bounds last = FromReference(plain_sheet, c.last_column, c.last_row);
    EXPECT_EQ(first.left, cell.left) << c.name;
    EXPECT_EQ(first.top, cell.top) << c.name;
    // The width runs from the left edge of the first cell to the right edge of the last one; for
    // E5:F6 that is the widths of E and F together.
    EXPECT_EQ(last.left + last.width - first.left, cell.width) << c.name;
    EXPECT_EQ(last.top + last.height - first.top, cell.height) << c.name;
    // Every corner pixel of the cell maps to the same range.
    const Bounds plain = FromReference(plain_sheet, c.column, c.row);
    // The last pixel of a cell is its width less one; one further would already be the next cell.
    for (int32_t dx : {0, plain.width - 1}) {
      for (int32_t dy : {0, plain.height - 1}) {
        const Bounds at = AtPixel(c.sheet, plain.left + dx, plain.top + dy);
        EXPECT_EQ(cell.left, at.left) << c.name;
        EXPECT_EQ(cell.height, at.height) << c.name;
        // Starts outside the sheet, since {0, 0} would be a right answer for A1 even if the call
        // wrote nothing.
        cel_cell_reference found{-1, -1};
        ASSERT_EQ(0u, cel_get_cell_reference_at_location(file, c.sheet, plain.left + dx, plain.top + dy, &found));
        EXPECT_EQ(c.got_column, found.column) << c.name;
        EXPECT_EQ(c.got_row, found.row) << c.name;
      }
    }
  }
  // x = -1 stands for the corner where the headers meet: it is as wide as the row labels and as
  // high as the column labels, whatever the y of 5 would hit on the sheet.
  const Bounds corner = AtPixel(kData, -1, 5);
  EXPECT_EQ(0, corner.left);
  EXPECT_EQ(0, corner.top);
  EXPECT_EQ(file->table->state.get_label_col0_width(), corner.width);
  EXPECT_EQ(file->table->state.get_label_row0_height(), corner.height);
  // The questions above were about other sheets as well, and asking must not change the active
  // one.
  EXPECT_EQ(0, Active());
}

// A label range from pixel to pixel takes in the rows at both ends, plus one closing entry that
// carries the position where the last one ends.
TEST_F(Geometry, LabelsLeaveHiddenRowsAndColumnsOut) {
  const Bounds r2 = FromReference(kData, 0, 1), r6 = FromReference(kData, 0, 5);
  std::vector<cel_label_info> rows = Labels(true, kData, r2.top, r6.top);
  // Rows 1 to 5 without the hidden 3, and 6 as the closing entry. A gap in the indexes is thus how
  // a caller notices hidden rows.
  const int32_t expected_rows[] = {1, 2, 4, 5, 6};
  // Has to stop the test on failure, because the loop and the lines after it index the vector up
  // to 4.
  ASSERT_EQ(5u, rows.size()) << "row index 3 is hidden";
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(expected_rows[k], rows[k].index) << k;
  EXPECT_EQ(r2.top, rows[0].position);
  EXPECT_EQ(r6.top, rows[3].position);
  EXPECT_EQ(r6.top + r6.height, rows[4].position) << "the closing entry closes row index 5";
  const Bounds e = FromReference(kData, 4, 0), h = FromReference(kData, 7, 0);
  std::vector<cel_label_info> columns = Labels(false, kData, e.left, h.left);
  // Columns E to H without the hidden index 5, closed by 8, whose position is the right edge of H.
  const int32_t expected_columns[] = {4, 6, 7, 8};
  ASSERT_EQ(4u, columns.size()) << "column index 5 is hidden";
  for (size_t k = 0; k < columns.size(); ++k) EXPECT_EQ(expected_columns[k], columns[k].index) << k;
  EXPECT_EQ(h.left + h.width, columns[3].position);
  const int32_t height = file->table->state.sheet_height, width = file->table->state.sheet_width;
  const Bounds last_row = FromReference(kData, 0, 65535), last_column = FromReference(kData, 255, 0);
  // One pixel as both ends, on the very last row: the answer is that row and a closing entry of
  // index 65536, which is no row of the sheet and must not be used as one.
  rows = Labels(true, kData, height - 1, height - 1);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(65535, rows[0].index);
  EXPECT_EQ(65536, rows[1].index);
  EXPECT_EQ(last_row.top + last_row.height, rows[1].position);
  columns = Labels(false, kData, width - 1, width - 1);
  ASSERT_EQ(2u, columns.size());
  EXPECT_EQ(256, columns[1].index);
  EXPECT_EQ(last_column.left + last_column.width, columns[1].position);
}

// The order matters here: the resizes and autofits change the document, and the flag read at the
// end must say so.
TEST_F(Geometry, DimensionsAndSizes) {
  int32_t used[2] = {-1, -1}, maximum[2] = {-1, -1};
  ASSERT_EQ(0u, cel_get_sheet_dimensions(file, kData, used, maximum));
  // Column first, then row, as the last index used and not as a count: data reaches column 3 and
  // row 5. The maximum follows the same rule with 255 and 65535.
  EXPECT_EQ(3, used[0]);
  EXPECT_EQ(5, used[1]);
  EXPECT_EQ(255, maximum[0]);
  EXPECT_EQ(65535, maximum[1]);
  ASSERT_EQ(0u, cel_resize_row(file, 1, 1000000));
  // 8,180 twips are 409 points at 20 twips to the point. Too large a height is cut to that and
  // succeeds, unlike a shrink to nothing, which is refused.
  EXPECT_EQ(8180u, RowTwips(0, 1)) << "a row is held at 8,180 twips";
  const uint32_t before = ColumnTwips(0, 2);
  ASSERT_EQ(0u, cel_resize_column(file, 2, 10));
  // Column widths are stored in 256ths of a character: a twip or two goes.
  EXPECT_NEAR(before + file->table->state.horizontal_pixels_to_twips(10), ColumnTwips(0, 2), 3);
  ASSERT_EQ(0u, cel_resize_column(file, 2, -10));
  // The tolerance is wider than above because two resizes, each with its own rounding, lie between
  // the two widths.
  EXPECT_NEAR(before, ColumnTwips(0, 2), 5);
  const uint32_t empty_width = ColumnTwips(0, 10);
  ASSERT_EQ(0u, cel_autofit_column(file, 10));
  EXPECT_EQ(empty_width, ColumnTwips(0, 10)) << "an empty column stays";
  ASSERT_EQ(0u, cel_autofit_column(file, 3));
  EXPECT_NE(ColumnTwips(0, 3), 0u);
  uint32_t changed = 0;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(1u, changed);
}

// With a frozen split the offset is stored in the pane, either counted from the split or, with
// option 3 on, from the sheet's first cell.
TEST_F(Geometry, SavedOffsetsWithAFrozenSplit) {
  struct Case {
    const char* name;
    bool absolute;
    cel_cell_reference set;
    // With the split at column 2 and row 3, a relative {3, 4} is stored as 5 and 7. {255, 65535}
    // would pass the edge, is held at the last cell and reads back as 253 and 65532. An absolute
    // {1, 1} lies in the frozen part and is moved to the split, 2 and 3.
    uint16_t stored_column, stored_row;
    cel_cell_reference got;
  } cases[] = {
      {"relative", false, {3, 4}, 5, 7, {3, 4}},
      {"relative held at the sheet", false, {255, 65535}, 255, 65535, {253, 65532}},
      {"absolute", true, {3, 4}, 3, 4, {3, 4}},
      {"absolute inside the split", true, {1, 1}, 2, 3, {2, 3}},
  };
  const int32_t frozen_index = 3;
  cel_cell_reference got{};
  ASSERT_EQ(0u, cel_set_saved_sheet_view_offset(file, frozen_index, &cases[0].set));
  ASSERT_EQ(0u, cel_get_saved_sheet_view_offset(file, frozen_index, &got));
  EXPECT_EQ(3, got.column) << "without a split WINDOW2 holds the offset";
  EXPECT_EQ(4, got.row);
  // Comes after the round trip above, which needs the sheet without a split, and before the cases,
  // which need one.
  Freeze(frozen_index, 2, 3);
  for (const Case& c : cases) {
    ASSERT_EQ(0u, cel_file_set_configuration_bool(file, 3, c.absolute ? 1 : 0));
    ASSERT_EQ(0u, cel_set_saved_sheet_view_offset(file, frozen_index, &c.set)) << c.name;
    biff_pane pane{};
    {
      // The block ends this scope before the next cel_ call, which handles the current workbook
      // itself.
      current_wb_scope scope(file->workbook);
      xls_sheet_get_pane(xls_sheet_handle(file->workbook, frozen_index), &pane);
    }
    EXPECT_EQ(c.stored_column, pane.left_column) << c.name;
    EXPECT_EQ(c.stored_row, pane.top_row) << c.name;
    ASSERT_EQ(0u, cel_get_saved_sheet_view_offset(file, frozen_index, &got)) << c.name;
    EXPECT_EQ(c.got.column, got.column) << c.name;
    EXPECT_EQ(c.got.row, got.row) << c.name;
  }
}

// Measures a row twice, with the view's table and without it, where the height has to come from
// the font alone.
TEST_F(Geometry, RowMeasure) {
  uint32_t with_view = 0, without = 0;
  current_wb_scope scope(file->workbook);
  xls_sheet_t* sheet = xls_sheet_handle(file->workbook, 0);
  ASSERT_EQ(0u, cel_get_max_row_height_from_table(file, sheet, 0, 0, 1, &with_view));
  EXPECT_GT(with_view, 0u);
  EXPECT_EQ(kNull, cel_get_max_row_height_from_table(nullptr, sheet, 0, 0, 1, &without));
  EXPECT_EQ(kNoDocument, cel_get_max_row_height_from_table(empty, sheet, 0, 0, 1, &without));
  CELTable* table = file->table;
  // The table is set aside, not released, and put back right after the call so that the fixture
  // finds it again. The check in between is an EXPECT, which lets the test run on to that line
  // even on failure.
  file->table = nullptr;
  EXPECT_EQ(0u, cel_get_max_row_height_from_table(file, sheet, 0, 1, 0, &without));
  file->table = table;
  // In twips, 20 to the point: 10 points are 200, a fifth of that is 40, together 240.
  EXPECT_EQ(200u + 40u, without) << "a 10-point font and a fifth of it";
}

}  // namespace
