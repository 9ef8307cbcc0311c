// What the compound-file reader's parts share: the file object and its sector, FAT and directory
// primitives. Only OleFile.cpp, OleDirectory.cpp and OleStream.cpp include this.
#pragma once

#include "cellarium-engine/io/OleFile.h"

constexpr unsigned kOleSector = 512;
constexpr unsigned kOleMiniSector = 64;
constexpr unsigned kOleMiniCutoff = 4096;
constexpr unsigned kOleMaxMiniChain = kOleMiniCutoff / kOleMiniSector;
constexpr unsigned kOleHeaderDifat = 109;
constexpr unsigned kOleMaxDifatSectors = 250;
constexpr unsigned kOleEntrySize = 128;
constexpr unsigned kOleEntriesPerSector = kOleSector / kOleEntrySize;
constexpr unsigned kOleFatPerSector = kOleSector / 4;
// FAT sectors a read-only file reads in one call when they lie one after another.
constexpr unsigned kOleFatWindow = 8;

struct ole_file {
  brm_io io;
  brm_mem mem;
  uint32_t fat_count;
  uint32_t first_dir;
  uint32_t first_minifat;
  uint32_t minifat_count;
  uint32_t first_difat;
  uint32_t difat_count;
  uint32_t difat[kOleHeaderDifat];
  uint32_t difat_sectors[kOleMaxDifatSectors];
  uint32_t* dir_chain;
  uint32_t dir_count;
  uint32_t mini_start;  // the root entry's chain: the mini stream
  uint32_t mini_size;
  uint8_t fat_buffer[kOleSector * kOleFatWindow];
  uint32_t fat_index;  // the first FAT sector the buffer holds; UINT32_MAX for none
  uint32_t fat_held;   // how many it holds: one whenever the FAT may change
  bool fat_dirty;
  uint32_t free_from;  // no sector below it is free: where the search for free sectors starts
  uint32_t mini_free_from;  // the same for the mini sectors
  uint8_t difat_buffer[kOleSector];
  uint32_t difat_sector;  // which DIFAT sector the buffer holds; UINT32_MAX for none
};

struct ole_storage {
  ole_file* file;
  uint32_t entry;
  uint32_t* children;  // pre-order of the storage's tree; null until first used
  uint32_t count;
  uint32_t capacity;
  bool built;
};

// Sector access; a sector the file does not hold is corrupt.
BrmResult OleReadAt(ole_file* f, uint32_t sector, unsigned in_sector, void* buffer, unsigned length);
BrmResult OleWriteAt(ole_file* f, uint32_t sector, unsigned in_sector, const void* data, unsigned length);
// How many sectors the file holds after its header: no chain can be longer.
uint32_t OleSectorLimit(ole_file* f);

// FAT entries and chains.
BrmResult OleGetFat(ole_file* f, uint32_t sector, uint32_t* value);
BrmResult OleSetFat(ole_file* f, uint32_t sector, uint32_t value);
BrmResult OleFlushFat(ole_file* f);
// The sector `steps` links after start.
BrmResult OleWalk(ole_file* f, uint32_t start, uint32_t steps, uint32_t* sector);
// The next link of a chain, checked: ENDOFCHAIN gives oleErrUnexpectedEOF, other specials corrupt.
BrmResult OleNext(ole_file* f, uint32_t sector, uint32_t* next);
BrmResult OleChainLength(ole_file* f, uint32_t start, uint32_t* length);
// Appends n sectors after the first `keep` sectors of the chain at *start (keep 0 starts a new
// chain): the ones its owner's size or count covers. A damaged file's chain can run on past them
// into other structures (the directory); the new link cuts it there and leaves those alone.
BrmResult OleAllocSectors(ole_file* f, uint32_t keep, uint32_t n, uint32_t* start);
// As OleAllocSectors after a chain's last kept sector the caller already knows (kOleEndOfChain starts
// a new chain): a stream growing by a block at a time need not walk its whole chain each time.
BrmResult OleAppendSectors(ole_file* f, uint32_t last, uint32_t n, uint32_t* start);
// How many sectors of unit bytes hold size bytes.
inline uint32_t OleSectorsFor(uint32_t size, uint32_t unit) {
  return static_cast<uint32_t>((uint64_t(size) + unit - 1) / unit);
}
// Sets the entry of sector to first_value and frees the sectors after it, count in all with sector:
// the ones the stream's size covers. A damaged file's chain can run on past them into sectors of
// other structures (the directory), which must stay.
BrmResult OleFreeChain(ole_file* f, uint32_t sector, uint32_t count, uint32_t first_value);

// The mini FAT and the mini stream.
BrmResult OleGetMini(ole_file* f, uint32_t mini, uint32_t* value);
BrmResult OleMiniNext(ole_file* f, uint32_t mini, uint32_t* next);
// As OleAllocSectors, in the mini stream.
BrmResult OleAllocMini(ole_file* f, uint32_t keep, uint32_t n, uint32_t* start);
// As OleFreeChain, in the mini stream.
BrmResult OleFreeMiniChain(ole_file* f, uint32_t mini, uint32_t count, uint32_t first_value);
BrmResult OleReadMini(ole_file* f, uint32_t mini, void* buffer, unsigned length);
// Writes 64 bytes, growing the mini stream to hold the mini sector.
BrmResult OleWriteMini(ole_file* f, uint32_t mini, const void* data);

BrmResult OleWriteHeader(ole_file* f);

// Directory entries.
uint32_t OleEntryCount(const ole_file* f);
BrmResult OleReadEntry(ole_file* f, uint32_t index, ole_dir_entry* entry);
// Writes the sibling, child and colour fields only: the stored name bytes stay as they are.
BrmResult OleWriteEntryLinks(ole_file* f, const ole_dir_entry* entry);
// Writes the start sector and size only.
BrmResult OleWriteEntryStream(ole_file* f, const ole_dir_entry* entry);
BrmResult OleWriteRootStream(ole_file* f);

void* OleAlloc(ole_file* f, size_t size);
void OleFree(ole_file* f, void* block);
