/*
 * Translates between listed sheet numbers and workbook sheets, and does the shared work on
 * rectangles, text copies and cell bounds. Lookups in both directions go through
 * file->listed_sheets. Cell positions come from the one view in file->table, which follows the
 * active sheet, so work on another sheet goes through cel_sheet_switch, which refreshes the view
 * after each change. Rectangles may arrive with reversed corners, so the merged-range and lock
 * tests normalise them first.
 */
#include "cellarium-engine/interface/CelSheetAccess.h"

#include <algorithm>
#include <cstring>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetChecks.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/util/XlsSimpleArray.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

// Both rectangles must be normalised, as a reversed one would fail these comparisons. Bounds are
// inclusive: rows 2 to 4 and rows 4 to 6 overlap in row 4.
bool Overlaps(const cell_rect_t& a, const cell_rect_t& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_column <= b.last_column &&
         b.first_column <= a.last_column;
}

// Moves the pair outward to cover low..high: the smaller index takes the minimum, the other the
// maximum, so that a reversed pair stays reversed.
void WidenPair(int32_t* first, int32_t* last, int32_t low, int32_t high) {
  // Widening 3, 5 to cover 2 to 8 gives 2, 8; the reversed pair 5, 3 gives 8, 2.
  if (*first <= *last) {
    *first = std::min(*first, low);
    *last = std::max(*last, high);
  } else {
    *first = std::max(*first, high);
    *last = std::min(*last, low);
  }
}

void Put(int32_t* out, int32_t value) {
  if (out != nullptr) *out = value;
}

}  // namespace

BrmResult cel_listed_to_workbook(const cel_file* file, int32_t listed, uint32_t* index) {
  // The sign is tested before the cast, which would turn a negative number into a large unsigned
  // one.
  if (listed < 0 || static_cast<uint32_t>(listed) >= file->listed_sheets.count) return generalErrInvalidParameter;
  *index = *static_cast<const uint32_t*>(xls_array_access(&file->listed_sheets, static_cast<uint32_t>(listed)));
  return NO_ERROR;
}

// Binary search, so listed_sheets must hold its workbook indexes in ascending order. With 0, 2, 3
// listed, index 2 gives 1, while index 1 is not found and gives the count, 3.
int32_t cel_workbook_to_listed(const cel_file* file, uint32_t index) {
  const uint32_t count = file->listed_sheets.count;
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint32_t at = *static_cast<const uint32_t*>(xls_array_access(&file->listed_sheets, mid));
    if (at == index) return static_cast<int32_t>(mid);
    if (at < index) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return static_cast<int32_t>(count);
}

xls_sheet_t* cel_listed_sheet(cel_file* file, int32_t listed) {
  uint32_t index = 0;
  if (cel_listed_to_workbook(file, listed, &index) != NO_ERROR) return nullptr;
  return xls_sheet_handle(file->workbook, static_cast<int32_t>(index));
}

int32_t cel_active_listed(cel_file* file) {
  const int32_t index = xls_sheet_index(xls_get_active_sheet(file->workbook));
  // Without a valid index the answer is the same as for an unlisted sheet.
  if (index < 0) return static_cast<int32_t>(file->listed_sheets.count);
  return cel_workbook_to_listed(file, static_cast<uint32_t>(index));
}

// Records the active sheet at construction, so the object must exist before the active sheet is
// changed.
cel_sheet_switch::cel_sheet_switch(cel_file* file) : file_(file), saved_(xls_get_active_sheet(file->workbook)) {}

cel_sheet_switch::~cel_sheet_switch() {
  // When to() was never called or changed nothing, the saved sheet is still active and the refresh
  // is skipped.
  if (saved_ == nullptr || xls_get_active_sheet(file_->workbook) == saved_) return;
  xls_set_active_sheet(file_->workbook, saved_);
  cel_refresh_view(file_);
}

BrmResult cel_sheet_switch::to(xls_sheet_t* sheet) {
  if (sheet == nullptr) return generalErrInvalidParameter;
  if (sheet == xls_get_active_sheet(file_->workbook)) return NO_ERROR;
  if (xls_set_active_sheet(file_->workbook, sheet) != NO_ERROR) return generalErrInvalidParameter;
  // Until this refresh the view still holds the positions of the sheet that was active before.
  cel_refresh_view(file_);
  return NO_ERROR;
}

void cel_refresh_view(cel_file* file) {
  if (file->table != nullptr) file->table->update_cache_on_sheet_change();
}

void cel_refresh_stale_view(cel_file* file) {
  // The flag puts the work off until positions are needed, and several changes in a row then cost
  // one update.
  if (file->view_stale == 0) return;
  if (file->table != nullptr) file->table->state.update_sheet_extents();
  file->view_stale = 0;
}

namespace {

// Calls visit with each merged range of the sheet, normalised, in stored order.
template <typename Visit>
void EachMergedRange(xls_sheet_t* sheet, Visit visit) {
  xls_simple_array merged{};
  if (xls_get_merged_cells(sheet, &merged) == NO_ERROR) {
    const auto* ranges = static_cast<const cell_rect_t*>(merged.data);
    for (uint32_t k = 0; k < merged.count; ++k) visit(cel_normalized_range(ranges[k]));
  }
  // Runs only after the last visit, because ranges points into the array's data; it also runs when
  // the fetch failed.
  xls_simple_array_free(&merged);
}

}  // namespace

// The rectangle grows during the pass, so later ranges are tested against the widened one and
// earlier ranges are not tested again. In one column, row 0 with ranges 0 to 2 and then 2 to 5
// becomes 0 to 5; stored the other way round, it becomes 0 to 2.
cell_rect_t cel_widen_to_merged(xls_sheet_t* sheet, const cell_rect_t& rect) {
  cell_rect_t out = rect;
  EachMergedRange(sheet, [&out](const cell_rect_t& range) {
    if (!Overlaps(range, cel_normalized_range(out))) return;
    WidenPair(&out.first_row, &out.last_row, range.first_row, range.last_row);
    WidenPair(&out.first_column, &out.last_column, range.first_column, range.last_column);
  });
  return out;
}

bool cel_range_touches_merged(xls_sheet_t* sheet, const cell_rect_t& rect) {
  bool touches = false;
  const cell_rect_t r = cel_normalized_range(rect);
  EachMergedRange(sheet, [&](const cell_rect_t& range) { touches = touches || Overlaps(range, r); });
  return touches;
}

bool cel_valid_column(int32_t column) { return column >= 0 && column <= kCelLastColumn; }

bool cel_valid_row(int32_t row) { return row >= 0 && row <= kCelLastRow; }

void cel_copy_text_count(const uint16_t* text, uint32_t length, uint16_t* buffer, uint16_t* capacity) {
  // A capacity of 0 with a buffer is a length query: capacity - 1 would underflow.
  if (buffer != nullptr && *capacity > 0) {
    // One unit is kept for the terminator: capacity 4 with a text of 10 copies 3 units and then
    // reports 10, which tells the caller that the text was cut.
    const uint32_t copied = std::min<uint32_t>(length, *capacity - 1u);
    if (copied > 0) std::memcpy(buffer, text, copied * sizeof(uint16_t));
    buffer[copied] = 0;
  }
  *capacity = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
}

void cel_copy_text_limited(const uint16_t* text, uint32_t length, uint16_t* buffer, uint16_t* capacity) {
  if (buffer != nullptr) {
    // The terminator comes on top of the capacity here: capacity 4 can write 5 units, and capacity
    // 0 still writes one.
    const uint32_t copied = std::min<uint32_t>(length, *capacity);
    if (copied > 0) std::memcpy(buffer, text, copied * sizeof(uint16_t));
    buffer[copied] = 0;
  }
  *capacity = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
}

void cel_copy_text_size(const uint16_t* text, uint32_t length, uint16_t* buffer, uint32_t capacity, int32_t* full) {
  if (buffer != nullptr && capacity > 0) {
    const uint32_t copied = std::min<uint32_t>(length, capacity - 1u);
    if (copied > 0) std::memcpy(buffer, text, copied * sizeof(uint16_t));
    buffer[copied] = 0;
  }
  // A text of 5 reports 6, the capacity needed for a full copy. The cap keeps the added 1 within
  // int32_t.
  Put(full, static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFE) + 1));
}

bool cel_edits_locked(const cel_file* file) { return xls_has_unsupported_cells(file->workbook); }

BrmResult cel_selection_rect(cel_file* file, cell_rect_t* rect) {
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
  // The selection is delivered column first while cell_rect_t starts with the row, so the values
  // change places below.
  xls_sheet_get_sel(sheet, &column, &row, &other_column, &other_row);
  *rect = cell_rect_t{static_cast<int32_t>(row), static_cast<int32_t>(column), static_cast<int32_t>(other_row),
                      static_cast<int32_t>(other_column)};
  return NO_ERROR;
}

bool cel_range_has_locked_cell(xls_sheet_t* sheet, const cell_rect_t& rect) {
  // Cell locks count only on a protected sheet, and leaving here also avoids the scan.
  if (!xls_is_sheet_protected(sheet)) return false;
  const cell_rect_t r = cel_normalized_range(rect);
  // Stops at the first locked cell; an entire sheet without one costs 65536 x 256 lookups.
  for (int32_t row = r.first_row; row <= r.last_row; ++row) {
    for (int32_t column = r.first_column; column <= r.last_column; ++column) {
      if (xls_cell_locked(sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row))) return true;
    }
  }
  return false;
}

uint16_t cel_format_action(const cell_rect_t& rect) {
  // Columns are tested before rows, which decides the action for a whole sheet.
  if (xls_selection_is_entire_column(rect) != 0) return kProtectFormatColumns;
  if (xls_selection_is_entire_row(rect) != 0) return kProtectFormatRows;
  return kProtectFormatCells;
}

// Needs file->table, which callers check beforehand, and the range's sheet must be the active one.
// A null output pointer is skipped by Put.
void cel_range_bounds(const cel_file* file, const cell_rect_t& range, int32_t* left, int32_t* top, int32_t* width,
                      int32_t* height) {
  const CELTable* table = file->table;
  const cell_rect_t r = cel_normalized_range(range);
  const rect_t first = table->cell_to_coord(static_cast<uint32_t>(r.first_column), static_cast<uint32_t>(r.first_row));
  const rect_t last = table->cell_to_coord(static_cast<uint32_t>(r.last_column), static_cast<uint32_t>(r.last_row));
  const CELPane& pane = table->panes[kMainPane];
  // A cell drawn at 20 with the pane scrolled by 100 lies at 120 on the sheet. Width and height
  // are differences, in which the scroll cancels out.
  Put(left, first.x1 + pane.scroll_x);
  Put(top, first.y1 + pane.scroll_y);
  Put(width, last.x2 - first.x1);
  Put(height, last.y2 - first.y1);
}

BrmResult cel_fill_cell_info(cel_file* file, int32_t listed, uint32_t column, uint32_t row, cel_cell_info* out) {
  if (file->table == nullptr) return generalErrNULLPointer;
  // Its destructor puts the former sheet back on each return below, after the bounds have been
  // worked out.
  cel_sheet_switch active(file);
  const BrmResult rc = active.to(cel_listed_sheet(file, listed));
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  const cell_rect_t cell{static_cast<int32_t>(row), static_cast<int32_t>(column), static_cast<int32_t>(row),
                         static_cast<int32_t>(column)};
  out->sheet = listed;
  out->column = static_cast<int32_t>(column);
  out->row = static_cast<int32_t>(row);
  // A cell inside a merged block gets the bounds of the whole block, while column and row keep the
  // cell asked for.
  cel_range_bounds(file, cel_widen_to_merged(sheet, cell), &out->x, &out->y, &out->width, &out->height);
  return NO_ERROR;
}
