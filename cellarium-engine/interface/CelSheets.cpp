// Listing, activating and naming sheets, and the frozen area of a sheet.
#include <algorithm>
#include <string>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

extern "C" {

// Counts the listed sheets only, so the sheet numbers that resolve are 0 to count - 1.
cel_result cel_get_sheet_count(cel_file* file, int32_t* count) {
  cel_call_scope call(file);
  if (file == nullptr || count == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *count = static_cast<int32_t>(file->listed_sheets.count);
  return NO_ERROR;
}

// When the active sheet is not listed, the number returned equals the sheet count, which
// cel_set_active_sheet refuses.
cel_result cel_get_active_sheet(cel_file* file, int32_t* sheet) {
  cel_call_scope call(file, true);
  if (file == nullptr || sheet == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  *sheet = cel_active_listed(file);
  return NO_ERROR;
}

// The change stays after the call, unlike one made through cel_sheet_switch, so the view has to be
// refreshed here explicitly.
cel_result cel_set_active_sheet(cel_file* file, int32_t sheet) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  if (xls_set_active_sheet(file->workbook, target) != NO_ERROR) return generalErrInvalidParameter;
  cel_refresh_view(file);
  return NO_ERROR;
}

// Leaves *index untouched when the sheet is not listed.
cel_result cel_get_workbook_sheet_index(cel_file* file, int32_t sheet, int32_t* index) {
  cel_call_scope call(file, true);
  if (file == nullptr || index == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  uint32_t found = 0;
  const BrmResult rc = cel_listed_to_workbook(file, sheet, &found);
  if (rc != NO_ERROR) return rc;
  *index = static_cast<int32_t>(found);
  return NO_ERROR;
}

// A null buffer asks for the size alone: a six-character name reports 7, terminator included, and
// that is the capacity that copies it whole.
cel_result cel_get_sheet_title(cel_file* file, int32_t sheet, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  const uint16_t* name = xls_sheet_name(cel_listed_sheet(file, sheet));
  if (name == nullptr) {
    // An unlisted sheet has the empty name, and its length is 0 rather than 1.
    if (buffer != nullptr && capacity > 0) buffer[0] = 0;
    if (length != nullptr) *length = 0;
    return NO_ERROR;
  }
  cel_copy_text_size(name, ucs2_len(name), buffer, capacity, length);
  return NO_ERROR;
}

cel_result cel_rename_sheet(cel_file* file, int32_t sheet, const uint16_t* name, int32_t length) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  // Tested before the name and the sheet, so a locked workbook gives kCelLockedContent even when
  // those are wrong.
  if (cel_edits_locked(file)) return kCelLockedContent;
  if (length < 0) return generalErrInvalidParameter;
  if (name == nullptr) return generalErrNULLPointer;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  // The caller's name ends at length and needs no terminator; the copy supplies the one that the
  // rename command receives through c_str.
  std::u16string copy;
  try {
    copy.assign(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    // Turns a failed allocation into a result code, so that this exception does not cross the C
    // interface.
    return generalErrMemoryError;
  }
  return xls_do_rename_sheet(file->cmd, target, reinterpret_cast<const uint16_t*>(copy.c_str()));
}

cel_result cel_get_column_count(cel_file* file, int32_t sheet, int32_t* count) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  if (count == nullptr) return generalErrNULLPointer;
  *count = static_cast<int32_t>(xls_sheet_col_count(target));
  return NO_ERROR;
}

// Gives the frozen area in sheet pixels, measured from its first cell to the cell at the split. A
// sheet that is not frozen gives four zeros and NO_ERROR.
cel_result cel_frozen_pane_info(cel_file* file, int32_t sheet, cel_frozen_pane_rect* rect) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_listed_sheet(file, sheet) == nullptr) return generalErrInvalidParameter;
  if (rect == nullptr || file->table == nullptr) return generalErrNULLPointer;
  // cel_range_bounds measures on the active sheet, so the target has to be active until both calls
  // below are done.
  cel_sheet_switch active(file);
  const BrmResult rc = active.to(cel_listed_sheet(file, sheet));
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* target = xls_get_active_sheet(file->workbook);
  *rect = cel_frozen_pane_rect{0, 0, 0, 0};
  biff_window2 window2{};
  xls_sheet_get_WINDOW2(target, &window2);
  if ((window2.options & kWindow2Frozen) == 0) return NO_ERROR;
  biff_pane pane{};
  xls_sheet_get_pane(target, &pane);
  int32_t first_column = -1, first_row = -1;
  xls_get_frozen_hidden_area(target, &first_column, &first_row);
  // Values left at -1 become 0, so the area then starts at the sheet's first column or row.
  const int32_t column = std::max(first_column, 0), row = std::max(first_row, 0);
  int32_t left = 0, top = 0;
  cel_range_bounds(file, cell_rect_t{row, column, row, column}, &left, &top, nullptr, nullptr);
  int32_t split_left = 0, split_top = 0;
  // The cell at pane.x, pane.y is the first one past the frozen area, so its left and top edges
  // are where that area ends.
  cel_range_bounds(file, cell_rect_t{pane.y, pane.x, pane.y, pane.x}, &split_left, &split_top, nullptr, nullptr);
  rect->x = pane.x == 0 ? 0 : left;
  rect->y = pane.y == 0 ? 0 : top;
  // With left at 0 and split_left at 180 the width is 180. When pane.x is 0 no columns are frozen,
  // and both x and width are 0 whatever was measured; y and height follow pane.y in the same way.
  rect->width = pane.x == 0 ? 0 : split_left - rect->x;
  rect->height = pane.y == 0 ? 0 : split_top - rect->y;
  return NO_ERROR;
}

}  // extern "C"
