// Reading one journal line into a command record, and releasing what a record holds.
#include <cstring>

#include "cellarium-engine/journal/LogRecord.h"

// Returns 0 when the line was accepted; the lexer state carries the position and the record being
// filled.
int log_yyparse(log_parser_state* state);

namespace {

// The kind selects which operands are released, so it must be set and match them. The record is
// zeroed at the end: a second release then meets null pointers and empty lists, which the free
// functions accept.
void FreeRecord(log_parser_state* s, log_cmd* c) {
  switch (c->kind) {
    case lc_open_file: log_free_text(s, c->open_file.name); break;
    case lc_clear_cells:
      log_free_text(s, c->clear_cells.sheet);
      log_free_cells(s, &c->clear_cells.cells);
      break;
    case lc_edit_cell:
      for (uint16_t* text : {c->edit_cell.sheet, c->edit_cell.from, c->edit_cell.to}) log_free_text(s, text);
      break;
    case lc_rename_sheet:
      log_free_text(s, c->rename_sheet.from);
      log_free_text(s, c->rename_sheet.to);
      break;
    case lc_insert_sheet: log_free_text(s, c->insert_sheet.before); break;
    case lc_delete_sheet: log_free_text(s, c->delete_sheet.sheet); break;
    case lc_insert_cells:
    case lc_delete_cells:
      log_free_text(s, c->cells.sheet);
      log_free_ints(s, &c->cells.size_array);
      log_free_cells(s, &c->cells.values);
      break;
    case lc_fit_col: log_free_text(s, c->fit_col.sheet); break;
    case lc_change_cell_size: log_free_text(s, c->change_cell_size.sheet); break;
    // Both comment kinds share one operand struct; a text the line did not carry is null and is
    // skipped.
    case lc_insert_comment:
    case lc_delete_comment:
      for (uint16_t* text : {c->comment.sheet, c->comment.text, c->comment.from_text, c->comment.from_author}) {
        log_free_text(s, text);
      }
      break;
    case lc_cut:
    case lc_copy: log_free_text(s, c->clip.sheet); break;
    case lc_paste_copy:
    case lc_paste_cut: log_free_paste(s, &c->paste); break;
    case lc_format_cells:
      log_free_text(s, c->format_cells.target.sheet);
      log_free_ints(s, &c->format_cells.xfs);
      log_free_changes(s, &c->format_cells.changes);
      break;
    case lc_format_cols_rows:
      log_free_text(s, c->format_cols_rows.sheet);
      log_free_ints(s, &c->format_cols_rows.old_formats);
      log_free_ints(s, &c->format_cols_rows.old_xfs);
      log_free_changes(s, &c->format_cols_rows.changes);
      break;
    case lc_hide_unhide:
      log_free_text(s, c->hide_unhide.sheet);
      log_free_ints(s, &c->hide_unhide.saved);
      break;
    case lc_freeze_unfreeze: log_free_text(s, c->freeze.sheet); break;
    case lc_protection: log_free_text(s, c->protection.sheet); break;
    case lc_sort:
      log_free_text(s, c->sort.sheet);
      log_free_cells(s, &c->sort.cells);
      log_free_ints(s, &c->sort.new_order);
      break;
    case lc_insert_chart:
    case lc_edit_chart: log_free_chart(s, &c->chart); break;
    // Kinds such as undo carry only numbers and own no memory.
    default: break;
  }
  std::memset(c, 0, sizeof *c);
}

}  // namespace

// Reads the line at position into cmd. On success the caller owns the texts and lists in cmd and
// gives them back with xls_log_free_cmd; on failure cmd is zeroed and next is left untouched.
BrmResult xls_read_log(xls_log* log, uint32_t position, log_cmd* cmd, uint32_t* next) {
  if (!log || !log->cache || !cmd) return generalErrNULLPointer;
  std::memset(cmd, 0, sizeof *cmd);
  log_parser_state state;
  log_lexer_start(&state, log, position, cmd);
  if (log_yyparse(&state) != 0) {
    // Without built, cmd holds nothing that may be released through its kind.
    if (state.built) FreeRecord(&state, cmd);
    std::memset(cmd, 0, sizeof *cmd);
    return generalErrUnknownError;
  }
  // The lexer consumes the LF, so after a line that ends in one this is the start of the following
  // line, ready for the next call.
  if (next) *next = state.position;
  return NO_ERROR;
}

// The state is set up only to carry the log to the memory functions; position 0 is never read.
void xls_log_free_cmd(xls_log* log, log_cmd* cmd) {
  if (!log || !cmd) return;
  log_parser_state state;
  log_lexer_start(&state, log, 0, cmd);
  FreeRecord(&state, cmd);
}
