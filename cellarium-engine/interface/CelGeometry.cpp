// The sheet's geometry as the view lays it out: cells under pixels and their bounds, the header
// labels, sizes and their changes, the saved scroll position, and the row measure of the commands.
#include "cellarium-engine/interface/CelGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/view/CELPane.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

// A coordinate with this value makes cel_cell_bounds answer with the scroll position and the
// header label sizes. It has to be tested before ValidX and ValidY, which refuse negative pixels.
constexpr int32_t kHeaderCorner = -1;
// Ceiling that Resize puts on rows. 8180 twips are 409 points at 20 twips a point; columns are
// held to 0xFFFF instead.
constexpr uint32_t kMaxRowTwips = 8180;

// The range is half open: in a sheet 500 pixels wide, 499 is valid and 500 is not. The view is
// read without a null check, so callers test file->table first, and they enter the sheet first so
// that the size is fresh.
bool ValidX(const cel_file* file, int32_t x) { return x >= 0 && x < file->table->state.sheet_width; }
bool ValidY(const cel_file* file, int32_t y) { return y >= 0 && y < file->table->state.sheet_height; }

// The checks shared by the calls that work on a listed sheet with the view: the sheet made active
// for the call and the view's positions fresh.
class sheet_call {
 public:
  explicit sheet_call(cel_file* file) : file_(file), active_(file) {}
  // The switch comes before the refresh, so that the positions brought up to date are those of the
  // requested sheet. Until this has returned NO_ERROR, sheet() may still name another sheet.
  BrmResult enter(int32_t listed) {
    const BrmResult rc = active_.to(cel_listed_sheet(file_, listed));
    if (rc != NO_ERROR) return rc;
    cel_refresh_stale_view(file_);
    return NO_ERROR;
  }
  xls_sheet_t* sheet() const { return xls_get_active_sheet(file_->workbook); }

 private:
  cel_file* file_;
  cel_sheet_switch active_;
};

// The first row (column) whose far edge lies beyond the pixel: the one shown under it, as the view
// lays the edges out. The pixel must lie within the sheet.
int32_t IndexUnder(const CELState& state, int32_t pixel, bool rows) {
  // Binary search that relies on far edges never decreasing. A hidden row shares its far edge with
  // the row before it and so is passed over: with far edges 20, 20 and 40, pixel 19 gives row 0
  // and pixel 20 gives row 2. A pixel beyond the last edge would end on the last index, hence the
  // precondition.
  int32_t low = 0, high = rows ? kCelLastRow : kCelLastColumn;
  while (low < high) {
    // Rounding down keeps mid below high, so both branches shrink the interval and the loop ends.
    const int32_t mid = low + (high - low) / 2;
    int32_t far = 0;
    if (rows) {
      state.vertical_row_pos(static_cast<uint32_t>(mid), nullptr, &far);
    } else {
      state.horizontal_col_pos(static_cast<uint32_t>(mid), nullptr, &far);
    }
    if (pixel < far) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

// cell_t takes the row first, so y is looked up before x.
cell_t CellUnder(const CELTable* table, int32_t x, int32_t y) {
  return cell_t{IndexUnder(table->state, y, true), IndexUnder(table->state, x, false)};
}

// The merged range around a cell, with its top-left corner first.
cell_rect_t CellRange(xls_sheet_t* sheet, int32_t column, int32_t row) {
  return cel_normalized_range(cel_widen_to_merged(sheet, cell_rect_t{row, column, row, column}));
}

// The labels from the row (column) under from to the one under to, then the closing entry; hidden
// rows are left out and the array shrinks by one for each.
cel_result Labels(cel_file* file, int32_t listed, int32_t from, int32_t to, int32_t* count, cel_label_info** labels,
                  bool rows) {
  cel_call_scope call(file, true);
  if (file == nullptr || count == nullptr || labels == nullptr || file->workbook == nullptr || file->table == nullptr) {
    return generalErrNULLPointer;
  }
  // The switch lives as long as this object, so it has to stay in scope until the last edge has
  // been read from the view.
  sheet_call on(file);
  const BrmResult rc = on.enter(listed);
  if (rc != NO_ERROR) return rc;
  const CELTable* table = file->table;
  // A chart has no labels, and that counts as success. Nothing is allocated here, and
  // cel_release_label_info refuses a count of 0.
  if (table->is_displaying_chart()) {
    *count = 0;
    *labels = nullptr;
    return NO_ERROR;
  }
  const bool valid = rows ? ValidY(file, from) && ValidY(file, to) : ValidX(file, from) && ValidX(file, to);
  if (!valid) return generalErrInvalidParameter;
  const int32_t last_index = rows ? kCelLastRow : kCelLastColumn;
  const int32_t first = IndexUnder(table->state, from, rows);
  const int32_t last = IndexUnder(table->state, to, rows);
  // A to before from would size the array from a negative count.
  if (last < first) return generalErrInvalidParameter;
  // One entry for each index plus the closing one: rows 3 to 5 start with n = 4.
  int32_t n = last - first + 2;
  // The array keeps this size even if n shrinks later. Ownership passes to the caller, who gives
  // it back through cel_release_label_info.
  cel_label_info* out = new (std::nothrow) cel_label_info[static_cast<size_t>(n)];
  if (out == nullptr) return generalErrMemoryError;
  int32_t filled = 0;
  // Throughout the loop n - 1 - filled equals last + 1 - i, so the final slot is reached exactly
  // when i is one past last. For rows 3 to 5 with row 4 hidden, row 3 is stored, row 4 lowers n to
  // 3, row 5 is stored, and row 6 closes the list with a count of 3.
  for (int32_t i = first; filled < n; ++i) {
    // The closing entry can lie one past the sheet's last index, where there is no cell to ask.
    // The last cell is asked instead, and its trailing edge serves as the closing position.
    const uint32_t at = static_cast<uint32_t>(std::min(i, last_index));
    const rect_t r = rows ? table->cell_to_coord(0, at) : table->cell_to_coord(at, 0);
    const int32_t lead = rows ? r.y1 : r.x1, trail = rows ? r.y2 : r.x2;
    if (lead != trail) {
      out[filled++] = cel_label_info{i > last_index ? trail : lead, i};
    } else if (filled == n - 1) {
      // The closing entry is kept even when its row or column is hidden, because it marks where
      // the last label ends.
      out[filled++] = cel_label_info{lead, i};
    } else {
      --n;
    }
  }
  *count = n;
  *labels = out;
  return NO_ERROR;
}

// The refusals of the size changes, on the active sheet; index is a row (rows) or a column.
BrmResult SizeCallChecks(cel_file* file, int32_t index, bool rows) {
  // After NO_ERROR the caller may use file->table and the active sheet without further checks. The
  // missing view is tested last, so a bad index is reported as such even when there is no view.
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  if (file->table != nullptr && file->table->is_displaying_chart()) return generalErrInvalidParameter;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  if (!(rows ? cel_valid_row(index) : cel_valid_column(index))) return generalErrInvalidParameter;
  return file->table == nullptr ? generalErrNULLPointer : NO_ERROR;
}

cel_result Resize(cel_file* file, int32_t index, int32_t delta, bool rows) {
  cel_call_scope call(file, true);
  BrmResult rc = SizeCallChecks(file, index, rows);
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  const CELState& state = file->table->state;
  // Negating in 64 bits keeps the lowest int32_t value valid: -2147483648 becomes 2147483648,
  // which fits uint32_t. The sign is applied again when the twips are added.
  const uint32_t magnitude = static_cast<uint32_t>(delta < 0 ? -int64_t{delta} : int64_t{delta});
  const int64_t twips =
      rows ? state.vertical_pixels_to_twips(magnitude) : state.horizontal_pixels_to_twips(magnitude);
  const uint32_t u = static_cast<uint32_t>(index);
  const int64_t current = rows ? xls_get_row_height(sheet, u, nullptr) : xls_get_col_width(sheet, u, nullptr, nullptr);
  int64_t size = current + (delta < 0 ? -twips : twips);
  // Shrinking to nothing is refused rather than hiding the row or column: taking 300 twips from a
  // row of 300 changes nothing and returns kCelZeroSize.
  if (size <= 0) return kCelZeroSize;
  // Growing past the ceiling is clipped, not refused: a row of 8000 twips enlarged by 600 ends at
  // 8180.
  if (rows) size = std::min<int64_t>(size, kMaxRowTwips);
  size = std::min<int64_t>(size, 0xFFFF);
  // The size that is not being changed is passed as -1, and the index on the other axis as 0.
  rc = rows ? xls_do_change_cell_size(file->cmd, sheet, u, 0, -1, static_cast<int32_t>(size), true)
            : xls_do_change_cell_size(file->cmd, sheet, 0, u, static_cast<int32_t>(size), -1, true);
  // The layout is not redone here. Calls that go through sheet_call refresh a stale view before
  // they read positions.
  if (rc == NO_ERROR) file->view_stale = 1;
  return rc;
}

bool ValidReference(const cel_cell_reference& cell) { return cel_valid_column(cell.column) && cel_valid_row(cell.row); }

// The widest word-wrapped height of the row's cells from first to last, with the view.
BrmResult MeasureWithView(CELTable* table, uint32_t row, uint32_t first, uint32_t last, uint32_t* widest) {
  // The result accumulates into widest, so several column ranges can be measured one after the
  // other. The first cell that fails ends the measure.
  for (uint32_t c = first; c <= last; ++c) {
    uint32_t twips = 0;
    const BrmResult rc = table->get_row_height_with_wordwrapping(static_cast<int32_t>(c), static_cast<int32_t>(row), &twips);
    if (rc != NO_ERROR) return rc;
    *widest = std::max(*widest, twips);
  }
  return NO_ERROR;
}

// Without a view: each cell's font height plus a fifth of it.
BrmResult MeasureByFonts(cel_file* file, xls_sheet_t* sheet, uint32_t row, uint32_t first, uint32_t last,
                         uint32_t* widest) {
  for (uint32_t c = first; c <= last; ++c) {
    xls_read_cell_info info{};
    info.flags = kReadFont;
    const BrmResult rc = xls_read_cell(sheet, c, row, &info, file->locale);
    // A cell that cannot be read or has no font is skipped, so this measure does not fail, unlike
    // the one with the view. A font height of 200 counts as 240.
    if (rc != NO_ERROR || info.font == nullptr) continue;
    *widest = std::max<uint32_t>(*widest, info.font->height + info.font->height / 5u);
  }
  return NO_ERROR;
}

}  // namespace

// Measures the given columns first and the rest of the row only if those stay below the current
// height. With a current height of 300, a result of 360 is returned at once; a result of 240 leads
// to the other columns, and if one of them needs 280 the answer is 280. The context must be the
// cel_file.
BrmResult cel_get_max_row_height_from_table(void* context, xls_sheet_t* sheet, uint32_t row, uint32_t first_column,
                                            uint32_t last_column, uint32_t* height) {
  auto* file = static_cast<cel_file*>(context);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  const uint32_t current = xls_get_row_height(sheet, row, nullptr);
  // The two columns may come in either order.
  const uint32_t lo = std::min(first_column, last_column), hi = std::max(first_column, last_column);
  const uint32_t used_end = xls_sheet_col_count(sheet);
  cel_sheet_switch active(file);
  const bool with_view = file->table != nullptr && file->table->state.params != nullptr;
  // The view measures cells of the active sheet, so the switch is needed just for that path; the
  // font measure reads the sheet it is handed.
  if (with_view && active.to(sheet) != NO_ERROR) return generalErrInvalidParameter;
  // Without a view the default height of a row without cells stays as it is.
  if (!with_view && row == kRowEmptyMeasure) {
    if (height != nullptr) *height = xls_get_default_row_height(sheet);
    return NO_ERROR;
  }
  auto measure = [&](uint32_t first, uint32_t last, uint32_t* widest) -> BrmResult {
    // An empty range is normal here: with 5 used columns and hi = 6, the part to the right would
    // run from 7 to 4.
    if (first > last) return NO_ERROR;
    return with_view ? MeasureWithView(file->table, row, first, last, widest)
                     : MeasureByFonts(file, sheet, row, first, last, widest);
  };
  uint32_t widest = 0;
  BrmResult rc = measure(lo, std::min<uint32_t>(hi, kCelLastColumn), &widest);
  if (rc == NO_ERROR && widest < current) {
    // Without the tests for 0, lo - 1 and used_end - 1 would wrap around to huge unsigned values.
    if (lo > 0) rc = measure(0, lo - 1, &widest);
    if (rc == NO_ERROR && used_end > 0) rc = measure(hi + 1, std::min<uint32_t>(used_end - 1, kCelLastColumn), &widest);
  }
  if (rc != NO_ERROR) return rc;
  if (height != nullptr) *height = widest;
  return NO_ERROR;
}

extern "C" {

cel_result cel_cell_bounds(cel_file* file, int32_t sheet, int32_t x, int32_t y, int32_t* left, int32_t* top,
                           int32_t* width, int32_t* height) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (file->table == nullptr) return generalErrNULLPointer;
  sheet_call on(file);
  const BrmResult rc = on.enter(sheet);
  if (rc != NO_ERROR) return rc;
  const CELTable* table = file->table;
  if (table->is_displaying_chart()) return generalErrInvalidParameter;
  // One coordinate at -1 is enough, whatever the other holds.
  if (x == kHeaderCorner || y == kHeaderCorner) {
    const CELPane& pane = table->panes[kMainPane];
    if (left != nullptr) *left = pane.scroll_x;
    if (top != nullptr) *top = pane.scroll_y;
    if (width != nullptr) *width = table->state.get_label_col0_width();
    if (height != nullptr) *height = table->state.get_label_row0_height();
    return NO_ERROR;
  }
  if (!ValidX(file, x) || !ValidY(file, y)) return generalErrInvalidParameter;
  const cell_t cell = CellUnder(table, x, y);
  // For a cell in a merged range the bounds are those of the whole range.
  cel_range_bounds(file, CellRange(on.sheet(), cell.column, cell.row), left, top, width, height);
  return NO_ERROR;
}

cel_result cel_get_cell_bounds_from_reference(cel_file* file, int32_t sheet, const cel_cell_reference* cell,
                                              int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  // Tested ahead of the pointers, so a bad sheet index is reported first.
  if (cel_listed_sheet(file, sheet) == nullptr) return generalErrInvalidParameter;
  if (cell == nullptr || file->table == nullptr) return generalErrNULLPointer;
  // A reference outside the sheet would read edges the sheet does not have.
  if (!ValidReference(*cell)) return generalErrInvalidParameter;
  sheet_call on(file);
  const BrmResult rc = on.enter(sheet);
  if (rc != NO_ERROR) return rc;
  cel_range_bounds(file, CellRange(on.sheet(), cell->column, cell->row), left, top, width, height);
  return NO_ERROR;
}

cel_result cel_get_cell_reference_at_location(cel_file* file, int32_t sheet, int32_t x, int32_t y,
                                              cel_cell_reference* cell) {
  cel_call_scope call(file, true);
  if (file == nullptr || cell == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (file->table == nullptr) return generalErrNULLPointer;
  sheet_call on(file);
  const BrmResult rc = on.enter(sheet);
  if (rc != NO_ERROR) return rc;
  if (!ValidX(file, x) || !ValidY(file, y)) return generalErrInvalidParameter;
  const cell_t found = CellUnder(file->table, x, y);
  // Any pixel of a merged range answers with its top-left cell: if columns 1 to 2 and rows 1 to 2
  // are merged, a pixel in the cell at 2, 2 gives 1, 1.
  const cell_rect_t range = CellRange(on.sheet(), found.column, found.row);
  *cell = cel_cell_reference{range.first_column, range.first_row};
  return NO_ERROR;
}

cel_result cel_get_row_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                  cel_label_info** labels) {
  return Labels(file, sheet, from, to, count, labels, true);
}

cel_result cel_get_column_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                     cel_label_info** labels) {
  return Labels(file, sheet, from, to, count, labels, false);
}

// Pairs with the new[] in Labels. The caller's pointer is cleared, so releasing the same variable
// again deletes a null pointer, which does nothing.
cel_result cel_release_label_info(int32_t count, cel_label_info** labels) {
  if (labels == nullptr || count <= 0) return generalErrNULLPointer;
  delete[] *labels;
  *labels = nullptr;
  return NO_ERROR;
}

cel_result cel_get_sheet_dimensions(cel_file* file, int32_t sheet, int32_t* used, int32_t* maximum) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  if (used != nullptr) {
    // Counts become last indices, column first and then row, so a count of 0 gives -1. The caller
    // provides room for two values in each array.
    used[0] = static_cast<int32_t>(xls_sheet_col_count(target)) - 1;
    used[1] = static_cast<int32_t>(xls_sheet_row_count(target)) - 1;
  }
  if (maximum != nullptr) {
    uint32_t last_column = 0, last_row = 0;
    xls_sheet_max_dimensions(target, &last_column, &last_row);
    maximum[0] = static_cast<int32_t>(last_column);
    maximum[1] = static_cast<int32_t>(last_row);
  }
  return NO_ERROR;
}

cel_result cel_resize_row(cel_file* file, int32_t row, int32_t delta) { return Resize(file, row, delta, true); }

cel_result cel_resize_column(cel_file* file, int32_t column, int32_t delta) {
  return Resize(file, column, delta, false);
}

// Takes the widest content among the existing cells of the used rows, measured by the view in
// pixels, and stores it as twips. It works on the active sheet, so no switch is made.
cel_result cel_autofit_column(cel_file* file, int32_t column) {
  cel_call_scope call(file, true);
  const BrmResult rc = SizeCallChecks(file, column, false);
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  CELTable* table = file->table;
  const uint32_t rows = xls_sheet_row_count(sheet);
  int32_t widest = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    xls_read_cell_info probe{};
    if (xls_read_cell(sheet, static_cast<uint32_t>(column), r, &probe, file->locale) != NO_ERROR ||
        (probe.flags & kReadCellExists) == 0) {
      continue;
    }
    int32_t width = 0, height = 0;
    table->get_content_size(cell_t{static_cast<int32_t>(r), column}, &width, &height, file->locale);
    widest = std::max(widest, width);
  }
  // A column without measurable content keeps its width, and the call still succeeds.
  if (widest > 0) {
    const uint32_t twips = std::min<uint32_t>(table->state.horizontal_pixels_to_twips(static_cast<uint32_t>(widest)), 0xFFFF);
    const BrmResult changed =
        xls_do_change_cell_size(file->cmd, sheet, 0, static_cast<uint32_t>(column), static_cast<int32_t>(twips), -1, true);
    if (changed != NO_ERROR) return changed;
  }
  file->view_stale = 1;
  return NO_ERROR;
}

cel_result cel_get_saved_sheet_view_offset(cel_file* file, int32_t sheet, cel_cell_reference* offset) {
  cel_call_scope call(file, true);
  if (file == nullptr || offset == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  // The index goes straight to xls_sheet_handle, not through the listed-sheet lookup that the
  // calls above use; the setter below does the same.
  xls_sheet_t* target = xls_sheet_handle(file->workbook, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  biff_window2 window2{};
  xls_sheet_get_WINDOW2(target, &window2);
  // Without frozen panes the scroll position is kept in WINDOW2; with them, the position of the
  // scrolling pane is kept in the pane record.
  if ((window2.options & kWindow2Frozen) == 0) {
    *offset = cel_cell_reference{window2.left_column, window2.top_row};
    return NO_ERROR;
  }
  biff_pane pane{};
  xls_sheet_get_pane(target, &pane);
  *offset = cel_cell_reference{pane.left_column, pane.top_row};
  // With a split after 2 columns and a scrolling pane that starts at column 5, the relative answer
  // is 3 and the absolute one is 5.
  if (!cel_config_get_boolean_configuration_option(CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS)) {
    // Relative to the split; a scrolling pane that starts inside the frozen area counts from 0.
    offset->column = std::max(offset->column - pane.x, 0);
    offset->row = std::max(offset->row - pane.y, 0);
  }
  return NO_ERROR;
}

cel_result cel_set_saved_sheet_view_offset(cel_file* file, int32_t sheet, const cel_cell_reference* offset) {
  cel_call_scope call(file, true);
  if (file == nullptr || offset == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* target = xls_sheet_handle(file->workbook, sheet);
  if (target == nullptr || !ValidReference(*offset)) return generalErrInvalidParameter;
  biff_window2 window2{};
  // The record is read first and written back whole, so that the fields not set here survive. The
  // pane record below is handled the same way.
  xls_sheet_get_WINDOW2(target, &window2);
  if ((window2.options & kWindow2Frozen) == 0) {
    window2.left_column = static_cast<uint16_t>(offset->column);
    window2.top_row = static_cast<uint16_t>(offset->row);
    xls_sheet_set_WINDOW2(target, &window2);
    return NO_ERROR;
  }
  biff_pane pane{};
  xls_sheet_get_pane(target, &pane);
  if (cel_config_get_boolean_configuration_option(CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS)) {
    // The scrolling pane may not start inside the frozen area: with a split after 2 columns, an
    // absolute offset of 1 is stored as 2.
    pane.left_column = static_cast<uint16_t>(std::max<int32_t>(offset->column, pane.x));
    pane.top_row = static_cast<uint16_t>(std::max<int32_t>(offset->row, pane.y));
  } else {
    // Reverses the subtraction of the getter: a relative 3 with a split after 2 columns is stored
    // as 5. The sum can pass the sheet's end even for a valid offset, so it is clipped to the last
    // column before it is narrowed to 16 bits.
    pane.left_column = static_cast<uint16_t>(std::min<int32_t>(offset->column + pane.x, kCelLastColumn));
    pane.top_row = static_cast<uint16_t>(std::min<int32_t>(offset->row + pane.y, kCelLastRow));
  }
  xls_sheet_set_pane(target, &pane);
  return NO_ERROR;
}

}  // extern "C"
