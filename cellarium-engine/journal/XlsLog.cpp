/*
 * Opens, measures, cuts and closes the journal, with its reads and writes going through a cache
 * that the record owns. Cutting and ending a line both flush before they report success, because
 * closing drops whatever the cache still holds.
 */
#include "cellarium-engine/journal/XlsLog.h"

BrmResult xls_log_open(const xls_log_params* params, xls_log** out) {
  if (!params || !out || !params->mem.alloc || !params->mem.free) return generalErrNULLPointer;
  *out = nullptr;
  auto* log = static_cast<xls_log*>(params->mem.alloc(params->mem.context, sizeof(xls_log)));
  if (!log) return generalErrMemoryError;
  *log = xls_log{params->stream, params->mem, nullptr};
  const ioc_open_params cache{params->stream, params->mem, 1};
  BrmResult rc = ioc_open(&cache, &log->cache);
  if (rc != NO_ERROR) {
    // The caller gets no record on failure, so the allocation is undone here; out is still null.
    params->mem.free(params->mem.context, log);
    return rc;
  }
  *out = log;
  return NO_ERROR;
}

void xls_log_close(xls_log* log) {
  if (!log) return;
  ioc_discard(&log->cache);
  log->mem.free(log->mem.context, log);
}

uint32_t xls_get_eof_pos(xls_log* log) { return log && log->cache ? ioc_get_size(log->cache) : 0; }

BrmResult xls_log_discard(xls_log* log, uint32_t position) {
  if (!log || !log->cache) return NO_ERROR;
  BrmResult rc = ioc_change_size(log->cache, position);
  return rc != NO_ERROR ? rc : ioc_flush(log->cache);
}

BrmResult xls_log_end_last_line(xls_log* log) {
  if (!log || !log->cache) return generalErrNULLPointer;
  const uint32_t size = ioc_get_size(log->cache);
  // Less than one code unit holds no line to end, and size - 2 below would wrap.
  if (size < 2) return NO_ERROR;
  uint8_t last[2];
  BrmResult error = NO_ERROR;
  if (ioc_read(log->cache, last, 2, size - 2, &error) != 2) return error != NO_ERROR ? error : vfileErrEOF;
  // Code units are stored low byte first, so both bytes must match: 10, 1 would be U+010A, not LF.
  if (last[0] == '\n' && last[1] == 0) return NO_ERROR;
  const uint8_t lf[2] = {'\n', 0};
  if (ioc_write(log->cache, lf, 2, size, &error) != 2) return error != NO_ERROR ? error : vfileErrOutOfStorageSpace;
  return ioc_flush(log->cache);
}
