// Creating compound files and adding and removing streams. Every change is written at once.
#include <algorithm>
#include <cstring>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleAllocator.h"
#include "platform/core/DByteView.h"
#include "platform/core/ole/OleSectors.h"
#include "platform/core/ole/OleStorageTree.h"

using namespace ole;

namespace {

// Bounds the buffer and a single write of regular content: 68 sectors are 34816 bytes.
constexpr uint32_t kCopyBufferSize = 68 * kSectorSize;
// The header, one FAT sector and one directory sector, 1536 bytes together.
constexpr uint32_t kEmptyFileSize = 3 * kSectorSize;

// Changes one entry in its directory sector and writes the sector back.
template <class Change>
BrmResult UpdateEntry(_olefile& f, uint32_t entry, Change change) {
  // Four entries share a sector, so it is read whole and the neighbours go back unchanged. The
  // change gets the entry's offset in the sector and adds its field offsets to that.
  uint8_t sector[kSectorSize];
  uint32_t at = 0;
  BrmResult result = ReadEntryBytes(f, entry, sector, &at);
  if (result != 0) return result;
  DByteWriter bytes(sector, sizeof sector);
  change(bytes, at);
  return WriteSector(f, f.dirSectors[entry / kEntriesPerSector], sector);
}

// Only the link fields change, so names with characters beyond 8 bits survive relinking.
BrmResult WriteLinks(_olefile& f, uint32_t entry, uint32_t left, uint32_t right) {
  return UpdateEntry(f, entry, [&](DByteWriter& b, uint32_t at) {
    b.Put32(at + 0x44, left);
    b.Put32(at + 0x48, right);
  });
}

BrmResult WriteChild(_olefile& f, uint32_t entry, uint32_t child) {
  return UpdateEntry(f, entry, [&](DByteWriter& b, uint32_t at) { b.Put32(at + 0x4C, child); });
}

// For entry 0, the root, these two fields describe the mini stream.
BrmResult WriteStartAndSize(_olefile& f, uint32_t entry, uint32_t start, uint32_t size) {
  return UpdateEntry(f, entry, [&](DByteWriter& b, uint32_t at) {
    b.Put32(at + 0x74, start);
    b.Put32(at + 0x78, size);
  });
}

// The name must be at most 31 bytes long, which OleCreateStream checks. The length field counts
// bytes with the terminator, so "Data" gives (4 + 1) * 2 = 10. The entry starts as an empty
// stream, and its real start and size follow once the content is written.
BrmResult WriteNewEntry(_olefile& f, uint32_t entry, const char* name) {
  const size_t length = std::strlen(name);
  return UpdateEntry(f, entry, [&](DByteWriter& b, uint32_t at) {
    b.Fill(at, 2 * kNameUnits, 0);
    for (size_t i = 0; i < length; ++i) b.Put8(at + 2 * i, static_cast<uint8_t>(name[i]));
    b.Put16(at + 0x40, static_cast<uint16_t>((length + 1) * 2));
    b.Put8(at + 0x42, kTypeStream);
    b.Put8(at + 0x43, 1);
    b.Put32(at + 0x44, kNoEntry);
    b.Put32(at + 0x48, kNoEntry);
    b.Put32(at + 0x4C, kNoEntry);
    b.Put32(at + 0x74, kEndOfChain);
    b.Put32(at + 0x78, 0);
  });
}

BrmResult ClearEntry(_olefile& f, uint32_t entry) {
  return UpdateEntry(f, entry, [](DByteWriter& b, uint32_t at) { b.Fill(at, kEntrySize, 0); });
}

// Sibling order: shorter names first, equal lengths byte by byte.
int CompareNames(const char* a, size_t aLength, const char* b, size_t bLength) {
  // Length decides first, so "Z" comes before "AB". After this test the lengths are equal and
  // memcmp stays inside both names.
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  return std::memcmp(a, b, aLength);
}

// Links entry (named name) into the tree whose root is `root`: down by the sibling order to the
// first free link. The descent is capped by the number of entries, so a cycle ends it.
BrmResult LinkIntoTree(_olefile& f, uint32_t root, uint32_t entry, const char* name, size_t length) {
  const size_t limit = f.dirSectors.size() * kEntriesPerSector;
  uint32_t node = root;
  for (size_t depth = 0; depth <= limit; ++depth) {
    _oledir dir;
    BrmResult result = ReadEntry(f, node, &dir);
    if (result != 0) return result;
    const int order = CompareNames(name, length, dir.name, strnlen(dir.name, kNameUnits));
    // An equal name has no place in the order, so it is refused without writing a link.
    if (order == 0) return oleErrStreamWithSameNameExists;
    const uint32_t next = order < 0 ? dir.left : dir.right;
    if (next == kNoEntry) {
      // WriteLinks sets both links, so the one that stays is passed back with the value just read.
      // Linking "Log" under a lone "Data" takes the left link, as 3 is less than 4.
      return order < 0 ? WriteLinks(f, node, entry, dir.right) : WriteLinks(f, node, dir.left, entry);
    }
    node = next;
  }
  return oleErrCorruptFile;
}

// Takes the first entry whose type byte is empty, in chain order. The second entry of the third
// directory sector has number 2 * 4 + 1 = 9.
BrmResult FindFreeEntry(_olefile& f, uint32_t* entry) {
  uint8_t sector[kSectorSize];
  const DByteView bytes(sector, sizeof sector);
  for (size_t i = 0; i < f.dirSectors.size(); ++i) {
    const BrmResult result = ReadSector(f, f.dirSectors[i], sector);
    if (result != 0) return result;
    for (uint32_t e = 0; e < kEntriesPerSector; ++e) {
      if (bytes.U8(e * kEntrySize + 0x42) == kTypeEmpty) {
        *entry = static_cast<uint32_t>(i * kEntriesPerSector + e);
        return 0;
      }
    }
  }
  // A new directory sector, appended to the chain, holds the entry.
  uint32_t s = 0;
  // The chain is extended from its first sector, so dirSectors must not be empty.
  BrmResult result = AllocateSectors(f, f.dirSectors[0], 1, &s);
  if (result != 0) return result;
  // Zeros make the four new entries empty ones; the first is handed out and the other three are
  // found by later searches.
  std::memset(sector, 0, sizeof sector);
  result = WriteSector(f, s, sector);
  if (result != 0) return result;
  if (!TryPush(f.dirSectors, s)) return oleErrMemoryAllocationErr;
  *entry = static_cast<uint32_t>((f.dirSectors.size() - 1) * kEntriesPerSector);
  return 0;
}

// Leaves the content positioned at its end, which is why the writers seek back to 0 before they
// read.
BrmResult ContentSize(VFile* content, uint32_t* size) {
  BrmResult result = content->Seek(VFile::kFromEnd, 0);
  if (result == 0) result = content->Tell(size);
  return result;
}

// Reads up to n content bytes, zero-filling the rest of the n.
BrmResult ReadContent(VFile* content, uint32_t n, uint32_t available, uint8_t* buffer) {
  // With n = 64 and 10 bytes available, 54 bytes are zeroed and 10 read. Fewer bytes than
  // announced count as an error, so a shrunken content is not padded silently.
  const uint32_t take = std::min(n, available);
  std::memset(buffer + take, 0, n - take);
  unsigned count = 0;
  const BrmResult result = content->Read(take, buffer, &count);
  if (result == 0 && count != take) return oleErrEOF;
  return result;
}

BrmResult WriteRegularContent(_olefile& f, VFile* content, uint32_t size, uint32_t* first) {
  std::vector<uint32_t> chain;
  // Rounds up in 64 bits so that a size near 4 GB does not wrap. 5000 bytes take 10 sectors, the
  // last with 392 content bytes and 120 zeros.
  const uint32_t sectors = static_cast<uint32_t>((uint64_t(size) + kSectorSize - 1) / kSectorSize);
  BrmResult result = AllocateSectors(f, kEndOfChain, sectors, first, &chain);
  if (result == 0) result = content->Seek(0u);
  if (result != 0) return result;
  std::vector<uint8_t> buffer;
  if (!TryResize(buffer, kCopyBufferSize)) return oleErrMemoryAllocationErr;
  uint32_t written = 0;
  for (size_t i = 0; i < chain.size();) {
    // A run of consecutive sectors, at most one buffer long, goes out with one write.
    size_t run = 1;
    // Sectors 20, 21, 22 and 40 go out as two writes, of 1536 and 512 bytes.
    while (i + run < chain.size() && run < kCopyBufferSize / kSectorSize && chain[i + run] == chain[i] + run) {
      ++run;
    }
    const uint32_t runBytes = static_cast<uint32_t>(run * kSectorSize);
    result = ReadContent(content, runBytes, size - written, buffer.data());
    uint32_t offset = 0;
    if (result == 0 && !SectorOffset(chain[i], &offset)) result = oleErrCorruptFile;
    if (result == 0) result = f.file->Seek(offset);
    if (result == 0) result = f.file->Write(runBytes, buffer.data(), nullptr);
    if (result != 0) return result;
    // The last run may be longer than the content left, so the smaller number is added; otherwise
    // size - written would wrap below zero.
    written += std::min(runBytes, size - written);
    i += run;
  }
  return 0;
}

// Takes m free mini sectors as a new chain, adding a mini-FAT sector when too few are free.
BrmResult AllocateMiniSectors(_olefile& f, uint32_t m, std::vector<uint32_t>* chain) {
  BrmResult result = EnsureMiniTables(f);
  if (result != 0) return result;
  const uint64_t free = std::count(f.miniFat.begin(), f.miniFat.end(), kFreeSector);
  // One more mini-FAT sector brings 128 mini sectors. With the usual cutoff of 4096 a mini stream
  // needs at most 64, so one is enough.
  if (free < m) {
    uint32_t s = 0;
    result = AllocateSectors(f, f.miniFatStart == kEndOfChain ? kEndOfChain : f.miniFatStart, 1, &s);
    if (result != 0) return result;
    if (f.miniFatStart == kEndOfChain || f.miniFatStart == kFreeSector) f.miniFatStart = s;
    ++f.miniFatCount;
    result = WriteHeaderTables(f);
    uint8_t sector[kSectorSize];
    // Bytes of 0xFF make each word kFreeSector, so the new sector describes 128 free mini sectors.
    std::memset(sector, 0xFF, sizeof sector);
    if (result == 0) result = WriteSector(f, s, sector);
    // The tables were built without the new sector, so they are read again from the file.
    DropMiniTables(f);
    if (result == 0) result = EnsureMiniTables(f);
    if (result != 0) return result;
  }
  uint32_t previous = kEndOfChain;
  for (size_t ms = 0; ms < f.miniFat.size() && chain->size() < m; ++ms) {
    if (f.miniFat[ms] != kFreeSector) continue;
    // Each mini sector is marked as the end when taken, and the one before it is then pointed at
    // it. Free numbers 3, 4 and 9 become 3 to 4 to 9 to END.
    f.miniFat[ms] = kEndOfChain;
    if (previous != kEndOfChain) f.miniFat[previous] = static_cast<uint32_t>(ms);
    previous = static_cast<uint32_t>(ms);
    if (!TryPush(*chain, previous)) return oleErrMemoryAllocationErr;
  }
  // Reached with too few when even the added sector did not supply m free ones.
  if (chain->size() != m) return oleErrInternal;
  // The changed mini FAT goes back to its sectors.
  std::vector<uint32_t> miniFatSectors;
  // The table was filled in the order of this chain, so sector i takes back words i * 128 onwards.
  result = CollectChain(f, f.miniFatStart, &miniFatSectors);
  uint8_t sector[kSectorSize];
  DByteWriter words(sector, sizeof sector);
  for (size_t i = 0; result == 0 && i < miniFatSectors.size(); ++i) {
    for (uint32_t w = 0; w < kWordsPerSector; ++w) words.Put32(4 * w, f.miniFat[i * kWordsPerSector + w]);
    result = WriteSector(f, miniFatSectors[i], sector);
  }
  return result;
}

// Makes the mini stream reach past mini sector ms, growing the root's chain when needed.
BrmResult EnsureMiniStreamHolds(_olefile& f, uint32_t ms, uint32_t* sector) {
  // Expects miniSectors to list the root's whole chain, not just the part miniSize covers, since a
  // sector allocated here is appended to both and has to get the same index in each.
  const uint32_t index = ms / kMiniPerSector;
  while (f.miniSectors.size() <= index) {
    uint32_t s = 0;
    // Both marks mean that the root has no chain yet; the sector allocated then becomes its start.
    const bool newChain = f.miniStart == kEndOfChain || f.miniStart == kFreeSector;
    BrmResult result = AllocateSectors(f, newChain ? kEndOfChain : f.miniStart, 1, &s);
    if (result != 0) return result;
    if (newChain) f.miniStart = s;
    if (!TryPush(f.miniSectors, s)) return oleErrMemoryAllocationErr;
  }
  *sector = f.miniSectors[index];
  // Mini sector 20 needs (20 + 1) * 64 = 1344 bytes. The size never shrinks here, and the root
  // entry is rewritten just when it grows.
  const uint64_t needed = (uint64_t(ms) + 1) * kMiniSectorSize;
  if (needed > f.miniSize) {
    f.miniSize = static_cast<uint32_t>(needed);
    return WriteStartAndSize(f, 0, f.miniStart, f.miniSize);
  }
  return 0;
}

BrmResult WriteMiniContent(_olefile& f, VFile* content, uint32_t size, uint32_t* first) {
  // Rounds up to whole mini sectors: 100 bytes take 2.
  const uint32_t m = (size + kMiniSectorSize - 1) / kMiniSectorSize;
  std::vector<uint32_t> chain;
  BrmResult result = AllocateMiniSectors(f, m, &chain);
  if (result == 0) result = content->Seek(0u);
  if (result != 0) return result;
  // The mini stream's sectors, cut to what the root's chain really holds.
  std::vector<uint32_t> rootChain;
  if (f.miniStart != kEndOfChain && f.miniStart != kFreeSector) {
    result = CollectChain(f, f.miniStart, &rootChain);
    if (result != 0) return result;
  }
  // The table built by EnsureMiniTables stops at miniSize, but the chain may run on. Growing needs
  // the full list, or sectors the root already owns would be passed over.
  f.miniSectors = rootChain;
  // A stated size of 2000 over a chain of 2 sectors is cut to 1024. With no chain it becomes 0, so
  // the first mini sector written is sure to raise the size and store the new start in the root
  // entry.
  f.miniSize = static_cast<uint32_t>(std::min<uint64_t>(f.miniSize, uint64_t(rootChain.size()) * kSectorSize));
  uint8_t piece[kMiniSectorSize];
  for (size_t i = 0; i < chain.size(); ++i) {
    // i * 64 stays below size for each piece, so this cannot wrap. For 100 bytes the second piece
    // has 36 available.
    const uint32_t available = size - static_cast<uint32_t>(i * kMiniSectorSize);
    result = ReadContent(content, kMiniSectorSize, available, piece);
    uint32_t s = 0;
    if (result == 0) result = EnsureMiniStreamHolds(f, chain[i], &s);
    uint32_t offset = 0;
    if (result == 0 && !SectorOffset(s, &offset)) result = oleErrCorruptFile;
    // chain[i] % 8 picks the 64-byte place inside the regular sector that EnsureMiniStreamHolds
    // returned.
    if (result == 0) result = f.file->Seek(offset + (chain[i] % kMiniPerSector) * kMiniSectorSize);
    if (result == 0) result = f.file->Write(kMiniSectorSize, piece, nullptr);
    if (result != 0) break;
  }
  // Dropped after a failure too, because miniSectors was replaced and may have grown above.
  DropMiniTables(f);
  if (result == 0) *first = chain.empty() ? kEndOfChain : chain[0];
  return result;
}

// Gives the chain's mini sectors back by marking them free in the mini FAT. The stream's bytes
// stay where they are, and the root's chain and size do not shrink.
BrmResult FreeMiniChain(_olefile& f, uint32_t start) {
  BrmResult result = EnsureMiniTables(f);
  if (result != 0) return result;
  std::vector<uint32_t> miniFatSectors;
  result = CollectChain(f, f.miniFatStart, &miniFatSectors);
  if (result != 0) return result;
  std::vector<uint8_t> changed(miniFatSectors.size(), 0);
  uint32_t m = start;
  // Ends at a marker or at a number outside the table. A cycle ends as well: an entry freed
  // earlier in the walk reads as kFreeSector, which is a marker.
  for (size_t steps = 0; m < f.miniFat.size() && steps < f.miniFat.size(); ++steps) {
    const uint32_t next = f.miniFat[m];
    f.miniFat[m] = kFreeSector;
    changed[m / kWordsPerSector] = 1;
    if (IsMarker(next)) break;
    m = next;
  }
  uint8_t sector[kSectorSize];
  DByteWriter words(sector, sizeof sector);
  for (size_t i = 0; result == 0 && i < miniFatSectors.size(); ++i) {
    // Mini-FAT sectors without a freed word are not written again.
    if (!changed[i]) continue;
    for (uint32_t w = 0; w < kWordsPerSector; ++w) words.Put32(4 * w, f.miniFat[i * kWordsPerSector + w]);
    result = WriteSector(f, miniFatSectors[i], sector);
  }
  DropMiniTables(f);
  return result;
}

bool SameIgnoringCase(const char (&entryName)[kNameUnits], const char* name) {
  const size_t length = strnlen(entryName, kNameUnits);
  // Equal lengths are settled first, so the loop reads neither name past its end. Folding covers A
  // to Z; other bytes have to match exactly.
  if (std::strlen(name) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(entryName[i]) != lower(name[i])) return false;
  }
  return true;
}

// Links the remaining children again, the first as the root of the storage's tree.
BrmResult RebuildTree(_olefile& f, uint32_t storageEntry, const std::vector<uint32_t>& children) {
  BrmResult result = WriteChild(f, storageEntry, children.empty() ? kNoEntry : children[0]);
  // The old links may still lead to the removed entry, so the links of all remaining children are
  // cleared before the first is inserted. Doing both in one pass would let LinkIntoTree descend
  // through old links.
  for (size_t i = 0; result == 0 && i < children.size(); ++i) {
    result = WriteLinks(f, children[i], kNoEntry, kNoEntry);
  }
  // The first child is already the root. The others are inserted one at a time by name, read back
  // from their entries.
  for (size_t i = 1; result == 0 && i < children.size(); ++i) {
    _oledir dir;
    result = ReadEntry(f, children[i], &dir);
    if (result == 0) result = LinkIntoTree(f, children[0], children[i], dir.name, strnlen(dir.name, kNameUnits));
  }
  return result;
}

// Lays out the header at 0, the FAT as sector 0 at 0x200 and the directory as sector 1 at 0x400.
// The buffer must hold kEmptyFileSize bytes.
void BuildEmptyFile(uint8_t* data) {
  DByteWriter b(data, kEmptyFileSize);
  b.Fill(0, kEmptyFileSize, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) b.Put8(i, signature[i]);
  b.Put16(0x18, 0x003E);
  b.Put16(0x1A, 0x0003);
  b.Put16(0x1C, 0xFFFE);
  // The sector sizes are stored as shifts: 1 << 9 is 512 and 1 << 6 is 64.
  b.Put16(0x1E, 9);
  b.Put16(0x20, 6);
  // One FAT sector, and a directory that starts at sector 1.
  b.Put32(0x2C, 1);
  b.Put32(0x30, 1);
  b.Put32(0x38, 4096);
  // Neither a mini FAT nor a DIFAT chain exists yet; AllocateMiniSectors adds the first mini-FAT
  // sector when a small stream needs it.
  b.Put32(0x3C, kEndOfChain);
  b.Put32(0x44, kEndOfChain);
  // The FAT sector list begins at 0x4C. Its first entry keeps the zero from the fill above and so
  // names sector 0; the other 108 are marked free.
  b.Fill(0x50, 4 * (kHeaderDifEntries - 1), 0xFF);
  // Entry 0 marks the FAT's own sector and entry 1 ends the directory chain after one sector. The
  // remaining 126 are free.
  b.Put32(0x200, kFatSectorMark);
  b.Put32(0x204, kEndOfChain);
  b.Fill(0x208, 4 * (kWordsPerSector - 2), 0xFF);
  const char rootName[] = "Root Entry";
  for (size_t i = 0; i < sizeof rootName - 1; ++i) b.Put8(0x400 + 2 * i, static_cast<uint8_t>(rootName[i]));
  // Ten characters and the terminator, two bytes each.
  b.Put16(0x440, 22);
  b.Put8(0x442, kTypeRoot);
  // Twelve bytes of 0xFF set the left, right and child links to kNoEntry.
  b.Fill(0x444, 12, 0xFF);
  b.Put32(0x474, kEndOfChain);
  // The three spare entries keep type 0, so FindFreeEntry hands them out first.
  for (uint32_t e = 1; e < kEntriesPerSector; ++e) b.Fill(0x400 + e * kEntrySize + 0x44, 12, 0xFF);
}

}  // namespace

BrmResult OleCreateDocFile(VFile* file, DHandleStruct** root) {
  if (file == nullptr || root == nullptr) return generalErrInvalidParameter;
  uint8_t* data = new (std::nothrow) uint8_t[kEmptyFileSize];
  if (data == nullptr) return oleErrMemoryAllocationErr;
  BuildEmptyFile(data);
  const BrmResult result = file->Write(kEmptyFileSize, data, nullptr);
  delete[] data;
  if (result != 0) return result;
  // The file is closed after the write and passed to OleOpenDocFile, which supplies the root
  // handle. If the write fails, it is returned to the caller without this Close.
  file->Close();
  return OleOpenDocFile(file, 1, root);
}

BrmResult OleCreateStream(DHandleStruct* storageHandle, const char* name, VFile* content) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  // A name fills at most 31 of the 32 units, leaving room for its terminator.
  if (name == nullptr || content == nullptr || name[0] == '\0' || strnlen(name, kNameUnits) >= kNameUnits) {
    return generalErrInvalidParameter;
  }
  Locked<_olestorage> storage(storageHandle);
  Locked<_olefile> f(storage->file);
  DropChildren(*storage);
  // FindFreeEntry extends the directory from dirSectors[0], so an empty list has to stop here.
  if (f->dirSectors.empty()) return oleErrNoDirChain;
  const size_t length = std::strlen(name);
  _oledir own;
  BrmResult result = ReadEntry(*f, storage->entry, &own);
  if (result != 0) return result;
  // A name that is taken is refused before anything is written.
  result = EnsureChildren(*f, *storage);
  for (size_t i = 0; result == 0 && i < storage->children.size(); ++i) {
    _oledir dir;
    result = ReadEntry(*f, storage->children[i], &dir);
    if (result == 0 && CompareNames(name, length, dir.name, strnlen(dir.name, kNameUnits)) == 0) {
      result = oleErrStreamWithSameNameExists;
    }
  }
  // The cached list would lack the new entry, so the next user collects it again.
  DropChildren(*storage);
  uint32_t entry = 0;
  if (result == 0) result = FindFreeEntry(*f, &entry);
  // The entry is filled in before anything links to it, so the tree does not point at an empty
  // one.
  if (result == 0) result = WriteNewEntry(*f, entry, name);
  if (result == 0) {
    // The first child hangs directly from the storage; later ones are placed by name below the
    // existing root of the tree.
    result = own.child == kNoEntry ? WriteChild(*f, storage->entry, entry)
                                   : LinkIntoTree(*f, own.child, entry, name, length);
  }
  uint32_t size = 0;
  if (result == 0) result = ContentSize(content, &size);
  // An empty stream is complete at this point, as its entry already says END and size 0.
  if (result != 0 || size == 0) return result;
  uint32_t first = kEndOfChain;
  // With a cutoff of 4096, content of 4096 bytes goes to regular sectors and 4095 bytes to the
  // mini stream.
  result = size >= f->miniCutoff ? WriteRegularContent(*f, content, size, &first)
                                 : WriteMiniContent(*f, content, size, &first);
  if (result != 0) return result;
  result = content->Seek(VFile::kFromEnd, 0);
  if (result != 0) return result;
  // Start and size are stored last. If writing the content fails, the entry still describes an
  // empty stream.
  return WriteStartAndSize(*f, entry, first, size);
}

BrmResult OleDeleteStream(DHandleStruct* storageHandle, const char* name) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  if (name == nullptr) return generalErrInvalidParameter;
  Locked<_olestorage> storage(storageHandle);
  Locked<_olefile> f(storage->file);
  BrmResult result = EnsureChildren(*f, *storage);
  if (result != 0) return result;
  std::vector<uint32_t> remaining;
  _oledir victim;
  bool found = false;
  // Nothing is written during this search, so an error here leaves the file as it was. The first
  // match is taken, and the other children keep their order for the rebuild.
  for (uint32_t child : storage->children) {
    _oledir dir;
    result = ReadEntry(*f, child, &dir);
    if (result != 0) return result;
    if (!found && SameIgnoringCase(dir.name, name)) {
      victim = dir;
      found = true;
    } else if (!TryPush(remaining, child)) {
      return oleErrMemoryAllocationErr;
    }
  }
  DropChildren(*storage);
  if (!found) return oleErrNotFound;
  // The size decides where the content lives, by the same cutoff as in OleCreateStream. A stream
  // of size 0 owns no sectors, so nothing is freed.
  if (victim.size >= f->miniCutoff) {
    result = FreeChain(*f, victim.start);
  } else if (victim.size > 0) {
    result = FreeMiniChain(*f, victim.start);
  }
  // Zeroing the entry sets its type to empty, which lets FindFreeEntry use it again.
  if (result == 0) result = ClearEntry(*f, victim.entry);
  if (result == 0) result = RebuildTree(*f, storage->entry, remaining);
  DropChildren(*storage);
  return result;
}
