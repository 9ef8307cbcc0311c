#include "cellarium-engine/io/IoDiff.h"

#include <cstring>

namespace {

unsigned EndOf(const iod_extent& e) { return e.start + e.length; }

// The part of a base extent from stream offset at to its end, placed at stream offset start.
iod_extent TailOf(const iod_extent& e, unsigned at, unsigned start) {
  iod_extent tail = e;
  tail.base_offset += at - e.start;
  tail.length = EndOf(e) - at;
  tail.start = start;
  return tail;
}

void Store(BrmResult* error, BrmResult rc) {
  if (error) *error = rc;
}

uint8_t* Alloc(io_diff* d, size_t size) {
  return static_cast<uint8_t*>(d->mem.alloc(d->mem.context, size ? size : 1));
}

void FreeExtent(io_diff* d, iod_extent* e) {
  if (e->in_memory && e->data) d->mem.free(d->mem.context, e->data);
  e->data = nullptr;
}

// The index of the extent holding offset, or count when offset is at or past the end. The extent
// found last and the one after it are tried before the search: the extents tile the stream, so an
// extent whose bytes hold offset is the answer wherever the search would start.
unsigned Locate(io_diff* d, unsigned offset) {
  for (unsigned k = d->found; k < d->count && k <= d->found + 1; ++k) {
    if (d->extents[k].start <= offset && offset < EndOf(d->extents[k])) return d->found = k;
  }
  unsigned lo = 0, hi = d->count;
  while (hi - lo > 2) {
    unsigned mid = lo + (hi - lo) / 2;
    if (d->extents[mid].start <= offset) lo = mid;
    else hi = mid;
  }
  for (unsigned k = lo; k < d->count; ++k) {
    if (offset < EndOf(d->extents[k])) return d->found = k;
  }
  return d->count;
}

// Room for `extra` more extents; a grown table stays grown even when the operation then fails.
BrmResult Reserve(io_diff* d, unsigned extra) {
  if (d->count + extra + 10 <= d->capacity) return NO_ERROR;
  unsigned capacity = d->capacity * 3 / 2;
  if (capacity < d->count + extra + 10) capacity = d->count + extra + 10;
  auto* grown = static_cast<iod_extent*>(d->mem.realloc(d->mem.context, d->extents, sizeof(iod_extent) * capacity));
  if (!grown) return generalErrMemoryError;
  d->extents = grown;
  d->capacity = capacity;
  return NO_ERROR;
}

void InsertAt(io_diff* d, unsigned index, const iod_extent& e) {
  std::memmove(&d->extents[index + 1], &d->extents[index], sizeof(iod_extent) * (d->count - index));
  d->extents[index] = e;
  ++d->count;
}

void RemoveRange(io_diff* d, unsigned first, unsigned end) {
  for (unsigned k = first; k < end; ++k) FreeExtent(d, &d->extents[k]);
  std::memmove(&d->extents[first], &d->extents[end], sizeof(iod_extent) * (d->count - end));
  d->count -= end - first;
}

void Shift(io_diff* d, unsigned from, unsigned delta, bool up) {
  for (unsigned k = from; k < d->count; ++k) d->extents[k].start = up ? d->extents[k].start + delta : d->extents[k].start - delta;
}

iod_extent MemoryExtent(unsigned start, unsigned length, uint8_t* data) { return iod_extent{start, length, true, data, 0}; }

// Copies the stream bytes [offset, offset + length) that lie in extent e.
BrmResult CopyFrom(io_diff* d, const iod_extent& e, uint8_t* out, unsigned offset, unsigned length) {
  if (e.in_memory) {
    std::memcpy(out, e.data + (offset - e.start), length);
    return NO_ERROR;
  }
  return io_read_exact(&d->base, out, length, e.base_offset + (offset - e.start));
}

// Appends zeros and then data at the end of the stream (offset at or past it).
unsigned Append(io_diff* d, const uint8_t* data, unsigned length, unsigned offset, BrmResult* error) {
  unsigned end = d->count ? EndOf(d->extents[d->count - 1]) : 0;
  iod_extent* last = d->count ? &d->extents[d->count - 1] : nullptr;
  if (last && last->in_memory) {
    auto* grown = static_cast<uint8_t*>(d->mem.realloc(d->mem.context, last->data, size_t(offset) + length - last->start));
    if (!grown) {
      Store(error, generalErrMemoryError);
      return 0;
    }
    last->data = grown;
    std::memset(grown + last->length, 0, offset - end);
    if (data) std::memcpy(grown + (offset - last->start), data, length);
    else std::memset(grown + (offset - last->start), 0, length);
    last->length = offset + length - last->start;
    return length;
  }
  BrmResult rc = Reserve(d, 1);
  uint8_t* buffer = rc == NO_ERROR ? Alloc(d, size_t(offset) + length - end) : nullptr;
  if (!buffer) {
    Store(error, generalErrMemoryError);
    return 0;
  }
  std::memset(buffer, 0, offset - end);
  if (data) std::memcpy(buffer + (offset - end), data, length);
  else std::memset(buffer + (offset - end), 0, length);
  d->extents[d->count++] = MemoryExtent(end, offset + length - end, buffer);
  return length;
}

// The extent table a rearrangement lays out, built beside the stream's own. Until Commit the
// stream keeps its table; a builder given up frees the bytes it copied and its table.
class ExtentBuilder {
 public:
  explicit ExtentBuilder(io_diff* d) : d_(d) {}
  ~ExtentBuilder() {
    for (unsigned k = 0; k < count_; ++k) {
      if (owned_[k]) FreeExtent(d_, &extents_[k]);
    }
    if (extents_) d_->mem.free(d_->mem.context, extents_);
    if (owned_) d_->mem.free(d_->mem.context, owned_);
  }
  ExtentBuilder(const ExtentBuilder&) = delete;
  ExtentBuilder& operator=(const ExtentBuilder&) = delete;

  // Room for the table as it is and some more; false when it cannot be had.
  bool Start() { return Grow(); }

  // An extent of the old table moved over as it is: its buffer changes hands only on Commit.
  bool Keep(const iod_extent& e) { return Push(e, false); }

  // length bytes of the stream from offset: runs of the base stay runs of it, bytes held in memory
  // are copied.
  bool AddRun(unsigned offset, unsigned length) {
    for (unsigned k = Locate(d_, offset); length > 0 && k < d_->count; ++k) {
      const iod_extent& e = d_->extents[k];
      const unsigned n = EndOf(e) - offset < length ? EndOf(e) - offset : length;
      if (e.in_memory) {
        if (!AddBytes(e.data + (offset - e.start), n)) return false;
      } else if (!AddBase(e.base_offset + (offset - e.start), n)) {
        return false;
      }
      offset += n;
      length -= n;
    }
    return length == 0;
  }

  bool AddBytes(const uint8_t* data, unsigned length) {
    if (length == 0) return true;
    uint8_t* copy = Alloc(d_, length);
    if (!copy) return false;
    std::memcpy(copy, data, length);
    if (Push(MemoryExtent(0, length, copy), true)) return true;
    d_->mem.free(d_->mem.context, copy);
    return false;
  }

  bool AddBase(unsigned base_offset, unsigned length) {
    if (length == 0) return true;
    iod_extent* last = count_ ? &extents_[count_ - 1] : nullptr;
    if (last && !last->in_memory && last->base_offset + last->length == base_offset) {
      last->length += length;
      return true;
    }
    return Push(iod_extent{0, length, false, nullptr, base_offset}, false);
  }

  // The new table replaces the stream's; the old extents from first to end (exclusive) that were not
  // kept lose their buffers.
  void Commit(unsigned first, unsigned end, unsigned kept_head) {
    for (unsigned k = first; k < end; ++k) {
      if (k != kept_head) FreeExtent(d_, &d_->extents[k]);
    }
    unsigned at = 0;
    for (unsigned k = 0; k < count_; ++k) {
      extents_[k].start = at;
      at += extents_[k].length;
    }
    d_->mem.free(d_->mem.context, d_->extents);
    d_->mem.free(d_->mem.context, owned_);
    owned_ = nullptr;
    d_->extents = extents_;
    d_->count = count_;
    d_->capacity = capacity_;
    extents_ = nullptr;
    count_ = 0;
  }

 private:
  bool Push(const iod_extent& e, bool owned) {
    if (count_ == capacity_ && !Grow()) return false;
    extents_[count_] = e;
    owned_[count_] = owned;
    ++count_;
    return true;
  }

  bool Grow() {
    const unsigned capacity = capacity_ ? capacity_ * 2 : d_->count + 64;
    auto* extents = static_cast<iod_extent*>(d_->mem.realloc(d_->mem.context, extents_, sizeof(iod_extent) * capacity));
    if (!extents) return false;
    extents_ = extents;
    auto* owned = static_cast<bool*>(d_->mem.realloc(d_->mem.context, owned_, sizeof(bool) * capacity));
    if (!owned) return false;
    owned_ = owned;
    capacity_ = capacity;
    return true;
  }

  io_diff* d_;
  iod_extent* extents_ = nullptr;
  bool* owned_ = nullptr;  // buffers the builder copied, freed if it is given up
  unsigned count_ = 0;
  unsigned capacity_ = 0;
};

unsigned ReadFn(void* context, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  return iod_read(static_cast<io_diff*>(context), buffer, length, offset, error);
}
unsigned WriteFn(void* context, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  return iod_write(static_cast<io_diff*>(context), data, length, offset, error);
}
unsigned SizeFn(void* context) { return iod_get_size(static_cast<io_diff*>(context)); }
BrmResult ChangeSizeFn(void* context, unsigned size) { return iod_change_size(static_cast<io_diff*>(context), size); }

}  // namespace

BrmResult iod_open(const iod_open_params* params, io_diff** out) {
  if (!params || !out || !params->mem.alloc) return generalErrNULLPointer;
  *out = nullptr;
  auto* d = static_cast<io_diff*>(params->mem.alloc(params->mem.context, sizeof(io_diff)));
  if (!d) return generalErrMemoryError;
  std::memset(d, 0, sizeof *d);
  d->mem = params->mem;
  d->extents = static_cast<iod_extent*>(d->mem.alloc(d->mem.context, sizeof(iod_extent) * kIodInitialExtents));
  if (!d->extents) {
    d->mem.free(d->mem.context, d);
    return generalErrMemoryError;
  }
  d->capacity = kIodInitialExtents;
  iod_reset_to_new_base(d, &params->base);
  *out = d;
  return NO_ERROR;
}

unsigned iod_read(io_diff* d, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  unsigned size = iod_get_size(d);
  if (offset >= size) {
    Store(error, vfileErrEOF);
    return 0;
  }
  unsigned wanted = length <= size - offset ? length : size - offset;
  unsigned done = 0;
  for (unsigned k = Locate(d, offset); done < wanted && k < d->count; ++k) {
    const iod_extent& e = d->extents[k];
    unsigned at = offset + done;
    unsigned n = EndOf(e) - at < wanted - done ? EndOf(e) - at : wanted - done;
    BrmResult rc = CopyFrom(d, e, static_cast<uint8_t*>(buffer) + done, at, n);
    if (rc != NO_ERROR) {
      Store(error, rc);
      return done;
    }
    done += n;
  }
  if (done < length) Store(error, vfileErrEOF);
  return done;
}

// The written bytes become one memory extent, merged with a memory extent that holds or ends at the
// write's start and with one that holds its end, so writers producing a record piece by piece keep
// the table short. The new buffer is built before the table changes, so a failure changes nothing.
unsigned iod_write(io_diff* d, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  if (uint64_t(offset) + length > UINT32_MAX) {
    Store(error, vfileErrOutOfStorageSpace);
    return 0;
  }
  unsigned size = iod_get_size(d);
  if (offset >= size) return Append(d, static_cast<const uint8_t*>(data), length, offset, error);
  unsigned end = offset + length;
  unsigned first = Locate(d, offset);
  if (offset == d->extents[first].start && first > 0 && d->extents[first - 1].in_memory) --first;
  iod_extent& head = d->extents[first];
  if (head.in_memory && end <= EndOf(head)) {
    std::memcpy(head.data + (offset - head.start), data, length);
    return length;
  }
  unsigned last = end >= size ? d->count - 1 : Locate(d, end - 1);
  const iod_extent& tail = d->extents[last];
  unsigned from = head.in_memory ? head.start : offset;
  unsigned to = tail.in_memory && EndOf(tail) > end ? EndOf(tail) : end;
  if (Reserve(d, 2) != NO_ERROR) {
    Store(error, generalErrMemoryError);
    return 0;
  }
  iod_extent& h = d->extents[first];
  iod_extent& t = d->extents[last];
  uint8_t* buffer = Alloc(d, size_t(to) - from);
  if (!buffer) {
    Store(error, generalErrMemoryError);
    return 0;
  }
  if (h.in_memory) std::memcpy(buffer, h.data, offset - from);
  std::memcpy(buffer + (offset - from), data, length);
  if (t.in_memory && to > end) std::memcpy(buffer + (end - from), t.data + (end - t.start), to - end);
  iod_extent written = MemoryExtent(from, to - from, buffer);
  // What survives around the written run: base parts before its start and after its end.
  iod_extent before = h, after = t;
  bool keep_before = !h.in_memory && h.start < from;
  bool keep_after = !t.in_memory && EndOf(t) > end;
  if (keep_before) before.length = from - h.start;
  if (keep_after) after = TailOf(t, end, end);
  if (h.in_memory) FreeExtent(d, &h);
  if (t.in_memory && last != first) FreeExtent(d, &t);
  for (unsigned k = first + 1; k < last; ++k) FreeExtent(d, &d->extents[k]);
  std::memmove(&d->extents[first], &d->extents[last + 1], sizeof(iod_extent) * (d->count - last - 1));
  d->count -= last + 1 - first;
  unsigned at = first;
  if (keep_before) InsertAt(d, at++, before);
  InsertAt(d, at++, written);
  if (keep_after) InsertAt(d, at, after);
  return length;
}

unsigned iod_get_size(io_diff* d) { return d->count ? EndOf(d->extents[d->count - 1]) : 0; }

BrmResult iod_change_size(io_diff* d, unsigned new_size) {
  unsigned size = iod_get_size(d);
  if (new_size > size) {
    BrmResult rc = NO_ERROR;
    Append(d, nullptr, new_size - size, size, &rc);
    return rc;
  }
  if (new_size == size) return NO_ERROR;
  unsigned k = Locate(d, new_size);
  if (d->extents[k].start < new_size) {
    d->extents[k].length = new_size - d->extents[k].start;
    ++k;
  }
  RemoveRange(d, k, d->count);
  return NO_ERROR;
}

brm_io* iod_get_base(brm_io* self, uint16_t kind) { return brm_io_layer_get_base(self, kind, kBrmIoKindDiff); }

unsigned iod_insert(io_diff* d, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  if (length == 0) return 0;
  unsigned size = iod_get_size(d);
  if (uint64_t(size) + length > UINT32_MAX) {
    Store(error, vfileErrOutOfStorageSpace);
    return 0;
  }
  if (offset >= size) return iod_write(d, data, length, offset, error);
  if (Reserve(d, 2) != NO_ERROR) {
    Store(error, generalErrMemoryError);
    return 0;
  }
  unsigned k = Locate(d, offset);
  if (offset == d->extents[k].start && k > 0 && d->extents[k - 1].in_memory) --k;
  iod_extent& e = d->extents[k];
  if (e.in_memory) {
    auto* grown = static_cast<uint8_t*>(d->mem.realloc(d->mem.context, e.data, size_t(e.length) + length));
    if (!grown) {
      Store(error, generalErrMemoryError);
      return 0;
    }
    unsigned at = offset - e.start;
    std::memmove(grown + at + length, grown + at, e.length - at);
    std::memcpy(grown + at, data, length);
    e.data = grown;
    e.length += length;
    Shift(d, k + 1, length, true);
    return length;
  }
  uint8_t* buffer = Alloc(d, length);
  if (!buffer) {
    Store(error, generalErrMemoryError);
    return 0;
  }
  std::memcpy(buffer, data, length);
  unsigned at = k;
  if (offset > e.start) {
    iod_extent after = TailOf(e, offset, offset);
    e.length = offset - e.start;
    InsertAt(d, k + 1, after);
    at = k + 1;
  }
  InsertAt(d, at, MemoryExtent(offset, length, buffer));
  Shift(d, at + 1, length, true);
  return length;
}

BrmResult iod_delete(io_diff* d, unsigned offset, unsigned length) {
  unsigned size = iod_get_size(d);
  if (length == 0 || offset >= size) return NO_ERROR;
  if (length > size - offset) length = size - offset;
  unsigned end = offset + length;
  unsigned k = Locate(d, offset);
  iod_extent& e = d->extents[k];
  if (!e.in_memory && e.start < offset && EndOf(e) > end) {
    if (Reserve(d, 1) != NO_ERROR) return generalErrMemoryError;
    iod_extent& whole = d->extents[k];
    iod_extent after = TailOf(whole, end, offset);
    whole.length = offset - whole.start;
    InsertAt(d, k + 1, after);
    Shift(d, k + 2, length, false);
    return NO_ERROR;
  }
  // Trim or remove every extent overlapping [offset, end), then lay the starts out again.
  unsigned first_removed = d->count, removed_end = d->count;
  for (unsigned j = k; j < d->count && d->extents[j].start < end; ++j) {
    iod_extent& x = d->extents[j];
    unsigned cut_from = offset > x.start ? offset : x.start;
    unsigned cut_to = end < EndOf(x) ? end : EndOf(x);
    if (cut_from == x.start && cut_to == EndOf(x)) {
      if (first_removed == d->count) first_removed = j;
      removed_end = j + 1;
      continue;
    }
    if (x.in_memory) {
      std::memmove(x.data + (cut_from - x.start), x.data + (cut_to - x.start), EndOf(x) - cut_to);
    } else if (cut_from == x.start) {
      x.base_offset += cut_to - cut_from;
    }
    x.length -= cut_to - cut_from;
  }
  if (first_removed != d->count) RemoveRange(d, first_removed, removed_end);
  if (d->count) d->extents[0].start = 0;
  for (unsigned j = k > 0 ? k : 1; j < d->count; ++j) d->extents[j].start = EndOf(d->extents[j - 1]);
  return NO_ERROR;
}

BrmResult iod_reset_to_new_base(io_diff* d, const brm_io* base) {
  if (!d || !base) return generalErrNULLPointer;
  RemoveRange(d, 0, d->count);
  d->base = *base;
  if (base->read && base->get_size) {
    unsigned size = base->get_size(base->context);
    if (size) d->extents[d->count++] = iod_extent{0, size, false, nullptr, 0};
  }
  return NO_ERROR;
}

void iod_discard(io_diff** diff) {
  if (!diff || !*diff) return;
  io_diff* d = *diff;
  RemoveRange(d, 0, d->count);
  d->mem.free(d->mem.context, d->extents);
  d->mem.free(d->mem.context, d);
  *diff = nullptr;
}

void iod_get_io(io_diff* diff, brm_io* io) { *io = brm_io{ReadFn, WriteFn, SizeFn, ChangeSizeFn, iod_get_base, diff}; }

BrmResult iod_rearrange(io_diff* d, unsigned offset, unsigned length, const iod_piece* pieces, unsigned count) {
  if (!d || (count && !pieces)) return generalErrNULLPointer;
  const uint64_t size = iod_get_size(d);
  if (offset > size || length > size - offset) return generalErrIndexOutOfRange;
  uint64_t new_size = size - length;
  for (unsigned p = 0; p < count; ++p) {
    const iod_piece& piece = pieces[p];
    if (!piece.data && uint64_t(piece.offset) + piece.length > size) return generalErrIndexOutOfRange;
    new_size += piece.length;
  }
  if (new_size > UINT32_MAX) return vfileErrOutOfStorageSpace;
  const unsigned end = offset + length;
  const unsigned first = Locate(d, offset);
  // The extents overlapping the range run from first to after; the one holding end (if any) is last.
  unsigned after = first;
  while (after < d->count && (d->extents[after].start < end || (length == 0 && after == first))) ++after;
  ExtentBuilder built(d);
  if (!built.Start()) return generalErrMemoryError;
  for (unsigned k = 0; k < first; ++k) {
    if (!built.Keep(d->extents[k])) return generalErrMemoryError;
  }
  // What precedes the range in its first extent stays where it is, buffer included.
  unsigned kept_head = d->count;
  if (first < d->count && d->extents[first].start < offset) {
    iod_extent head = d->extents[first];
    head.length = offset - head.start;
    if (!built.Keep(head)) return generalErrMemoryError;
    if (head.in_memory) kept_head = first;
  }
  for (unsigned p = 0; p < count; ++p) {
    const iod_piece& piece = pieces[p];
    const bool added = piece.data ? built.AddBytes(piece.data, piece.length) : built.AddRun(piece.offset, piece.length);
    if (!added) return generalErrMemoryError;
  }
  if (end < size && !built.AddRun(end, d->extents[after - 1].start + d->extents[after - 1].length - end)) {
    return generalErrMemoryError;
  }
  for (unsigned k = after; k < d->count; ++k) {
    if (!built.Keep(d->extents[k])) return generalErrMemoryError;
  }
  built.Commit(first, after, kept_head);
  return NO_ERROR;
}
