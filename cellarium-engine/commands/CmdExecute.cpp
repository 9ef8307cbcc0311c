// The command executor and the replay of a journal when a document is reopened.
#include <cstring>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/model/XlsModel.h"

namespace {

// Applies commands to the workbook and keeps the journal in step with them. A new command goes
// through xls_cmd_record, which executes it and then appends it; a command read back from the
// journal goes through xls_cmd_reapply, which checks it before the same dispatch. xls_do_open_file
// decides whether the journal belongs to the document, opens the workbook and replays what
// follows. They share cmd->position, the journal offset up to which commands are in effect, where
// undo and redo also start their searches.
BrmResult ApplyOpenFile(xls_cmd* cmd, const log_cmd& c) {
  if (!cmd->open) return generalErrInvalidParameter;
  BrmResult rc = cmd->open(cmd->open_user_data, c.open_file.name, &cmd->workbook);
  if (rc == NO_ERROR) xls_cmd_clear_marks(cmd);
  return rc;
}

// The two flags exclude each other, so a new cut ends a pending copy and the reverse. The sheet is
// looked up before any field changes: a name that is not found leaves the earlier mark whole.
BrmResult ApplyClipboardMark(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.clip.sheet);
  if (!sheet) return generalErrUnknownError;
  cmd->cut_pending = c.kind == lc_cut;
  cmd->copy_pending = c.kind == lc_copy;
  cmd->clip_sheet = sheet;
  cmd->clip_range = c.clip.range;
  return NO_ERROR;
}

// Whether the journal's first line is the open_file line of this document; where it ends.
bool JournalBelongs(xls_cmd* cmd, const uint16_t* name, uint32_t checksum, bool match_by_checksum, uint32_t* end) {
  if (xls_get_eof_pos(cmd->log) == 0) return false;
  log_cmd first;
  if (xls_read_log(cmd->log, 0, &first, nullptr) != NO_ERROR) return false;
  bool same = first.kind == lc_open_file;
  if (same && match_by_checksum) {
    // With match_by_checksum the name is ignored, so a document opened under another name still
    // finds its journal; without it the name alone decides.
    same = first.open_file.checksum == checksum;
  } else if (same) {
    const uint16_t* a = first.open_file.name;
    const uint16_t* b = name;
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so "ab" against "abc" compares
    // the terminator with "c" and fails.
    same = *a == *b;
  }
  xls_log_free_cmd(cmd->log, &first);
  *end = 0;
  return same && xls_get_next_pos(cmd->log, end) == NO_ERROR;
}

// Position moves only after a command has been applied and its end found. On failure it therefore
// still names the end of the last good command, which is where xls_do_open_file cuts the journal.
BrmResult Replay(xls_cmd* cmd) {
  for (;;) {
    uint32_t found = 0;
    BrmResult rc = xls_forward_find_rightmost_command_at_same_stage(cmd->log, cmd->position, &found, nullptr);
    if (rc != NO_ERROR) return rc;
    if (found >= xls_get_eof_pos(cmd->log)) return NO_ERROR;
    log_cmd command;
    rc = xls_read_log(cmd->log, found, &command, nullptr);
    if (rc != NO_ERROR) return rc;
    rc = xls_cmd_reapply(cmd, &command);
    // Freed before rc is tested, so a failed command is released too.
    xls_log_free_cmd(cmd->log, &command);
    if (rc != NO_ERROR) return rc;
    uint32_t end = 0;
    rc = xls_cmd_end_of_command(cmd->log, found, &end);
    if (rc != NO_ERROR) return rc;
    cmd->position = end;
  }
}

}  // namespace

// A last line without a line end makes xls_get_next_pos report vfileErrEOF. The line is then
// ended, and the journal's new end is the command's end.
BrmResult xls_cmd_end_of_command(xls_log* log, uint32_t at, uint32_t* end) {
  *end = at;
  BrmResult rc = xls_get_next_pos(log, end);
  if (rc != vfileErrEOF) return rc;
  rc = xls_log_end_last_line(log);
  *end = xls_get_eof_pos(log);
  return rc;
}

BrmResult xls_cmd_execute(xls_cmd* cmd, const log_cmd* command, xls_cmd_parse_error* parse_error,
                          const xls_locale* locale) {
  if (!cmd || !command) return generalErrNULLPointer;
  if (parse_error) *parse_error = xls_cmd_parse_error{};
  switch (command->kind) {
    case lc_open_file: return ApplyOpenFile(cmd, *command);
    // Undo and redo lines are markers that change no cells themselves, so executing one is an
    // error.
    case lc_undo:
    case lc_redo_undo: return generalErrUnknownError;
    case lc_edit_cell: return xls_cmd_apply_edit_cell(cmd, *command, parse_error);
    case lc_clear_cells: return xls_cmd_apply_clear_cells(cmd, *command);
    case lc_format_cells: return xls_cmd_apply_format_cells(cmd, *command);
    case lc_format_cols_rows: return xls_cmd_apply_format_cols_rows(cmd, *command);
    case lc_freeze_unfreeze: return xls_cmd_apply_freeze(cmd, *command);
    case lc_hide_unhide: return xls_cmd_apply_hide_unhide(cmd, *command);
    case lc_protection: return xls_cmd_apply_protection(cmd, *command);
    case lc_paste_copy:
    case lc_paste_cut: return xls_cmd_apply_paste(cmd, *command);
    case lc_sort: return xls_cmd_apply_sort(cmd, *command);
    case lc_rename_sheet: return xls_cmd_apply_rename_sheet(cmd, *command);
    case lc_change_cell_size: return xls_cmd_apply_change_cell_size(cmd, *command);
    case lc_fit_col: return xls_cmd_apply_fit_col(cmd, *command);
    case lc_insert_cells: return xls_cmd_apply_insert_cells(cmd, *command);
    case lc_delete_cells: return xls_cmd_apply_delete_cells(cmd, *command);
    case lc_insert_sheet: return xls_cmd_apply_insert_sheet(cmd, *command, locale);
    case lc_delete_sheet: return xls_cmd_apply_delete_sheet(cmd, *command);
    case lc_insert_comment: return xls_cmd_apply_insert_comment(cmd, *command);
    case lc_delete_comment: return xls_cmd_apply_delete_comment(cmd, *command);
    case lc_insert_chart: return xls_cmd_apply_insert_chart(cmd, *command, locale);
    case lc_edit_chart: return xls_cmd_apply_edit_chart(cmd, *command);
    case lc_cut:
    case lc_copy: return ApplyClipboardMark(cmd, *command);
    // A known kind without a case is an error, while a kind at or above lc_kind_count succeeds
    // without effect, so a replay passes over it.
    default: return command->kind < lc_kind_count ? generalErrNotImplemented : NO_ERROR;
  }
}

BrmResult xls_cmd_reapply(xls_cmd* cmd, const log_cmd* command) {
  BrmResult rc = xls_cmd_check(cmd, command);
  if (rc == NO_ERROR) rc = xls_cmd_execute(cmd, command, nullptr, nullptr);
  // Without this, a replay would stop at a command that returned kCellEditWarning and the rest of
  // the journal would be dropped.
  return rc == kCellEditWarning ? NO_ERROR : rc;
}

// Executing comes first, so a command that fails never reaches the journal.
BrmResult xls_cmd_record(xls_cmd* cmd, const log_cmd* command, const xls_locale* locale) {
  if (!cmd || !command) return generalErrNULLPointer;
  BrmResult rc = xls_cmd_execute(cmd, command, nullptr, locale);
  return rc != NO_ERROR ? rc : xls_cmd_append(cmd, command);
}

BrmResult xls_cmd_append(xls_cmd* cmd, const log_cmd* command) {
  if (!cmd || !command) return generalErrNULLPointer;
  // Without a journal the command still counts as done; there is just nothing to write.
  if (!cmd->log) return NO_ERROR;
  BrmResult rc = xls_write_log(cmd->log, xls_get_eof_pos(cmd->log), command);
  if (rc == NO_ERROR) cmd->position = xls_get_eof_pos(cmd->log);
  return rc;
}

BrmResult xls_do_open_file(xls_cmd* cmd, const uint16_t* name, uint32_t checksum, bool match_by_checksum) {
  if (!cmd || !name) return generalErrNULLPointer;
  if (!cmd->log) return generalErrInvalidParameter;
  uint32_t first_end = 0;
  const bool belongs = JournalBelongs(cmd, name, checksum, match_by_checksum, &first_end);
  cmd->position = belongs ? first_end : 0;
  log_cmd open;
  std::memset(&open, 0, sizeof open);
  open.kind = lc_open_file;
  open.open_file.name = const_cast<uint16_t*>(name);
  open.open_file.checksum = checksum;
  // Executed directly rather than recorded, because the open_file line is either in the journal
  // already or written at offset 0 below.
  BrmResult rc = xls_cmd_execute(cmd, &open, nullptr, nullptr);
  // A document that does not open (a password missing, say) leaves its journal whole for a later try.
  if (rc != NO_ERROR) return rc;
  // The workbook exists only now: the replay works on it as the current one.
  current_wb_scope current(cmd->workbook);
  if (!belongs) {
    rc = xls_write_log(cmd->log, 0, &open);
    if (rc == NO_ERROR) cmd->position = xls_get_eof_pos(cmd->log);
  }
  if (rc == NO_ERROR) rc = Replay(cmd);
  // If commands end at 40, 90 and 130 and the third fails, position is 90 and the journal is cut
  // there. The error is still returned, with the workbook open and the first two applied.
  if (rc != NO_ERROR) xls_log_discard(cmd->log, cmd->position);
  return rc;
}
