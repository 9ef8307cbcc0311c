#include "cellarium-engine/commands/SheetCommands.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"

xls_sheet_t* xls_cmd_find_sheet(xls_cmd* cmd, const uint16_t* name) {
  if (!cmd->workbook || !name) return nullptr;
  return xls_find_sheet_by_name(cmd->workbook, name, -1);
}

BrmResult xls_cmd_show(xls_cmd* cmd, xls_sheet_t* sheet, const xls_orange& range) {
  BrmResult rc = xls_set_active_sheet(cmd->workbook, sheet);
  if (rc != NO_ERROR) return rc;
  return xls_sheet_set_sel(sheet, range.first_column, range.first_row, range.last_column, range.last_row);
}

xls_sheet_t* xls_cmd_selection(xls_cmd* cmd, xls_orange* selection) {
  xls_sheet_t* sheet = cmd && cmd->workbook ? xls_get_active_sheet(cmd->workbook) : nullptr;
  if (!sheet) return nullptr;
  uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
  xls_sheet_get_sel(sheet, &column, &row, &other_column, &other_row);
  *selection = xls_orange{uint16_t(row), uint16_t(column), uint16_t(other_row), uint16_t(other_column)};
  return sheet;
}

xls_sheet_t* xls_cmd_begin(xls_cmd* cmd, uint32_t kind, log_cmd* command, xls_orange* selection) {
  std::memset(command, 0, sizeof *command);
  command->kind = kind;
  return xls_cmd_selection(cmd, selection);
}

xls_orange xls_cmd_normalised(const xls_orange& r) {
  return xls_orange{std::min(r.first_row, r.last_row), std::min(r.first_column, r.last_column),
                    std::max(r.first_row, r.last_row), std::max(r.first_column, r.last_column)};
}

void xls_cmd_clear_marks(xls_cmd* cmd) { cmd->cut_pending = cmd->copy_pending = 0; }

BrmResult xls_cmd_apply_rename_sheet(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.rename_sheet.from);
  if (!sheet) return generalErrUnknownError;
  return xls_set_sheet_name(sheet, c.rename_sheet.to);
}

namespace {

// A row height recorded for undo: a hard one as it stands; one the row was not given by hand with
// kRowHeightDefaultFlag added, and the flag alone for a row that follows the sheet's default, so
// that undo gives it back as it was and later refits still change it.
// A hidden row is recorded with the height it has when shown.
uint32_t OldRowHeight(xls_sheet_t* sheet, uint32_t row) {
  const uint32_t height = xls_get_row_shown_height(sheet, row);
  if (xls_row_height_is_hard(sheet, row)) return height;
  bool uses_default = false;
  if (xls_row_uses_default_height(sheet, row, &uses_default) != NO_ERROR) uses_default = false;
  if (uses_default || height == 0 || height >= kRowHeightDefaultFlag) return kRowHeightDefaultFlag;
  return kRowHeightDefaultFlag | height;
}

// A size change leaves a hidden row hidden, on either format (setting an .xlsx row's height shows it),
// so that undo, which sets the old height, gives the row back as it was.
BrmResult SetRowHeightKeepingHidden(xls_sheet_t* sheet, uint32_t row, uint32_t height, bool hard) {
  const bool hidden = xls_is_row_hidden(sheet, row);
  const BrmResult rc = xls_set_row_height(sheet, row, height, hard);
  if (rc != NO_ERROR || !hidden || xls_is_row_hidden(sheet, row)) return rc;
  return xls_hide_row(sheet, row, true);
}

}  // namespace

BrmResult xls_cmd_undo_change_cell_size(xls_cmd* cmd, const log_cmd& c) {
  log_cmd back = c;
  auto& size = back.change_cell_size;
  size.to = c.change_cell_size.from;
  // A row recorded with the flag was not sized by hand: it goes back without a hard height.
  if (size.which == 0 && (size.to & kRowHeightDefaultFlag) != 0) {
    const int32_t own = size.to & ~int32_t{kRowHeightDefaultFlag};
    size.to = own != 0 ? own : int32_t{kRowHeightDefaultFlag};
    size.is_hard_size = 0;
  } else if (size.which == 0) {
    size.is_hard_size = 1;
  }
  return xls_cmd_apply_change_cell_size(cmd, back);
}

BrmResult xls_cmd_apply_change_cell_size(xls_cmd* cmd, const log_cmd& c) {
  const auto& size = c.change_cell_size;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, size.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool hard = size.is_hard_size == 1;
  if (size.which == 0) return SetRowHeightKeepingHidden(sheet, uint32_t(size.index), uint32_t(size.to), hard);
  BrmResult rc = xls_set_col_width(sheet, uint32_t(size.index), uint32_t(size.to), hard ? 1 : 0);
  if (rc != NO_ERROR) return rc;
  return xls_fit_all_existing_rows_to_contents(sheet, uint32_t(size.index), cmd->measure_row, cmd->measure_user_data);
}

BrmResult xls_cmd_apply_fit_col(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.fit_col.sheet);
  if (!sheet) return generalErrUnknownError;
  return xls_set_col_width(sheet, uint32_t(c.fit_col.column), uint32_t(c.fit_col.to), 1);
}

BrmResult xls_do_rename_sheet(xls_cmd* cmd, xls_sheet_t* sheet, const uint16_t* new_name) {
  if (!cmd || !sheet || !new_name) return generalErrNULLPointer;
  // The sheet's own name changes with the command: the record keeps a copy of the old one.
  const uint32_t length = ucs2_len(xls_sheet_name(sheet));
  uint16_t* old_name = new (std::nothrow) uint16_t[length + 1];
  if (!old_name) return generalErrMemoryError;
  std::memcpy(old_name, xls_sheet_name(sheet), (size_t{length} + 1) * sizeof(uint16_t));
  log_cmd command;
  std::memset(&command, 0, sizeof command);
  command.kind = lc_rename_sheet;
  command.rename_sheet.from = old_name;
  command.rename_sheet.to = const_cast<uint16_t*>(new_name);
  const BrmResult rc = xls_cmd_record(cmd, &command, nullptr);
  delete[] old_name;
  return rc;
}

BrmResult xls_do_change_cell_size(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t row, uint32_t column, int32_t width,
                                  int32_t height, bool is_hard_size) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  const bool rows = width == -1;
  if ((rows ? row > uint32_t(kLogLastRow) : column > uint32_t(kLogLastColumn)) || (rows ? height : width) < 0) {
    return generalErrInvalidParameter;
  }
  log_cmd command;
  std::memset(&command, 0, sizeof command);
  command.kind = lc_change_cell_size;
  auto& size = command.change_cell_size;
  size.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  size.which = rows ? 0 : 1;
  size.index = int32_t(rows ? row : column);
  uint32_t from = 0;
  if (rows) {
    from = OldRowHeight(sheet, row);
  } else {
    // A hidden column shows 0 wide; its undo gives back the width it shows again when unhidden.
    from = xls_get_col_stored_width(sheet, column);
  }
  size.from = int32_t(from);
  size.to = rows ? height : width;
  size.is_hard_size = is_hard_size ? 1 : 0;
  return xls_cmd_record(cmd, &command, nullptr);
}

BrmResult xls_do_fit_col(xls_cmd* cmd, xls_sheet_t* sheet, int32_t column, int32_t old_width, int32_t new_width) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  constexpr int32_t kLargestWidth = 0xFFFF;
  if (column < 0 || column > kLogLastColumn || old_width < 0 || old_width > kLargestWidth || new_width < 0 ||
      new_width > kLargestWidth) {
    return generalErrInvalidParameter;
  }
  log_cmd command;
  std::memset(&command, 0, sizeof command);
  command.kind = lc_fit_col;
  command.fit_col = {const_cast<uint16_t*>(xls_sheet_name(sheet)), column, old_width, new_width};
  return xls_cmd_record(cmd, &command, nullptr);
}
