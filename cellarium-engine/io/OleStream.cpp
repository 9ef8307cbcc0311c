/*
 * Reads, writes and resizes the streams of a compound file through open handles. A stream under
 * 4096 bytes is loaded whole at open, and writes go to that copy and then to its mini sectors; a
 * larger one stays in the file and is reached along its FAT chain, with a sparse cache of chain
 * positions to shorten the walks. A write past the end first changes the size, which moves the
 * content between the two forms when it crosses 4096, and then stores the bytes. A size change
 * ends by writing the start sector and size to the directory entry. Handles keep using their
 * ole_file, so it must outlive them.
 */
#include <cstring>

#include "cellarium-engine/io/OleInternal.h"

namespace {

// Bounds the cache at 4084 bytes per handle: a longer chain gets a wider step, not more entries.
constexpr uint32_t kChainCacheEntries = 1021;

const uint8_t kZeroSector[kOleSector] = {};

unsigned Min(uint64_t a, uint64_t b) { return static_cast<unsigned>(a < b ? a : b); }

void Store(BrmResult* error, BrmResult rc) {
  if (error) *error = rc;
}

}  // namespace

// The small flag decides how start is read: a mini sector number when set, a FAT sector number
// when clear, and kOleEndOfChain for an empty stream. The chain array can stay allocated after a
// stream has become small, so test the flag and not the pointers.
struct ole_stream {
  ole_file* file;
  uint32_t size;
  uint32_t start;
  uint32_t index;
  bool small;
  uint8_t* data;  // small streams: the whole content, kOleMiniCutoff bytes, zero past the size
  // Large streams: the sector at every step-th chain position, and the last sector reached.
  uint32_t step;
  uint32_t* chain;
  uint32_t chain_count;
  // ReadLarge sets the current position so that a sequential reader goes on from where it stopped;
  // WriteLarge and ResetChain clear it.
  bool current_known;
  uint32_t current_position;
  uint32_t current_sector;
};

namespace {

// Must run after size and start have changed, since both feed the new cache.
void ResetChain(ole_stream* s) {
  // Rounds up, so the step grows with the length: 1 MiB is 2048 sectors, (2048 + 1021) / 1022
  // gives 3, and a filled cache then leaves at most two links to follow.
  s->step = (s->size / kOleSector + kChainCacheEntries) / (kChainCacheEntries + 1);
  if (s->step == 0) s->step = 1;
  s->chain_count = 0;
  if (s->chain && s->start != kOleEndOfChain) s->chain[s->chain_count++] = s->start;
  s->current_known = false;
}

// Keeps every other entry of a full cache, known at twice the step.
void ThinChain(ole_stream* s) {
  // Copying in place works because the source index 2k is never below k. A full cache of 1021
  // entries keeps 511, the ones at even indexes.
  for (uint32_t k = 0; 2 * k < s->chain_count; ++k) s->chain[k] = s->chain[2 * k];
  s->chain_count = (s->chain_count + 1) / 2;
  s->step *= 2;
}

// A stream that grows past the length its step was chosen for thins its full cache instead of
// forgetting what lies beyond it: without, every sector past the cache was found by walking from
// the cache's last entry, and writing a growing stream took time quadratic in its length.
void Remember(ole_stream* s, uint32_t position, uint32_t sector) {
  // Entries are added strictly in order, so entry j is the sector at position j * step with no
  // gaps; positions already held or too far ahead are ignored.
  if (position % s->step != 0 || position / s->step != s->chain_count) return;
  if (s->chain_count == kChainCacheEntries) ThinChain(s);
  // Thinning has changed step and count, so the position is tested again. With step 1 and a full
  // cache, position 1021 is odd and is dropped at step 2, while 1022 then becomes entry 511.
  if (position % s->step == 0 && position / s->step == s->chain_count) s->chain[s->chain_count++] = sector;
}

// Finds the sector at a chain position by starting from the nearest known position at or before it
// and following links from there, feeding the cache on the way.
BrmResult SectorAt(ole_stream* s, uint32_t position, uint32_t* sector) {
  ole_file* f = s->file;
  if (s->chain_count == 0) return s->start == kOleEndOfChain ? oleErrUnexpectedEOF : oleErrCorruptFile;
  if (position >= OleSectorLimit(f)) return oleErrCorruptFile;
  // Past the cached part the last entry is the start. With step 3, position 10 uses entry 3, which
  // is position 9, and follows one link.
  uint32_t j = position / s->step < s->chain_count ? position / s->step : s->chain_count - 1;
  uint32_t at_position = j * s->step;
  uint32_t at = s->chain[j];
  // Links only lead forward, so the last sector reached helps only when it is not past the target,
  // and only when it is nearer than the cache entry.
  if (s->current_known && s->current_position <= position && s->current_position > at_position) {
    at_position = s->current_position;
    at = s->current_sector;
  }
  while (at_position < position) {
    BrmResult rc = OleNext(f, at, &at);
    if (rc != NO_ERROR) return rc;
    Remember(s, ++at_position, at);
  }
  *sector = at;
  return NO_ERROR;
}

// Reads along the chain, one file read per run of consecutive sectors.
BrmResult ReadLarge(ole_stream* s, uint8_t* out, unsigned length, unsigned offset) {
  ole_file* f = s->file;
  uint32_t position = offset / kOleSector;
  uint32_t sector = 0;
  BrmResult rc = SectorAt(s, position, &sector);
  if (rc != NO_ERROR) return rc;
  uint32_t limit = OleSectorLimit(f);
  for (unsigned done = 0; done < length;) {
    unsigned in_sector = (offset + done) % kOleSector;
    uint32_t first = sector;
    unsigned run = Min(kOleSector - in_sector, length - done);
    bool jumped = false;
    uint32_t next = 0;
    // Extends the run while the chain goes on to the very next sector. Reading 1000 bytes at
    // offset 500 over three adjacent sectors gives 12 + 512 + 476 in one file read.
    while (done + run < length) {
      rc = OleNext(f, sector, &next);
      // Bounds the walk by the sectors the file holds, so a looping chain cannot keep it going.
      if (rc == NO_ERROR && ++position >= limit) rc = oleErrCorruptFile;
      if (rc != NO_ERROR) return rc;
      Remember(s, position, next);
      if (next != sector + 1) {
        jumped = true;
        break;
      }
      sector = next;
      run += Min(kOleSector, length - done - run);
    }
    rc = OleReadAt(f, first, in_sector, out + done, run);
    if (rc != NO_ERROR) return rc;
    done += run;
    // The link that ended the run was already followed and counted in position, so the next run
    // starts there.
    if (jumped) sector = next;
  }
  s->current_known = true;
  s->current_position = position;
  s->current_sector = sector;
  return NO_ERROR;
}

// Writes data (zeros when null) along the chain.
BrmResult WriteLarge(ole_stream* s, const uint8_t* data, unsigned length, unsigned offset) {
  if (length == 0) return NO_ERROR;
  ole_file* f = s->file;
  uint32_t position = offset / kOleSector;
  uint32_t sector = 0;
  BrmResult rc = SectorAt(s, position, &sector);
  for (unsigned done = 0; rc == NO_ERROR && done < length;) {
    unsigned in_sector = (offset + done) % kOleSector;
    unsigned n = Min(kOleSector - in_sector, length - done);
    // A piece never exceeds one sector, so the single zero sector serves a fill of any length.
    rc = OleWriteAt(f, sector, in_sector, data ? data + done : kZeroSector, n);
    done += n;
    if (rc == NO_ERROR && done < length) {
      rc = OleNext(f, sector, &sector);
      if (rc == NO_ERROR) Remember(s, ++position, sector);
    }
  }
  s->current_known = false;
  return rc;
}

// Writes the small stream's mini sectors [first, end) from the handle's copy.
BrmResult WriteThroughMini(ole_stream* s, uint32_t first, uint32_t end) {
  if (first >= end) return NO_ERROR;
  // Without a chain there is no mini sector to write to; callers allocate before they write
  // through.
  if (s->start == kOleEndOfChain) return oleErrInternal;
  ole_file* f = s->file;
  uint32_t mini = s->start;
  BrmResult rc = NO_ERROR;
  for (uint32_t k = 0; k < first && rc == NO_ERROR; ++k) rc = OleMiniNext(f, mini, &mini);
  for (uint32_t k = first; k < end && rc == NO_ERROR; ++k) {
    // Whole mini sectors are written, so the zeros kept past the size in data also fill the tail
    // of the last one.
    rc = OleWriteMini(f, mini, s->data + k * kOleMiniSector);
    if (rc == NO_ERROR && k + 1 < end) rc = OleMiniNext(f, mini, &mini);
  }
  return rc;
}

// Walks the whole chain once at open: a chain that meets a sector twice (a cycle), leaves the
// file or ends early is refused here, and the chain cache fills on the way.
BrmResult CheckChain(ole_stream* s) {
  ole_file* f = s->file;
  uint32_t count = OleSectorsFor(s->size, kOleSector);
  uint32_t limit = OleSectorLimit(f);
  // Checked before the walk: more sectors than the file holds cannot form a chain without repeats.
  if (count > limit) return oleErrCorruptFile;
  auto* seen = static_cast<uint8_t*>(OleAlloc(f, limit / 8 + 1));
  if (!seen) return generalErrMemoryError;
  std::memset(seen, 0, limit / 8 + 1);
  BrmResult rc = NO_ERROR;
  uint32_t at = s->start;
  for (uint32_t k = 0; k < count && rc == NO_ERROR; ++k) {
    // The end marker is tested before the range check, which would otherwise report a chain that
    // is merely too short as corrupt.
    if (at == kOleEndOfChain) rc = oleErrUnexpectedEOF;
    else if (at >= limit || (seen[at / 8] & (1u << (at % 8)))) rc = oleErrCorruptFile;
    if (rc != NO_ERROR) break;
    seen[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    Remember(s, k, at);
    // The link of the last sector the size covers is not followed, so a chain that runs on past
    // the size is accepted.
    if (k + 1 < count) rc = OleNext(f, at, &at);
  }
  OleFree(f, seen);
  return rc;
}

// Copies the mini chain into data, refusing a mini sector met twice. A size below 4096 needs at
// most 64 mini sectors, which is what visited holds, so comparing with all earlier ones stays
// cheap.
BrmResult LoadSmall(ole_stream* s) {
  ole_file* f = s->file;
  uint32_t count = OleSectorsFor(s->size, kOleMiniSector);
  uint32_t mini = s->start;
  uint32_t visited[kOleMaxMiniChain];
  for (uint32_t k = 0; k < count; ++k) {
    if (mini == kOleEndOfChain) return oleErrUnexpectedEOF;
    for (uint32_t j = 0; j < k; ++j) {
      if (visited[j] == mini) return oleErrCorruptFile;
    }
    visited[k] = mini;
    unsigned n = Min(s->size - k * kOleMiniSector, kOleMiniSector);
    BrmResult rc = OleReadMini(f, mini, s->data + k * kOleMiniSector, n);
    if (rc == NO_ERROR && k + 1 < count) rc = OleGetMini(f, mini, &mini);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Gives the handle its zeroed copy buffer; one that is already there is kept with its content.
BrmResult MakeSmall(ole_stream* s) {
  if (s->data) return NO_ERROR;
  s->data = static_cast<uint8_t*>(OleAlloc(s->file, kOleMiniCutoff));
  if (!s->data) return generalErrMemoryError;
  std::memset(s->data, 0, kOleMiniCutoff);
  return NO_ERROR;
}

BrmResult MakeLarge(ole_stream* s) {
  if (s->chain) return NO_ERROR;
  s->chain = static_cast<uint32_t*>(OleAlloc(s->file, sizeof(uint32_t) * kChainCacheEntries));
  return s->chain ? NO_ERROR : generalErrMemoryError;
}

// Only index, start and size need values, because OleWriteEntryStream writes just the start sector
// and size.
BrmResult WriteEntry(ole_stream* s) {
  ole_dir_entry e;
  std::memset(&e, 0, sizeof e);
  e.index = s->index;
  e.start = s->start;
  e.size = s->size;
  return OleWriteEntryStream(s->file, &e);
}

// Takes the form, start and sector count from the handle, so it must run before a caller changes
// any of them.
BrmResult FreeAll(ole_stream* s) {
  if (s->start == kOleEndOfChain || s->size == 0) return NO_ERROR;
  if (s->small) return OleFreeMiniChain(s->file, s->start, OleSectorsFor(s->size, kOleMiniSector), kOleFreeSect);
  return OleFreeChain(s->file, s->start, OleSectorsFor(s->size, kOleSector), kOleFreeSect);
}

// Expects a nonzero target, since the size 0 case is handled by ole_change_stream_size.
BrmResult SmallToSmall(ole_stream* s, uint32_t to) {
  ole_file* f = s->file;
  uint32_t have = OleSectorsFor(s->size, kOleMiniSector), want = OleSectorsFor(to, kOleMiniSector);
  BrmResult rc = NO_ERROR;
  if (want > have) rc = OleAllocMini(f, have, want - have, &s->start);
  if (want < have) {
    uint32_t last = s->start;
    // Stops at the last mini sector to keep. From 300 to 100 bytes, 5 become 2: one link is
    // followed, then a count of 4 ends the chain there and frees the 3 behind it.
    for (uint32_t k = 0; k + 1 < want && rc == NO_ERROR; ++k) rc = OleMiniNext(f, last, &last);
    if (rc == NO_ERROR) rc = OleFreeMiniChain(f, last, have - want + 1, kOleEndOfChain);
  }
  if (rc != NO_ERROR) return rc;
  uint32_t from = s->size;
  // Keeps the bytes past the size zero, so that a later growth shows zeros and not the old
  // content.
  if (to < from) std::memset(s->data + to, 0, kOleMiniCutoff - to);
  s->size = to;
  // Starts at the mini sector holding the old end, as its tail may still have old bytes in the
  // file. Growing from 100 to 300 writes mini sectors 1 to 4.
  return to > from ? WriteThroughMini(s, from / kOleMiniSector, want) : NO_ERROR;
}

// The new chain is allocated before the old one is freed, so a failed allocation leaves the stream
// as it was.
BrmResult SmallToLarge(ole_stream* s, uint32_t to) {
  uint32_t start = kOleEndOfChain;
  BrmResult rc = MakeLarge(s);
  if (rc == NO_ERROR) rc = OleAllocSectors(s->file, 0, OleSectorsFor(to, kOleSector), &start);
  if (rc == NO_ERROR) rc = FreeAll(s);
  if (rc != NO_ERROR) return rc;
  uint32_t from = s->size;
  s->small = false;
  s->start = start;
  s->size = to;
  ResetChain(s);
  rc = WriteEntry(s);
  // The old content goes first and zeros fill the rest, so the data buffer can be released only
  // after this.
  if (rc == NO_ERROR) rc = WriteLarge(s, s->data, from, 0);
  if (rc == NO_ERROR) rc = WriteLarge(s, nullptr, to - from, from);
  OleFree(s->file, s->data);
  s->data = nullptr;
  return rc;
}

BrmResult LargeToLarge(ole_stream* s, uint32_t to) {
  ole_file* f = s->file;
  uint32_t have = OleSectorsFor(s->size, kOleSector), want = OleSectorsFor(to, kOleSector);
  BrmResult rc = NO_ERROR;
  uint32_t last = 0;
  // Growing keeps the chain's known sectors: the sectors the size covered stay where they were.
  if (want > have) rc = SectorAt(s, have - 1, &last);
  if (rc == NO_ERROR && want > have) rc = OleAppendSectors(f, last, want - have, &s->start);
  if (want < have) {
    // Follows want - 1 links to the last sector kept, which becomes the end of the chain while the
    // have - want after it are freed.
    rc = OleWalk(f, s->start, want - 1, &last);
    if (rc == NO_ERROR) rc = OleFreeChain(f, last, have - want + 1, kOleEndOfChain);
  }
  if (rc != NO_ERROR) return rc;
  uint32_t from = s->size;
  s->size = to;
  // The cache may name sectors that were just freed, so a shrink drops it.
  if (to < from) ResetChain(s);
  return to > from ? WriteLarge(s, nullptr, to - from, from) : NO_ERROR;
}

BrmResult LargeToSmall(ole_stream* s, uint32_t to) {
  BrmResult rc = MakeSmall(s);
  // The kept bytes must be in memory before FreeAll gives up the sectors they are read from.
  if (rc == NO_ERROR) rc = ReadLarge(s, s->data, to, 0);
  if (rc == NO_ERROR) rc = FreeAll(s);
  uint32_t start = kOleEndOfChain;
  if (rc == NO_ERROR) rc = OleAllocMini(s->file, 0, OleSectorsFor(to, kOleMiniSector), &start);
  if (rc != NO_ERROR) return rc;
  s->small = true;
  s->start = start;
  s->size = to;
  ResetChain(s);
  rc = WriteEntry(s);
  return rc == NO_ERROR ? WriteThroughMini(s, 0, OleSectorsFor(to, kOleMiniSector)) : rc;
}

unsigned ReadFn(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  return ole_read_stream(static_cast<ole_stream*>(c), buffer, length, offset, error);
}
unsigned WriteFn(void* c, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  return ole_write_stream(static_cast<ole_stream*>(c), data, length, offset, error);
}
unsigned SizeFn(void* c) { return ole_get_stream_size(static_cast<ole_stream*>(c)); }
BrmResult ChangeSizeFn(void* c, unsigned size) { return ole_change_stream_size(static_cast<ole_stream*>(c), size); }

}  // namespace

// Only the index, start and size are taken from entry, and later changes go to the directory, not
// back into the caller's copy.
BrmResult ole_open_stream(ole_storage* storage, const ole_dir_entry* entry, ole_stream** stream) {
  if (!stream) return generalErrNULLPointer;
  *stream = nullptr;
  if (!storage || !entry) return generalErrNULLPointer;
  if (entry->type != kOleEntryStream) return oleErrNotAStream;
  ole_file* f = storage->file;
  auto* s = static_cast<ole_stream*>(OleAlloc(f, sizeof(ole_stream)));
  if (!s) return generalErrMemoryError;
  // Clears both buffer pointers, so ole_close_stream can also release a handle that was only
  // partly set up.
  std::memset(s, 0, sizeof *s);
  s->file = f;
  s->size = entry->size;
  // The start sector of an empty entry is ignored, whatever the file stores there.
  s->start = entry->size ? entry->start : kOleEndOfChain;
  s->index = entry->index;
  s->small = s->size < kOleMiniCutoff;
  BrmResult rc = s->small ? MakeSmall(s) : MakeLarge(s);
  if (rc == NO_ERROR) ResetChain(s);
  if (rc == NO_ERROR) rc = s->small ? LoadSmall(s) : CheckChain(s);
  if (rc != NO_ERROR) {
    ole_close_stream(s);
    return rc;
  }
  *stream = s;
  return NO_ERROR;
}

void ole_close_stream(ole_stream* s) {
  if (!s) return;
  OleFree(s->file, s->data);
  OleFree(s->file, s->chain);
  OleFree(s->file, s);
}

unsigned ole_get_stream_size(ole_stream* s) { return s ? s->size : 0; }

// A read that reaches the end returns what there is and also reports vfileErrEOF: 5 bytes asked at
// offset 8 of a 10-byte stream give 2. A full read leaves error untouched, so the caller must
// initialise it.
unsigned ole_read_stream(ole_stream* s, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
  if (!s || length == 0) return 0;
  if (offset >= s->size) {
    Store(error, vfileErrEOF);
    return 0;
  }
  unsigned n = Min(length, s->size - offset);
  if (s->small) {
    std::memcpy(buffer, s->data + offset, n);
  } else {
    BrmResult rc = ReadLarge(s, static_cast<uint8_t*>(buffer), n, offset);
    if (rc != NO_ERROR) {
      Store(error, rc);
      return 0;
    }
  }
  if (n < length) Store(error, vfileErrEOF);
  return n;
}

unsigned ole_write_stream(ole_stream* s, const void* data, unsigned length, unsigned offset, BrmResult* error) {
  if (!s || length == 0) return 0;
  // Adds in 64 bits, which keeps the 32-bit sums below from wrapping.
  if (uint64_t(offset) + length > UINT32_MAX) {
    Store(error, vfileErrOutOfStorageSpace);
    return 0;
  }
  BrmResult rc = NO_ERROR;
  // Growing first also zeroes a gap between the old end and offset. It can turn a small stream
  // large, which is why the form is tested only afterwards.
  if (offset + length > s->size) rc = ole_change_stream_size(s, offset + length);
  if (rc == NO_ERROR && s->small) {
    std::memcpy(s->data + offset, data, length);
    // Bytes 100 to 149 touch mini sectors 1 and 2: 100 / 64 is 1, and 150 bytes need 3, the
    // exclusive end.
    rc = WriteThroughMini(s, offset / kOleMiniSector, OleSectorsFor(offset + length, kOleMiniSector));
  } else if (rc == NO_ERROR) {
    rc = WriteLarge(s, static_cast<const uint8_t*>(data), length, offset);
  }
  if (rc != NO_ERROR) {
    Store(error, rc);
    return 0;
  }
  return length;
}

BrmResult ole_change_stream_size(ole_stream* s, unsigned new_size) {
  if (!s) return generalErrNULLPointer;
  if (new_size == s->size) return NO_ERROR;
  // Taken before the change, which can alter both the form and the size.
  const bool grows_large = !s->small && new_size > s->size;
  BrmResult rc;
  if (new_size == 0) {
    rc = FreeAll(s);
    if (rc == NO_ERROR) {
      s->start = kOleEndOfChain;
      s->size = 0;
      if (!s->small) {
        rc = MakeSmall(s);
        s->small = rc == NO_ERROR;
      } else {
        std::memset(s->data, 0, kOleMiniCutoff);
      }
    }
  } else if (s->small && new_size < kOleMiniCutoff) {
    rc = SmallToSmall(s, new_size);
  } else if (s->small) {
    rc = SmallToLarge(s, new_size);
  } else if (new_size >= kOleMiniCutoff) {
    rc = LargeToLarge(s, new_size);
  } else {
    rc = LargeToSmall(s, new_size);
  }
  // Only a large stream that grew keeps its cache, since its earlier sectors stay in place;
  // forgetting them would make each append walk the chain again.
  if (rc != NO_ERROR || new_size < kOleMiniCutoff || !grows_large) ResetChain(s);
  BrmResult written = WriteEntry(s);
  // The entry is written even after a failure, to match what the handle now holds, but the first
  // error is the one reported.
  return rc != NO_ERROR ? rc : written;
}

// The table borrows the stream, which must stay open for as long as the table is used.
void ole_get_stream_io(ole_stream* stream, brm_io* io) {
  *io = brm_io{ReadFn, WriteFn, SizeFn, ChangeSizeFn, nullptr, stream};
}
