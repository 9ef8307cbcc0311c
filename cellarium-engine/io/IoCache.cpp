/*
 * Keeps recently used blocks of a base stream in memory and answers reads and writes from them. An
 * access looks its block up in the index; on a miss Choose empties a block, writing it back if it
 * is dirty, and Load fills it unless the write makes that needless. Each use moves the block to
 * the head of a list, so the tail is the next to be evicted. The logical size and base_valid
 * decide which bytes come from the base and which are zero. Changes still in memory reach the base
 * through ioc_flush, which must run before ioc_discard if they are to be kept.
 */
#include "cellarium-engine/io/IoCache.h"

#include <cstring>

#include "cellarium-engine/os/OsMemory.h"

namespace {

constexpr uint8_t kHasData = 1;
constexpr uint8_t kDirty = 2;
constexpr unsigned kIndexSlack = 33;

const uint8_t kZeros[kIocBlockSize] = {};

unsigned Min(uint64_t a, uint64_t b) { return static_cast<unsigned>(a < b ? a : b); }

// Makes slot a legal index and leaves spare entries after it, so that a growing stream does not
// reallocate for every block: slot 40 gives a capacity of 73. New entries are cleared because
// Lookup reads null as not cached. On failure the old table stays in use.
BrmResult EnsureIndex(io_cache* c, unsigned slot) {
  if (slot < c->index_capacity) return NO_ERROR;
  unsigned capacity = slot + kIndexSlack;
  auto* grown = static_cast<ioc_block**>(c->mem.realloc(c->mem.context, c->index, sizeof(ioc_block*) * capacity));
  if (!grown) return generalErrMemoryError;
  std::memset(grown + c->index_capacity, 0, sizeof(ioc_block*) * (capacity - c->index_capacity));
  c->index = grown;
  c->index_capacity = capacity;
  return NO_ERROR;
}

ioc_block* Lookup(io_cache* c, unsigned slot) { return slot < c->index_capacity ? c->index[slot] : nullptr; }

// A block without a neighbour on one side is the head or the tail, so that end of the list is
// moved instead.
void Unlink(io_cache* c, ioc_block* b) {
  (b->prev ? b->prev->next : c->head) = b->next;
  (b->next ? b->next->prev : c->tail) = b->prev;
  b->next = b->prev = nullptr;
}

void MoveToHead(io_cache* c, ioc_block* b) {
  if (c->head == b) return;
  Unlink(c, b);
  b->next = c->head;
  if (c->head) c->head->prev = b;
  c->head = b;
  if (!c->tail) c->tail = b;
}

// Drops the contents without writing them, so a dirty block has to be written back first if its
// data still matters. The block stays in the list, where Choose finds it as empty. The flag is
// tested because an empty block's offset means nothing and could name another block's slot.
void Forget(io_cache* c, ioc_block* b) {
  if (b->flags & kHasData) {
    unsigned slot = b->offset / kIocBlockSize;
    if (slot < c->index_capacity && c->index[slot] == b) c->index[slot] = nullptr;
  }
  b->flags = 0;
}

BrmResult WriteZeros(io_cache* c, unsigned from, unsigned to) {
  while (from < to) {
    unsigned n = Min(to - from, kIocBlockSize);
    BrmResult rc = io_write_exact(&c->base, kZeros, n, from);
    if (rc != NO_ERROR) return rc;
    from += n;
  }
  return NO_ERROR;
}

// A gap between the valid part of the base and a block written after it is zeroed first, so the
// base never shows stale bytes inside the stream.
BrmResult WriteBack(io_cache* c, ioc_block* b) {
  // Nothing of this block lies inside the stream, so there is nothing to write.
  if (b->offset >= c->size) {
    b->flags &= ~kDirty;
    return NO_ERROR;
  }
  // The last block is cut at the logical end: with a size of 40000, the block at 32768 writes 7232
  // bytes.
  unsigned n = Min(c->size - b->offset, kIocBlockSize);
  BrmResult rc = NO_ERROR;
  if (b->offset > c->base_valid) rc = WriteZeros(c, c->base_valid, b->offset);
  // Recorded before the block itself is written, so a retry after a failed write does not zero the
  // gap again. Dirty blocks within the gap keep their flag and replace the zeros later.
  if (rc == NO_ERROR) c->base_valid = b->offset > c->base_valid ? b->offset : c->base_valid;
  if (rc == NO_ERROR) rc = io_write_exact(&c->base, b->data, n, b->offset);
  if (rc != NO_ERROR) return rc;
  if (b->offset + n > c->base_valid) c->base_valid = b->offset + n;
  b->flags &= ~kDirty;
  return NO_ERROR;
}

BrmResult Load(io_cache* c, ioc_block* b, unsigned offset) {
  // Base bytes past base_valid may be stale, so they are left out and zeroed below. With
  // base_valid at 40000, the block at 32768 takes 7232 bytes from the base and 25536 zeros.
  unsigned wanted = offset < c->base_valid ? Min(c->base_valid - offset, kIocBlockSize) : 0;
  if (offset < c->size) wanted = Min(wanted, c->size - offset);
  BrmResult rc = io_read_exact(&c->base, b->data, wanted, offset);
  if (rc != NO_ERROR) return rc;
  std::memset(b->data + wanted, 0, kIocBlockSize - wanted);
  // The block is marked and indexed only after the read succeeded; a failed load leaves it empty
  // and in no slot. Choose has already made room in the index.
  b->flags = kHasData;
  b->offset = offset;
  c->index[offset / kIocBlockSize] = b;
  return NO_ERROR;
}

// Frees a block for the slot of offset: an empty one, else the least recently used.
BrmResult Choose(io_cache* c, unsigned offset, ioc_block** out) {
  BrmResult rc = EnsureIndex(c, offset / kIocBlockSize);
  if (rc != NO_ERROR) return rc;
  ioc_block* b = c->head;
  while (b && (b->flags & kHasData)) b = b->next;
  if (!b) b = c->tail;
  if ((b->flags & (kHasData | kDirty)) == (kHasData | kDirty)) {
    // If this fails the victim stays cached and dirty, so its data is not lost.
    rc = WriteBack(c, b);
    if (rc != NO_ERROR) return rc;
  }
  Forget(c, b);
  *out = b;
  return NO_ERROR;
}

unsigned ReadFn(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  return ioc_read(static_cast<io_cache*>(context), buffer, length, offset, error);
}
unsigned WriteFn(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  return ioc_write(static_cast<io_cache*>(context), data, length, offset, error);
}
unsigned SizeFn(void* context) { return ioc_get_size(static_cast<io_cache*>(context)); }
BrmResult ChangeSizeFn(void* context, unsigned size) { return ioc_change_size(static_cast<io_cache*>(context), size); }

// Callers may pass null for the error. A call that succeeds in full stores nothing, so the
// variable has to be set beforehand.
void Store(BrmResult* error, BrmResult rc) {
  if (error) *error = rc;
}

}  // namespace

BrmResult ioc_open(const ioc_open_params* params, io_cache** out) {
  if (!params || !out || !params->mem.alloc || !params->base.get_size) return generalErrNULLPointer;
  *out = nullptr;
  auto* c = static_cast<io_cache*>(params->mem.alloc(params->mem.context, sizeof(io_cache)));
  if (!c) return generalErrMemoryError;
  std::memset(c, 0, sizeof *c);
  c->base = params->base;
  c->mem = params->mem;
  c->size = c->base_valid = c->base.get_size(c->base.context);
  unsigned count = params->block_count ? params->block_count : 1;
  // Settles for a smaller cache when memory is short, halving the count down to a single block
  // before giving up.
  while (count > 0) {
    c->memory = c->mem.alloc(c->mem.context, size_t(count) * (sizeof(ioc_block) + kIocBlockSize));
    if (c->memory) break;
    count /= 2;
  }
  if (!c->memory || EnsureIndex(c, c->size / kIocBlockSize + 1) != NO_ERROR) {
    // Works on the half-built cache because the structure was zeroed, so a part that was not
    // allocated is null.
    ioc_discard(&c);
    return generalErrMemoryError;
  }
  c->block_count = count;
  cel_os_advise_huge_pages(c->memory, size_t(count) * (sizeof(ioc_block) + kIocBlockSize));
  auto* headers = static_cast<ioc_block*>(c->memory);
  // The single allocation holds all headers first and then the data, block k starting k times
  // 32768 bytes into the data part.
  auto* data = reinterpret_cast<uint8_t*>(headers + count);
  for (unsigned k = 0; k < count; ++k) {
    headers[k] = ioc_block{k + 1 < count ? &headers[k + 1] : nullptr, k ? &headers[k - 1] : nullptr, 0, 0,
                           data + size_t(k) * kIocBlockSize};
  }
  c->head = &headers[0];
  c->tail = &headers[count - 1];
  *out = c;
  return NO_ERROR;
}

unsigned ioc_read(io_cache* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  if (offset >= c->size) {
    Store(error, vfileErrEOF);
    return 0;
  }
  // A read across the end returns the bytes that exist and still reports vfileErrEOF, so an error
  // does not mean that nothing was read.
  if (length > c->size - offset) {
    Store(error, vfileErrEOF);
    length = c->size - offset;
  }
  unsigned done = 0;
  while (done < length) {
    unsigned at = offset + done;
    unsigned start = at - at % kIocBlockSize;
    ioc_block* b = Lookup(c, at / kIocBlockSize);
    if (!b) {
      BrmResult rc = Choose(c, start, &b);
      if (rc == NO_ERROR) rc = Load(c, b, start);
      if (rc != NO_ERROR) {
        Store(error, rc);
        return done;
      }
    }
    MoveToHead(c, b);
    // Stops at the block's edge: 20 bytes from offset 32760 are copied as 8 from the first block
    // and 12 from the second.
    unsigned n = Min(length - done, start + kIocBlockSize - at);
    std::memcpy(static_cast<uint8_t*>(buffer) + done, b->data + (at - start), n);
    done += n;
  }
  return done;
}

unsigned ioc_write(io_cache* c, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  // Summed in 64 bits, as the 32-bit sum could wrap and pass for a small offset.
  if (uint64_t(offset) + length > UINT32_MAX) {
    Store(error, vfileErrOutOfStorageSpace);
    return 0;
  }
  unsigned done = 0;
  while (done < length) {
    unsigned at = offset + done;
    unsigned start = at - at % kIocBlockSize;
    unsigned n = Min(length - done, start + kIocBlockSize - at);
    ioc_block* b = Lookup(c, at / kIocBlockSize);
    if (!b) {
      BrmResult rc = Choose(c, start, &b);
      if (rc == NO_ERROR) {
        // The base need not be read when the write covers the whole block or the block starts at
        // or past the end. In the second case the rest is zeroed, since the block may still hold
        // another offset's data.
        if (n == kIocBlockSize || start >= c->size) {
          if (n != kIocBlockSize) std::memset(b->data, 0, kIocBlockSize);
          b->flags = kHasData;
          b->offset = start;
          c->index[start / kIocBlockSize] = b;
        } else {
          // A partial write inside the stream needs the surrounding bytes, as the block is later
          // written back whole.
          rc = Load(c, b, start);
        }
      }
      if (rc != NO_ERROR) {
        Store(error, rc);
        return done;
      }
    }
    // Set after Load, which assigns the flags anew.
    b->flags |= kDirty;
    MoveToHead(c, b);
    std::memcpy(b->data + (at - start), static_cast<const uint8_t*>(data) + done, n);
    done += n;
    // Raised block by block, not after the loop: a later turn may evict this block, and WriteBack
    // would drop it as lying past the end if the size were still the old one.
    if (at + n > c->size) c->size = at + n;
  }
  return done;
}

unsigned ioc_get_size(io_cache* c) { return c->size; }

// Touches only the cache; the base is resized by ioc_flush. Growing just raises the size, because
// Load supplies zeros past base_valid.
BrmResult ioc_change_size(io_cache* c, unsigned new_size) {
  BrmResult rc = EnsureIndex(c, new_size / kIocBlockSize + 1);
  if (rc != NO_ERROR) return rc;
  if (new_size < c->size) {
    auto* headers = static_cast<ioc_block*>(c->memory);
    for (unsigned k = 0; k < c->block_count; ++k) {
      ioc_block* b = &headers[k];
      if (!(b->flags & kHasData)) continue;
      if (b->offset >= new_size) {
        Forget(c, b);
      } else if (new_size - b->offset < kIocBlockSize) {
        // Clears the cut-off bytes in the block across the new end, so they do not come back if
        // the stream grows again. With a new size of 40000, the block at 32768 keeps its first
        // 7232 bytes.
        std::memset(b->data + (new_size - b->offset), 0, kIocBlockSize - (new_size - b->offset));
      }
    }
    // Also keeps base_valid from exceeding the size, and hides the base's old bytes past the cut
    // from later loads.
    if (new_size < c->base_valid) c->base_valid = new_size;
  }
  c->size = new_size;
  return NO_ERROR;
}

brm_io* ioc_get_base(brm_io* self, uint16_t kind) { return brm_io_layer_get_base(self, kind, kBrmIoKindCache); }

BrmResult ioc_flush(io_cache* c) {
  if (!c) return generalErrNULLPointer;
  if (c->base.change_size) {
    BrmResult rc = c->base.change_size(c->base.context, c->size);
    if (rc != NO_ERROR) return rc;
  } else if (c->base.get_size(c->base.context) != c->size) {
    // A base that cannot be resized is accepted only if its size already matches; otherwise the
    // flush ends before anything is written.
    return vfileErrReadOnly;
  }
  // The base must read as zero where the stream grew without being written.
  while (c->base_valid < c->size) {
    // Goes from base_valid to the end one block at a time. A cached block is marked dirty so the
    // loop below writes it, and the others get zeros directly. With base_valid at 10000, a size of
    // 70000 and nothing cached, zeros are written up to 32768, 65536 and 70000.
    unsigned start = c->base_valid - c->base_valid % kIocBlockSize;
    unsigned end = Min(uint64_t(start) + kIocBlockSize, c->size);
    ioc_block* b = Lookup(c, start / kIocBlockSize);
    if (b) {
      b->flags |= kDirty;
    } else {
      BrmResult rc = WriteZeros(c, c->base_valid, end);
      if (rc != NO_ERROR) return rc;
    }
    c->base_valid = end;
  }
  BrmResult first = NO_ERROR;
  for (ioc_block* b = c->head; b; b = b->next) {
    if ((b->flags & (kHasData | kDirty)) != (kHasData | kDirty)) continue;
    BrmResult rc = WriteBack(c, b);
    // A failure does not stop the remaining blocks from being written. The first error is
    // returned, and a block that failed stays dirty for another flush.
    if (first == NO_ERROR) first = rc;
  }
  return first;
}

void ioc_discard(io_cache** cache) {
  if (!cache || !*cache) return;
  io_cache* c = *cache;
  if (c->memory) c->mem.free(c->mem.context, c->memory);
  if (c->index) c->mem.free(c->mem.context, c->index);
  // The structure goes last because it holds the allocator used for the other two.
  c->mem.free(c->mem.context, c);
  *cache = nullptr;
}

// The table refers to the cache without owning it, so it must not be used after ioc_discard.
void ioc_get_io(io_cache* cache, brm_io* io) {
  *io = brm_io{ReadFn, WriteFn, SizeFn, ChangeSizeFn, ioc_get_base, cache};
}
