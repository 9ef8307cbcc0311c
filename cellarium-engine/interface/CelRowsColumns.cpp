// Hiding, showing and freezing rows and columns of the active sheet, each a command.
#include <algorithm>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/view/CELTable.h"

namespace {

// Checks a request to hide, show, freeze or unfreeze rows or columns and passes it to the file's
// command object. The exported functions open a call scope and go to a shared helper, where a rows
// flag picks the axis; showing everything works out a range and then goes through the same helper
// as hiding. The helpers test for a file, a workbook and locked edits before they issue a command.
// Hiding, showing and freezing act on the active sheet, while unfreezing first switches to the
// sheet it is given.
bool ShowsChart(const cel_file* file) { return file->table != nullptr && file->table->is_displaying_chart(); }

bool Valid(int32_t index, bool rows) { return rows ? cel_valid_row(index) : cel_valid_column(index); }

// Hides or shows the rows (columns) between a and b, in either order.
cel_result HideUnhide(cel_file* file, int32_t a, int32_t b, bool rows, bool hide) {
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  // Both ends are checked before they are sorted, so one bad index refuses the whole request.
  if (ShowsChart(file) || !Valid(a, rows) || !Valid(b, rows)) return generalErrInvalidParameter;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  if (!xls_is_action_permitted(sheet, rows ? kProtectFormatRows : kProtectFormatColumns)) return kCelNotPermitted;
  // The ends may come in either order: 7 and 3 become first 3, last 7.
  const int32_t first = std::min(a, b), last = std::max(a, b);
  // The axis that is not meant gets -1, -1 in place of a range.
  const BrmResult rc = rows ? xls_do_hide_unhide(file->cmd, first, last, -1, -1, hide)
                            : xls_do_hide_unhide(file->cmd, -1, -1, first, last, hide);
  // Set only after the command succeeded; a refused or failed request leaves the view's state
  // alone.
  if (rc == NO_ERROR) file->view_stale = 1;
  return rc;
}

// Shows rows (columns) 0 up to the used count, held at the sheet's last row (column).
cel_result UnhideAll(cel_file* file, bool rows) {
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  // A missing sheet counts as 0 here and is then refused by HideUnhide, which looks the sheet up
  // again.
  const uint32_t used = sheet == nullptr ? 0 : rows ? xls_sheet_row_count(sheet) : xls_sheet_col_count(sheet);
  // The count is used as an index, so the range reaches one past the used rows: 10 used rows give
  // 0 to 10. A full sheet would overshoot by one and is held at the last index.
  const int32_t last = static_cast<int32_t>(std::min<uint32_t>(used, rows ? kCelLastRow : kCelLastColumn));
  return HideUnhide(file, 0, last, rows, false);
}

// Freezes the rows (columns) first to last as the frozen pane, with the split after last.
cel_result Freeze(cel_file* file, uint32_t first, uint32_t last, bool rows) {
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  const uint32_t limit = rows ? kCelLastRow : kCelLastColumn;
  // The split, last + 1, must itself lie on the sheet: at the maximum it would wrap to 0 in the pane.
  if (last < first || first > limit || last >= limit || ShowsChart(file)) return generalErrInvalidParameter;
  if (xls_get_active_sheet(file->workbook) == nullptr) return generalErrInvalidParameter;
  // The command takes the split, not the last frozen index: freezing rows 0 to 2 passes 0 and 3.
  return xls_do_freeze_unfreeze_range(file->cmd, rows, static_cast<int32_t>(first), static_cast<int32_t>(last + 1));
}

cel_result Unfreeze(cel_file* file, int32_t sheet, bool rows) {
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  // Declared at function level so that it is still in force when the command below runs.
  cel_sheet_switch active(file);
  const BrmResult rc = active.to(cel_listed_sheet(file, sheet));
  if (rc != NO_ERROR) return rc;
  // The pair 0, -1 asks for no frozen range. Freeze cannot produce it, since its end is always
  // above its start.
  return xls_do_freeze_unfreeze_range(file->cmd, rows, 0, -1);
}

}  // namespace

extern "C" {

cel_result cel_hide_rows(cel_file* file, int32_t a, int32_t b) {
  cel_call_scope call(file, true);
  return HideUnhide(file, a, b, true, true);
}

cel_result cel_unhide_rows(cel_file* file, int32_t a, int32_t b) {
  cel_call_scope call(file, true);
  return HideUnhide(file, a, b, true, false);
}

cel_result cel_hide_columns(cel_file* file, int32_t a, int32_t b) {
  cel_call_scope call(file, true);
  return HideUnhide(file, a, b, false, true);
}

cel_result cel_unhide_columns(cel_file* file, int32_t a, int32_t b) {
  cel_call_scope call(file, true);
  return HideUnhide(file, a, b, false, false);
}

cel_result cel_unhide_all_rows(cel_file* file) {
  cel_call_scope call(file, true);
  return UnhideAll(file, true);
}

cel_result cel_unhide_all_columns(cel_file* file) {
  cel_call_scope call(file, true);
  return UnhideAll(file, false);
}

// The indexes are unsigned, so a caller's -1 arrives as 4294967295 and fails the limit check in
// Freeze.
cel_result cel_freeze_rows(cel_file* file, uint32_t first, uint32_t last) {
  cel_call_scope call(file, true);
  return Freeze(file, first, last, true);
}

cel_result cel_freeze_columns(cel_file* file, uint32_t first, uint32_t last) {
  cel_call_scope call(file, true);
  return Freeze(file, first, last, false);
}

// The number is a position in the file's sheet list, which cel_listed_sheet translates before the
// switch.
cel_result cel_unfreeze_rows(cel_file* file, int32_t sheet) {
  cel_call_scope call(file, true);
  return Unfreeze(file, sheet, true);
}

cel_result cel_unfreeze_columns(cel_file* file, int32_t sheet) {
  cel_call_scope call(file, true);
  return Unfreeze(file, sheet, false);
}

}  // extern "C"
