// Opening compound files, listing storages and reading streams.
#include <cstring>

#include "platform/core/VFile.h"
#include "platform/core/DByteView.h"
#include "platform/core/ole/OleSectors.h"
#include "platform/core/ole/OleStorageTree.h"

using namespace ole;

namespace {

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Builds the list of FAT sector numbers: the header's own entries first, then those of each DIFAT
// sector in chain order. ReadHeader must have set difStart, difCount and sectorCount before, since
// they bound the walk.
BrmResult LoadDifat(_olefile& f, const DByteView& header) {
  if (!TryResize(f.fatSectors, kHeaderDifEntries)) return oleErrMemoryAllocationErr;
  for (uint32_t i = 0; i < kHeaderDifEntries; ++i) f.fatSectors[i] = header.U32(0x4C + 4 * i);
  uint8_t sector[kSectorSize];
  const DByteView words(sector, sizeof sector);
  uint32_t walked = 0;
  // The step reads the link from the same buffer that ReadSector filled in the body, so it sees
  // the sector just handled.
  for (uint32_t s = f.difStart; s != kEndOfChain && s != kFreeSector; s = words.U32(4 * kDifWordsPerSector)) {
    // The walked limit stops a chain that loops back on itself, which would otherwise grow the
    // list without end.
    if (IsMarker(s) || s >= f.sectorCount || walked >= f.sectorCount) return oleErrCorruptFile;
    if (!TryPush(f.difSectors, s)) return oleErrMemoryAllocationErr;
    const BrmResult result = ReadSector(f, s, sector);
    if (result != 0) return result;
    for (uint32_t i = 0; i < kDifWordsPerSector; ++i) {
      if (!TryPush(f.fatSectors, words.U32(4 * i))) return oleErrMemoryAllocationErr;
    }
    ++walked;
  }
  // A chain longer than the header's count wins: with a count of 1 and 3 sectors found, difCount
  // becomes 3.
  if (walked > f.difCount) f.difCount = walked;
  // Places the header announces beyond the chain stay free.
  if (!TryResize(f.fatSectors, kHeaderDifEntries + size_t(kDifWordsPerSector) * f.difCount, kFreeSector)) {
    return oleErrMemoryAllocationErr;
  }
  return 0;
}

// Fills the file record in an order the steps depend on: the header fields, the sizes checked
// against the file, the DIFAT list, empty FAT tables, the directory chain and last the root entry.
BrmResult ReadHeader(_olefile& f) {
  BrmResult result = f.file->Seek(0u);
  if (result != 0) return result;
  uint8_t header[kSectorSize];
  unsigned count = 0;
  result = f.file->Read(kSectorSize, header, &count);
  // A file too short to hold a header is reported as corrupt, not as a read error.
  if (result != 0) return count < kSectorSize ? oleErrCorruptFile : result;
  unsigned fileSize = 0;
  result = f.file->GetFileSize(&fileSize);
  if (result != 0) return result;
  // Counts the sectors after the header, rounding up so that a partial last one counts. A file of
  // 1300 bytes has 788 after the header, which gives 2.
  f.sectorCount = (fileSize - kSectorSize + kSectorSize - 1) / kSectorSize;

  const DByteView bytes(header, sizeof header);
  f.sectorShift = bytes.U16(0x1E);
  f.miniSectorShift = bytes.U16(0x20);
  f.fatCount = bytes.U32(0x2C);
  f.dirStart = bytes.U32(0x30);
  f.miniCutoff = bytes.U32(0x38);
  f.miniFatStart = bytes.U32(0x3C);
  f.miniFatCount = bytes.U32(0x40);
  f.difStart = bytes.U32(0x44);
  f.difCount = bytes.U32(0x48);
  // Only 512-byte sectors and 64-byte mini sectors are read; other sizes would be misread.
  if (f.sectorShift != kSectorShift || f.miniSectorShift != kMiniSectorShift) return oleErrCorruptFile;
  // Every FAT and DIFAT sector is a sector of the file: larger counts are damage, and are refused
  // before anything is allocated by them.
  if (f.fatCount > f.sectorCount || f.difCount > f.sectorCount) return oleErrCorruptFile;

  result = LoadDifat(f, bytes);
  if (result != 0) return result;
  // The tables are sized without reading any FAT sector; the zeros in fatLoaded say that nothing
  // is in yet, and entries read as free until then.
  if (!TryResize(f.fat, size_t(f.fatCount) * kWordsPerSector, kFreeSector) ||
      !TryResize(f.fatLoaded, f.fatCount, uint8_t(0))) {
    return oleErrMemoryAllocationErr;
  }
  result = CollectChain(f, f.dirStart, &f.dirSectors);
  if (result != 0) return result;
  _oledir root;
  result = ReadEntry(f, 0, &root);
  if (result != 0) return result;
  // Entry 0 is the root, whose chain and size describe the mini stream that holds the small
  // streams' data.
  f.miniStart = root.start;
  f.miniSize = root.size;
  return 0;
}

// Puts the stream into the first empty slot, so slots of closed streams are used again before the
// list grows.
BrmResult RegisterStream(_olestorage& storage, DHandleStruct* stream) {
  for (DHandleStruct*& slot : storage.openStreams) {
    if (slot == nullptr) {
      slot = stream;
      ++storage.openCount;
      return 0;
    }
  }
  // No slot was empty, so the count must match the list's length; a smaller one means the
  // bookkeeping is broken.
  if (storage.openCount < storage.openStreams.size()) return oleErrInternal;
  const size_t used = storage.openStreams.size();
  // Grows by four: a full list of 4 becomes 8, the new stream takes slot 4, and 5 to 7 wait empty.
  if (!TryResize(storage.openStreams, used + 4, static_cast<DHandleStruct*>(nullptr))) {
    return oleErrMemoryAllocationErr;
  }
  storage.openStreams[used] = stream;
  ++storage.openCount;
  return 0;
}

void UnregisterStream(_olestorage& storage, DHandleStruct* stream) {
  for (DHandleStruct*& slot : storage.openStreams) {
    if (slot == stream) {
      // The slot is emptied rather than erased, which leaves the other streams in their places for
      // RegisterStream to work around.
      slot = nullptr;
      if (storage.openCount > 0) --storage.openCount;
      break;
    }
  }
  if (storage.openCount == 0) {
    storage.openStreams.clear();
    storage.openStreams.shrink_to_fit();
  }
}

void FreeFile(DHandleStruct* fileHandle) { FreeRecord<_olefile>(fileHandle); }

// Moves the stream's current sector to chain index `index`, stepping on from where it is, or from
// the start when the index lies behind it. The index is capped by the sectors there are, so a
// chain with a cycle ends as a corrupt file.
BrmResult MoveTo(_olefile& f, _olestream& st, uint32_t index) {
  // A mini stream's chain can hold no more mini sectors than the mini stream has room for; with 8
  // to a sector, 3 sectors make a cap of 24.
  const uint64_t cap = st.mini ? uint64_t(f.miniSectors.size()) * kMiniPerSector : f.sectorCount;
  if (index >= cap) return oleErrCorruptFile;
  // Chains link forwards, so an earlier index means starting over. From index 5, going to 7 takes
  // two steps, while going to 3 restarts and takes three.
  if (!st.currentValid || st.currentIndex > index) {
    if (!st.mini) {
      const BrmResult result = CheckChainSector(f, st.start);
      if (result != 0) return result;
    } else if (st.start == kEndOfChain) {
      return oleErrUnexpectedEOF;
    } else if (IsMarker(st.start)) {
      return oleErrCorruptFile;
    }
    st.current = st.start;
    st.currentIndex = 0;
    st.currentValid = true;
  }
  while (st.currentIndex < index) {
    uint32_t next = 0;
    const BrmResult result = st.mini ? MiniStep(f, st.current, &next) : FatStep(f, st.current, &next);
    if (result != 0) {
      // The place is half-way along a broken walk, so the next call has to start again from the
      // first sector.
      st.currentValid = false;
      return result;
    }
    st.current = next;
    ++st.currentIndex;
  }
  return 0;
}

// Reads n bytes at a file offset into the buffer, counting what arrived.
BrmResult ReadAt(_olefile& f, uint32_t offset, uint32_t n, char* buffer, uint32_t* got) {
  *got = 0;
  BrmResult result = f.file->Seek(offset);
  if (result != 0) return result;
  unsigned count = 0;
  result = f.file->Read(n, buffer, &count);
  *got = count;
  // A short read counts as the end of the file even when the file object reports success, so
  // callers can rely on a 0 result meaning all n bytes arrived.
  if (result == 0 && count < n) return oleErrEOF;
  return result == vfileErrEOF ? oleErrEOF : result;
}

// Each round joins neighbouring sectors into one read. Take the chain 9, 10, 11, 20, position 700
// and n 1000: index 1 is sector 10, at byte 188, giving 324 bytes. Sector 11 follows on, making
// 836, and 20 breaks the run. The next round reads the last 164 bytes from sector 20.
BrmResult ReadRegular(_olefile& f, _olestream& st, uint64_t n, char* buffer, uint64_t* delivered) {
  while (*delivered < n) {
    const uint64_t remaining = n - *delivered;
    const uint32_t index = static_cast<uint32_t>(st.position >> kSectorShift);
    BrmResult result = MoveTo(f, st, index);
    if (result != 0) return result;
    const uint32_t within = static_cast<uint32_t>(st.position & (kSectorSize - 1));
    // Saved because the look-ahead below moves st.current past the start of the run.
    const uint32_t first = st.current;
    uint64_t runBytes = std::min<uint64_t>(kSectorSize - within, remaining);
    uint32_t runLength = 1;
    BrmResult stepResult = 0;
    // Consecutive sectors are read with one file read.
    while (runBytes < remaining) {
      // An error in looking ahead is held back until the sectors before it have been read, so the
      // caller still gets the good bytes.
      stepResult = MoveTo(f, st, index + runLength);
      if (stepResult != 0 || st.current != first + runLength) break;
      runBytes += std::min<uint64_t>(kSectorSize, remaining - runBytes);
      ++runLength;
    }
    uint32_t offset = 0;
    if (!SectorOffset(first, &offset)) return oleErrCorruptFile;
    uint32_t got = 0;
    result = ReadAt(f, offset + within, static_cast<uint32_t>(runBytes), buffer + *delivered, &got);
    // The position advances by what arrived, even on an error, and so stays in step with
    // delivered.
    st.position += got;
    *delivered += got;
    if (result != 0) return result;
    if (stepResult != 0) return stepResult;
  }
  return 0;
}

// Reads one mini sector at a time, as each is located on its own through MiniSectorOffset. From
// position 200 with n 100, the first piece is 56 bytes of index 3, starting at byte 8, and the
// second is 44 bytes of index 4.
BrmResult ReadMini(_olefile& f, _olestream& st, uint64_t n, char* buffer, uint64_t* delivered) {
  // Must come before MoveTo, whose cap for mini streams is taken from miniSectors.
  BrmResult result = EnsureMiniTables(f);
  if (result != 0) return result;
  while (*delivered < n) {
    result = MoveTo(f, st, static_cast<uint32_t>(st.position >> kMiniSectorShift));
    if (result != 0) return result;
    uint32_t offset = 0;
    result = MiniSectorOffset(f, st.current, &offset);
    if (result != 0) return result;
    const uint32_t within = static_cast<uint32_t>(st.position & (kMiniSectorSize - 1));
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(kMiniSectorSize - within, n - *delivered));
    uint32_t got = 0;
    result = ReadAt(f, offset + within, take, buffer + *delivered, &got);
    st.position += got;
    *delivered += got;
    if (result != 0) return result;
  }
  return 0;
}

bool NameEquals(const char (&entryName)[kNameUnits], const char* name) {
  // A name that fills all 32 bytes has no terminator, hence the bounded length. Comparing lengths
  // first keeps a name from matching one it merely begins.
  const size_t length = strnlen(entryName, kNameUnits);
  return std::strlen(name) == length && std::memcmp(entryName, name, length) == 0;
}

}  // namespace

// A file that cannot be read also gives 0, so the answer does not tell failure from a foreign
// format. The position is left moved; ReadHeader seeks back for itself.
int OleIsDocFile(VFile* file) {
  if (file == nullptr || file->Seek(0u) != 0) return 0;
  uint8_t signature[8];
  unsigned count = 0;
  if (file->Read(sizeof signature, signature, &count) != 0 || count != sizeof signature) return 0;
  return std::memcmp(signature, kSignature, sizeof signature) == 0 ? 1 : 0;
}

BrmResult OleOpenDocFile(VFile* file, unsigned long mode, DHandleStruct** root) {
  if (file == nullptr || root == nullptr) return generalErrInvalidParameter;
  DHandleStruct* fileHandle = NewRecord<_olefile>();
  DHandleStruct* rootHandle = NewRecord<_olestorage>();
  if (fileHandle == nullptr || rootHandle == nullptr) {
    FreeRecord<_olefile>(fileHandle);
    FreeRecord<_olestorage>(rootHandle);
    return oleErrMemoryAllocationErr;
  }
  BrmResult result = 0;
  if (mode == 0) result = file->Open(VFile::kReadOnly);
  if (mode == 1) result = file->Open(VFile::kReadWrite);
  if (result == 0) {
    // The lock lives in this block so that it is gone before the failure path below frees the
    // record.
    Locked<_olefile> f(fileHandle);
    f->file = file;
    f->mode = mode;
    result = OleIsDocFile(file) ? ReadHeader(*f) : oleErrCorruptFile;
  }
  if (result != 0) {
    file->Close();
    FreeFile(fileHandle);
    FreeRecord<_olestorage>(rootHandle);
    return result;
  }
  Locked<_olestorage> storage(rootHandle);
  // The root is entry 0 and gets no parent, which is how OleCloseStorage knows to close the file
  // with it.
  storage->file = fileHandle;
  storage->entry = 0;
  *root = rootHandle;
  return 0;
}

BrmResult OleGetElement(DHandleStruct* storageHandle, unsigned long n, _oledir* dir) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  if (dir == nullptr) return generalErrInvalidParameter;
  Locked<_olestorage> storage(storageHandle);
  Locked<_olefile> f(storage->file);
  BrmResult result = EnsureChildren(*f, *storage);
  if (result != 0) return result;
  // Going past the last child answers oleErrNotFound, which callers use to end a listing.
  if (n >= storage->children.size()) return oleErrNotFound;
  result = ReadEntry(*f, storage->children[n], dir);
  if (result != 0) return result;
  // Set after ReadEntry has filled the entry; the open functions compare it with the storage they
  // are given.
  dir->storage = storageHandle;
  return 0;
}

BrmResult OleFindStream(DHandleStruct* storage, const char* name, _oledir* dir) {
  if (storage == nullptr) return generalErrNULLPointer;
  if (name == nullptr || dir == nullptr) return generalErrInvalidParameter;
  // Ends through OleGetElement's oleErrNotFound when no name matches. dir is the working buffer,
  // so after a failure it may hold the last child looked at.
  for (unsigned long n = 0;; ++n) {
    const BrmResult result = OleGetElement(storage, n, dir);
    if (result != 0) return result;
    if (NameEquals(dir->name, name)) return 0;
  }
}

BrmResult OleOpenStorage(DHandleStruct* storageHandle, unsigned long mode, _oledir* dir,
                         DHandleStruct** sub) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  if (dir == nullptr || sub == nullptr) return generalErrInvalidParameter;
  if (dir->type != kTypeStorage) return oleErrNotAStorage;
  // An entry number alone does not say where it was found, so an entry listed from another storage
  // handle is refused.
  if (dir->storage != storageHandle) return oleErrNotFound;
  Locked<_olestorage> storage(storageHandle);
  {
    Locked<_olefile> f(storage->file);
    if (mode == 1 && f->mode != 1) return oleErrOpenMode;
  }
  // A storage that contains itself would make every walk down the tree endless.
  for (DHandleStruct* up = storageHandle; up != nullptr;) {
    Locked<_olestorage> ancestor(up);
    // With entries 0, 3 and 7 open one inside the other, a child of 7 that again names entry 3 is
    // refused.
    if (ancestor->entry == dir->entry) return oleErrCorruptFile;
    up = ancestor->parent;
  }
  DHandleStruct* subHandle = NewRecord<_olestorage>();
  if (subHandle == nullptr) return oleErrMemoryAllocationErr;
  Locked<_olestorage> created(subHandle);
  created->file = storage->file;
  created->entry = dir->entry;
  // The parent link serves the ancestor walk above and marks the record as a sub-storage, so the
  // parent must stay open while this one is in use.
  created->parent = storageHandle;
  *sub = subHandle;
  return 0;
}

BrmResult OleOpenStream(DHandleStruct* storageHandle, unsigned long mode, _oledir* dir,
                        DHandleStruct** stream) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  if (dir == nullptr || stream == nullptr) return generalErrInvalidParameter;
  if (dir->type != kTypeStream) return oleErrNotAStream;
  if (dir->storage != storageHandle) return oleErrNotFound;
  Locked<_olestorage> storage(storageHandle);
  Locked<_olefile> f(storage->file);
  if (mode > 1 || (mode == 1 && f->mode != 1)) return oleErrOpenMode;
  DHandleStruct* streamHandle = NewRecord<_olestream>();
  if (streamHandle == nullptr) return oleErrMemoryAllocationErr;
  // Registered before its fields are filled, so a failure has just the bare record to free.
  const BrmResult result = RegisterStream(*storage, streamHandle);
  if (result != 0) {
    FreeRecord<_olestream>(streamHandle);
    return result;
  }
  Locked<_olestream> st(streamHandle);
  st->file = storage->file;
  st->entry = dir->entry;
  st->storage = storageHandle;
  st->start = dir->start;
  st->size = dir->size;
  // The size decides which sectors start refers to: with a cutoff of 4096, a stream of 4095 bytes
  // is mini and one of 4096 is regular.
  st->mini = dir->size < f->miniCutoff;
  *stream = streamHandle;
  return 0;
}

BrmResult OleOpenStream(DHandleStruct* storage, unsigned long mode, const char* name,
                        DHandleStruct** stream) {
  _oledir dir;
  const BrmResult result = OleFindStream(storage, name, &dir);
  if (result != 0) return result;
  // A name that belongs to a storage is found too, and is then refused here with oleErrNotAStream.
  return OleOpenStream(storage, mode, &dir, stream);
}

BrmResult OleOpenStreamByName(DHandleStruct* storage, const char* name, DHandleStruct** stream) {
  return OleOpenStream(storage, 0, name, stream);
}

BrmResult OleReadStream(DHandleStruct* streamHandle, unsigned long n, char* buffer,
                        unsigned long* count) {
  if (streamHandle == nullptr) return generalErrNULLPointer;
  if (count != nullptr) *count = 0;
  if (n == 0) return 0;
  if (buffer == nullptr) return generalErrInvalidParameter;
  Locked<_olestream> st(streamHandle);
  // At or past the end the buffer is zeroed and the result is still 0, so a caller must use count
  // to notice the end.
  if (st->position >= st->size) {
    std::memset(buffer, 0, n);
    return 0;
  }
  // A read that crosses the end is shortened, not failed: size 1000, position 900 and n 200
  // deliver 100 bytes, and the rest of the buffer is left as it was.
  const uint64_t wanted = std::min<uint64_t>(n, st->size - st->position);
  Locked<_olefile> f(st->file);
  uint64_t delivered = 0;
  const BrmResult result =
      st->mini ? ReadMini(*f, *st, wanted, buffer, &delivered) : ReadRegular(*f, *st, wanted, buffer, &delivered);
  if (count != nullptr) *count = delivered;
  return result;
}

BrmResult OleSeekStream(DHandleStruct* streamHandle, unsigned long mode, long offset) {
  if (streamHandle == nullptr) return generalErrNULLPointer;
  Locked<_olestream> st(streamHandle);
  if (mode == 0) {
    // Taken as unsigned, so positions beyond the range of a 32-bit long get through. No check
    // against the size is made; OleReadStream handles a position past the end.
    st->position = static_cast<unsigned long>(offset);
    return 0;
  }
  if (mode != 1 && mode != 2) return oleErrSeekBounds;
  const uint64_t base = mode == 1 ? st->position : st->size;
  // Refuses to move before byte 0. Adding 1 before the negation keeps the smallest long from
  // overflowing: -5 becomes 4 + 1 = 5, which fails for a base of 3.
  if (offset < 0 && uint64_t(-(offset + 1)) + 1 > base) return oleErrSeekBounds;
  // A negative offset works through unsigned wrap-around: base 100 with -20 gives 80.
  st->position = base + static_cast<uint64_t>(offset);
  return 0;
}

unsigned long OleTellStream(DHandleStruct* streamHandle) {
  if (streamHandle == nullptr) return 0;
  Locked<_olestream> st(streamHandle);
  return st->position;
}

unsigned long OleGetStreamSize(DHandleStruct* streamHandle) {
  if (streamHandle == nullptr) return 0;
  Locked<_olestream> st(streamHandle);
  return st->size;
}

BrmResult OleCloseStream(DHandleStruct* streamHandle) {
  if (streamHandle == nullptr) return generalErrNULLPointer;
  {
    Locked<_olestream> st(streamHandle);
    Locked<_olestorage> storage(st->storage);
    // The storage must forget the handle before the record is freed, or its slot would point at
    // freed memory.
    if (storage) UnregisterStream(*storage, streamHandle);
  }
  FreeRecord<_olestream>(streamHandle);
  return 0;
}

BrmResult OleCloseStream(DHandleStruct** stream) {
  if (stream == nullptr) return generalErrInvalidParameter;
  const BrmResult result = OleCloseStream(*stream);
  *stream = nullptr;
  return result;
}

BrmResult OleCloseStorage(DHandleStruct* storageHandle) {
  if (storageHandle == nullptr) return generalErrNULLPointer;
  // Stays null for a sub-storage, and so decides below whether the file is closed as well. It is
  // copied out here because the storage record is freed first.
  DHandleStruct* fileHandle = nullptr;
  {
    Locked<_olestorage> storage(storageHandle);
    if (storage->parent != nullptr) {
      // A sub-storage owns only its record; streams still open on it would point at a freed one.
      if (storage->openCount != 0) return oleErrNotImplemented;
    } else {
      fileHandle = storage->file;
    }
  }
  FreeRecord<_olestorage>(storageHandle);
  if (fileHandle == nullptr) return 0;
  BrmResult result = 0;
  {
    Locked<_olefile> f(fileHandle);
    // The record is freed whatever Close answers, so a failed close must not be tried again with
    // the same handle.
    result = f->file->Close();
  }
  FreeFile(fileHandle);
  return result;
}

BrmResult OleFlattenStream(DHandleStruct* storage, VFile* out, char* name, char* buffer,
                           unsigned int bufferSize) {
  if (storage == nullptr) return generalErrNULLPointer;
  // A zero-sized buffer would copy empty pieces for ever.
  if (out == nullptr || name == nullptr || buffer == nullptr || bufferSize == 0) {
    return generalErrInvalidParameter;
  }
  DHandleStruct* stream = nullptr;
  BrmResult result = OleOpenStream(storage, 0, name, &stream);
  if (result != 0) return result;
  const unsigned long size = OleGetStreamSize(stream);
  while (result == 0 && OleTellStream(stream) < size) {
    const unsigned long rest = size - OleTellStream(stream);
    // For a stream of 1000 bytes and a buffer of 400, the pieces are 400, 400 and 200.
    const unsigned long piece = std::min<unsigned long>(rest, bufferSize);
    unsigned long count = 0;
    result = OleReadStream(stream, piece, buffer, &count);
    // A short piece becomes an error, so the loop either moves on or ends.
    if (result == 0 && count != piece) result = oleErrEOF;
    if (result == 0) result = out->Write(static_cast<unsigned>(count), buffer, nullptr);
  }
  // Reached after errors too, so the stream does not stay registered in the storage.
  OleCloseStream(stream);
  return result;
}
