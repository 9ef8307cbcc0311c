/*
 * Takes sectors into chains and gives them back by editing the FAT held in memory, then writing
 * the changed parts to the file. AllocateSectors loads the FAT, grows it if too few sectors are
 * free, links the new ones and extends the file. SetFatEntry notes each touched FAT sector in
 * fatDirty, and FlushFat must follow for the change to reach the file. Growth writes the new FAT
 * sectors first, then the DIFAT that lists them, then the header.
 */
#include "platform/core/ole/OleAllocator.h"

#include <algorithm>
#include <cstring>

#include "platform/core/VFile.h"
#include "platform/core/DByteView.h"
#include "platform/core/ole/OleSectors.h"

namespace ole {

namespace {

// Touches the first word of each FAT sector so that FatEntry brings it in. Without this, CountFree
// would see the kFreeSector filler that ReadHeader puts in the table and take used sectors for
// free ones.
BrmResult LoadWholeFat(_olefile& f) {
  for (uint32_t index = 0; index < f.fatCount; ++index) {
    uint32_t unused = 0;
    const BrmResult result = FatEntry(f, index * kWordsPerSector, &unused);
    if (result != 0) return result;
  }
  return 0;
}

// Stops counting at wanted, so the answer is at most wanted and says whether there is enough, not
// how much there is.
uint64_t CountFree(const _olefile& f, uint64_t wanted) {
  uint64_t free = 0;
  for (size_t s = 0; s < f.fat.size() && free < wanted; ++s) {
    if (f.fat[s] == kFreeSector) ++free;
  }
  return free;
}

// Rounds up, for b above 0: with b 127, a of 127 gives 1 and 128 gives 2.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Rewrites the whole DIFAT chain, old sectors included, from f.fatSectors. The new sectors lie
// where GrowFat marked them, second in the range of each new FAT sector: with 128 words per
// sector, oldFatCount 109 puts the first at 109 * 128 + 1 = 13953.
BrmResult WriteDifat(_olefile& f, uint32_t oldFatCount, uint32_t newDifSectors) {
  std::vector<uint32_t> chain = f.difSectors;
  for (uint32_t i = 0; i < newDifSectors; ++i) {
    if (!TryPush(chain, (oldFatCount + i) * kWordsPerSector + 1)) return oleErrMemoryAllocationErr;
  }
  if (!chain.empty()) f.difStart = chain[0];
  uint8_t sector[kSectorSize];
  DByteWriter words(sector, sizeof sector);
  for (size_t j = 0; j < chain.size(); ++j) {
    for (uint32_t w = 0; w < kDifWordsPerSector; ++w) {
      const size_t at = kHeaderDifEntries + j * kDifWordsPerSector + w;
      words.Put32(4 * w, at < f.fatSectors.size() ? f.fatSectors[at] : kFreeSector);
    }
    // The last word of a DIFAT sector is the link to the next one, not a FAT sector number.
    words.Put32(4 * kDifWordsPerSector, j + 1 < chain.size() ? chain[j + 1] : kEndOfChain);
    const BrmResult result = WriteSector(f, chain[j], sector);
    if (result != 0) return result;
  }
  // The longer chain is taken over after every sector was written, so a failed write leaves
  // difSectors and difCount as they were.
  f.difSectors = chain;
  f.difCount = static_cast<uint32_t>(chain.size());
  return 0;
}

// Adds FAT sectors (and DIFAT sectors when the header's list is full) until n more sectors can be
// taken. Each new FAT sector lies at the first sector it describes; a DIFAT sector follows it.
BrmResult GrowFat(_olefile& f, uint64_t missing) {
  // Unused places for FAT sector numbers, in the header and the present DIFAT. It is signed
  // because a file's fatCount may exceed the places its DIFAT offers.
  const int64_t places =
      int64_t(kHeaderDifEntries) + int64_t(kDifWordsPerSector) * f.difCount - int64_t(f.fatCount);
  uint64_t fatSectors = 0, difSectors = 0;
  // DIFAT sectors use up free sectors themselves, so the two counts are worked out together until
  // they settle. A new FAT sector yields 127 sectors, one word going to itself. With 127 missing
  // and no places left, the first round gives 1 FAT and 1 DIFAT sector; the second needs 128 and
  // gives 2 and 1, which the third confirms.
  for (;;) {
    const uint64_t next = CeilDiv(missing + difSectors, kDifWordsPerSector);
    if (int64_t(next) > places) difSectors = CeilDiv(uint64_t(int64_t(next) - places), kDifWordsPerSector);
    if (next == fatSectors) break;
    fatSectors = next;
  }
  // Keeps the sector numbers computed as fatCount * kWordsPerSector within 32 bits.
  if (uint64_t(f.fatCount) + fatSectors >= 0xFFFFFFFFull / kWordsPerSector) return oleErrInternal;
  const size_t listSize = kHeaderDifEntries + size_t(kDifWordsPerSector) * (f.difCount + difSectors);
  if (!TryResize(f.fatSectors, std::max(listSize, f.fatSectors.size()), kFreeSector)) {
    return oleErrMemoryAllocationErr;
  }
  const uint32_t oldFatCount = f.fatCount;
  uint8_t sector[kSectorSize];
  DByteWriter words(sector, sizeof sector);
  for (uint64_t i = 0; i < fatSectors; ++i) {
    const uint32_t at = f.fatCount * kWordsPerSector;
    words.Fill(0, kSectorSize, 0xFF);
    // Word 0 describes the FAT sector itself, which must not be handed out as free.
    words.Put32(0, kFatSectorMark);
    if (i < difSectors) words.Put32(4, kDifSectorMark);
    BrmResult result = WriteSector(f, at, sector);
    if (result != 0) return result;
    if (!TryResize(f.fat, f.fat.size() + kWordsPerSector, kFreeSector) ||
        !TryPush(f.fatLoaded, uint8_t(1))) {
      return oleErrMemoryAllocationErr;
    }
    f.fat[at] = kFatSectorMark;
    if (i < difSectors) f.fat[at + 1] = kDifSectorMark;
    f.fatSectors[f.fatCount] = at;
    ++f.fatCount;
  }
  // This waits for the loop above, because the DIFAT is written from the fatSectors entries filled
  // there.
  if (difSectors > 0) {
    const BrmResult result = WriteDifat(f, oldFatCount, static_cast<uint32_t>(difSectors));
    if (result != 0) return result;
  }
  return WriteHeaderTables(f);
}

// A chain cannot have more links than the file has sectors, so the step limit turns a cycle into
// oleErrCorruptFile. A marker other than kEndOfChain is caught on the next round.
BrmResult ChainTail(_olefile& f, uint32_t s, uint32_t* tail) {
  for (uint32_t steps = 0;; ++steps) {
    if (steps >= f.sectorCount || IsMarker(s)) return oleErrCorruptFile;
    uint32_t next = 0;
    const BrmResult result = FatEntry(f, s, &next);
    if (result != 0) return result;
    if (next == kEndOfChain) break;
    s = next;
  }
  *tail = s;
  return 0;
}

}  // namespace

BrmResult SetFatEntry(_olefile& f, uint32_t s, uint32_t value) {
  // Reading the old entry first brings its FAT sector into memory; FlushFat writes whole sectors,
  // so the neighbouring words must be the real ones.
  uint32_t old = 0;
  const BrmResult result = FatEntry(f, s, &old);
  if (result != 0) return result;
  f.fat[s] = value;
  const uint32_t index = s / kWordsPerSector;
  if (std::find(f.fatDirty.begin(), f.fatDirty.end(), index) == f.fatDirty.end() &&
      !TryPush(f.fatDirty, index)) {
    return oleErrMemoryAllocationErr;
  }
  return 0;
}

BrmResult FlushFat(_olefile& f) {
  uint8_t sector[kSectorSize];
  DByteWriter words(sector, sizeof sector);
  while (!f.fatDirty.empty()) {
    const uint32_t index = f.fatDirty.back();
    for (uint32_t w = 0; w < kWordsPerSector; ++w) words.Put32(4 * w, f.fat[index * kWordsPerSector + w]);
    const BrmResult result = WriteSector(f, f.fatSectors[index], sector);
    if (result != 0) return result;
    // An index leaves the list after its write succeeded, so a failed flush can be tried again
    // with nothing lost.
    f.fatDirty.pop_back();
  }
  return 0;
}

BrmResult WriteHeaderTables(_olefile& f) {
  uint8_t header[kSectorSize];
  // The sector is read and written back whole, which keeps the header fields not set here.
  BrmResult result = f.file->Seek(0u);
  unsigned count = 0;
  if (result == 0) result = f.file->Read(kSectorSize, header, &count);
  if (result != 0) return result;
  DByteWriter bytes(header, sizeof header);
  bytes.Put32(0x2C, f.fatCount);
  bytes.Put32(0x3C, f.miniFatStart);
  bytes.Put32(0x40, f.miniFatCount);
  bytes.Put32(0x44, f.difStart);
  bytes.Put32(0x48, f.difCount);
  for (uint32_t i = 0; i < kHeaderDifEntries; ++i) {
    bytes.Put32(0x4C + 4 * i, i < f.fatSectors.size() ? f.fatSectors[i] : kFreeSector);
  }
  result = f.file->Seek(0u);
  if (result == 0) result = f.file->Write(kSectorSize, header, nullptr);
  return result;
}

BrmResult AllocateSectors(_olefile& f, uint32_t chain, uint32_t n, uint32_t* first,
                          std::vector<uint32_t>* taken) {
  if (f.fatCount == 0) return oleErrInternal;
  BrmResult result = LoadWholeFat(f);
  if (result != 0) return result;
  const uint64_t free = CountFree(f, n);
  if (free < n) {
    result = GrowFat(f, n - free);
    if (result != 0) return result;
  }
  uint32_t previous = kEndOfChain;
  // The tail is found before any sector is taken, so a damaged chain is refused with no link
  // changed.
  if (chain != kEndOfChain) {
    result = ChainTail(f, chain, &previous);
    if (result != 0) return result;
  }
  uint32_t count = 0;
  for (size_t s = 0; s < f.fat.size() && count < n; ++s) {
    if (f.fat[s] != kFreeSector) continue;
    const uint32_t sector = static_cast<uint32_t>(s);
    // The new sector is marked as the end before the old tail points to it. Appending to tail 9
    // with 4 and 12 free gives 9 to 4 to 12, and first is 4.
    result = SetFatEntry(f, sector, kEndOfChain);
    if (result == 0 && previous != kEndOfChain) result = SetFatEntry(f, previous, sector);
    if (result == 0 && taken != nullptr && !TryPush(*taken, sector)) result = oleErrMemoryAllocationErr;
    if (result != 0) break;
    if (count == 0) *first = sector;
    previous = sector;
    ++count;
  }
  // Flushed even after an error, so that the file follows the table in memory; the earlier error
  // is the one reported.
  const BrmResult flushed = FlushFat(f);
  if (result == 0) result = flushed;
  if (result == 0 && count != n) result = oleErrInternal;
  // Every sector in a chain exists in the file, so that chains can be walked before their data
  // is written.
  if (result == 0 && count > 0) result = ExtendToSector(f, previous);
  return result;
}

BrmResult FreeChain(_olefile& f, uint32_t start) {
  BrmResult result = 0;
  uint32_t s = start;
  for (uint32_t steps = 0; s != kEndOfChain && s != kFreeSector; ++steps) {
    if (IsMarker(s) || steps >= f.sectorCount) break;
    // The link is read before the entry is overwritten, or the rest of the chain would be lost. A
    // cycle ends by itself: for 5 to 6 to 5, the second visit to 5 finds it free and stops.
    uint32_t next = 0;
    result = FatEntry(f, s, &next);
    // A chain that runs into a FAT or DIFAT sector is damaged; those sectors stay in use.
    if (result != 0 || next == kFatSectorMark || next == kDifSectorMark) break;
    result = SetFatEntry(f, s, kFreeSector);
    if (result != 0) break;
    s = next;
  }
  const BrmResult flushed = FlushFat(f);
  return result != 0 ? result : flushed;
}

BrmResult ExtendToSector(_olefile& f, uint32_t s) {
  uint32_t offset = 0;
  if (!SectorOffset(s, &offset)) return oleErrCorruptFile;
  unsigned size = 0;
  BrmResult result = f.file->GetFileSize(&size);
  // The file grows here but is not cut: it is left alone when it already covers the sector.
  if (result == 0 && size < offset + kSectorSize) result = f.file->SetFileSize(offset + kSectorSize);
  if (result == 0 && s >= f.sectorCount) f.sectorCount = s + 1;
  return result;
}

}  // namespace ole
