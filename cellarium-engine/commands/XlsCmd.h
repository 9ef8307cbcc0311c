// The command object of an open document and the command executor. Every change to a workbook is a
// command record (journal/LogCmd.h): a builder fills it, the executor applies it, and it is appended
// to the edit journal. The same executor applies the commands read back from the journal when a
// document is reopened.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/journal/XlsLog.h"

struct xls_locale;

// Opens the workbook of the open_file command and stores it through wb.
typedef BrmResult (*xls_cmd_open_fn)(void* user_data, const uint16_t* name, xls_file** wb);

struct xls_cmd_params {
  brm_io stream;  // the journal file
  brm_mem mem;
  void* open_user_data;
  const xls_locale* locale;
  xls_cmd_open_fn open;
};

struct xls_cmd {
  brm_io stream;
  brm_mem mem;
  void* open_user_data;
  const xls_locale* locale;
  xls_cmd_open_fn open;
  xls_log* log;        // owned; null when opened without a journal
  uint32_t position;   // the end of the last command in effect
  xls_file* workbook;  // not owned
  uint8_t cut_pending;
  uint8_t copy_pending;
  xls_sheet_t* clip_sheet;
  xls_orange clip_range;
  xls_measure_row_fn measure_row;  // passed to every row fit of the store
  void* measure_user_data;
};

// Three words a cell edit reports about text it could not take.
struct xls_cmd_parse_error {
  int32_t error;
  int32_t first;
  int32_t second;
};

// Allocates the object through the parameters' memory functions and opens its journal. On failure
// *out is null. A null row measure keeps every row's current height.
BrmResult xls_cmd_open(const xls_cmd_params* params, xls_cmd** out, xls_measure_row_fn measure_row,
                       void* measure_user_data);
// The same without a journal: commands apply but are not recorded.
BrmResult xls_cmd_open_nil(const xls_cmd_params* params, xls_cmd** out);
void xls_cmd_connect(xls_cmd* cmd, xls_file* wb);
// Closes the journal and frees the object; null is ignored.
void xls_cmd_close(xls_cmd* cmd);
// Empties the journal and sets the position to 0.
void xls_cmd_discard(xls_cmd* cmd);
// Starts a fresh journal after a save: one open_file line. generalErrInvalidParameter without a journal.
BrmResult xls_flash_log_after_save(xls_cmd* cmd, const uint16_t* name, uint32_t checksum);
// 1 when a command in effect changes the document (a copy or the open_file line does not).
int xls_was_doc_changed(xls_cmd* cmd);
int xls_cmd_nothing_to_paste(xls_cmd* cmd);

// Applies one command. Journal markers (undo, redo) are refused with generalErrUnknownError; a kind
// outside the table does nothing (0). A sheet named that does not exist gives generalErrUnknownError.
// parse_error (edit_cell) and locale (insert_sheet, insert_chart) may be null.
BrmResult xls_cmd_execute(xls_cmd* cmd, const log_cmd* command, xls_cmd_parse_error* parse_error,
                          const xls_locale* locale);
// Applies a command read back from the journal (a replay, a redo) after checking it: an edit the
// store took with its warning (0x07371738) was applied, as it was when it was recorded.
BrmResult xls_cmd_reapply(xls_cmd* cmd, const log_cmd* command);
// Applies a command a builder filled and appends it to the journal; the position moves to its end.
BrmResult xls_cmd_record(xls_cmd* cmd, const log_cmd* command, const xls_locale* locale);
// Appends an applied command to the journal (nothing without one); the position moves to its end.
BrmResult xls_cmd_append(xls_cmd* cmd, const log_cmd* command);
// Checks a command read from the journal against the workbook before it is applied: XF and number
// format indexes the workbook has, a sort order that names the range's visible rows each once,
// insertions that fit the sheet. generalErrUnknownError otherwise.
BrmResult xls_cmd_check(xls_cmd* cmd, const log_cmd* command);
// The start of the line behind the command at a position; a last line that lost its LF gets it
// back, so that the next command is written on a line of its own.
BrmResult xls_cmd_end_of_command(xls_log* log, uint32_t at, uint32_t* end);

// Opens the workbook through the open callback and replays the journal when it belongs to this
// document (by checksum when asked, else by name); otherwise the journal starts afresh. A command
// that cannot be read or applied stops the replay: its code is returned and the journal is cut
// behind the last command applied.
BrmResult xls_do_open_file(xls_cmd* cmd, const uint16_t* name, uint32_t checksum, bool match_by_checksum);

// Undo and redo. Undo: generalErrInvalidParameter without a journal, 0x0737171B when nothing can be
// taken back, 0x0737171C when the newest command cannot be undone (nothing changes then). Redo:
// 0x0737171D when nothing was undone. A cut2 or copy2 goes with the command next to it.
BrmResult xls_undo(xls_cmd* cmd);
BrmResult xls_redo_undo(xls_cmd* cmd);
int xls_cmd_nothing_to_undo(xls_cmd* cmd);
int xls_cmd_nothing_to_redo(xls_cmd* cmd);

// Types text into the active cell of the active sheet (the first corner of its selection). Text the
// typed-input recognition rejects changes nothing, records nothing and gives the sdmErrEdit code of
// its error number (parse_error, optional, gets the number and the two positions). 0x07371738 from
// the store is an edit that took: it is recorded and returned.
BrmResult xls_do_edit_cell(xls_cmd* cmd, const uint16_t* text, uint32_t length, xls_cmd_parse_error* parse_error);
// Clears the values of the active sheet's selection; formats stay.
BrmResult xls_do_clear_cells(xls_cmd* cmd);
// Mark the active sheet's selection as what the next paste takes (moves or copies).
BrmResult xls_do_cut(xls_cmd* cmd);
BrmResult xls_do_copy(xls_cmd* cmd);
// Pastes what was cut or copied at the active sheet's selection. 0x07371712 with nothing pending,
// 0x07371713 beyond the sheet, 0x07371719 onto a locked cell, 0x07371722 onto a merged range.
BrmResult xls_do_paste(xls_cmd* cmd);
// Pastes cells from outside the workbook at the active sheet's selection as a copy from a block at A1
// of the active sheet, 0 to last_row and 0 to last_column: the capture's indexes count in that block
// and rise, else generalErrInvalidParameter. The call takes the capture over (its list and texts,
// malloc'd) and leaves it empty. Locked cells and merged ranges refuse it as they refuse a paste.
BrmResult xls_do_paste_external(xls_cmd* cmd, uint32_t last_column, uint32_t last_row, log_fbar_xf_cells* capture);
// Pastes text from outside the workbook at the active sheet's selection: TAB between the cells of a
// row, LF or CR LF after each row, a field in double quotes may hold both (a leading byte-order mark
// is skipped). Each field is typed at its destination keeping the cell's format; an empty field
// empties an existing cell; a field the recognition rejects is entered as text, one longer than
// 32,767 characters is cut there. 0x07371712 for a
// text without cells, 0x07371713 for a block that does not fit below and right of the selection.
BrmResult xls_do_paste_text(xls_cmd* cmd, const uint16_t* text, uint32_t length);

// Formats the active sheet's selection; a selection of entire columns or entire rows formats those
// columns or rows (format_cols_rows). Only the changes present apply.
BrmResult xls_do_format_cells(xls_cmd* cmd, const xls_cmd_format_changes* changes);
BrmResult xls_do_format_rows(xls_cmd* cmd, const xls_cmd_format_changes* changes);
BrmResult xls_do_format_columns(xls_cmd* cmd, const xls_cmd_format_changes* changes);
// The store's format parameters of the changes (colours to the nearest palette entry).
BrmResult xls_cmd_make_format_params(xls_cmd* cmd, xls_format_cell_p* out, const xls_cmd_format_changes* changes);

// Freezes the active sheet's rows (rows set) or columns at the split, the first row below or column
// right of the frozen pane; a split of -1 unfreezes that direction. The range form also scrolls the
// rows or columns from first_hidden up to the split out of the frozen pane.
BrmResult xls_do_freeze_unfreeze(xls_cmd* cmd, bool rows, int32_t column_split, int32_t row_split);
BrmResult xls_do_freeze_unfreeze_range(xls_cmd* cmd, bool rows, int32_t first_hidden, int32_t split);
// Hides or shows the rows first to last when both row values are given, else the columns.
BrmResult xls_do_hide_unhide(xls_cmd* cmd, int32_t first_row, int32_t last_row, int32_t first_column,
                             int32_t last_column, bool hide);
// Protects or unprotects the active sheet (no password).
BrmResult xls_do_protection(xls_cmd* cmd, bool protect);

// Refits the rows first to last over the columns, one after another, with the row measure; stops at
// the first failure.
BrmResult xls_cmd_fit_rows(xls_cmd* cmd, xls_sheet_t* sheet, int flag, uint32_t first_column, uint32_t first_row,
                           uint32_t last_column, uint32_t last_row);
// Refits every row of the sheet over the columns with the row measure.
BrmResult xls_cmd_fit_all_rows(xls_cmd* cmd, xls_sheet_t* sheet, int first_flag, int second_flag,
                               uint32_t first_column, uint32_t last_column);

// Inserts a chart sheet after the last sheet with a chart of the type (cel_chart_type_t) over the
// range of the data sheet, series by row or by column, and records it; the new sheet becomes active.
BrmResult xls_do_insert_chart(xls_cmd* cmd, int32_t type, xls_sheet_t* data_sheet, const xls_orange& range,
                              const uint16_t* title, const uint16_t* x_title, const uint16_t* y_title, bool by_row,
                              uint16_t** series_titles, uint16_t series_count, const xls_locale* locale);
// Changes the active sheet's chart (-1 a chart sheet's own, else an embedded one) and records it;
// group names the chart group of a combination chart whose type and axis titles change (-1 the one
// the chart reports its type from).
BrmResult xls_do_edit_chart(xls_cmd* cmd, int32_t type, int32_t chart_index, xls_sheet_t* data_sheet,
                            const xls_orange& range, const uint16_t* title, const uint16_t* x_title,
                            const uint16_t* y_title, bool by_row, uint16_t** series_titles, uint16_t series_count,
                            int32_t group);

// Renames a sheet (the store checks the name) and records it.
BrmResult xls_do_rename_sheet(xls_cmd* cmd, xls_sheet_t* sheet, const uint16_t* new_name);
// Sets the height of the cell's row (width -1) or the width of its column, in twips, and records it.
BrmResult xls_do_change_cell_size(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t row, uint32_t column, int32_t width,
                                  int32_t height, bool is_hard_size);

// Insert or delete count whole rows from the row (column -1) or whole columns from the column (row
// -1) of the sheet. Neither or both -1, a count below 1 or a deletion past the sheet's end give
// generalErrInvalidParameter, an insertion past it 0x07371716, before anything changes. The deletion
// records the sizes and cells it takes away. Neither can be undone.
BrmResult xls_do_insert_cells(xls_cmd* cmd, xls_sheet_t* sheet, int32_t row, int32_t column, int32_t count);
BrmResult xls_do_delete_cells(xls_cmd* cmd, xls_sheet_t* sheet, int32_t row, int32_t column, int32_t count);
// Inserts a new worksheet in front of the sheet at the workbook index, or at the end when the index
// is at or beyond the sheet count, and makes it active; the locale names it. Cannot be undone.
BrmResult xls_do_insert_sheet(xls_cmd* cmd, uint32_t index, const xls_locale* locale);
// Deletes the sheet (the store refuses the last one); a cut or copy from it is forgotten. Cannot be
// undone.
BrmResult xls_do_delete_sheet(xls_cmd* cmd, xls_sheet_t* sheet);

// Sets the comment of a cell (length code units of text; the text ends at a NUL within them),
// replacing any earlier one.
BrmResult xls_do_set_cell_comment(xls_cmd* cmd, xls_sheet_t* sheet, cell_t cell, const uint16_t* text,
                                  uint32_t length);
// Deletes the comment of a cell; a cell without one changes nothing and records nothing.
BrmResult xls_do_delete_cell_comment(xls_cmd* cmd, xls_sheet_t* sheet, cell_t cell);

// Records a column width, in twips, the caller has fitted (old_width is what undo sets back) and sets
// it as a hard size. Widths outside 0 to 65,535 or a column off the sheet: generalErrInvalidParameter.
BrmResult xls_do_fit_col(xls_cmd* cmd, xls_sheet_t* sheet, int32_t column, int32_t old_width, int32_t new_width);

// A row measure that keeps the row's current height, for callers that cannot measure text yet.
BrmResult xls_cmd_keep_row_height(void* user_data, xls_sheet_t* sheet, uint32_t row, uint32_t first_column,
                                  uint32_t last_column, uint32_t* height);
