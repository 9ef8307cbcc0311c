// A read-ahead view of a stream for a reader that walks it from front to back. Small reads are
// served from a window that the view fills with one read of its base, so a record header or body
// costs one copy instead of a trip down every layer of the stack. The view is no layer of the stack:
// it belongs to one reader for one pass, and the stack under it stays as it is.
//
// A read the window cannot serve after a refill goes to the base unchanged, so results, short reads
// and error codes are the base's own. Writes and size changes go to the base and empty the window;
// the stream must not change in any other way during the pass (an encrypted workbook's decryption
// is switched on before its records are read). Layer look-ups (brm_io_get_layer) answer as the base
// does.
#pragma once

#include "cellarium-engine/io/BrmIo.h"

constexpr unsigned kIoReadAheadWindow = 32768;

struct io_readahead {
  brm_io base;  // first: layer look-ups reach the base through this copy
  brm_mem mem;
  unsigned start;   // stream offset of window[0]
  unsigned length;  // valid bytes in the window
  uint8_t window[kIoReadAheadWindow];
};

// The view over base; memory comes from mem. generalErrMemoryError when it cannot be had.
BrmResult ior_open(const brm_io* base, const brm_mem* mem, io_readahead** out);
unsigned ior_read(io_readahead* view, void* buffer, unsigned length, unsigned offset, BrmResult* error);
// ior_peek for bytes outside the window: refills it from offset, then answers as ior_peek.
const uint8_t* ior_peek_refill(io_readahead* view, unsigned length, unsigned offset);
// The length bytes at offset in the window, refilled when needed, without a copy; valid until the
// next call on the view. Null when the window cannot hold them (past the end, a failing base, more
// than half a window): the caller then reads through the table for the base's own answer. Most
// calls land in the window, so that test is inline.
inline const uint8_t* ior_peek(io_readahead* view, unsigned length, unsigned offset) {
  if (offset >= view->start && length <= view->length && offset - view->start <= view->length - length) {
    return view->window + (offset - view->start);
  }
  return ior_peek_refill(view, length, offset);
}
// Frees the view and clears the pointer; the base stays open.
void ior_discard(io_readahead** view);
// The view's own table.
void ior_get_io(io_readahead* view, brm_io* io);

// A view for one reader's pass, freed at the end of the scope.
class auto_readahead_t {
 public:
  auto_readahead_t() = default;
  ~auto_readahead_t() { ior_discard(&view_); }
  auto_readahead_t(const auto_readahead_t&) = delete;
  auto_readahead_t& operator=(const auto_readahead_t&) = delete;
  // Opens the view over base; io() is then the table to read through.
  BrmResult Open(const brm_io* base, const brm_mem* mem) {
    BrmResult rc = ior_open(base, mem, &view_);
    if (rc == NO_ERROR) ior_get_io(view_, &io_);
    return rc;
  }
  brm_io* io() { return &io_; }
  io_readahead* view() { return view_; }

 private:
  io_readahead* view_ = nullptr;
  brm_io io_{};
};
