// Inserting and deleting whole rows, whole columns and sheets. The workbook store moves the cells,
// references and everything on the shifted rows and columns; the commands name the sheet, check the
// operands, keep the clipboard marks consistent and record what they did. None of them can be
// undone: undo refuses them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool WholeRows(const log_cmd& c) { return c.cells.column == -1 && c.cells.row >= 0; }
bool WholeColumns(const log_cmd& c) { return c.cells.row == -1 && c.cells.column >= 0; }

// Exactly one of row and column is -1 and the other a place on the sheet; the count is at least 1.
// A deletion must end on the sheet; an insertion that would push rows (columns) past the end gets
// the store's own refusal. A command the journal could not read back is never recorded.
BrmResult CheckOperands(int32_t row, int32_t column, int32_t count, bool insert) {
  const bool rows = column == -1 && row >= 0 && row <= kLogLastRow;
  const bool columns = row == -1 && column >= 0 && column <= kLogLastColumn;
  if (!(rows || columns) || count < 1) return generalErrInvalidParameter;
  const int64_t end = int64_t{rows ? row : column} + count;
  if (end <= int64_t{rows ? kLogLastRow : kLogLastColumn} + 1) return NO_ERROR;
  return insert ? kStructErrPushedOff : generalErrInvalidParameter;
}

// The sheet of a structure command made active, or null.
xls_sheet_t* ActiveSheetOf(xls_cmd* cmd, const uint16_t* name) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, name);
  if (sheet && xls_set_active_sheet(cmd->workbook, sheet) != NO_ERROR) return nullptr;
  return sheet;
}

bool HasColumnFormat(xls_sheet_t* sheet, uint32_t first, uint32_t count) {
  for (uint32_t column = first; column < first + count; ++column) {
    uint16_t xf = 0;
    if (xls_get_col_xf(sheet, column, &xf) == 0) return true;
  }
  return false;
}

// The cells of the deleted rows: index = row offset times the sheet's column count plus the column.
BrmResult CaptureRows(xls_cmd* cmd, xls_sheet_t* sheet, int32_t first, int32_t count, log_cmd* command) {
  auto& o = command->cells;
  o.count_len = int32_t(xls_sheet_col_count(sheet));
  if (o.count_len == 0) return NO_ERROR;
  const xls_orange rows{uint16_t(first), 0, uint16_t(first + count - 1), uint16_t(o.count_len - 1)};
  return xls_cmd_capture_values(sheet, rows, cmd->locale, &o.values);
}

// The cells of the deleted columns, with the sheet's row count as stride. The index runs column by
// column (column offset times the row count plus the row): taken row by row it would repeat itself
// when more columns go than the sheet has rows, and pass 2^31 on a sheet of some 46,000 rows.
BrmResult CaptureColumns(xls_cmd* cmd, xls_sheet_t* sheet, int32_t first, int32_t count, log_cmd* command) {
  auto& o = command->cells;
  o.count_len = int32_t(xls_sheet_row_count(sheet));
  if (o.count_len == 0) return NO_ERROR;
  std::vector<log_fbar_xf_cell> all;
  BrmResult rc = NO_ERROR;
  for (int32_t offset = 0; offset < count && rc == NO_ERROR; ++offset) {
    const uint16_t column = uint16_t(first + offset);
    log_fbar_xf_cells one{};
    rc = xls_cmd_capture_values(sheet, xls_orange{0, column, uint16_t(o.count_len - 1), column}, cmd->locale, &one);
    for (uint32_t k = 0; k < one.count; ++k) {
      one.cells[k].index += offset * o.count_len;
      all.push_back(one.cells[k]);
    }
    std::free(one.cells);
  }
  if (rc == NO_ERROR && !all.empty()) {
    o.values.cells = static_cast<log_fbar_xf_cell*>(std::malloc(all.size() * sizeof(log_fbar_xf_cell)));
    rc = o.values.cells ? NO_ERROR : generalErrMemoryError;
  }
  if (rc != NO_ERROR) {
    for (log_fbar_xf_cell& cell : all) std::free(cell.fbar);
    return rc;
  }
  std::copy(all.begin(), all.end(), o.values.cells);
  o.values.count = uint32_t(all.size());
  return NO_ERROR;
}

// Records insert_sheet (before the sheet, or appending when it is null) or delete_sheet. The command
// keeps a copy of the name: the sheet may go while the command is applied.
BrmResult RecordSheetCommand(xls_cmd* cmd, uint32_t kind, xls_sheet_t* sheet, const xls_locale* locale) {
  uint16_t* name = sheet ? ucs2_dup(xls_sheet_name(sheet)) : static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
  if (!name) return generalErrMemoryError;
  log_cmd command;
  std::memset(&command, 0, sizeof command);
  command.kind = kind;
  if (kind == lc_insert_sheet) {
    command.insert_sheet.before = name;
  } else {
    command.delete_sheet.sheet = name;
  }
  const BrmResult rc = xls_cmd_record(cmd, &command, locale);
  std::free(name);
  return rc;
}

// An insert_cells or delete_cells command on the sheet, operands checked.
BrmResult CellsCommand(uint32_t kind, xls_sheet_t* sheet, int32_t row, int32_t column, int32_t count, log_cmd* command) {
  BrmResult rc = CheckOperands(row, column, count, kind == lc_insert_cells);
  if (rc != NO_ERROR) return rc;
  std::memset(command, 0, sizeof *command);
  command->kind = kind;
  command->cells.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  command->cells.row = row;
  command->cells.column = column;
  command->cells.count = count;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_cmd_apply_insert_cells(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = ActiveSheetOf(cmd, c.cells.sheet);
  if (!sheet || c.cells.count < 0) return generalErrUnknownError;
  BrmResult rc = generalErrUnknownError;
  if (WholeRows(c)) {
    rc = xls_sheet_insertrows(sheet, uint32_t(c.cells.row), uint32_t(c.cells.count), cmd->locale);
  } else if (WholeColumns(c)) {
    rc = xls_sheet_insertcols(sheet, uint32_t(c.cells.column), uint32_t(c.cells.count), cmd->locale);
  }
  if (rc == NO_ERROR) xls_cmd_clear_marks(cmd);
  return rc;
}

BrmResult xls_cmd_apply_delete_cells(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = ActiveSheetOf(cmd, c.cells.sheet);
  if (!sheet || c.cells.count < 0) return generalErrUnknownError;
  const uint32_t count = uint32_t(c.cells.count);
  BrmResult rc = generalErrUnknownError;
  if (WholeRows(c)) {
    rc = xls_sheet_deleterows(sheet, uint32_t(c.cells.row), count, cmd->locale);
  } else if (WholeColumns(c)) {
    const uint32_t first = uint32_t(c.cells.column);
    const bool formatted = HasColumnFormat(sheet, first, count);
    rc = xls_sheet_deletecols(sheet, first, count, cmd->locale);
    // Text that wrapped in narrower columns, or a column format that set a taller font, may no
    // longer need the rows' heights.
    const uint32_t columns = std::min<uint32_t>(xls_sheet_col_count(sheet), kLogLastColumn);
    if (rc == NO_ERROR) rc = xls_cmd_fit_all_rows(cmd, sheet, 1, formatted ? 1 : 0, 0, columns);
  }
  if (rc == NO_ERROR) xls_cmd_clear_marks(cmd);
  return rc;
}

BrmResult xls_cmd_apply_insert_sheet(xls_cmd* cmd, const log_cmd& c, const xls_locale* locale) {
  if (!cmd->workbook) return generalErrUnknownError;
  xls_sheet_t* before = nullptr;
  if (c.insert_sheet.before && c.insert_sheet.before[0] != 0) {
    before = xls_cmd_find_sheet(cmd, c.insert_sheet.before);
    if (!before) return generalErrUnknownError;
  }
  xls_sheet_t* made = nullptr;
  BrmResult rc = xls_sheet_insertnew(cmd->workbook, before, &made, locale);
  if (rc != NO_ERROR) return rc;
  return xls_set_active_sheet(cmd->workbook, made);
}

BrmResult xls_cmd_apply_delete_sheet(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.delete_sheet.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = xls_sheet_delete(cmd->workbook, sheet, cmd->locale);
  if (rc != NO_ERROR && xls_sheet_index(cmd->workbook, sheet) >= 0) return rc;
  // The store releases the sheet once it has left the list: no mark may keep pointing at it.
  if (cmd->clip_sheet == sheet) {
    xls_cmd_clear_marks(cmd);
    cmd->clip_sheet = nullptr;
  }
  return rc;
}

BrmResult xls_do_insert_cells(xls_cmd* cmd, xls_sheet_t* sheet, int32_t row, int32_t column, int32_t count) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  log_cmd command;
  const BrmResult rc = CellsCommand(lc_insert_cells, sheet, row, column, count, &command);
  return rc != NO_ERROR ? rc : xls_cmd_record(cmd, &command, nullptr);
}

BrmResult xls_do_delete_cells(xls_cmd* cmd, xls_sheet_t* sheet, int32_t row, int32_t column, int32_t count) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  log_cmd command;
  BrmResult rc = CellsCommand(lc_delete_cells, sheet, row, column, count, &command);
  if (rc != NO_ERROR) return rc;
  const bool rows = column == -1;
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < count; ++k) {
    uint32_t size = 0;
    if (rows) {
      xls_cmd_keep_row_height(nullptr, sheet, uint32_t(row + k), 0, 0, &size);
    } else {
      size = xls_get_col_width(sheet, uint32_t(column + k), nullptr, nullptr);
    }
    sizes.push_back(int32_t(size));
  }
  command.cells.size_array = log_int_list{sizes.data(), uint32_t(sizes.size())};
  rc = rows ? CaptureRows(cmd, sheet, row, count, &command) : CaptureColumns(cmd, sheet, column, count, &command);
  if (rc == NO_ERROR) rc = xls_cmd_record(cmd, &command, nullptr);
  xls_cmd_free_cells(&command.cells.values);
  return rc;
}

BrmResult xls_do_insert_sheet(xls_cmd* cmd, uint32_t index, const xls_locale* locale) {
  if (!cmd) return generalErrNULLPointer;
  if (!cmd->workbook) return generalErrUnknownError;
  const bool append = index >= xls_sheet_count(cmd->workbook);
  return RecordSheetCommand(cmd, lc_insert_sheet, append ? nullptr : xls_sheet_handle(cmd->workbook, int32_t(index)),
                            locale);
}

BrmResult xls_do_delete_sheet(xls_cmd* cmd, xls_sheet_t* sheet) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  return RecordSheetCommand(cmd, lc_delete_sheet, sheet, nullptr);
}
