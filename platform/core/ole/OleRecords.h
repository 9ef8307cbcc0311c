// The records behind compound-file handles, and the constants of the file layout. Internal to the
// compound-file code.
#pragma once

#include <cstdint>
#include <cstddef>
#include <new>
#include <vector>

#include "platform/core/MemHandle.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace ole {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSectorMark = 0xFFFFFFFD;
constexpr uint32_t kDifSectorMark = 0xFFFFFFFC;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kSectorShift = 9;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kWordsPerSector = kSectorSize / 4;       // FAT and mini-FAT entries
constexpr uint32_t kDifWordsPerSector = kWordsPerSector - 1;  // the last word links the next one
constexpr uint32_t kHeaderDifEntries = 109;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kEntriesPerSector = kSectorSize / kEntrySize;
constexpr uint32_t kMiniPerSector = kSectorSize / kMiniSectorSize;
constexpr uint32_t kNameUnits = 32;

constexpr uint8_t kTypeEmpty = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;

inline bool IsMarker(uint32_t sector) { return sector >= kDifSectorMark; }

// Grows or shrinks a vector; false when memory runs out.
template <class V>
bool TryResize(V& v, size_t n, typename V::value_type fill = typename V::value_type()) {
  try {
    v.resize(n, fill);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class V>
bool TryPush(V& v, typename V::value_type value) {
  try {
    v.push_back(value);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace ole

class VFile;

// One open compound file.
struct _olefile {
  VFile* file = nullptr;  // not owned; closed with the root storage
  unsigned long mode = 0;
  uint32_t fatCount = 0;
  uint32_t dirStart = ole::kEndOfChain;
  uint32_t miniFatStart = ole::kEndOfChain;
  uint32_t miniCutoff = 4096;
  uint32_t miniFatCount = 0;
  uint32_t difStart = ole::kEndOfChain;
  uint32_t difCount = 0;
  uint16_t sectorShift = 9;
  uint16_t miniSectorShift = 6;
  // Sectors the file holds, a short last one included. No chain can be longer, so every walk is
  // capped by it; it grows as sectors are written.
  uint32_t sectorCount = 0;
  std::vector<uint32_t> fatSectors;  // the FAT sector list: 109 + 127 x difCount entries
  std::vector<uint32_t> difSectors;  // the DIFAT chain
  // The FAT entries, loaded a FAT sector at a time on first use and kept.
  std::vector<uint32_t> fat;
  std::vector<uint8_t> fatLoaded;
  std::vector<uint32_t> fatDirty;  // FAT sectors changed in memory and not yet written
  std::vector<uint32_t> dirSectors;  // the directory chain
  uint32_t miniStart = ole::kEndOfChain;
  uint32_t miniSize = 0;
  // The mini FAT and the regular sectors of the mini stream, built on first use and dropped by
  // every change, so that a mini stream is read without walking chains per 64 bytes.
  bool miniTablesValid = false;
  std::vector<uint32_t> miniFat;
  std::vector<uint32_t> miniSectors;
};

// A storage: the root of an open file or a sub-storage.
struct _olestorage {
  DHandleStruct* file = nullptr;  // the _olefile (owned by the root)
  uint32_t entry = 0;
  DHandleStruct* parent = nullptr;  // null for the root
  bool childrenValid = false;
  std::vector<uint32_t> children;  // child entries in pre-order of the sibling tree
  uint32_t openCount = 0;
  std::vector<DHandleStruct*> openStreams;  // slots; null = free
};

// An open stream.
struct _olestream {
  DHandleStruct* file = nullptr;
  uint32_t entry = 0;
  DHandleStruct* storage = nullptr;
  uint32_t start = 0;
  uint64_t position = 0;
  uint32_t size = 0;
  bool mini = false;
  // The (mini) sector that holds chain index currentIndex, so that sequential reads step on
  // instead of walking from start.
  bool currentValid = false;
  uint32_t current = 0;
  uint32_t currentIndex = 0;
};

namespace ole {

// A record constructed in a new handle; null when memory runs out.
template <class T>
DHandleStruct* NewRecord() {
  DHandleStruct* h = BrmImplHandleNew(static_cast<int>(sizeof(T)));
  if (h == nullptr) return nullptr;
  new (BrmImplHandleLock(h)) T();
  BrmImplHandleUnlock(h);
  return h;
}

template <class T>
void FreeRecord(DHandleStruct* h) {
  if (h == nullptr) return;
  static_cast<T*>(BrmImplHandleLock(h))->~T();
  BrmImplHandleFree(h);
}

// Keeps a record locked for the length of an operation.
template <class T>
class Locked {
 public:
  explicit Locked(DHandleStruct* h)
      : m_h(h), m_p(h ? static_cast<T*>(BrmImplHandleLock(h)) : nullptr) {}
  ~Locked() {
    if (m_h != nullptr) BrmImplHandleUnlock(m_h);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  explicit operator bool() const { return m_p != nullptr; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  T* get() const { return m_p; }

 private:
  DHandleStruct* m_h;
  T* m_p;
};

}  // namespace ole
