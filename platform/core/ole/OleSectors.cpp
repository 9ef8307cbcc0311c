/*
 * Turns sector, FAT, directory and mini-sector numbers into file offsets and moves the bytes
 * behind them. Chain walks go through FatEntry, which loads a FAT sector on first use and keeps it
 * in the shared _olefile record. Directory entries are found through dirSectors, which has to be
 * filled beforehand. Mini streams need two tables, the mini FAT and the list of regular sectors
 * under the mini stream; EnsureMiniTables builds both and DropMiniTables discards both.
 */
#include "platform/core/ole/OleSectors.h"

#include <algorithm>
#include <cstring>

#include "platform/core/VFile.h"
#include "platform/core/DByteView.h"

namespace ole {

// The header takes the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048. The sum is
// done in 64 bits because s + 1 wraps for 0xFFFFFFFF.
bool SectorOffset(uint32_t s, uint32_t* offset) {
  const uint64_t at = (uint64_t(s) + 1) << kSectorShift;
  // The end of the sector has to fit in 32 bits as well, which makes 0x7FFFFD the highest number
  // accepted.
  if (at + kSectorSize > 0xFFFFFFFFull) return false;
  *offset = static_cast<uint32_t>(at);
  return true;
}

BrmResult ReadSector(_olefile& f, uint32_t s, uint8_t* buffer) {
  uint32_t offset = 0;
  if (s >= f.sectorCount || !SectorOffset(s, &offset)) return oleErrCorruptFile;
  BrmResult result = f.file->Seek(offset);
  if (result != 0) return result;
  unsigned count = 0;
  result = f.file->Read(kSectorSize, buffer, &count);
  // The last sector may be short and still counts in sectorCount; its missing tail reads as zeros.
  if (count < kSectorSize) std::memset(buffer + count, 0, kSectorSize - count);
  return result;
}

BrmResult WriteSector(_olefile& f, uint32_t s, const uint8_t* buffer) {
  uint32_t offset = 0;
  if (!SectorOffset(s, &offset)) return oleErrCorruptFile;
  BrmResult result = f.file->Seek(offset);
  if (result != 0) return result;
  result = f.file->Write(kSectorSize, buffer, nullptr);
  if (result != 0) return result;
  // The count grows after a successful write, so a failed one does not make the sector valid for
  // chains. Writing sector 10 of a 10-sector file makes it 11.
  if (s >= f.sectorCount) f.sectorCount = s + 1;
  return 0;
}

BrmResult CheckChainSector(const _olefile& f, uint32_t s) {
  if (s == kEndOfChain) return oleErrUnexpectedEOF;
  if (IsMarker(s) || s >= f.sectorCount) return oleErrCorruptFile;
  return 0;
}

// Decodes one FAT sector into its 128 places in f.fat: index 2 fills entries 256 to 383. The
// caller has checked index, and f.fat must already have room. The loaded flag is set last, so a
// failed read is tried again next time.
static BrmResult LoadFatSector(_olefile& f, uint32_t index) {
  uint8_t sector[kSectorSize];
  const BrmResult result = ReadSector(f, f.fatSectors[index], sector);
  if (result != 0) return result;
  const DByteView bytes(sector, sizeof sector);
  for (uint32_t i = 0; i < kWordsPerSector; ++i) f.fat[index * kWordsPerSector + i] = bytes.U32(4 * i);
  f.fatLoaded[index] = 1;
  return 0;
}

// Sector 300 belongs to FAT sector 2, as 300 / 128 = 2. The index is held against the count, the
// sector list and the loaded flags, since these are separate fields that can differ in length.
BrmResult FatEntry(_olefile& f, uint32_t s, uint32_t* value) {
  const uint32_t index = s / kWordsPerSector;
  if (index >= f.fatCount || index >= f.fatSectors.size() || index >= f.fatLoaded.size()) {
    return oleErrCorruptFile;
  }
  if (!f.fatLoaded[index]) {
    const BrmResult result = LoadFatSector(f, index);
    if (result != 0) return result;
  }
  *value = f.fat[s];
  return 0;
}

// The entry is stored in *next before it is checked, so callers must look at the result before
// using it.
BrmResult FatStep(_olefile& f, uint32_t s, uint32_t* next) {
  BrmResult result = FatEntry(f, s, next);
  if (result != 0) return result;
  return CheckChainSector(f, *next);
}

// Zero steps give s itself once it has passed the check. *reached is set on success alone.
BrmResult FatWalk(_olefile& f, uint32_t s, uint32_t steps, uint32_t* reached) {
  BrmResult result = CheckChainSector(f, s);
  if (result != 0) return result;
  // A chain cannot hold more sectors than the file: a longer walk goes round a cycle.
  if (steps >= f.sectorCount) return oleErrCorruptFile;
  for (uint32_t i = 0; i < steps; ++i) {
    result = FatStep(f, s, &s);
    if (result != 0) return result;
  }
  *reached = s;
  return 0;
}

// A start of kEndOfChain gives an empty chain and success. After an error the vector holds the
// part collected so far.
BrmResult CollectChain(_olefile& f, uint32_t start, std::vector<uint32_t>* chain) {
  chain->clear();
  for (uint32_t s = start; s != kEndOfChain;) {
    // The size test ends a cycle: in a file of 100 sectors the 101st link is refused.
    if (IsMarker(s) || s >= f.sectorCount || chain->size() >= f.sectorCount) return oleErrCorruptFile;
    if (!TryPush(*chain, s)) return oleErrMemoryAllocationErr;
    const BrmResult result = FatEntry(f, s, &s);
    if (result != 0) return result;
  }
  return 0;
}

// Entry 6 lies in the second directory sector at offset 256, four entries of 128 bytes to a
// sector.
BrmResult ReadEntryBytes(_olefile& f, uint32_t entry, uint8_t* sector, uint32_t* offset) {
  if (entry / kEntriesPerSector >= f.dirSectors.size()) return oleErrCorruptFile;
  *offset = (entry % kEntriesPerSector) * kEntrySize;
  return ReadSector(f, f.dirSectors[entry / kEntriesPerSector], sector);
}

BrmResult ReadEntry(_olefile& f, uint32_t entry, _oledir* dir) {
  uint8_t sector[kSectorSize];
  uint32_t at = 0;
  const BrmResult result = ReadEntryBytes(f, entry, sector, &at);
  if (result != 0) return result;
  const DByteView bytes(sector, sizeof sector);
  // Names are stored in 16-bit units and just the low byte of each is kept. A name using all 32
  // units has no terminator here, so its length must be taken with strnlen.
  for (uint32_t i = 0; i < kNameUnits; ++i) dir->name[i] = static_cast<char>(bytes.U8(at + 2 * i));
  dir->type = bytes.U8(at + 0x42);
  dir->colour = bytes.U8(at + 0x43);
  dir->left = bytes.U32(at + 0x44);
  dir->right = bytes.U32(at + 0x48);
  dir->child = bytes.U32(at + 0x4C);
  dir->start = bytes.U32(at + 0x74);
  dir->size = bytes.U32(at + 0x78);
  dir->entry = entry;
  dir->storage = nullptr;
  return 0;
}

void DropMiniTables(_olefile& f) {
  f.miniTablesValid = false;
  f.miniFat.clear();
  f.miniSectors.clear();
}

static BrmResult LoadMiniFat(_olefile& f) {
  std::vector<uint32_t> chain;
  BrmResult result = CollectChain(f, f.miniFatStart, &chain);
  if (result != 0) return result;
  if (!TryResize(f.miniFat, chain.size() * kWordsPerSector)) return oleErrMemoryAllocationErr;
  uint8_t sector[kSectorSize];
  for (size_t i = 0; i < chain.size(); ++i) {
    result = ReadSector(f, chain[i], sector);
    if (result != 0) return result;
    const DByteView bytes(sector, sizeof sector);
    for (uint32_t w = 0; w < kWordsPerSector; ++w) f.miniFat[i * kWordsPerSector + w] = bytes.U32(4 * w);
  }
  return 0;
}

static BrmResult LoadMiniStreamSectors(_olefile& f) {
  // The root's chain may run on past the mini stream's size; only the sectors it covers count.
  const uint64_t needed = (uint64_t(f.miniSize) + kSectorSize - 1) / kSectorSize;
  // This walk may stop before the end of the chain, so it marks visited sectors to catch a cycle.
  // A mini stream of 1000 bytes needs 2 sectors; one of size 0 needs none and skips the walk.
  std::vector<uint8_t> visited;
  if (!TryResize(visited, std::min<uint64_t>(needed, f.sectorCount) > 0 ? f.sectorCount : 0, uint8_t(0))) {
    return oleErrMemoryAllocationErr;
  }
  for (uint32_t s = f.miniStart; s != kEndOfChain && f.miniSectors.size() < needed;) {
    if (IsMarker(s) || s >= f.sectorCount || visited[s]) return oleErrCorruptFile;
    visited[s] = 1;
    if (!TryPush(f.miniSectors, s)) return oleErrMemoryAllocationErr;
    const BrmResult result = FatEntry(f, s, &s);
    if (result != 0) return result;
  }
  return 0;
}

BrmResult EnsureMiniTables(_olefile& f) {
  if (f.miniTablesValid) return 0;
  DropMiniTables(f);
  BrmResult result = LoadMiniFat(f);
  if (result == 0) result = LoadMiniStreamSectors(f);
  // A failure in either loader discards both tables, so a half-built pair is not used.
  if (result != 0) {
    DropMiniTables(f);
    return result;
  }
  f.miniTablesValid = true;
  return 0;
}

// The new number is not held against the table's length here; the next MiniStep or
// MiniSectorOffset does that.
BrmResult MiniStep(_olefile& f, uint32_t m, uint32_t* next) {
  BrmResult result = EnsureMiniTables(f);
  if (result != 0) return result;
  if (m >= f.miniFat.size()) return oleErrCorruptFile;
  *next = f.miniFat[m];
  if (*next == kEndOfChain) return oleErrUnexpectedEOF;
  if (IsMarker(*next)) return oleErrCorruptFile;
  return 0;
}

BrmResult MiniSectorOffset(_olefile& f, uint32_t m, uint32_t* offset) {
  BrmResult result = EnsureMiniTables(f);
  if (result != 0) return result;
  // Eight mini sectors share a regular one: number 13 lies in miniSectors[1], 5 * 64 = 320 bytes
  // in.
  if (m / kMiniPerSector >= f.miniSectors.size()) return oleErrCorruptFile;
  uint32_t base = 0;
  if (!SectorOffset(f.miniSectors[m / kMiniPerSector], &base)) return oleErrCorruptFile;
  *offset = base + (m % kMiniPerSector) * kMiniSectorSize;
  return 0;
}

}  // namespace ole
