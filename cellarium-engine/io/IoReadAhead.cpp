/*
 * Serves small forward reads out of one in-memory window and passes the rest to the base stream. A
 * read asks ior_peek for the bytes; on a miss, ior_peek_refill moves the window to begin at the
 * requested offset, and if the request still does not fit, the base is read directly. The
 * functions in the unnamed namespace put the same paths behind a brm_io table. A window length of
 * 0 means the window is empty.
 */
#include "cellarium-engine/io/IoReadAhead.h"

#include <cstring>

namespace {

bool InWindow(const io_readahead* v, unsigned length, unsigned offset) {
  // Written with differences so that nothing wraps near the top of the unsigned range. With start
  // 100 and length 50, 20 bytes at 130 fit (30 <= 30), but at 131 they do not.
  return offset >= v->start && length <= v->length && offset - v->start <= v->length - length;
}

// Fills the window from offset with what the base gives; a failed fill leaves it holding the bytes
// that were read, and the request then goes to the base for its own answer.
void Fill(io_readahead* v, unsigned offset) {
  v->start = offset;
  v->length = 0;
  unsigned size = v->base.get_size ? v->base.get_size(v->base.context) : 0;
  if (offset >= size) return;
  unsigned wanted = size - offset < kIoReadAheadWindow ? size - offset : kIoReadAheadWindow;
  BrmResult ignored = NO_ERROR;
  unsigned got = v->base.read(v->base.context, v->window, wanted, offset, &ignored);
  // A count above the request cannot describe the window, so it counts as nothing read.
  v->length = got <= wanted ? got : 0;
}

unsigned ReadFn(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  return ior_read(static_cast<io_readahead*>(context), buffer, length, offset, error);
}

unsigned WriteFn(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  auto* v = static_cast<io_readahead*>(context);
  // Emptied before the write, so a write that fails halfway leaves no stale bytes to serve.
  v->length = 0;
  return v->base.write(v->base.context, data, length, offset, error);
}

unsigned SizeFn(void* context) {
  auto* v = static_cast<io_readahead*>(context);
  return v->base.get_size ? v->base.get_size(v->base.context) : 0;
}

BrmResult ChangeSizeFn(void* context, unsigned size) {
  auto* v = static_cast<io_readahead*>(context);
  v->length = 0;
  return v->base.change_size(v->base.context, size);
}

brm_io* GetBaseFn(brm_io* self, uint16_t kind) {
  auto* v = static_cast<io_readahead*>(self->context);
  return v->base.get_base ? v->base.get_base(&v->base, kind) : nullptr;
}

}  // namespace

BrmResult ior_open(const brm_io* base, const brm_mem* mem, io_readahead** out) {
  if (!base || !mem || !out || !mem->alloc || !mem->free) return generalErrNULLPointer;
  *out = nullptr;
  if (!base->read) return generalErrUnknownError;
  auto* v = static_cast<io_readahead*>(mem->alloc(mem->context, sizeof(io_readahead)));
  if (!v) return generalErrMemoryError;
  v->base = *base;
  v->mem = *mem;
  v->start = 0;
  v->length = 0;
  *out = v;
  return NO_ERROR;
}

unsigned ior_read(io_readahead* v, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  const uint8_t* bytes = ior_peek(v, length, offset);
  // On a window hit error is not written, so the caller sets it beforehand.
  if (!bytes) return v->base.read(v->base.context, buffer, length, offset, error);
  std::memcpy(buffer, bytes, length);
  return length;
}

const uint8_t* ior_peek_refill(io_readahead* v, unsigned length, unsigned offset) {
  if (!InWindow(v, length, offset)) {
    if (length > kIoReadAheadWindow / 2) return nullptr;
    Fill(v, offset);
    if (!InWindow(v, length, offset)) return nullptr;
  }
  return v->window + (offset - v->start);
}

void ior_discard(io_readahead** view) {
  if (!view || !*view) return;
  // The allocator is copied out first because it lives in the block being freed.
  brm_mem mem = (*view)->mem;
  mem.free(mem.context, *view);
  *view = nullptr;
}

void ior_get_io(io_readahead* view, brm_io* io) {
  *io = brm_io{ReadFn, view->base.write ? WriteFn : nullptr, SizeFn, view->base.change_size ? ChangeSizeFn : nullptr,
               GetBaseFn, view};
}
