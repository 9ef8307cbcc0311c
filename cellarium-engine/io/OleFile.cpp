/*
 * Lays a compound file out on disk in 512-byte sectors: opens or creates it, follows and edits its
 * allocation chains, and moves bytes in and out by sector number. ole_open reads the header, then
 * the DIFAT, then the directory chain, in that order because each step finds its sectors through
 * the one before. Later calls turn a sector into a FAT entry through OleGetFat and OleSetFat,
 * which share one buffer in ole_file that OleFlushFat writes back. The mini FAT is a second table
 * of the same kind, for 64-byte pieces of the stream that starts at mini_start.
 */
#include <cstring>

#include "cellarium-engine/io/ByteCursor.h"
#include "cellarium-engine/io/OleInternal.h"

namespace {

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Marks an empty FAT or DIFAT buffer. It can't be mistaken for a real DIFAT sector number, since
// IsSpecial rejects it.
constexpr uint32_t kNone = UINT32_MAX;

// The reserved marks (DIFAT, FAT, end of chain, free) sit at the top of the 32-bit range, so one
// comparison tells them from real sector numbers.
bool IsSpecial(uint32_t sector) { return sector >= kOleDifSect; }

// The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048. The sum is
// done in 64 bits so that callers can compare it with UINT32_MAX before narrowing.
uint64_t SectorOffset(uint32_t sector) { return (uint64_t(sector) + 1) * kOleSector; }

// Builds the smallest file that ReadHeader and its followers accept: the header, sector 0 as the
// only FAT sector and sector 1 as the only directory sector, written in a single call.
BrmResult WriteEmptyFile(ole_file* f) {
  uint8_t image[3 * kOleSector] = {};
  ByteWriter w(image, sizeof image);
  std::memcpy(image, kSignature, sizeof kSignature);
  w.U16(24, 0x003E);
  w.U16(26, 3);
  w.U16(28, 0xFFFE);
  w.U16(30, 9);
  w.U16(32, 6);
  w.U32(44, 1);
  w.U32(48, 1);
  w.U32(56, kOleMiniCutoff);
  w.U32(60, kOleEndOfChain);
  w.U32(68, kOleEndOfChain);
  w.U32(76, 0);
  // Slot 0 already names sector 0 as the FAT sector; the other slots must say free, because a zero
  // would name sector 0 again.
  for (unsigned k = 1; k < kOleHeaderDifat; ++k) w.U32(76 + 4 * k, kOleFreeSect);
  // The FAT describes its own sector first, then the directory, a chain of one sector that ends at
  // once.
  w.U32(kOleSector, kOleFatSect);
  w.U32(kOleSector + 4, kOleEndOfChain);
  for (unsigned k = 2; k < kOleFatPerSector; ++k) w.U32(kOleSector + 4 * k, kOleFreeSect);
  const char* root = "Root Entry";
  for (unsigned k = 0; root[k]; ++k) w.U16(2 * kOleSector + 2 * k, static_cast<uint16_t>(root[k]));
  // The name's length in bytes with its terminator: 10 characters and a zero, 2 bytes each, make
  // 22.
  w.U16(2 * kOleSector + 64, 22);
  w.U8(2 * kOleSector + 66, kOleEntryRoot);
  // Entry links left at zero would point to entry 0, the root, so even the unused entries get the
  // explicit "no entry" mark.
  for (unsigned e = 0; e < kOleEntriesPerSector; ++e) {
    size_t at = 2 * kOleSector + e * kOleEntrySize;
    w.U32(at + 68, kOleNoEntry);
    w.U32(at + 72, kOleNoEntry);
    w.U32(at + 76, kOleNoEntry);
  }
  // The root entry's start sector: the mini stream is still empty, and its size stays zero from
  // the initialised image.
  w.U32(2 * kOleSector + 116, kOleEndOfChain);
  return io_write_exact(&f->io, image, sizeof image, 0);
}

// Checks the signature before anything else and keeps only the fields later steps use. Any failed
// read is reported as a corrupt file, whatever the cause.
BrmResult ReadHeader(ole_file* f) {
  uint8_t header[kOleSector];
  BrmResult rc = io_read_exact(&f->io, header, 8, 0);
  if (rc != NO_ERROR || std::memcmp(header, kSignature, 8) != 0) return oleErrCorruptFile;
  if (io_read_exact(&f->io, header, kOleSector, 0) != NO_ERROR) return oleErrCorruptFile;
  ByteCursor c(header, sizeof header);
  uint16_t major = 0, shift = 0, mini_shift = 0;
  c.U16(26, &major);
  c.U16(30, &shift);
  c.U16(32, &mini_shift);
  // Tested ahead of the general shift check, which would otherwise report this valid layout as
  // corrupt.
  if (shift == 12 && major == 4) return oleErrNotImplemented;  // 4096-byte sectors
  if (shift != 9 || mini_shift != 6) return oleErrCorruptFile;
  c.U32(44, &f->fat_count);
  c.U32(48, &f->first_dir);
  c.U32(60, &f->first_minifat);
  c.U32(64, &f->minifat_count);
  c.U32(68, &f->first_difat);
  c.U32(72, &f->difat_count);
  for (unsigned k = 0; k < kOleHeaderDifat; ++k) c.U32(76 + 4 * k, &f->difat[k]);
  return NO_ERROR;
}

// Records the DIFAT sectors; each one's last entry names the next.
BrmResult ReadDifat(ole_file* f) {
  // This bound comes first because difat_sectors is filled by index up to difat_count.
  if (f->difat_count > kOleMaxDifatSectors) return oleErrNotImplemented;
  // The header lists 109 FAT sectors and each DIFAT sector 127 more, its last slot being the link.
  // With 2 DIFAT sectors, a fat_count above 109 + 2 * 127 = 363 can't be listed and is refused.
  if (uint64_t(f->fat_count) > kOleHeaderDifat + uint64_t(f->difat_count) * (kOleFatPerSector - 1)) {
    return oleErrCorruptFile;
  }
  uint32_t sector = f->first_difat;
  for (uint32_t k = 0; k < f->difat_count; ++k) {
    if (IsSpecial(sector)) return oleErrCorruptFile;
    // A repeated sector means the chain loops. Comparing with all earlier ones is affordable
    // because kOleMaxDifatSectors limits the count.
    for (uint32_t j = 0; j < k; ++j) {
      if (f->difat_sectors[j] == sector) return oleErrCorruptFile;
    }
    f->difat_sectors[k] = sector;
    uint8_t next[4];
    BrmResult rc = OleReadAt(f, sector, (kOleFatPerSector - 1) * 4, next, 4);
    if (rc != NO_ERROR) return rc;
    ByteCursor(next, 4).U32(0, &sector);
  }
  return NO_ERROR;
}

// Copies the directory's sector numbers into an array. OleChainLength runs first, so the array has
// the exact size and a looping chain is refused before anything is allocated. On a later failure
// dir_chain stays set, and ole_close frees it.
BrmResult ReadDirChain(ole_file* f) {
  if (f->first_dir == kOleEndOfChain || f->first_dir == kOleFreeSect) return oleErrNoDirChain;
  uint32_t count = 0;
  BrmResult rc = OleChainLength(f, f->first_dir, &count);
  if (rc != NO_ERROR) return rc;
  f->dir_chain = static_cast<uint32_t*>(OleAlloc(f, sizeof(uint32_t) * count));
  if (!f->dir_chain) return generalErrMemoryError;
  uint32_t sector = f->first_dir;
  for (uint32_t k = 0; k < count; ++k) {
    f->dir_chain[k] = sector;
    // The last sector's link isn't followed, as OleNext reports the end of a chain as an error.
    if (k + 1 < count && (rc = OleNext(f, sector, &sector)) != NO_ERROR) return rc;
  }
  f->dir_count = count;
  return NO_ERROR;
}

// Finds where FAT sector number index lies in the file. Up to 108 the header's list answers;
// beyond it a DIFAT sector does. For index 300, j is 191, which is 1 and the slot is 191 - 127 =
// 64.
BrmResult FatSectorNumber(ole_file* f, uint32_t index, uint32_t* sector) {
  if (index >= f->fat_count) return oleErrCorruptFile;
  if (index < kOleHeaderDifat) {
    *sector = f->difat[index];
  } else {
    uint32_t j = index - kOleHeaderDifat;
    uint32_t which = j / (kOleFatPerSector - 1);
    if (which >= f->difat_count) return oleErrCorruptFile;
    if (f->difat_sector != f->difat_sectors[which]) {
      // The buffer is disowned before the read, so a failed read that left it half filled isn't
      // later taken for the old sector.
      f->difat_sector = kNone;
      BrmResult rc = OleReadAt(f, f->difat_sectors[which], 0, f->difat_buffer, kOleSector);
      if (rc != NO_ERROR) return rc;
      f->difat_sector = f->difat_sectors[which];
    }
    ByteCursor(f->difat_buffer, kOleSector).U32(4 * (j % (kOleFatPerSector - 1)), sector);
  }
  return IsSpecial(*sector) ? oleErrCorruptFile : NO_ERROR;
}

// How many FAT sectors from index, up to the window, lie one after another from sector in the file.
uint32_t FatRun(ole_file* f, uint32_t index, uint32_t sector) {
  uint32_t held = 1;
  uint32_t next = 0;
  while (held < kOleFatWindow && FatSectorNumber(f, index + held, &next) == NO_ERROR && next == sector + held) ++held;
  return held;
}

// A file that cannot be written reads a run of FAT sectors at once: walking a long chain then costs
// one read call per run instead of one per sector. A run the file cannot give in full is read one
// sector at a time, so the answer is the single sector's. A file that can change holds one sector,
// the one its writes go to.
BrmResult LoadFat(ole_file* f, uint32_t index, bool for_write) {
  // Unsigned subtraction tests both ends at once: with fat_index 4 and fat_held 8, indexes 4 to 11
  // match, while index 3 wraps to a huge value and doesn't.
  const bool held = f->fat_index != kNone && index - f->fat_index < f->fat_held;
  // A write needs a buffer of exactly one sector, because OleFlushFat writes only the first 512
  // bytes and takes them to belong to fat_index.
  if (held && (!for_write || f->fat_held == 1)) return NO_ERROR;
  // Pending changes must reach the file before the buffer is reused, or they'd be lost.
  BrmResult rc = OleFlushFat(f);
  if (rc != NO_ERROR) return rc;
  uint32_t sector = 0;
  rc = FatSectorNumber(f, index, &sector);
  if (rc != NO_ERROR) return rc;
  // Until the new read succeeds the buffer matches no index, so an error here can't leave wrong
  // entries looking valid.
  f->fat_index = kNone;
  uint32_t run = f->io.write || for_write ? 1 : FatRun(f, index, sector);
  if (run > 1 && OleReadAt(f, sector, 0, f->fat_buffer, run * kOleSector) != NO_ERROR) run = 1;
  if (run == 1 && (rc = OleReadAt(f, sector, 0, f->fat_buffer, kOleSector)) != NO_ERROR) return rc;
  f->fat_held = run;
  f->fat_index = index;
  return NO_ERROR;
}

// Makes sure the file reaches the end of a sector, so a new sector reads back before it is written.
BrmResult CoverSector(ole_file* f, uint32_t sector) {
  uint64_t end = SectorOffset(sector) + kOleSector;
  if (end > UINT32_MAX) return oleErrDifChainNotSupported;
  // Only the highest new sector needs this, since the lower ones lie before it. It also keeps
  // OleSectorLimit, which is taken from the file size, large enough for walks over the grown
  // chain.
  unsigned size = f->io.get_size(f->io.context);
  if (size >= end) return NO_ERROR;
  if (f->io.change_size) return f->io.change_size(f->io.context, static_cast<unsigned>(end));
  // Without a resize callback the file is extended by writing the new sector as zeros.
  uint8_t zero[kOleSector] = {};
  return OleWriteAt(f, sector, 0, zero, kOleSector);
}

// Points entry j of the DIFAT sectors at a FAT sector, adding a DIFAT sector at `spare` when the ones
// there are full; *used tells whether the spare sector was taken.
BrmResult SetDifatEntry(ole_file* f, uint32_t j, uint32_t fat_sector, uint32_t spare, bool* used) {
  *used = false;
  constexpr uint32_t kPerDifat = kOleFatPerSector - 1;
  uint32_t which = j / kPerDifat;
  // The array of DIFAT sectors has a fixed size, so growth stops here with an error.
  if (which >= kOleMaxDifatSectors) return oleErrDifChainNotSupported;
  uint8_t buffer[kOleSector];
  if (which >= f->difat_count) {
    // All bits set is the free mark, so every slot starts out unused; the last one is then made
    // the end of the DIFAT chain.
    std::memset(buffer, 0xFF, sizeof buffer);
    ByteWriter(buffer, sizeof buffer).U32(kPerDifat * 4, kOleEndOfChain);
    // The new sector is written before anything points to it, so the chain doesn't lead to
    // unfilled data if this write fails.
    BrmResult rc = OleWriteAt(f, spare, 0, buffer, kOleSector);
    if (rc != NO_ERROR) return rc;
    if (f->difat_count == 0) {
      f->first_difat = spare;
    } else {
      uint8_t link[4];
      ByteWriter(link, 4).U32(0, spare);
      rc = OleWriteAt(f, f->difat_sectors[f->difat_count - 1], kPerDifat * 4, link, 4);
      if (rc != NO_ERROR) return rc;
    }
    f->difat_sectors[f->difat_count++] = spare;
    *used = true;
  }
  // The entry goes straight to the file, so a buffered copy of this DIFAT sector would be out of
  // date; FatSectorNumber has to read it again.
  f->difat_sector = kNone;
  uint8_t entry[4];
  ByteWriter(entry, 4).U32(0, fat_sector);
  return OleWriteAt(f, f->difat_sectors[which], 4 * (j % kPerDifat), entry, 4);
}

// A new FAT sector at the first sector of the range it describes, marked in itself; past the header's
// 109 entries it is listed in a DIFAT sector, which takes the range's second sector when a new one is
// needed. *added gets the free sectors it brings.
BrmResult AddFatSector(ole_file* f, uint32_t* added) {
  // The range the new FAT sector describes must stay within 32-bit file offsets.
  if (uint64_t(f->fat_count + 1) * kOleFatPerSector * kOleSector > UINT32_MAX) return oleErrDifChainNotSupported;
  // With 2 FAT sectors, sectors 0 to 255 are described, so the new one goes to 256 and covers 256
  // to 383. No chain can hold it yet, since no FAT entry existed for it.
  uint32_t sector = f->fat_count * kOleFatPerSector;
  uint8_t buffer[kOleSector];
  std::memset(buffer, 0xFF, sizeof buffer);
  ByteWriter w(buffer, sizeof buffer);
  w.U32(0, kOleFatSect);
  *added = kOleFatPerSector - 1;
  bool difat_added = false;
  if (f->fat_count >= kOleHeaderDifat) {
    BrmResult rc = SetDifatEntry(f, f->fat_count - kOleHeaderDifat, sector, sector + 1, &difat_added);
    if (rc != NO_ERROR) return rc;
  }
  // The DIFAT sector lies in the new range as well, at its second entry. Marking it keeps it from
  // being handed out and leaves 126 free sectors instead of 127.
  if (difat_added) {
    w.U32(4, kOleDifSect);
    --*added;
  }
  BrmResult rc = OleWriteAt(f, sector, 0, buffer, kOleSector);
  if (rc != NO_ERROR) return rc;
  // Changed in memory only; the caller must follow with OleWriteHeader, as OleAppendSectors does
  // once after adding all it needs.
  if (f->fat_count < kOleHeaderDifat) f->difat[f->fat_count] = sector;
  ++f->fat_count;
  return NO_ERROR;
}

// The mini-FAT sector that holds the entry of a mini sector.
BrmResult MiniFatSector(ole_file* f, uint32_t mini, uint32_t* sector) {
  uint32_t position = mini / kOleFatPerSector;
  if (position >= f->minifat_count) return oleErrCorruptFile;
  return OleWalk(f, f->first_minifat, position, sector);
}

// Writes the entry through to the file at once, with no buffer, so mini FAT changes need no flush.
// Freeing an entry may lower mini_free_from, which must not lie above any free entry.
BrmResult SetMini(ole_file* f, uint32_t mini, uint32_t value) {
  uint32_t sector = 0;
  BrmResult rc = MiniFatSector(f, mini, &sector);
  if (rc != NO_ERROR) return rc;
  uint8_t b[4];
  ByteWriter(b, 4).U32(0, value);
  rc = OleWriteAt(f, sector, 4 * (mini % kOleFatPerSector), b, 4);
  if (rc == NO_ERROR && value == kOleFreeSect && mini < f->mini_free_from) f->mini_free_from = mini;
  return rc;
}

// Lengthens the mini FAT's chain by one sector, which adds 128 free entries. With no mini FAT yet,
// the allocation starts a new chain and start receives its first sector.
BrmResult AddMiniFatSector(ole_file* f) {
  uint32_t start = f->first_minifat;
  BrmResult rc = OleAllocSectors(f, f->minifat_count, 1, &start);
  if (rc != NO_ERROR) return rc;
  f->first_minifat = start;
  uint32_t last = 0;
  rc = OleWalk(f, start, f->minifat_count, &last);
  if (rc != NO_ERROR) return rc;
  uint8_t buffer[kOleSector];
  // The new sector must read as all free entries before minifat_count lets searches into it.
  std::memset(buffer, 0xFF, sizeof buffer);
  rc = OleWriteAt(f, last, 0, buffer, kOleSector);
  if (rc != NO_ERROR) return rc;
  ++f->minifat_count;
  // The start and length of the mini FAT are kept in the header, so it is rewritten now.
  return OleWriteHeader(f);
}

// The sector of the mini stream that holds a mini sector.
BrmResult MiniLocation(ole_file* f, uint32_t mini, uint32_t* sector) {
  if (uint64_t(mini) * kOleMiniSector >= f->mini_size) return oleErrCorruptFile;
  return OleWalk(f, f->mini_start, mini / (kOleSector / kOleMiniSector), sector);
}

// A freed sector keeps nothing of what it held: deleted text must not stay in the file.
BrmResult ZeroSector(ole_file* f, uint32_t sector) {
  static const uint8_t kZero[kOleSector] = {};
  return OleWriteAt(f, sector, 0, kZero, kOleSector);
}

BrmResult ZeroMini(ole_file* f, uint32_t mini) {
  static const uint8_t kZero[kOleMiniSector] = {};
  uint32_t sector = 0;
  if (MiniLocation(f, mini, &sector) != NO_ERROR) return NO_ERROR;  // beyond the mini stream: nothing held
  return OleWriteAt(f, sector, (mini % (kOleSector / kOleMiniSector)) * kOleMiniSector, kZero, kOleMiniSector);
}

// The free-entry search both allocation tables share: the FAT of sectors and the mini FAT of the
// small streams' 64-byte sectors. Entries below from are known to be in use; get reads an entry.
template <typename Get>
BrmResult CountFree(Get get, uint32_t from, uint32_t limit, uint32_t n, uint32_t* found) {
  *found = 0;
  for (uint32_t s = from; s < limit && *found < n; ++s) {
    uint32_t v = 0;
    BrmResult rc = get(s, &v);
    if (rc != NO_ERROR) return rc;
    if (v == kOleFreeSect) ++*found;
  }
  return NO_ERROR;
}

// Takes up to n of the lowest free entries from `from` on, each chained after last (the first of a
// new chain goes to *start); *highest is the last one taken, *taken how many were.
template <typename Get, typename Set>
BrmResult TakeFree(Get get, Set set, uint32_t from, uint32_t limit, uint32_t n, uint32_t last, uint32_t* start,
                   uint32_t* highest, uint32_t* taken) {
  *taken = 0;
  for (uint32_t s = from; s < limit && *taken < n; ++s) {
    uint32_t v = 0;
    BrmResult rc = get(s, &v);
    if (rc != NO_ERROR) return rc;
    if (v != kOleFreeSect) continue;
    // The entry is marked as an end before the previous one is linked to it, so the chain is
    // closed after each step. With 5 and 7 free, last 3 and n 2, the result is 3 -> 5 -> 7 -> end,
    // and *highest is 7.
    rc = set(s, kOleEndOfChain);
    if (rc == NO_ERROR && last != kOleEndOfChain) rc = set(last, s);
    if (rc != NO_ERROR) return rc;
    // An existing chain keeps its start; *start is written only when there was nothing to append
    // to.
    if (last == kOleEndOfChain) *start = s;
    last = s;
    *highest = s;
    ++*taken;
  }
  return NO_ERROR;
}

}  // namespace

// A request for zero bytes asks for one, so that a null result can be read as a failed allocation.
void* OleAlloc(ole_file* f, size_t size) { return f->mem.alloc(f->mem.context, size ? size : 1); }

void OleFree(ole_file* f, void* block) {
  if (block) f->mem.free(f->mem.context, block);
}

// The range is checked in 64 bits before the offset is narrowed. Length may span several sectors,
// as LoadFat's runs do.
BrmResult OleReadAt(ole_file* f, uint32_t sector, unsigned in_sector, void* buffer, unsigned length) {
  if (IsSpecial(sector) || SectorOffset(sector) + in_sector + length > UINT32_MAX) return oleErrCorruptFile;
  BrmResult rc = io_read_exact(&f->io, buffer, length, static_cast<unsigned>(SectorOffset(sector) + in_sector));
  // Running out of file means that some table points past the end, which is damage to the file;
  // other read errors pass through unchanged.
  return rc == vfileErrEOF ? oleErrCorruptFile : rc;
}

BrmResult OleWriteAt(ole_file* f, uint32_t sector, unsigned in_sector, const void* data, unsigned length) {
  if (IsSpecial(sector) || SectorOffset(sector) + in_sector + length > UINT32_MAX) return oleErrCorruptFile;
  return io_write_exact(&f->io, data, length, static_cast<unsigned>(SectorOffset(sector) + in_sector));
}

// Counts the sectors after the header, a partial last one included: 1000 bytes give (488 + 511) /
// 512 = 1. A chain without a loop can't be longer, so the chain walks use this as their bound.
uint32_t OleSectorLimit(ole_file* f) {
  unsigned size = f->io.get_size(f->io.context);
  return size <= kOleSector ? 0 : (size - kOleSector + kOleSector - 1) / kOleSector;
}

BrmResult OleGetFat(ole_file* f, uint32_t sector, uint32_t* value) {
  BrmResult rc = LoadFat(f, sector / kOleFatPerSector, false);
  if (rc != NO_ERROR) return rc;
  // The buffer may start at an earlier FAT sector. For sector 700 with fat_index 4, the entry is
  // in FAT sector 5, at 512 + 4 * 60 = 752.
  const uint32_t at = (sector / kOleFatPerSector - f->fat_index) * kOleSector + 4 * (sector % kOleFatPerSector);
  ByteCursor(f->fat_buffer, f->fat_held * kOleSector).U32(at, value);
  return NO_ERROR;
}

// Changes only the buffer. It reaches the file when another FAT sector is loaded or OleFlushFat is
// called, so a series of edits must end with a flush.
BrmResult OleSetFat(ole_file* f, uint32_t sector, uint32_t value) {
  BrmResult rc = LoadFat(f, sector / kOleFatPerSector, true);
  if (rc != NO_ERROR) return rc;
  ByteWriter(f->fat_buffer, kOleSector).U32(4 * (sector % kOleFatPerSector), value);
  f->fat_dirty = true;
  // Keeps the rule that no free entry lies below free_from, on which the allocation search relies.
  if (value == kOleFreeSect && sector < f->free_from) f->free_from = sector;
  return NO_ERROR;
}

BrmResult OleFlushFat(ole_file* f) {
  if (!f->fat_dirty) return NO_ERROR;
  uint32_t sector = 0;
  BrmResult rc = FatSectorNumber(f, f->fat_index, &sector);
  if (rc == NO_ERROR) rc = OleWriteAt(f, sector, 0, f->fat_buffer, kOleSector);
  // After a failed write the buffer stays dirty, so a later flush tries again.
  if (rc == NO_ERROR) f->fat_dirty = false;
  return rc;
}

// For callers that need one more sector: the end of the chain is an error here, distinct from a
// link to a reserved mark, which is corruption.
BrmResult OleNext(ole_file* f, uint32_t sector, uint32_t* next) {
  BrmResult rc = OleGetFat(f, sector, next);
  if (rc != NO_ERROR) return rc;
  if (*next == kOleEndOfChain) return oleErrUnexpectedEOF;
  return IsSpecial(*next) ? oleErrCorruptFile : NO_ERROR;
}

// Zero steps give start itself. A chain of N sectors allows at most N - 1 steps, hence the >=
// against the limit, which also refuses absurd step counts before walking.
BrmResult OleWalk(ole_file* f, uint32_t start, uint32_t steps, uint32_t* sector) {
  if (start == kOleEndOfChain) return oleErrUnexpectedEOF;
  if (IsSpecial(start) || steps >= OleSectorLimit(f)) return oleErrCorruptFile;
  uint32_t at = start;
  for (uint32_t k = 0; k < steps; ++k) {
    BrmResult rc = OleNext(f, at, &at);
    if (rc != NO_ERROR) return rc;
  }
  *sector = at;
  return NO_ERROR;
}

BrmResult OleChainLength(ole_file* f, uint32_t start, uint32_t* length) {
  *length = 0;
  if (start == kOleEndOfChain) return NO_ERROR;
  uint32_t limit = OleSectorLimit(f);
  uint32_t at = start;
  for (uint32_t count = 1;; ++count) {
    // A chain that loops has no end mark; it is caught once more sectors are counted than the file
    // holds.
    if (IsSpecial(at) || count > limit) return oleErrCorruptFile;
    uint32_t next = 0;
    BrmResult rc = OleGetFat(f, at, &next);
    if (rc != NO_ERROR) return rc;
    if (next == kOleEndOfChain) {
      *length = count;
      return NO_ERROR;
    }
    at = next;
  }
}

// Keeps the first keep sectors of the chain at *start and adds n after them. Whatever followed the
// last kept sector is unlinked, since its entry is overwritten. With keep 0 a new chain begins and
// *start is replaced.
BrmResult OleAllocSectors(ole_file* f, uint32_t keep, uint32_t n, uint32_t* start) {
  if (n == 0) return NO_ERROR;
  uint32_t last = kOleEndOfChain;
  if (keep > 0) {
    BrmResult rc = OleWalk(f, *start, keep - 1, &last);
    if (rc != NO_ERROR) return rc;
  }
  return OleAppendSectors(f, last, n, start);
}

// The lowest free sectors are taken, searched from the first that may be free: a search from the
// first sector made every growth of a stream walk the whole FAT, quadratic in the file's length.
BrmResult OleAppendSectors(ole_file* f, uint32_t last, uint32_t n, uint32_t* start) {
  if (n == 0) return NO_ERROR;
  const auto get = [f](uint32_t s, uint32_t* v) { return OleGetFat(f, s, v); };
  const auto set = [f](uint32_t s, uint32_t v) { return OleSetFat(f, s, v); };
  uint32_t free_found = 0;
  // Counting comes before taking, so the FAT is grown first and no sector is claimed for a request
  // that can't be met.
  BrmResult rc = CountFree(get, f->free_from, f->fat_count * kOleFatPerSector, n, &free_found);
  if (rc != NO_ERROR) return rc;
  if (free_found < n) {
    // With 3 free and 200 wanted, one FAT sector brings 127 for 130, and a second brings the total
    // to 257.
    while (free_found < n) {
      uint32_t added = 0;
      rc = OleFlushFat(f);
      if (rc == NO_ERROR) rc = AddFatSector(f, &added);
      if (rc != NO_ERROR) return rc;
      free_found += added;
    }
    rc = OleWriteHeader(f);
    if (rc != NO_ERROR) return rc;
  }
  uint32_t taken = 0, highest = 0;
  rc = TakeFree(get, set, f->free_from, f->fat_count * kOleFatPerSector, n, last, start, &highest, &taken);
  if (rc != NO_ERROR) return rc;
  rc = OleFlushFat(f);
  if (rc != NO_ERROR) return rc;
  if (taken < n) return oleErrInternal;
  // The lowest free entries were taken, so nothing at or below highest is free any more.
  f->free_from = highest + 1;
  return CoverSector(f, highest);
}

// Gives the first entry first_value and frees the rest, up to count. For 4 -> 9 -> 12 with an end
// mark and count 3, sector 4 keeps its data and ends the chain, while 9 and 12 are freed and
// zeroed. Passing the free mark releases sector 4 as well.
BrmResult OleFreeChain(ole_file* f, uint32_t sector, uint32_t count, uint32_t first_value) {
  uint32_t limit = OleSectorLimit(f);
  uint32_t at = sector;
  uint32_t value = first_value;
  for (uint32_t k = 0; at != kOleEndOfChain && k < count; ++k) {
    if (IsSpecial(at) || k > limit) return oleErrCorruptFile;
    uint32_t next = 0;
    // The link is read before the entry is overwritten, or the rest of the chain would be lost.
    BrmResult rc = OleGetFat(f, at, &next);
    if (rc == NO_ERROR) rc = OleSetFat(f, at, value);
    if (rc == NO_ERROR && value == kOleFreeSect) rc = ZeroSector(f, at);
    if (rc != NO_ERROR) return rc;
    value = kOleFreeSect;
    at = next;
  }
  return OleFlushFat(f);
}

BrmResult OleGetMini(ole_file* f, uint32_t mini, uint32_t* value) {
  uint32_t sector = 0;
  BrmResult rc = MiniFatSector(f, mini, &sector);
  if (rc != NO_ERROR) return rc;
  uint8_t b[4];
  rc = OleReadAt(f, sector, 4 * (mini % kOleFatPerSector), b, 4);
  if (rc == NO_ERROR) ByteCursor(b, 4).U32(0, value);
  return rc;
}

BrmResult OleMiniNext(ole_file* f, uint32_t mini, uint32_t* next) {
  BrmResult rc = OleGetMini(f, mini, next);
  if (rc != NO_ERROR) return rc;
  if (*next == kOleEndOfChain) return oleErrUnexpectedEOF;
  return IsSpecial(*next) ? oleErrCorruptFile : NO_ERROR;
}

// Searched from the lowest mini sector that may be free, as the FAT's search is.
BrmResult OleAllocMini(ole_file* f, uint32_t keep, uint32_t n, uint32_t* start) {
  if (n == 0) return NO_ERROR;
  const auto get = [f](uint32_t m, uint32_t* v) { return OleGetMini(f, m, v); };
  const auto set = [f](uint32_t m, uint32_t v) { return SetMini(f, m, v); };
  for (;;) {
    uint32_t free_found = 0;
    BrmResult rc = CountFree(get, f->mini_free_from, f->minifat_count * kOleFatPerSector, n, &free_found);
    if (rc != NO_ERROR) return rc;
    if (free_found >= n) break;
    // Each added sector brings 128 entries, and the count is then taken again over the longer
    // table.
    rc = AddMiniFatSector(f);
    if (rc != NO_ERROR) return rc;
  }
  uint32_t last = kOleEndOfChain;
  // Stops with last on the final kept mini sector. The step limit ends a walk round a looping
  // chain.
  for (uint32_t k = 0, at = *start; k < keep; ++k) {
    if (at == kOleEndOfChain) return oleErrUnexpectedEOF;
    if (IsSpecial(at) || k >= kOleMaxMiniChain) return oleErrCorruptFile;
    last = at;
    BrmResult rc = OleGetMini(f, at, &at);
    if (rc != NO_ERROR) return rc;
  }
  uint32_t taken = 0, highest = 0;
  BrmResult rc =
      TakeFree(get, set, f->mini_free_from, f->minifat_count * kOleFatPerSector, n, last, start, &highest, &taken);
  if (rc != NO_ERROR) return rc;
  if (taken < n) return oleErrInternal;
  f->mini_free_from = highest + 1;
  return NO_ERROR;
}

// Works as OleFreeChain does, but each entry is written through, so no flush follows. The mini
// stream keeps its length; the freed pieces are reused by later allocations.
BrmResult OleFreeMiniChain(ole_file* f, uint32_t mini, uint32_t count, uint32_t first_value) {
  uint32_t value = first_value;
  for (uint32_t k = 0, at = mini; at != kOleEndOfChain && k < count; ++k) {
    if (IsSpecial(at) || k > kOleMaxMiniChain) return oleErrCorruptFile;
    uint32_t next = 0;
    BrmResult rc = OleGetMini(f, at, &next);
    if (rc == NO_ERROR) rc = SetMini(f, at, value);
    if (rc == NO_ERROR && value == kOleFreeSect) rc = ZeroMini(f, at);
    if (rc != NO_ERROR) return rc;
    value = kOleFreeSect;
    at = next;
  }
  return NO_ERROR;
}

// The caller keeps length within 64 bytes; a longer read would run on into the neighbouring mini
// sector.
BrmResult OleReadMini(ole_file* f, uint32_t mini, void* buffer, unsigned length) {
  uint32_t sector = 0;
  BrmResult rc = MiniLocation(f, mini, &sector);
  if (rc != NO_ERROR) return rc;
  return OleReadAt(f, sector, (mini % (kOleSector / kOleMiniSector)) * kOleMiniSector, buffer, length);
}

// Writes a full 64 bytes and lengthens the mini stream if needed. For mini sector 17, needed is 3;
// with a mini_size of 640, 2 sectors are covered, so one is added and the size becomes 18 * 64 =
// 1152.
BrmResult OleWriteMini(ole_file* f, uint32_t mini, const void* data) {
  constexpr uint32_t kPerSector = kOleSector / kOleMiniSector;
  uint32_t needed = mini / kPerSector + 1;
  uint32_t chain = 0;
  BrmResult rc = OleChainLength(f, f->mini_start, &chain);
  if (rc != NO_ERROR) return rc;
  // The mini stream is the sectors its size covers: a chain running on past them may be the directory's.
  uint32_t covered = OleSectorsFor(f->mini_size, kOleSector);
  uint32_t have = chain < covered ? chain : covered;
  if (have < needed) {
    uint32_t start = f->mini_start;
    rc = OleAllocSectors(f, have, needed - have, &start);
    if (rc != NO_ERROR) return rc;
    f->mini_start = start;
  }
  if (uint64_t(mini) * kOleMiniSector >= f->mini_size || have < needed) {
    // The size only grows here: a missing sector inside the present size is filled in without
    // shortening the stream.
    if (uint64_t(mini + 1) * kOleMiniSector > f->mini_size) f->mini_size = (mini + 1) * kOleMiniSector;
    // ole_open takes the start and size from the root entry, so a change to either is recorded
    // there before the data is written.
    rc = OleWriteRootStream(f);
    if (rc != NO_ERROR) return rc;
  }
  uint32_t sector = 0;
  rc = OleWalk(f, f->mini_start, mini / kPerSector, &sector);
  if (rc != NO_ERROR) return rc;
  return OleWriteAt(f, sector, (mini % kPerSector) * kOleMiniSector, data, kOleMiniSector);
}

// Rewrites bytes 44 to 511, so offsets here are header offsets less 44. The signature, version and
// sector shifts before them stay as they are.
BrmResult OleWriteHeader(ole_file* f) {
  uint8_t fields[76 - 44 + 4 * kOleHeaderDifat];
  ByteWriter w(fields, sizeof fields);
  w.U32(0, f->fat_count);
  w.U32(4, f->first_dir);
  w.U32(8, 0);
  w.U32(12, kOleMiniCutoff);
  w.U32(16, f->first_minifat);
  w.U32(20, f->minifat_count);
  w.U32(24, f->first_difat);
  w.U32(28, f->difat_count);
  // Slots past fat_count are written as free, whatever the array in memory holds there.
  for (unsigned k = 0; k < kOleHeaderDifat; ++k) w.U32(32 + 4 * k, k < f->fat_count ? f->difat[k] : kOleFreeSect);
  return io_write_exact(&f->io, fields, sizeof fields, 44);
}

// Reading and sizing callbacks are required, while a missing write callback is allowed and lets
// LoadFat buffer runs. Both outputs stay null unless the whole opening succeeds.
BrmResult ole_open(const ole_open_params* params, ole_file** file, ole_storage** root) {
  if (!params || !file || !root || !params->file.read || !params->file.get_size || !params->mem.alloc) {
    return generalErrNULLPointer;
  }
  *file = nullptr;
  *root = nullptr;
  auto* f = static_cast<ole_file*>(params->mem.alloc(params->mem.context, sizeof(ole_file)));
  if (!f) return generalErrMemoryError;
  // Zeroing gives ole_close a null dir_chain to skip if opening fails early, and starts both free
  // searches at entry 0.
  std::memset(f, 0, sizeof *f);
  f->io = params->file;
  f->mem = params->mem;
  // Zero is a real FAT index, so an empty buffer needs its own mark.
  f->fat_index = kNone;
  f->fat_held = 0;
  f->difat_sector = kNone;
  // A new file is then read back through the same steps as an existing one, so both end up with
  // the same state.
  BrmResult rc = params->create ? WriteEmptyFile(f) : NO_ERROR;
  if (rc == NO_ERROR) rc = ReadHeader(f);
  if (rc == NO_ERROR) rc = ReadDifat(f);
  if (rc == NO_ERROR) rc = ReadDirChain(f);
  ole_dir_entry entry;
  if (rc == NO_ERROR) rc = OleReadEntry(f, 0, &entry);
  // Entry 0 must be the root, because its start and size describe the mini stream.
  if (rc == NO_ERROR && entry.type != kOleEntryRoot) rc = oleErrCorruptFile;
  ole_storage* storage = nullptr;
  if (rc == NO_ERROR) {
    f->mini_start = entry.start;
    f->mini_size = entry.size;
    storage = static_cast<ole_storage*>(OleAlloc(f, sizeof(ole_storage)));
    if (!storage) rc = generalErrMemoryError;
  }
  if (rc != NO_ERROR) {
    ole_close(f);
    return rc;
  }
  *storage = ole_storage{f, 0, nullptr, 0, 0, false};
  *file = f;
  *root = storage;
  return NO_ERROR;
}

// Also cleans up after a failed ole_open. The flush result is dropped, so a caller that must know
// whether the last FAT changes were written calls ole_flush first. Storage objects are separate
// blocks and aren't released here.
void ole_close(ole_file* f) {
  if (!f) return;
  OleFlushFat(f);
  OleFree(f, f->dir_chain);
  f->mem.free(f->mem.context, f);
}

BrmResult ole_flush(ole_file* f) { return f ? OleFlushFat(f) : generalErrNULLPointer; }
