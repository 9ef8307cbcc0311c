// Moving through the journal line by line and the stage arithmetic of undo and redo: a command or
// clipboard line steps +1, an undo line -n, a redo line +n.
#include <cstring>

#include "cellarium-engine/journal/XlsLog.h"

namespace {

constexpr uint32_t kClassifyUnits = 32;

// The unit at a byte position; the cache's error (vfileErrEOF at the end) otherwise.
BrmResult UnitAt(xls_log* log, uint32_t position, uint16_t* unit) {
  uint8_t bytes[2];
  BrmResult error = NO_ERROR;
  if (ioc_read(log->cache, bytes, 2, position, &error) != 2) return error != NO_ERROR ? error : vfileErrEOF;
  *unit = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return NO_ERROR;
}

bool StartsWith(const uint16_t* units, uint32_t count, const char* word) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(word));
  if (count < n) return false;
  for (uint32_t k = 0; k < n; ++k) {
    if (units[k] != static_cast<unsigned char>(word[k])) return false;
  }
  return true;
}

// After "undo" or "redo_undo": LF alone (count 1), or one blank, decimal digits making a count of
// 1 or more, and LF. The end of the journal stands for the LF of a last line that lost it.
BrmResult ReadCount(const uint16_t* units, uint32_t count, bool at_end, uint32_t at, uint32_t* n) {
  const auto line_end = [&](uint32_t k) { return k < count ? units[k] == '\n' : at_end; };
  if (line_end(at)) {
    *n = 1;
    return NO_ERROR;
  }
  if (at >= count || units[at] != ' ') return generalErrUnknownError;
  uint64_t value = 0;
  uint32_t k = at + 1;
  for (; k < count && units[k] >= '0' && units[k] <= '9'; ++k) {
    value = value * 10 + (units[k] - '0');
    if (value > UINT32_MAX) return generalErrUnknownError;
  }
  if (k == at + 1 || !line_end(k) || value == 0) return generalErrUnknownError;
  *n = static_cast<uint32_t>(value);
  return NO_ERROR;
}

int64_t Step(const log_line_class& line) {
  if (line.undo) return -int64_t{line.count};
  if (line.redo) return int64_t{line.count};
  return 1;
}

}  // namespace

BrmResult xls_log_classify_line(xls_log* log, uint32_t position, log_line_class* out) {
  if (!log || !log->cache || !out) return generalErrNULLPointer;
  *out = log_line_class{false, false, false, 1};
  uint8_t bytes[kClassifyUnits * 2];
  BrmResult error = NO_ERROR;
  const unsigned got = ioc_read(log->cache, bytes, sizeof bytes, position, &error);
  if (got < sizeof bytes && error != NO_ERROR && error != vfileErrEOF) return error;
  uint16_t units[kClassifyUnits];
  const uint32_t count = got / 2;
  for (uint32_t k = 0; k < count; ++k) units[k] = static_cast<uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  // "undo" followed by LF or a blank is an undo line; "undone..." is an ordinary command.
  const bool at_end = got < sizeof bytes;
  const auto marker = [&](const char* word) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(word));
    if (!StartsWith(units, count, word)) return false;
    return n < count ? units[n] == '\n' || units[n] == ' ' : at_end;
  };
  if (marker("undo")) {
    out->undo = true;
    return ReadCount(units, count, at_end, 4, &out->count);
  }
  if (marker("redo_undo")) {
    out->redo = true;
    return ReadCount(units, count, at_end, 9, &out->count);
  }
  out->clipboard = StartsWith(units, count, "copy") || StartsWith(units, count, "cut");
  return NO_ERROR;
}

BrmResult xls_get_next_pos(xls_log* log, uint32_t* position) {
  if (!log || !log->cache || !position) return generalErrNULLPointer;
  for (uint32_t at = *position;; at += 2) {
    uint16_t unit = 0;
    BrmResult rc = UnitAt(log, at, &unit);
    if (rc != NO_ERROR) return rc;
    if (unit == '\n') {
      *position = at + 2;
      return NO_ERROR;
    }
  }
}

BrmResult xls_get_previous_pos(xls_log* log, uint32_t* position) {
  if (!log || !log->cache || !position) return generalErrNULLPointer;
  if (*position < 2) return generalErrUnknownError;
  uint32_t at = *position - 2;
  uint16_t unit = 0;
  // The LF that ends the previous line.
  for (;; at -= 2) {
    BrmResult rc = UnitAt(log, at, &unit);
    if (rc != NO_ERROR) return rc;
    if (unit == '\n') break;
    if (at < 2) return generalErrUnknownError;
  }
  // The LF before that, or the start of the journal.
  while (at >= 2) {
    at -= 2;
    BrmResult rc = UnitAt(log, at, &unit);
    if (rc != NO_ERROR) return rc;
    if (unit == '\n') {
      *position = at + 2;
      return NO_ERROR;
    }
  }
  *position = 0;
  return NO_ERROR;
}

BrmResult xls_backward_find_first_command_at_higher_stage(xls_log* log, uint32_t position, uint32_t* found) {
  if (!log || !log->cache || !found) return generalErrNULLPointer;
  *found = position;
  int64_t sum = 0;
  for (uint32_t at = position; at != 0;) {
    BrmResult rc = xls_get_previous_pos(log, &at);
    if (rc != NO_ERROR) return rc;
    log_line_class line;
    rc = xls_log_classify_line(log, at, &line);
    if (rc != NO_ERROR) return rc;
    sum -= Step(line);
    if (sum == -1 && !line.undo && !line.redo) {
      *found = at;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult xls_forward_find_rightmost_command_at_same_stage(xls_log* log, uint32_t position, uint32_t* found,
                                                           uint32_t* second) {
  if (!log || !log->cache || !found) return generalErrNULLPointer;
  const uint32_t size = xls_get_eof_pos(log);
  *found = position;
  if (second) *second = size;
  if (position >= size) return NO_ERROR;
  int64_t sum = 0;
  for (uint32_t at = position; at < size;) {
    log_line_class line;
    BrmResult rc = xls_log_classify_line(log, at, &line);
    if (rc == generalErrUnknownError) {
      // A damaged marker line ends what can be evaluated: the commands before it count, and once
      // they are applied the damaged line itself is reported, so that a replay stops and cuts there.
      if (sum <= 0 || at == position) *found = at;
      return NO_ERROR;
    }
    if (rc != NO_ERROR) return rc;
    if (sum == 0 && !line.undo && !line.redo && !line.clipboard) {
      *found = at;
      if (second) *second = at;
    }
    sum += Step(line);
    rc = xls_get_next_pos(log, &at);
    if (rc == vfileErrEOF) break;  // a last line without its LF
    if (rc != NO_ERROR) return rc;
  }
  if (sum <= 0) *found = size;
  return NO_ERROR;
}
