// Setting and deleting a cell's comment. Each command keeps the text the cell had, so that undo can
// put it back.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool OnSheet(const cell_t& cell) {
  return cell.row >= 0 && cell.row <= kLogLastRow && cell.column >= 0 && cell.column <= kLogLastColumn;
}

// The cell's comment text (*text null when it has none) and its author (*author null when it names
// none).
BrmResult CommentText(xls_sheet_t* sheet, const cell_t& cell, uint16_t** text, uint16_t** author) {
  *text = nullptr;
  *author = nullptr;
  xls_note_t* note = nullptr;
  BrmResult rc = cel_xls_get_note_text(sheet, uint32_t(cell.column), uint32_t(cell.row), &note);
  if (rc != NO_ERROR || !note) return rc;
  *text = note->text ? ucs2_dup(note->text) : static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
  if (note->author && note->author[0] != 0) *author = ucs2_dup(note->author);
  const bool copied = *text && (*author || !note->author || note->author[0] == 0);
  xls_note_free(note);
  return copied ? NO_ERROR : generalErrMemoryError;
}

// A comment command on the cell with the text the cell has now as from_text (null when it has none).
BrmResult CommentCommand(uint32_t kind, xls_sheet_t* sheet, const cell_t& cell, log_cmd* command) {
  std::memset(command, 0, sizeof *command);
  command->kind = kind;
  auto& o = command->comment;
  o.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  o.column = cell.column;
  o.row = cell.row;
  return CommentText(sheet, cell, &o.from_text, &o.from_author);
}

void FreeOld(log_cmd* command) {
  std::free(command->comment.from_text);
  std::free(command->comment.from_author);
}

// The comment the command found, back with its text and author.
BrmResult RestoreComment(xls_sheet_t* sheet, const log_cmd& c) {
  const uint32_t column = uint32_t(c.comment.column), row = uint32_t(c.comment.row);
  const uint16_t* text = c.comment.from_text;
  BrmResult rc = xls_set_cell_comment(sheet, column, row, text, ucs2_len(text));
  if (rc != NO_ERROR || !c.comment.from_author) return rc;
  return xls_set_cell_comment_author(sheet, column, row, c.comment.from_author);
}

}  // namespace

BrmResult xls_cmd_apply_insert_comment(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.comment.sheet);
  if (!sheet || c.comment.len < 0 || !c.comment.text) return generalErrUnknownError;
  return xls_set_cell_comment(sheet, uint32_t(c.comment.column), uint32_t(c.comment.row), c.comment.text,
                              uint32_t(c.comment.len));
}

BrmResult xls_cmd_undo_insert_comment(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.comment.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = xls_delete_cell_comment(sheet, uint32_t(c.comment.column), uint32_t(c.comment.row));
  if (rc != NO_ERROR || !c.comment.had_comment) return rc;
  return RestoreComment(sheet, c);
}

BrmResult xls_cmd_apply_delete_comment(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.comment.sheet);
  if (!sheet) return generalErrUnknownError;
  return xls_delete_cell_comment(sheet, uint32_t(c.comment.column), uint32_t(c.comment.row));
}

BrmResult xls_cmd_undo_delete_comment(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.comment.sheet);
  if (!sheet) return generalErrUnknownError;
  return RestoreComment(sheet, c);
}

BrmResult xls_do_set_cell_comment(xls_cmd* cmd, xls_sheet_t* sheet, cell_t cell, const uint16_t* text,
                                  uint32_t length) {
  if (!cmd || !sheet || (!text && length > 0)) return generalErrNULLPointer;
  if (!OnSheet(cell) || length > uint32_t(INT32_MAX)) return generalErrInvalidParameter;
  // The journal writes a text up to its first NUL: the command keeps only that much, so that it
  // reads back as it was applied.
  uint16_t* copy = text ? ucs2_dupl(text, length) : static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
  if (!copy) return generalErrMemoryError;
  log_cmd command;
  BrmResult rc = CommentCommand(lc_insert_comment, sheet, cell, &command);
  auto& o = command.comment;
  o.text = copy;
  o.len = int32_t(ucs2_len(copy));
  o.had_comment = o.from_text != nullptr;
  if (rc == NO_ERROR) rc = xls_cmd_record(cmd, &command, nullptr);
  FreeOld(&command);
  std::free(copy);
  return rc;
}

BrmResult xls_do_delete_cell_comment(xls_cmd* cmd, xls_sheet_t* sheet, cell_t cell) {
  if (!cmd || !sheet) return generalErrNULLPointer;
  if (!OnSheet(cell)) return generalErrInvalidParameter;
  log_cmd command;
  BrmResult rc = CommentCommand(lc_delete_comment, sheet, cell, &command);
  auto& o = command.comment;
  // Nothing to delete is no change: nothing is recorded.
  if (rc == NO_ERROR && o.from_text) rc = xls_cmd_record(cmd, &command, nullptr);
  FreeOld(&command);
  return rc;
}
