/*
 * Creates and frees the command object and keeps its position in step with the journal. Both open
 * functions share one allocation step, but only xls_cmd_open attaches a journal, so the functions
 * that work on the journal test for a null log first. The position marks where the commands in
 * effect end: discarding and saving reset it, and the check for changes walks backwards from it.
 * The workbook is connected separately and is not released on close.
 */
#include "cellarium-engine/commands/XlsCmd.h"

#include <cstring>

namespace {

BrmResult Allocate(const xls_cmd_params* params, xls_cmd** out) {
  if (!params || !out || !params->mem.alloc || !params->mem.free) return generalErrNULLPointer;
  *out = static_cast<xls_cmd*>(params->mem.alloc(params->mem.context, sizeof(xls_cmd)));
  if (!*out) return generalErrMemoryError;
  // Zeroing leaves the log and workbook null, the position 0 and no cut or copy pending.
  std::memset(*out, 0, sizeof **out);
  xls_cmd* cmd = *out;
  cmd->stream = params->stream;
  cmd->mem = params->mem;
  cmd->open_user_data = params->open_user_data;
  cmd->locale = params->locale;
  cmd->open = params->open;
  // A default measure is set at once, so measure_row is not null even when the caller passes none.
  cmd->measure_row = xls_cmd_keep_row_height;
  return NO_ERROR;
}

// Kinds that change the document: all commands but copy and the open_file line.
bool ChangesDocument(uint32_t kind) {
  // The two ranges rest on the order of the kinds and leave out what lies between lc_cut and
  // lc_paste_copy; a new kind that changes the document must fall inside one of them.
  return (kind >= lc_clear_cells && kind <= lc_cut) || (kind >= lc_paste_copy && kind <= lc_edit_chart);
}

}  // namespace

BrmResult xls_cmd_open(const xls_cmd_params* params, xls_cmd** out, xls_measure_row_fn measure_row,
                       void* measure_user_data) {
  BrmResult rc = Allocate(params, out);
  if (rc != NO_ERROR) return rc;
  const xls_log_params log{params->stream, params->mem};
  rc = xls_log_open(&log, &(*out)->log);
  if (rc != NO_ERROR) {
    params->mem.free(params->mem.context, *out);
    *out = nullptr;
    return rc;
  }
  if (measure_row) {
    (*out)->measure_row = measure_row;
    (*out)->measure_user_data = measure_user_data;
  }
  return NO_ERROR;
}

BrmResult xls_cmd_open_nil(const xls_cmd_params* params, xls_cmd** out) { return Allocate(params, out); }

void xls_cmd_connect(xls_cmd* cmd, xls_file* wb) {
  if (cmd) cmd->workbook = wb;
}

void xls_cmd_close(xls_cmd* cmd) {
  if (!cmd) return;
  xls_log_close(cmd->log);
  // The memory functions are read from the object before the call releases it.
  cmd->mem.free(cmd->mem.context, cmd);
}

void xls_cmd_discard(xls_cmd* cmd) {
  if (!cmd || !cmd->log) return;
  xls_log_discard(cmd->log, 0);
  cmd->position = 0;
}

BrmResult xls_flash_log_after_save(xls_cmd* cmd, const uint16_t* name, uint32_t checksum) {
  if (!cmd) return generalErrNULLPointer;
  if (!cmd->log) return generalErrInvalidParameter;
  log_cmd line;
  std::memset(&line, 0, sizeof line);
  line.kind = lc_open_file;
  line.open_file.name = const_cast<uint16_t*>(name);
  line.open_file.checksum = checksum;
  BrmResult rc = xls_write_log(cmd->log, 0, &line);
  // The position moves only after a successful write.
  if (rc == NO_ERROR) cmd->position = xls_get_eof_pos(cmd->log);
  return rc;
}

int xls_was_doc_changed(xls_cmd* cmd) {
  if (!cmd || !cmd->log) return 0;
  for (uint32_t at = cmd->position;;) {
    uint32_t found = at;
    // Each step must land strictly before the last one, which guarantees that the walk ends.
    if (xls_backward_find_first_command_at_higher_stage(cmd->log, at, &found) != NO_ERROR || found >= at) return 0;
    log_cmd line;
    if (xls_read_log(cmd->log, found, &line, nullptr) != NO_ERROR) return 0;
    // The kind is copied out because the record is released before it is tested.
    const uint32_t kind = line.kind;
    xls_log_free_cmd(cmd->log, &line);
    if (ChangesDocument(kind)) return 1;
    at = found;
  }
}

int xls_cmd_nothing_to_paste(xls_cmd* cmd) { return !cmd || (!cmd->cut_pending && !cmd->copy_pending) ? 1 : 0; }

BrmResult xls_cmd_keep_row_height(void*, xls_sheet_t* sheet, uint32_t row, uint32_t, uint32_t, uint32_t* height) {
  if (!sheet || !height) return generalErrNULLPointer;
  // The value 0xFFFF is replaced by the sheet's default height, so callers get a usable number.
  const uint32_t current = xls_get_row_height(sheet, row, nullptr);
  *height = current == 0xFFFF ? xls_get_default_row_height(sheet) : current;
  return NO_ERROR;
}
