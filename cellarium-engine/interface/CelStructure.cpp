// Inserting and deleting rows and columns of the active sheet, and inserting and deleting sheets,
// each a command. The listed sheets are rebuilt after every sheet insertion or deletion.
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/structure/StructureEdit.h"

namespace {

enum class Edit { kInsert, kDelete };

// Rows (columns) from first, count of them. The count is checked here, before any command is built:
// at 0 or below, or for a deletion past the sheet's end, 0x07370004.
cel_result RowsColumns(cel_file* file, int32_t first, int32_t count, bool rows, Edit edit) {
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  const int32_t last = rows ? kCelLastRow : kCelLastColumn;
  if (sheet == nullptr || !(rows ? cel_valid_row(first) : cel_valid_column(first))) return generalErrInvalidParameter;
  if (count <= 0 || (edit == Edit::kDelete && int64_t{first} + count > int64_t{last} + 1)) {
    return generalErrInvalidParameter;
  }
  const uint16_t action = edit == Edit::kInsert ? (rows ? kProtectInsertRows : kProtectInsertColumns)
                                                : (rows ? kProtectDeleteRows : kProtectDeleteColumns);
  if (!xls_is_action_permitted(sheet, action)) return kCelNotPermitted;
  const int32_t row = rows ? first : -1, column = rows ? -1 : first;
  const BrmResult rc = edit == Edit::kInsert ? xls_do_insert_cells(file->cmd, sheet, row, column, count)
                                             : xls_do_delete_cells(file->cmd, sheet, row, column, count);
  if (rc == NO_ERROR) file->view_stale = 1;
  return rc;
}

// The listed sheets and the view follow a sheet insertion or deletion, whatever its result.
cel_result AfterSheetEdit(cel_file* file, BrmResult rc) {
  const BrmResult listed = cel_file_list_sheets(file);
  cel_refresh_view(file);
  file->view_stale = 1;
  return rc != NO_ERROR ? rc : listed;
}

}  // namespace

extern "C" {

cel_result cel_insert_rows(cel_file* file, int32_t first, int32_t count) {
  cel_call_scope call(file, true);
  return RowsColumns(file, first, count, true, Edit::kInsert);
}

cel_result cel_insert_cols(cel_file* file, int32_t first, int32_t count) {
  cel_call_scope call(file, true);
  return RowsColumns(file, first, count, false, Edit::kInsert);
}

cel_result cel_delete_rows(cel_file* file, int32_t first, int32_t count) {
  cel_call_scope call(file, true);
  return RowsColumns(file, first, count, true, Edit::kDelete);
}

cel_result cel_delete_cols(cel_file* file, int32_t first, int32_t count) {
  cel_call_scope call(file, true);
  return RowsColumns(file, first, count, false, Edit::kDelete);
}

cel_result cel_insert_sheet(cel_file* file, uint32_t sheet) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  const uint32_t listed = file->listed_sheets.count;
  if (listed == 0) return generalErrInvalidParameter;
  // Before the listed sheet's workbook position, or behind the last listed sheet (an index past the
  // end, a negative one included).
  uint32_t index = 0;
  BrmResult rc = cel_listed_to_workbook(file, static_cast<int32_t>(sheet < listed ? sheet : listed - 1), &index);
  if (rc != NO_ERROR) return rc;
  if (sheet >= listed) ++index;
  return AfterSheetEdit(file, xls_do_insert_sheet(file->cmd, index, file->locale));
}

cel_result cel_delete_sheet(cel_file* file, int32_t sheet) {
  cel_call_scope call(file, true);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (cel_edits_locked(file)) return kCelLockedContent;
  xls_sheet_t* target = cel_listed_sheet(file, sheet);
  if (target == nullptr) return generalErrInvalidParameter;
  BrmResult rc = xls_do_delete_sheet(file->cmd, target);
  // The last sheet (or the last visible worksheet) stays: not an error to the caller.
  if (rc == kStructErrOnlySheet || rc == kStructErrOnlyVisible) rc = NO_ERROR;
  return AfterSheetEdit(file, rc);
}

}  // extern "C"
