/*
 * Records the edits made to one part's stream in a change file and reads them back for undo and
 * redo. The file begins with the offset of the current change and the part's name; from
 * kFirstRecord on come records linked both ways, each a header, its diffs and an end marker.
 * StartChange, the recorded edits and EndChange produce one record, while LoadPrevChange or
 * LoadNextChange picks a record whose diffs GetNextDiff then hands out. changeCounter moves with
 * each change started, even if this part gets no record for it, whereas currentChange is the
 * offset of the last applied record, or 0.
 */
#include "lanternarium-engine/pptx/parts/DXmlChangeTracker.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lanternarium-engine/pptx/files/IXmlChangeFiles.h"
#include "lanternarium-engine/pptx/files/PptxFileCodes.h"
#include "lanternarium-engine/pptx/parts/IXmlChangeJournal.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lanternarium {

DXmlChangeTracker::~DXmlChangeTracker() {
  delete diffOffsets;
  // The bytes come from realloc and the diff itself from new, so each is released in its own way,
  // the bytes first. changeFile is not released here; it was obtained from changeFiles.
  if (currentDiff != nullptr) std::free(currentDiff->data);
  delete currentDiff;
  std::free(parentPartName);
}

// The order matters: the counter is set before InitializeChangeFile, which seeks to it, the name
// before any file could be created with it, and StartChange comes last because it raises the
// counter.
BrmResult DXmlChangeTracker::Load(const XmlDataLoadParams* params) {
  if (params == nullptr || params->dataLoadParams == nullptr) return ssdmErrNULLPointer;
  journal = params->journal;
  changeFiles = params->changeFiles;
  // Copied, because the caller's block may be gone when WriteStartChange later needs the stream to
  // create a change file.
  context = *params->dataLoadParams;
  changeCounter = context.activeChangeId;
  BrmResult result = SetParentPartName(params->partName);
  if (result != NO_ERROR) return result;
  if (changeFiles != nullptr) {
    result = changeFiles->GetChangeFile(context.stream, &changeFile);
    if (result == kPptxErrNoChangeFile) {
      // Having no change file is normal for a part without recorded edits; WriteStartChange
      // creates one for the first diff.
      changeFile = nullptr;
      result = NO_ERROR;
    } else if (result == NO_ERROR) {
      result = InitializeChangeFile(false);
    }
  }
  if (result == NO_ERROR && journal != nullptr && journal->IsNewChangeOpen()) result = StartChange();
  return result;
}

BrmResult DXmlChangeTracker::SetParentPartName(const char* name) {
  // The first name given stays; later ones and empty ones are ignored without an error.
  if (name == nullptr || name[0] == '\0' || parentPartName != nullptr) return NO_ERROR;
  const size_t length = std::strlen(name);
  parentPartName = static_cast<char*>(std::malloc(length + 1));
  if (parentPartName == nullptr) return generalErrMemoryError;
  std::memcpy(parentPartName, name, length + 1);
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::SetBufferSize(uint32_t size) {
  if (size == 0) return generalErrInvalidParameter;
  diffBufferSize = size;
  // Without a diff the size is only noted, and InitializeCurrDiff allocates that much later.
  if (currentDiff == nullptr) return NO_ERROR;
  if (currentDiff->length > size) EmptyCurrDiff();
  return EnsureDataCapacity(size);
}

// --- the change file ---------------------------------------------------------------------------

BrmResult DXmlChangeTracker::FileSize(uint32_t* size) {
  unsigned n = 0;
  const BrmResult result = changeFile->GetFileSize(&n);
  *size = n;
  return result;
}

BrmResult DXmlChangeTracker::ReadU32(uint32_t offset, uint32_t* value) {
  if (value == nullptr) return ssdmErrMemoryError;
  if (changeFile == nullptr) return ssdmErrInvalidChangeData;
  uint32_t size = 0;
  BrmResult result = FileSize(&size);
  if (result != NO_ERROR) return result;
  uint8_t bytes[4];
  // The view has no bytes behind it and serves only to check that the four bytes lie inside the
  // file. A field outside it, or a short read, counts as damaged change data.
  if (!DByteView(nullptr, size).Has(offset, sizeof bytes)) return ssdmErrInvalidChangeData;
  unsigned got = 0;
  result = changeFile->ReadAt(offset, sizeof bytes, bytes, &got);
  if (result != NO_ERROR) return result;
  if (got != sizeof bytes) return ssdmErrInvalidChangeData;
  *value = DByteView(bytes, sizeof bytes).U32(0);
  return NO_ERROR;
}

// Moves the file position to the patched field, so code that goes on appending has to seek again.
BrmResult DXmlChangeTracker::WriteU32(uint32_t offset, uint32_t value) {
  uint32_t size = 0;
  BrmResult result = FileSize(&size);
  // Fields are patched inside the file only: a seek past its end would grow it.
  if (result == NO_ERROR && offset > size) result = ssdmErrInvalidChangeData;
  if (result == NO_ERROR) result = changeFile->Seek(offset);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(value);
  return result;
}

BrmResult DXmlChangeTracker::StoreCurrentChange(uint32_t record) {
  // Offset 0 is where InitializeChangeFile looks for the current change when the file is loaded
  // again. The copy in memory is set first and stays set if the write fails.
  currentChange = record;
  return WriteU32(0, record);
}

bool DXmlChangeTracker::IsRecordOffset(uint32_t offset) {
  // 0 passes because it stands for "no record" in the links. Callers that need a real record use
  // IsValidChange, which refuses 0 and checks the start marker as well.
  if (offset == 0) return true;
  uint32_t size = 0;
  return offset >= kFirstRecord && FileSize(&size) == NO_ERROR &&
         DByteView(nullptr, size).Has(offset, kRecordHeaderSize);
}

bool DXmlChangeTracker::IsValidChange(uint32_t record) {
  uint32_t marker = 0;
  return record != 0 && changeFile != nullptr && IsRecordOffset(record) && ReadU32(record, &marker) == NO_ERROR &&
         marker == kStartMarker;
}

// The header fields lie at fixed distances from the record's start: marker at 0, id at 4, GUID at
// 8, next link at 12, previous link at 16. WriteStartChange writes the same layout, so the two
// have to change together.
BrmResult DXmlChangeTracker::GetChangeID(uint32_t record, uint32_t* id) { return ReadU32(record + 4, id); }
BrmResult DXmlChangeTracker::GetChangeGUID(uint32_t record, uint32_t* guid) { return ReadU32(record + 8, guid); }

BrmResult DXmlChangeTracker::GetNextChangeOffset(uint32_t record, uint32_t* next) {
  BrmResult result = ReadU32(record + 12, next);
  // A link forward lands after the record, on a whole header.
  if (result == NO_ERROR && *next != 0 && (*next <= record || !IsRecordOffset(*next)))
    result = ssdmErrInvalidChangeData;
  return result;
}

BrmResult DXmlChangeTracker::GetPrevChangeOffset(uint32_t record, uint32_t* previous) {
  BrmResult result = ReadU32(record + 16, previous);
  // A link back must go strictly backwards, which makes the walk in SeekToChange end even in a
  // damaged file.
  if (result == NO_ERROR && *previous != 0 && (*previous >= record || !IsRecordOffset(*previous)))
    result = ssdmErrInvalidChangeData;
  return result;
}

BrmResult DXmlChangeTracker::WriteNextChangeOffset(uint32_t record, uint32_t next) {
  // The start marker is checked before the write, so an offset that is not a record's does not get
  // other bytes overwritten.
  if (!IsValidChange(record)) return ssdmErrInvalidChangeData;
  return WriteU32(record + 12, next);
}

BrmResult DXmlChangeTracker::WriteChangeID(uint32_t record, uint32_t id) {
  if (!IsValidChange(record)) return ssdmErrInvalidChangeData;
  return WriteU32(record + 4, id);
}

BrmResult DXmlChangeTracker::GetStartOfDiffs(uint32_t record, uint32_t* start) {
  if (start == nullptr) return ssdmErrMemoryError;
  *start = record + kRecordHeaderSize;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::InitializeChangeFile(bool create) {
  // WriteUInt32 follows this setting while ReadU32 decodes through DByteView, so both have to
  // agree on the byte order.
  changeFile->SetEndianness(VFile::kLittleEndian);
  BrmResult result = changeFile->SetBufferSize(kFileBufferSize);
  if (result != NO_ERROR) return result;
  if (create) {
    uint8_t header[kFirstRecord] = {};
    // The header is zeroed beforehand, so a short name is followed by zeros; a longer one is cut
    // to kNameSize bytes.
    if (parentPartName != nullptr) std::strncpy(reinterpret_cast<char*>(header) + 4, parentPartName, kNameSize);
    currentChange = 0;
    result = changeFile->Seek(0u);
    if (result == NO_ERROR) result = changeFile->Write(sizeof header, header, nullptr);
    if (result == NO_ERROR) result = SeekToChange(changeCounter);
    return result;
  }
  uint32_t stored = 0;
  result = ReadU32(0, &stored);
  // The stored offset has to lead to a real record before anything follows its links.
  if (result == NO_ERROR && stored != 0 && !IsValidChange(stored)) result = ssdmErrInvalidChangeData;
  if (result != NO_ERROR) return result;
  currentChange = stored;
  result = SeekToChange(changeCounter);
  if (result == NO_ERROR) result = DestroyInvalidChanges();
  return result;
}

// The latest record whose id is at most id becomes current, walking back from the stored one.
BrmResult DXmlChangeTracker::SeekToChange(uint32_t id) {
  changeCounter = id;
  if (id == 0) {
    currentChange = 0;
    return NO_ERROR;
  }
  const uint32_t stored = currentChange;
  uint32_t record = currentChange;
  // With records of ids 3, 5 and 8 and an id of 6, the walk passes 8 and stops at 5, which becomes
  // current and is written to offset 0. The counter stays at 6, as ids may have gaps.
  while (record != 0) {
    if (!IsValidChange(record)) return ssdmErrInvalidChangeData;
    uint32_t recordId = 0;
    uint32_t previous = 0;
    BrmResult result = GetChangeID(record, &recordId);
    if (result == NO_ERROR) result = GetPrevChangeOffset(record, &previous);
    if (result != NO_ERROR) return result;
    if (recordId <= id) {
      currentChange = record;
      return record != stored ? StoreCurrentChange(record) : NO_ERROR;
    }
    record = previous;
  }
  // Even the oldest record is later than id, so none of this part's records is applied at that
  // point.
  return StoreCurrentChange(0);
}

BrmResult DXmlChangeTracker::FirstRedoRecord(uint32_t* record) {
  *record = kFirstRecord;
  // With nothing applied no link leads to the first record, but its place is fixed. It need not
  // exist, so callers test the answer with IsValidChange; after an applied record, 0 means that
  // nothing is left to redo.
  if (currentChange == 0) return NO_ERROR;
  return GetNextChangeOffset(currentChange, record);
}

// Keeps the redo history only if the journal knows the id of its first record under the same GUID.
// Otherwise the file is cut at that record, which removes the ones behind it too.
BrmResult DXmlChangeTracker::DestroyInvalidChanges() {
  uint32_t record = 0;
  BrmResult result = FirstRedoRecord(&record);
  if (result != NO_ERROR || !IsValidChange(record)) return result;
  uint32_t id = 0;
  uint32_t guid = 0;
  result = GetChangeID(record, &id);
  if (result == NO_ERROR) result = GetChangeGUID(record, &guid);
  if (result != NO_ERROR) return result;
  const uint32_t held = journal != nullptr ? journal->GetExistingChangeGuid(id) : IXmlChangeJournal::kNoChangeGuid;
  if (held == guid) return NO_ERROR;
  result = changeFile->SetFileSize(record);
  // The cut leaves this link pointing past the end of the file, which GetNextChangeOffset would
  // report as damage.
  if (result == NO_ERROR && currentChange != 0) result = WriteU32(currentChange + 12, 0);
  return result;
}

// --- recording ---------------------------------------------------------------------------------

BrmResult DXmlChangeTracker::StartChange() {
  // A second start inside an open change must not raise the counter again.
  if (inChange) return NO_ERROR;
  changeCounter += 1;
  inChange = true;
  // Nothing is written yet: the record begins with the first diff, so a change that leaves this
  // part alone costs no space in its file. A part edited only in changes 3 and 6 has just the
  // records 3 and 6.
  startPending = true;
  diffPending = false;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::InitializeCurrDiff() {
  if (currentDiff != nullptr) return NO_ERROR;
  currentDiff = new (std::nothrow) DXmlDiff{0, xml_diff::kNoPosition, 0, nullptr};
  if (currentDiff == nullptr) return ssdmErrMemoryError;
  dataCapacity = 0;
  return EnsureDataCapacity(diffBufferSize);
}

// Grows the buffer and never shrinks it. Going from 16 to 64 bytes keeps the first 16 and zeroes
// the other 48. If realloc fails, the old block stays in place and still belongs to currentDiff.
BrmResult DXmlChangeTracker::EnsureDataCapacity(uint32_t length) {
  if (length <= dataCapacity) return NO_ERROR;
  auto* grown = static_cast<uint8_t*>(std::realloc(currentDiff->data, length));
  if (grown == nullptr) return ssdmErrMemoryError;
  std::memset(grown + dataCapacity, 0, length - dataCapacity);
  currentDiff->data = grown;
  dataCapacity = length;
  return NO_ERROR;
}

void DXmlChangeTracker::EmptyCurrDiff() {
  if (currentDiff != nullptr) xml_diff::Empty(currentDiff, dataCapacity);
}

BrmResult DXmlChangeTracker::RecordInsertion(uint32_t position, uint32_t length, const void* bytes) {
  return RecordEdit(xml_diff::kInserted, position, length, bytes);
}

BrmResult DXmlChangeTracker::RecordDeletion(uint32_t position, uint32_t length, const void* bytes) {
  return RecordEdit(xml_diff::kDeleted, position, length, bytes);
}

// Gathers edits in memory: one that continues the pending diff is merged into it, and another
// first sends the pending diff to the file and then takes its place. The last diff of a change
// therefore reaches the file only in EndChange. An edit longer than diffBufferSize is refused, so
// that a single diff fits the buffer.
BrmResult DXmlChangeTracker::RecordEdit(uint8_t kind, uint32_t position, uint32_t length, const void* bytes) {
  if (length > diffBufferSize || (bytes == nullptr && length != 0)) return generalErrInvalidParameter;
  // Edits outside a change belong to no change: nothing to undo them with.
  if (!inChange || length == 0) return NO_ERROR;
  BrmResult result = InitializeCurrDiff();
  if (result != NO_ERROR) return result;
  if (diffPending && xml_diff::Continues(*currentDiff, kind, position, length, diffBufferSize)) {
    xml_diff::Merge(currentDiff, position, length, bytes);
    return NO_ERROR;
  }
  result = RecordCurrDiff();
  if (result != NO_ERROR) return result;
  xml_diff::Set(currentDiff, kind, position, length, bytes);
  diffPending = true;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::WriteStartChange() {
  BrmResult result = NO_ERROR;
  if (changeFile == nullptr) {
    if (changeFiles == nullptr) return ssdmErrNULLPointer;
    result = changeFiles->CreateChangeFile(context.stream, &changeFile);
    if (result == NO_ERROR) result = InitializeChangeFile(true);
    if (result != NO_ERROR) return result;
  }
  // After the current change: where its redo history starts (which goes), at the end of the file when it
  // has none, at the first record when no change is applied.
  uint32_t record = kFirstRecord;
  if (currentChange != 0) {
    result = GetNextChangeOffset(currentChange, &record);
    if (result == NO_ERROR && record == 0) result = FileSize(&record);
  }
  // If the current record links to an undone one at 900, the file is cut to 900 bytes, the new
  // record starts there and the current record's link names 900 again. Everything that could have
  // been redone is gone.
  if (result == NO_ERROR) result = changeFile->SetFileSize(record);
  if (result == NO_ERROR) result = changeFile->Seek(record);
  uint8_t header[kRecordHeaderSize];
  DByteWriter fields(header, sizeof header);
  fields.Put32(0, kStartMarker);
  fields.Put32(4, changeCounter);
  fields.Put32(8, journal != nullptr ? journal->GetActiveChangeGuid() : 0);
  fields.Put32(12, 0);
  fields.Put32(16, currentChange);
  if (result == NO_ERROR) result = changeFile->Write(sizeof header, header, nullptr);
  if (result == NO_ERROR && currentChange != 0) result = WriteU32(currentChange + 12, record);
  // Patching the previous record's link moved the file position away; the diffs belong right after
  // this header.
  if (result == NO_ERROR) result = changeFile->Seek(record + kRecordHeaderSize);
  if (result != NO_ERROR) return result;
  recordBeingWritten = record;
  startPending = false;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::RecordCurrDiff() {
  if (currentDiff == nullptr) return generalErrInvalidParameter;
  if (!inChange || !diffPending) return NO_ERROR;
  // The first diff of a change brings the record header with it. This has to come before the end
  // is measured, because WriteStartChange may create the file or cut it.
  BrmResult result = startPending ? WriteStartChange() : NO_ERROR;
  uint32_t end = 0;
  if (result == NO_ERROR) result = FileSize(&end);
  if (result == NO_ERROR) result = changeFile->Seek(end);
  uint8_t header[kDiffHeaderSize];
  DByteWriter fields(header, sizeof header);
  fields.Put8(0, currentDiff->kind);
  fields.Put32(1, currentDiff->position);
  fields.Put32(5, currentDiff->length);
  if (result == NO_ERROR) result = changeFile->Write(sizeof header, header, nullptr);
  if (result == NO_ERROR) result = changeFile->Write(currentDiff->length, currentDiff->data, nullptr);
  // The diff stops being pending only when both its header and its bytes were written.
  if (result == NO_ERROR) diffPending = false;
  return result;
}

BrmResult DXmlChangeTracker::EndChange() {
  BrmResult result = inChange && diffPending ? RecordCurrDiff() : NO_ERROR;
  EmptyCurrDiff();
  diffPending = false;
  // With startPending still set no record was begun: currentChange stays, although the counter
  // keeps its raised value.
  if (inChange && !startPending) {
    if (result == NO_ERROR) {
      uint32_t end = 0;
      result = FileSize(&end);
      if (result == NO_ERROR) result = changeFile->Seek(end);
      // The end marker goes in before offset 0 is pointed at the record, so that a later load is
      // not sent to an unfinished one.
      if (result == NO_ERROR) result = changeFile->WriteUInt32(kEndMarker);
      if (result == NO_ERROR) result = StoreCurrentChange(recordBeingWritten);
    }
    // A record cut short stays unreachable from offset 0, yet is the part's current change.
    currentChange = recordBeingWritten;
  }
  inChange = false;
  startPending = false;
  return result;
}

// --- undo and redo -----------------------------------------------------------------------------

BrmResult DXmlChangeTracker::CancelLoadedChange() {
  nothingLoaded = true;
  changeLoaded = false;
  // Takes back the last LoadNextChange or LoadPrevChange by restoring the counter and the current
  // record saved there. Offset 0 is written only when that load had moved it.
  changeCounter = counterBeforeLoad;
  if (currentChange == changeBeforeLoad) return NO_ERROR;
  return StoreCurrentChange(changeBeforeLoad);
}

BrmResult DXmlChangeTracker::LoadNextChange() {
  counterBeforeLoad = changeCounter;
  changeBeforeLoad = currentChange;
  // The counter goes up even when this part has nothing to redo. With the counter at 4 and the
  // next record at id 6, the first call reaches 5 and loads nothing, and the second reaches 6 and
  // loads it.
  changeCounter += 1;
  nothingLoaded = true;
  changeLoaded = false;
  if (inChange || changeFile == nullptr) return NO_ERROR;
  uint32_t candidate = 0;
  BrmResult result = FirstRedoRecord(&candidate);
  if (result != NO_ERROR || !IsValidChange(candidate)) return result;
  uint32_t id = 0;
  result = GetChangeID(candidate, &id);
  if (result != NO_ERROR || id != changeCounter) return result;
  result = CacheDiffOffsets(candidate, false);
  if (result == NO_ERROR) result = StoreCurrentChange(candidate);
  if (result == NO_ERROR) nothingLoaded = false;
  return result;
}

BrmResult DXmlChangeTracker::LoadPrevChange() {
  counterBeforeLoad = changeCounter;
  changeBeforeLoad = currentChange;
  nothingLoaded = true;
  changeLoaded = false;
  const uint32_t counter = changeCounter;
  // The counter goes down even when this part has nothing to undo, but not below 0. The record's
  // id is compared with the value before the step: at counter 5 a current record of id 5 is loaded
  // and one of id 3 is left alone.
  if (changeCounter > 0) changeCounter -= 1;
  if (inChange || changeFile == nullptr || !IsValidChange(currentChange)) return NO_ERROR;
  uint32_t id = 0;
  uint32_t previous = 0;
  BrmResult result = GetChangeID(currentChange, &id);
  if (result != NO_ERROR || id != counter) return result;
  result = GetPrevChangeOffset(currentChange, &previous);
  if (result == NO_ERROR && previous != 0 && !IsValidChange(previous)) result = ssdmErrInvalidChangeData;
  // The record is checked before the current change moves back, so a damaged one leaves the
  // position as it was. Once undone it stays in the file as the first record to redo.
  if (result == NO_ERROR) result = CacheDiffOffsets(currentChange, true);
  if (result == NO_ERROR) result = StoreCurrentChange(previous);
  if (result == NO_ERROR) nothingLoaded = false;
  return result;
}

// Notes the offset of every diff of the record, checking the record whole first: known kinds, lengths
// inside the file, the end marker.
BrmResult DXmlChangeTracker::CacheDiffOffsets(uint32_t record, bool walkBackward) {
  if (diffOffsets == nullptr) diffOffsets = new (std::nothrow) DVector<uint32_t>;
  if (diffOffsets == nullptr) return ssdmErrMemoryError;
  changeLoaded = false;
  diffOffsets->Clear();
  uint32_t size = 0;
  BrmResult result = FileSize(&size);
  const DByteView file(nullptr, size);
  // Kept in 64 bits so that a damaged length cannot wrap the offset round to a place inside the
  // file.
  uint64_t at = static_cast<uint64_t>(record) + kRecordHeaderSize;
  while (result == NO_ERROR) {
    uint32_t marker = 0;
    // Only four bytes are asked for at first, because the end marker may be the last thing in the
    // file, where a whole diff header would no longer fit.
    if (!file.Has(at, 4)) {
      result = ssdmErrInvalidChangeData;
      break;
    }
    result = ReadU32(static_cast<uint32_t>(at), &marker);
    if (result != NO_ERROR || marker == kEndMarker) break;
    uint8_t header[kDiffHeaderSize];
    unsigned got = 0;
    if (!file.Has(at, kDiffHeaderSize)) result = ssdmErrInvalidChangeData;
    if (result == NO_ERROR) result = changeFile->ReadAt(static_cast<uint32_t>(at), sizeof header, header, &got);
    const DByteView fields(header, got);
    const uint8_t kind = fields.U8(0);
    const uint32_t length = fields.U32(5);
    if (result == NO_ERROR &&
        (got != sizeof header || (kind != 'I' && kind != 'D') || !file.Has(at + kDiffHeaderSize, length)))
      result = ssdmErrInvalidChangeData;
    if (result == NO_ERROR) result = diffOffsets->AddItem(static_cast<uint32_t>(at));
    // A diff at 500 with 12 bytes of data puts the next one at 512 plus kDiffHeaderSize.
    at += kDiffHeaderSize + static_cast<uint64_t>(length);
  }
  if (result != NO_ERROR) {
    // No partial list survives: a change is offered whole or not at all.
    diffOffsets->Clear();
    return result;
  }
  backward = walkBackward;
  changeLoaded = true;
  RestartDiffs();
  return NO_ERROR;
}

// Lets the diffs of the loaded change be walked again from the start. An undo goes from the last
// diff to the first, so with three diffs it begins at index 2, and a redo at 0.
bool DXmlChangeTracker::RestartDiffs() {
  if (!changeLoaded) return false;
  nextDiffIndex = backward ? diffOffsets->GetCount() - 1 : 0;  // wraps to past the end when there is none
  nothingLoaded = false;
  return true;
}

// Hands out the tracker's own diff, not a copy: the next call overwrites it and the caller must
// not free it. A null *diff with NO_ERROR marks the end, after which further calls give the same
// until RestartDiffs or another load.
BrmResult DXmlChangeTracker::GetNextDiff(DXmlDiff** diff) {
  if (diff == nullptr) return ssdmErrMemoryError;
  *diff = nullptr;
  if (nothingLoaded) return NO_ERROR;
  BrmResult result = InitializeCurrDiff();
  if (result != NO_ERROR) return result;
  if (nextDiffIndex >= diffOffsets->GetCount()) {
    EmptyCurrDiff();
    nothingLoaded = true;
    return NO_ERROR;
  }
  const uint32_t at = (*diffOffsets)[nextDiffIndex];
  uint8_t header[kDiffHeaderSize];
  unsigned got = 0;
  result = changeFile->ReadAt(at, sizeof header, header, &got);
  if (result == NO_ERROR && got != sizeof header) result = ssdmErrInvalidChangeData;
  const DByteView fields(header, got);
  const uint32_t length = fields.U32(5);
  // A diff longer than the buffer is read whole into a grown one, never handed out without its bytes.
  if (result == NO_ERROR) result = EnsureDataCapacity(length);
  if (result == NO_ERROR) result = changeFile->ReadAt(at + kDiffHeaderSize, length, currentDiff->data, &got);
  if (result == NO_ERROR && length != 0 && got != length) result = ssdmErrInvalidChangeData;
  if (result != NO_ERROR) {
    EmptyCurrDiff();
    nothingLoaded = true;
    return result;
  }
  currentDiff->kind = fields.U8(0);
  currentDiff->position = fields.U32(1);
  currentDiff->length = length;
  // Going backward, the step down from index 0 wraps to a value past the count, which the next
  // call takes as the end.
  nextDiffIndex = backward ? nextDiffIndex - 1 : nextDiffIndex + 1;
  *diff = currentDiff;
  return NO_ERROR;
}

// --- cutting and emptying ----------------------------------------------------------------------

BrmResult DXmlChangeTracker::TruncateChangeFile() {
  if (changeFile == nullptr) return NO_ERROR;
  if (currentChange != 0) {
    if (!IsValidChange(currentChange)) return ssdmErrInvalidChangeData;
    // Clearing the link is enough to drop the redo history: the later records keep their bytes but
    // are no longer reached, and the next record is appended behind them.
    return WriteU32(currentChange + 12, 0);
  }
  // With no change applied there is no link to clear, and FirstRedoRecord would still find a
  // record at kFirstRecord, so the file itself is cut there.
  return changeFile->SetFileSize(kFirstRecord);
}

// Forgets all changes but keeps the file open for reuse. What remains is four zero bytes, meaning
// no current change; the next WriteStartChange sets the size to kFirstRecord before it writes its
// record.
BrmResult DXmlChangeTracker::ResetChangeFile() {
  currentChange = 0;
  changeCounter = 0;
  if (changeFile == nullptr) return NO_ERROR;
  BrmResult result = changeFile->SetFileSize(0);
  if (result == NO_ERROR) result = changeFile->Seek(0u);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(0);
  return result;
}

BrmResult DXmlChangeTracker::FlushChangeFile() { return changeFile != nullptr ? changeFile->FlushBuffer() : NO_ERROR; }

}  // namespace lanternarium
