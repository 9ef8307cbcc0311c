// The edit journal: a UTF-16LE text file, one command per line ending in LF, written through a
// one-block cache and flushed line by line, and read back one line at a time from any position.
// Positions are byte offsets and always even.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/journal/LogCmd.h"

struct xls_log_params {
  brm_io stream;  // the journal file
  brm_mem mem;
};

struct xls_log {
  brm_io stream;
  brm_mem mem;
  io_cache* cache;
};

// Opens the journal over its stream with a one-block cache. generalErrMemoryError when the record
// cannot be allocated; the cache's code when it cannot be opened.
BrmResult xls_log_open(const xls_log_params* params, xls_log** out);
// Discards the cache without flushing (every line was flushed when written) and frees the record.
void xls_log_close(xls_log* log);

// Writes the command's line at the position and makes it the last line (the file is cut behind its
// LF), then flushes. A null journal writes nothing (0). A kind outside the table gives
// generalErrInvalidParameter and writes nothing: its empty line would stop a replay. On a write
// failure the journal may hold part of the line at the position.
BrmResult xls_write_log(xls_log* log, uint32_t position, const log_cmd* cmd);

// Reads the line at the position into the record; next (optional) receives the position behind it:
// behind its LF, or where the reader stopped at something that is no token. Any failure gives
// generalErrUnknownError and leaves the record empty (nothing to release).
BrmResult xls_read_log(xls_log* log, uint32_t position, log_cmd* cmd, uint32_t* next);

// Releases every text and list of a record through the journal's memory functions and empties it.
void xls_log_free_cmd(xls_log* log, log_cmd* cmd);

// Positions (lines start at 0 or right behind an LF).

// Moves to the start of the next line; vfileErrEOF past the end, the position unchanged.
BrmResult xls_get_next_pos(xls_log* log, uint32_t* position);
// Moves a line start to the start of the line before it; generalErrUnknownError (position
// unchanged) from the first line or below 2.
BrmResult xls_get_previous_pos(xls_log* log, uint32_t* position);
// The newest command in effect at the position, or the position itself when none is.
BrmResult xls_backward_find_first_command_at_higher_stage(xls_log* log, uint32_t position, uint32_t* found);
// The next command to apply from the position, or the end of the journal when none is; second
// (optional) receives the last command line that started at the position's stage, or the end. An
// undo or redo line with a damaged count ends the search as if the journal ended there, except that
// it is itself reported when no command before it is still to be applied.
BrmResult xls_forward_find_rightmost_command_at_same_stage(xls_log* log, uint32_t position, uint32_t* found,
                                                           uint32_t* second);
// The journal's size in bytes; 0 for a null journal.
uint32_t xls_get_eof_pos(xls_log* log);
// Ends a last line that has no LF with one, and flushes; a journal that ends in LF is left alone.
BrmResult xls_log_end_last_line(xls_log* log);
// Cuts the journal at the position and flushes; a null journal is ignored.
BrmResult xls_log_discard(xls_log* log, uint32_t position);

// What the first characters of a line say about it.
struct log_line_class {
  bool undo;
  bool redo;
  bool clipboard;  // a copy or cut line
  uint32_t count;  // of an undo or redo line
};
// Reads at most 32 characters of the line; generalErrUnknownError for a malformed undo or redo count.
BrmResult xls_log_classify_line(xls_log* log, uint32_t position, log_line_class* out);
