// The journal of one part's byte edits. Every document change that touches the part becomes one record
// of insertions and deletions in the part's change file, replayed backwards for undo and forwards for
// redo; the part's change counter moves with the document's journal on every undo and redo, whether or
// not the part took part in the change.
//
// Change file (integers little-endian): u32 offset of the current record (0: no change applied), the
// part's name in 256 bytes (cut there, zero-padded), then records from offset 260: "BRMC" (0x42524D43),
// change id, change GUID, next record (0: none), previous record (0: none), the diffs, "ENDC"
// (0x454E4443). A diff is its kind ('I' inserted, 'D' deleted), u32 position, u32 length and the bytes.
// Records after the current one are the redo history.
//
// The change file is outside input on replay (a crash, a damaged working folder): every offset read
// from it is checked against its size before use, record links must move in the walk's direction, and a
// record is checked whole (kinds, lengths, end marker) before any of its diffs is handed out; a damaged
// file gives ssdmErrInvalidChangeData.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "package/DVector.h"
#include "package/journal/XmlDiff.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

using ::DXmlDiff;

class DXmlChangeTracker {
 public:
  static constexpr uint32_t kStartMarker = 0x42524D43;  // "BRMC"
  static constexpr uint32_t kEndMarker = 0x454E4443;    // "ENDC"
  static constexpr uint32_t kNameSize = 256;
  static constexpr uint32_t kFirstRecord = 260;
  static constexpr uint32_t kRecordHeaderSize = 20;
  static constexpr uint32_t kDiffHeaderSize = 9;
  static constexpr uint32_t kDefaultDiffBufferSize = 1024;
  static constexpr uint32_t kFileBufferSize = 2048;

  DXmlChangeTracker() = default;
  ~DXmlChangeTracker();
  DXmlChangeTracker(const DXmlChangeTracker&) = delete;
  DXmlChangeTracker& operator=(const DXmlChangeTracker&) = delete;

  // Takes the journal, the change files and the part's context; finds the part's change file (none yet
  // is no error), positions it at the journal's active change id and drops redo records of an abandoned
  // line of changes; joins a new change the journal has open.
  BrmResult Load(const XmlDataLoadParams* params);
  BrmResult SetParentPartName(const char* name);
  BrmResult SetBufferSize(uint32_t size);

  BrmResult StartChange();
  // Diffs of the open change, at most the diff buffer size each; contiguous ones merge. Edits made while
  // no change is open are not journalled.
  BrmResult RecordInsertion(uint32_t position, uint32_t length, const void* bytes);
  BrmResult RecordDeletion(uint32_t position, uint32_t length, const void* bytes);
  BrmResult EndChange();

  // Loads the change to redo or undo; the part's counter moves by one either way.
  BrmResult LoadNextChange();
  BrmResult LoadPrevChange();
  // The loaded change's diffs one by one (last to first for undo); null at the end. The diff is the
  // tracker's and valid until the next call.
  BrmResult GetNextDiff(DXmlDiff** diff);
  // Puts the counter and the current change back where the last LoadNextChange or LoadPrevChange found
  // them: the change it loaded could not be replayed.
  BrmResult CancelLoadedChange();
  // Hands the loaded change's diffs out again from the first (the last for undo); false when none is loaded.
  bool RestartDiffs();

  BrmResult TruncateChangeFile();
  BrmResult ResetChangeFile();
  BrmResult FlushChangeFile();

  // Fields of the record at an offset of the change file.
  BrmResult GetChangeID(uint32_t record, uint32_t* id);
  BrmResult GetChangeGUID(uint32_t record, uint32_t* guid);
  BrmResult GetNextChangeOffset(uint32_t record, uint32_t* next);
  BrmResult GetPrevChangeOffset(uint32_t record, uint32_t* previous);
  BrmResult WriteNextChangeOffset(uint32_t record, uint32_t next);
  BrmResult WriteChangeID(uint32_t record, uint32_t id);
  BrmResult GetStartOfDiffs(uint32_t record, uint32_t* start);
  bool IsValidChange(uint32_t record);

  uint32_t GetChangeCounter() const { return changeCounter; }
  uint32_t GetCurrentChange() const { return currentChange; }
  bool HasChangeFile() const { return changeFile != nullptr; }
  bool IsChangeLoaded() const { return !nothingLoaded; }

 private:
  BrmResult InitializeChangeFile(bool create);
  BrmResult SeekToChange(uint32_t id);
  BrmResult DestroyInvalidChanges();
  BrmResult WriteStartChange();
  BrmResult RecordCurrDiff();
  BrmResult InitializeCurrDiff();
  BrmResult RecordEdit(uint8_t kind, uint32_t position, uint32_t length, const void* bytes);
  BrmResult CacheDiffOffsets(uint32_t record, bool backward);
  // The record that follows the current change: its next, or the first record when none is applied.
  BrmResult FirstRedoRecord(uint32_t* record);
  // A record offset read from the file: 0, or a whole record header inside the file.
  bool IsRecordOffset(uint32_t offset);
  BrmResult FileSize(uint32_t* size);
  BrmResult ReadU32(uint32_t offset, uint32_t* value);
  BrmResult WriteU32(uint32_t offset, uint32_t value);
  BrmResult StoreCurrentChange(uint32_t record);
  BrmResult EnsureDataCapacity(uint32_t length);
  void EmptyCurrDiff();

  uint32_t diffBufferSize = kDefaultDiffBufferSize;
  IXmlChangeJournal* journal = nullptr;
  IXmlChangeFiles* changeFiles = nullptr;
  VFile* changeFile = nullptr;
  DataLoadParams context;
  DVector<uint32_t>* diffOffsets = nullptr;
  DXmlDiff* currentDiff = nullptr;
  uint32_t dataCapacity = 0;
  uint32_t nextDiffIndex = 0;
  bool backward = false;
  bool nothingLoaded = true;
  bool changeLoaded = false;  // diff offsets of a loaded change are cached
  uint32_t changeCounter = 0;
  uint32_t currentChange = 0;
  uint32_t counterBeforeLoad = 0;
  uint32_t changeBeforeLoad = 0;
  uint32_t recordBeingWritten = 0;
  bool inChange = false;
  bool startPending = false;
  bool diffPending = false;
  char* parentPartName = nullptr;
};

}  // namespace lanternarium
