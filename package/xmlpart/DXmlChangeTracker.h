// The journal of one XML part's edits: every document change that touched the part becomes one
// record of byte insertions and deletions in the part's change file, replayed backwards for undo and
// forwards for redo. The file survives suspension: reloaded, the tracker finds the record of the
// document's saved change position.
//
// All parts of a document share one change numbering; a record is written only for a change that
// touched the part, so a file holds records for a rising subset of the change ids.
//
// Change file (little-endian): u32 offset of the current record (0: none applied), then records:
// "BRMC" marker, u32 change id, u32 next record (0: last), u32 previous record (0: first), the diffs,
// "ENDC" marker. A diff is 'I' or 'D', u32 position, u32 length and the bytes (inserted, or deleted
// as they were). The change file is outside input after a crash: walks stop with
// generalErrUnknownError at its end, at a link that does not move in the walk's direction and at an
// unknown diff type.
#pragma once

#include <cstdint>
#include <string>

#include "package/DVector.h"
#include "package/journal/XmlDiff.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

class IPlatformModelExtender;

namespace lettrino {

struct XmlDataLoadParams;

using ::DXmlDiff;

class DXmlChangeTracker {
 public:
  static constexpr uint32_t kStartMarker = 0x42524D43;  // "BRMC"
  static constexpr uint32_t kEndMarker = 0x454E4443;    // "ENDC"
  static constexpr uint32_t kRecordHeaderSize = 16;
  static constexpr uint32_t kDefaultDiffBufferSize = 1024;
  static constexpr uint32_t kFileBufferSize = 2048;

  DXmlChangeTracker() = default;
  ~DXmlChangeTracker();
  DXmlChangeTracker(const DXmlChangeTracker&) = delete;
  DXmlChangeTracker& operator=(const DXmlChangeTracker&) = delete;

  BrmResult Load(const XmlDataLoadParams* params, unsigned kind);
  BrmResult SetBufferSize(uint32_t size);

  BrmResult StartChange();
  BrmResult EndChange();
  // One diff of the open change; length is at most the diff buffer size. Typing merges into one
  // insertion and backspacing into one deletion while the merged diff stays below the buffer size.
  BrmResult RecordInsertion(uint32_t position, uint32_t length, const void* bytes);
  BrmResult RecordDeletion(uint32_t position, uint32_t length, const void* bytes);

  // Select the change to undo or redo; *loaded tells whether this part has diffs for it.
  BrmResult LoadPrevChange(bool* loaded);
  BrmResult LoadNextChange(bool* loaded);
  // The selected change's diffs one by one (last to first for undo); null when no more. The diff
  // stays the tracker's and is valid until the next call.
  BrmResult GetNextDiff(DXmlDiff** diff);

  BrmResult TruncateChangeFile();
  BrmResult ResetChangeFile();
  BrmResult FlushChangeFile();
  BrmResult UnLoad(bool discard);

  uint32_t GetChangeNumber() const { return changeId; }
  uint32_t GetCurrentRecord() const { return currentRecord; }
  // The change file's name for a part kind, without the working-file prefix.
  static const char* ComputeChangeFileName(unsigned kind);

 private:
  bool FileOpen();
  BrmResult ChangeFileExists(bool* exists);
  BrmResult InitializeChangeFile(bool create);
  BrmResult SeekToChange(uint32_t id);
  BrmResult ReadU32(uint32_t offset, uint32_t* value);
  BrmResult WriteU32(uint32_t offset, uint32_t value);
  BrmResult FileSize(uint32_t* size);
  BrmResult IsValidChange(uint32_t record, bool* valid);
  BrmResult GetChangeID(uint32_t record, uint32_t* id) { return ReadU32(record + 4, id); }
  BrmResult GetNextChangeOffset(uint32_t record, uint32_t* next) { return ReadU32(record + 8, next); }
  BrmResult GetPrevChangeOffset(uint32_t record, uint32_t* prev) { return ReadU32(record + 12, prev); }
  // Where the record after this one starts (the end of the file when it is the last).
  BrmResult SeekToEndOfChange(uint32_t record, uint32_t* end);
  // The record following this one (offset 4 for none), when it is valid; 0 otherwise.
  BrmResult RecordAfter(uint32_t record, uint32_t* after);
  BrmResult WriteStartChange();
  BrmResult RecordCurrDiff();
  BrmResult CacheDiffOffsets(uint32_t record, bool reverse);
  BrmResult RecordEdit(uint8_t kind, uint32_t position, uint32_t length, const void* bytes);
  void ClearCurrDiff();

  uint32_t diffBufferSize = kDefaultDiffBufferSize;
  unsigned kind = 0;
  VFile file;
  IPlatformModelExtender* extender = nullptr;
  std::string prefix;
  uint32_t savedChange = 0;
  bool newDocument = true;

  DVector<uint32_t> diffOffsets;
  DXmlDiff current{0, 0x7fff7fff, 0, nullptr};
  uint32_t diffsLeft = 0;  // still to deliver
  uint32_t nextDiff = 0;
  bool reverse = false;
  bool nothingLoaded = true;

  uint32_t changeId = 0;
  uint32_t currentRecord = 0;
  uint32_t recordStart = 0;
  bool changeOpen = false;
  bool headerPending = false;
  bool diffPending = false;
};

}  // namespace lettrino
