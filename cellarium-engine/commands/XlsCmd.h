// The command object of an open document and the command executor. Every change to a workbook is a
// command record (journal/LogCmd.h): a builder fills it, the executor applies it, and it is appended
// to the edit journal. The same executor applies the commands read back from the journal when a
// document is reopened.
#pragma once

#include <cstdint>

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
// Applies a command a builder filled and appends it to the journal; the position moves to its end.
BrmResult xls_cmd_record(xls_cmd* cmd, const log_cmd* command, const xls_locale* locale);

// Opens the workbook through the open callback and replays the journal when it belongs to this
// document (by checksum when asked, else by name); otherwise the journal starts afresh. A command
// that cannot be read or applied stops the replay: its code is returned and the journal is cut
// behind the last command applied.
BrmResult xls_do_open_file(xls_cmd* cmd, const uint16_t* name, uint32_t checksum, bool match_by_checksum);

// Renames a sheet (the store checks the name) and records it.
BrmResult xls_do_rename_sheet(xls_cmd* cmd, xls_sheet_t* sheet, const uint16_t* new_name);
// Sets the height of the cell's row (width -1) or the width of its column, in twips, and records it.
BrmResult xls_do_change_cell_size(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t row, uint32_t column, int32_t width,
                                  int32_t height, bool is_hard_size);

// A row measure that keeps the row's current height, for callers that cannot measure text yet.
BrmResult xls_cmd_keep_row_height(void* user_data, xls_sheet_t* sheet, uint32_t row, uint32_t first_column,
                                  uint32_t last_column, uint32_t* height);
