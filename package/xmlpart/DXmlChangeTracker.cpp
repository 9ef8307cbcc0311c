/*
 * Journals insertions and deletions of bytes in one XML part and hands them back for undo and
 * redo. Between StartChange and EndChange, edits collect in a single diff in memory, which goes to
 * the file when the next edit does not continue it. The file starts with the offset of the current
 * record, and records are linked both ways. LoadPrevChange or LoadNextChange picks a record and
 * lists its diffs, then GetNextDiff returns them one by one; the caller applies them. Recording
 * and replay share the same diff buffer.
 */
#include "package/xmlpart/DXmlChangeTracker.h"

#include <cstdlib>
#include <cstring>

#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/workfile/WorkingFile.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/ByteOrder.h"

namespace lettrino {

namespace {

// Records start behind the four bytes that hold the current record's offset, so offset 0 can stand
// for no record.
constexpr uint32_t kFirstRecord = 4;
constexpr uint32_t kDiffHeaderSize = 9;  // type, position, length

}  // namespace

DXmlChangeTracker::~DXmlChangeTracker() { free(current.data); }

const char* DXmlChangeTracker::ComputeChangeFileName(unsigned kind) {
  switch (kind) {
    case 0:
      return "xmlMainDocPart.brm";
    case 1:
      return "xmlFtntPart.brm";
    case 2:
      return "xmlEndntPart.brm";
    case 3:
      return "xmlCommsPart.brm";
    case 4:
      return "xmlMainRelPart.brm";
    case 5:
      return "xmlFtntRelPart.brm";
    case 6:
      return "xmlEndntRelPart.brm";
    case 7:
      return "xmlCommsRelPart.brm";
    case 8:
      return "xmlFontsPart.brm";
    case 9:
      return "xmlStylesPart.brm";
    case 11:
      return "xmlNumsPart.brm";
    // Kind 10 and kinds above 11 all end up with this one name.
    default:
      return "unkChange.brm";
  }
}

BrmResult DXmlChangeTracker::Load(const XmlDataLoadParams* params, unsigned partKind) {
  if (params == nullptr || params->dataLoadParams == nullptr) return generalErrInvalidParameter;
  const DataLoadParams& load = *params->dataLoadParams;
  extender = load.extender;
  prefix = load.workingFilePrefix != nullptr ? load.workingFilePrefix : "";
  savedChange = load.changeNumber;
  newDocument = load.create;
  kind = partKind;
  changeId = savedChange;
  BrmResult result = SetBufferSize(diffBufferSize);
  // A new document ignores files already present; its own is created when the first diff is
  // written.
  if (result != NO_ERROR || newDocument) return result;
  bool exists = false;
  result = ChangeFileExists(&exists);
  if (result == NO_ERROR && exists) result = InitializeChangeFile(false);
  return result;
}

BrmResult DXmlChangeTracker::SetBufferSize(uint32_t size) {
  if (size == 0) return generalErrInvalidParameter;
  // If realloc fails, the old block and diffBufferSize remain as they were and still match.
  auto* grown = static_cast<uint8_t*>(realloc(current.data, size));
  if (grown == nullptr) return wdmErrMemoryError;
  current.data = grown;
  diffBufferSize = size;
  // A held diff longer than the new size has lost its tail, so it is emptied.
  if (current.length > size) ClearCurrDiff();
  return NO_ERROR;
}

// --- the change file ---------------------------------------------------------------------------

bool DXmlChangeTracker::FileOpen() {
  bool open = false;
  return file.IsOpen(&open) == NO_ERROR && open;
}

BrmResult DXmlChangeTracker::ChangeFileExists(bool* exists) {
  *exists = FileOpen();
  if (*exists) return NO_ERROR;
  // The probe is a separate file object, so asking does not leave the member open. Opening that
  // succeeds without an open file means that there is none.
  VFile probe;
  BrmResult result = OpenWorkingFile(extender, &probe, ComputeChangeFileName(kind), prefix.c_str(), false);
  if (result != NO_ERROR) return result;
  bool open = false;
  probe.IsOpen(&open);
  *exists = open;
  if (open) probe.Close();
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::InitializeChangeFile(bool create) {
  BrmResult result = OpenWorkingFile(extender, &file, ComputeChangeFileName(kind), prefix.c_str(), create);
  if (result != NO_ERROR || !FileOpen()) return result;
  file.SetEndianness(VFile::kLittleEndian);
  file.SetBufferSize(kFileBufferSize);
  if (create) {
    currentRecord = 0;
    result = WriteU32(0, 0);
  } else {
    uint32_t size = 0;
    result = FileSize(&size);
    // An empty file is one that was created but never written to.
    if (result == NO_ERROR && size == 0) result = WriteU32(0, 0);
    if (result == NO_ERROR) result = ReadU32(0, &currentRecord);
  }
  // The stored offset may name a record newer than the loaded document, so the walk goes back to
  // the one that fits changeId.
  if (result == NO_ERROR) result = SeekToChange(changeId);
  return result;
}

BrmResult DXmlChangeTracker::ReadU32(uint32_t offset, uint32_t* value) {
  char bytes[4];
  unsigned got = 0;
  BrmResult result = file.ReadAt(offset, 4, bytes, &got);
  if (got != 4) return generalErrUnknownError;  // a link or field beyond the file's end
  if (result != NO_ERROR) return result;
  *value = static_cast<uint32_t>(get_le32(bytes));
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::WriteU32(uint32_t offset, uint32_t value) {
  BrmResult result = file.Seek(offset);
  if (result == NO_ERROR) result = file.WriteUInt32(value);
  return result;
}

BrmResult DXmlChangeTracker::FileSize(uint32_t* size) {
  unsigned n = 0;
  BrmResult result = file.GetFileSize(&n);
  *size = n;
  return result;
}

BrmResult DXmlChangeTracker::IsValidChange(uint32_t record, bool* valid) {
  *valid = false;
  uint32_t size = 0;
  BrmResult result = FileSize(&size);
  // A record needs its header and at least the four bytes of an end marker. Offsets below 4 would
  // lie in the file's own header.
  if (result != NO_ERROR || record < kFirstRecord || static_cast<uint64_t>(record) + kRecordHeaderSize + 4 > size)
    return result;
  uint32_t marker = 0;
  result = ReadU32(record, &marker);
  *valid = result == NO_ERROR && marker == kStartMarker;
  return result;
}

// The end of a record is where a following one starts: the next link if there is one, otherwise
// the file's end. For record 0 that is the place of the very first record.
BrmResult DXmlChangeTracker::SeekToEndOfChange(uint32_t record, uint32_t* end) {
  if (record == 0) {
    *end = kFirstRecord;
    return NO_ERROR;
  }
  uint32_t next = 0;
  BrmResult result = GetNextChangeOffset(record, &next);
  if (result != NO_ERROR) return result;
  if (next != 0) {
    // Links must lead forward; one that does not is damage.
    if (next <= record) return generalErrUnknownError;
    *end = next;
    return NO_ERROR;
  }
  return FileSize(end);
}

BrmResult DXmlChangeTracker::RecordAfter(uint32_t record, uint32_t* after) {
  *after = 0;
  // With no current record, the candidate is the first one in the file, which is still there after
  // everything has been undone.
  uint32_t candidate = kFirstRecord;
  if (record != 0) {
    BrmResult result = GetNextChangeOffset(record, &candidate);
    if (result != NO_ERROR) return result;
    if (candidate == 0) return NO_ERROR;
    if (candidate <= record) return generalErrUnknownError;
  }
  bool valid = false;
  BrmResult result = IsValidChange(candidate, &valid);
  if (result == NO_ERROR && valid) *after = candidate;
  return result;
}

// The latest record whose id is at most id becomes current, walking back from the header's.
BrmResult DXmlChangeTracker::SeekToChange(uint32_t id) {
  changeId = id;
  uint32_t record = currentRecord;
  // Nothing is current until a fitting record is found, also when the walk ends with an error.
  currentRecord = 0;
  if (id == 0) return NO_ERROR;
  while (record != 0) {
    bool valid = false;
    BrmResult result = IsValidChange(record, &valid);
    if (result != NO_ERROR) return result;
    if (!valid) return generalErrUnknownError;
    uint32_t recordId = 0, previous = 0;
    result = GetChangeID(record, &recordId);
    if (result == NO_ERROR) result = GetPrevChangeOffset(record, &previous);
    if (result != NO_ERROR) return result;
    // With records of ids 3, 5 and 9 and an id of 7, the walk passes 9 and stops at 5.
    if (recordId <= id) {
      currentRecord = record;
      return NO_ERROR;
    }
    // Each step must go to a lower offset, so a damaged link cannot make the walk circle.
    if (previous >= record) return generalErrUnknownError;
    record = previous;
  }
  return NO_ERROR;
}

// --- recording ---------------------------------------------------------------------------------

BrmResult DXmlChangeTracker::StartChange() {
  // Further calls during an open change keep its id. No record is written yet: headerPending notes
  // that one is due as soon as there is a diff to store.
  if (!changeOpen) {
    changeId += 1;
    changeOpen = true;
    headerPending = true;
    diffPending = false;
  }
  if (!headerPending || !FileOpen()) return NO_ERROR;
  // A record of this id after the current one was undone: its redo history is gone now.
  uint32_t after = 0, id = 0;
  BrmResult result = RecordAfter(currentRecord, &after);
  if (result == NO_ERROR && after != 0) result = GetChangeID(after, &id);
  // Undone records with another id stay for now; WriteStartChange cuts them off if this change
  // gets a record.
  if (result == NO_ERROR && after != 0 && id == changeId) result = TruncateChangeFile();
  return result;
}

BrmResult DXmlChangeTracker::WriteStartChange() {
  BrmResult result = NO_ERROR;
  if (!FileOpen()) result = InitializeChangeFile(true);
  if (result == NO_ERROR && !FileOpen()) result = generalErrUnknownError;
  uint32_t start = 0;
  if (result == NO_ERROR) result = SeekToEndOfChange(currentRecord, &start);
  // Everything behind the current record was undone and goes before the new record takes its
  // place.
  if (result == NO_ERROR) result = file.SetFileSize(start);
  if (result == NO_ERROR) result = file.Seek(start);
  if (result == NO_ERROR) result = file.WriteUInt32(kStartMarker);
  if (result == NO_ERROR) result = file.WriteUInt32(changeId);
  // The header is marker, id, next link and previous link, four bytes each. The next link is 0
  // until another record follows.
  if (result == NO_ERROR) result = file.WriteUInt32(0);
  if (result == NO_ERROR) result = file.WriteUInt32(currentRecord);
  // Offset 8 is the next link of the record before, which now leads to this one.
  if (result == NO_ERROR && currentRecord != 0) result = WriteU32(currentRecord + 8, start);
  if (result != NO_ERROR) return result;
  // Set only after all header writes succeeded; EndChange relies on headerPending to know whether
  // a record exists.
  recordStart = start;
  headerPending = false;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::RecordCurrDiff() {
  if (!changeOpen || !diffPending) return NO_ERROR;
  // The first diff of a change brings the record's header with it, so a change without edits
  // leaves nothing in the file.
  BrmResult result = headerPending ? WriteStartChange() : NO_ERROR;
  uint32_t end = 0;
  if (result == NO_ERROR) result = FileSize(&end);
  if (result == NO_ERROR) result = file.Seek(end);
  if (result == NO_ERROR) result = file.WriteUInt8(current.kind);
  if (result == NO_ERROR) result = file.WriteUInt32(current.position);
  if (result == NO_ERROR) result = file.WriteUInt32(current.length);
  if (result == NO_ERROR && current.length > 0) result = file.Write(current.length, current.data, nullptr);
  // Cleared after a failure too, so the same diff is not appended again.
  diffPending = false;
  return result;
}

BrmResult DXmlChangeTracker::RecordInsertion(uint32_t position, uint32_t length, const void* bytes) {
  return RecordEdit(xml_diff::kInserted, position, length, bytes);
}

BrmResult DXmlChangeTracker::RecordDeletion(uint32_t position, uint32_t length, const void* bytes) {
  return RecordEdit(xml_diff::kDeleted, position, length, bytes);
}

BrmResult DXmlChangeTracker::RecordEdit(uint8_t kind, uint32_t position, uint32_t length, const void* bytes) {
  // One edit can be no longer than the buffer that has to hold it; a longer one is refused, not
  // split.
  if (length > diffBufferSize || (bytes == nullptr && length != 0)) return generalErrInvalidParameter;
  if (!changeOpen || length == 0) return NO_ERROR;
  // An edit that continues the held diff is merged into it, so a run of such edits takes one diff
  // in the file while it fits the buffer.
  if (diffPending && xml_diff::Continues(current, kind, position, length, diffBufferSize)) {
    xml_diff::Merge(&current, position, length, bytes);
    return NO_ERROR;
  }
  // The held diff must reach the file before Set overwrites it in the shared buffer.
  BrmResult result = RecordCurrDiff();
  if (result != NO_ERROR) return result;
  xml_diff::Set(&current, kind, position, length, bytes);
  diffPending = true;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::EndChange() {
  if (!changeOpen) return NO_ERROR;
  BrmResult result = RecordCurrDiff();
  if (!headerPending) {
    // A record was written for this change: it becomes current even when its last diff failed.
    uint32_t end = 0;
    BrmResult closing = FileSize(&end);
    if (closing == NO_ERROR) closing = file.Seek(end);
    if (closing == NO_ERROR) closing = file.WriteUInt32(kEndMarker);
    currentRecord = recordStart;
    // The file's header is written after the end marker, so it names the new record only once that
    // has been closed.
    if (closing == NO_ERROR) closing = WriteU32(0, currentRecord);
    if (result == NO_ERROR) result = closing;
  }
  changeOpen = false;
  headerPending = false;
  diffPending = false;
  return result;
}

// --- undo and redo -----------------------------------------------------------------------------

BrmResult DXmlChangeTracker::LoadPrevChange(bool* loaded) {
  if (loaded != nullptr) *loaded = false;
  nothingLoaded = true;
  const uint32_t id = changeId;
  // The id goes down even when this part has no record for the change, because StartChange counts
  // every change.
  if (changeId > 0) changeId -= 1;
  if (changeOpen || !FileOpen()) return NO_ERROR;
  bool valid = false;
  BrmResult result = IsValidChange(currentRecord, &valid);
  if (result != NO_ERROR || !valid) return result;
  uint32_t recordId = 0, previous = 0;
  result = GetChangeID(currentRecord, &recordId);
  if (result == NO_ERROR) result = GetPrevChangeOffset(currentRecord, &previous);
  // A current record with a different id belongs to an earlier change. The call then succeeds with
  // loaded false and leaves the record for a later undo.
  if (result != NO_ERROR || recordId != id) return result;
  if (previous >= currentRecord) return generalErrUnknownError;
  result = CacheDiffOffsets(currentRecord, true);
  if (result != NO_ERROR) return result;
  // The record before becomes current, while this one stays in the file for LoadNextChange.
  currentRecord = previous;
  if (loaded != nullptr) *loaded = true;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::LoadNextChange(bool* loaded) {
  if (loaded != nullptr) *loaded = false;
  nothingLoaded = true;
  changeId += 1;
  if (changeOpen || !FileOpen()) return NO_ERROR;
  uint32_t candidate = 0, id = 0;
  BrmResult result = RecordAfter(currentRecord, &candidate);
  // No record follows, so there is nothing to redo in this part, which is no error.
  if (result != NO_ERROR || candidate == 0) return result;
  result = GetChangeID(candidate, &id);
  if (result != NO_ERROR || id != changeId) return result;
  result = CacheDiffOffsets(candidate, false);
  if (result != NO_ERROR) return result;
  currentRecord = candidate;
  if (loaded != nullptr) *loaded = true;
  return NO_ERROR;
}

BrmResult DXmlChangeTracker::CacheDiffOffsets(uint32_t record, bool backwards) {
  diffOffsets.Clear();
  uint32_t size = 0;
  BrmResult result = FileSize(&size);
  // Kept in 64 bits, since lengths read from the file are added to it and must not wrap past the
  // checks against size.
  uint64_t at = static_cast<uint64_t>(record) + kRecordHeaderSize;
  while (result == NO_ERROR) {
    uint32_t marker = 0;
    // These four bytes are either the end marker or the start of a diff. A record that runs out
    // before its marker is damaged.
    if (at + 4 > size) return generalErrUnknownError;
    result = ReadU32(static_cast<uint32_t>(at), &marker);
    if (result != NO_ERROR || marker == kEndMarker) break;
    uint8_t type = 0;
    unsigned got = 0;
    uint32_t length = 0;
    result = file.ReadAt(static_cast<uint32_t>(at), 1, &type, &got);
    if (got != 1 || at + kDiffHeaderSize > size) result = generalErrUnknownError;
    if (result == NO_ERROR) result = ReadU32(static_cast<uint32_t>(at + 5), &length);
    if (result == NO_ERROR && ((type != 'I' && type != 'D') || at + kDiffHeaderSize + length > size))
      result = generalErrUnknownError;
    if (result == NO_ERROR) result = diffOffsets.AddItem(static_cast<uint32_t>(at));
    at += kDiffHeaderSize + static_cast<uint64_t>(length);
  }
  // The whole record is checked before any diff is handed out, so damage found here does not leave
  // a change half replayed.
  if (result != NO_ERROR) {
    diffOffsets.Clear();
    return result;
  }
  reverse = backwards;
  diffsLeft = diffOffsets.GetCount();
  // An undo takes the diffs last to first: with 3 of them the indexes run 2, 1, 0. A redo runs 0,
  // 1, 2.
  nextDiff = backwards && diffsLeft > 0 ? diffsLeft - 1 : 0;
  nothingLoaded = false;
  return NO_ERROR;
}

void DXmlChangeTracker::ClearCurrDiff() { xml_diff::Empty(&current, diffBufferSize); }

// The result points to the tracker's own diff, which the next call overwrites. A null diff with
// NO_ERROR means the end. The kind is handed out as recorded, also for an undo, so the caller has
// to reverse it.
BrmResult DXmlChangeTracker::GetNextDiff(DXmlDiff** diff) {
  if (diff == nullptr) return wdmErrMemoryError;
  *diff = nullptr;
  if (nothingLoaded || diffsLeft == 0) {
    ClearCurrDiff();
    return NO_ERROR;
  }
  const uint32_t at = diffOffsets[nextDiff];
  uint8_t type = 0;
  unsigned got = 0;
  uint32_t position = 0, length = 0;
  BrmResult result = file.ReadAt(at, 1, &type, &got);
  if (got != 1) result = generalErrUnknownError;
  if (result == NO_ERROR) result = ReadU32(at + 1, &position);
  if (result == NO_ERROR) result = ReadU32(at + 5, &length);
  // A diff longer than the buffer ends the replay rather than handing out stale bytes.
  if (result == NO_ERROR && length > diffBufferSize) result = generalErrUnknownError;
  if (result == NO_ERROR && length > 0) {
    result = file.ReadAt(at + kDiffHeaderSize, length, current.data, &got);
    if (got != length) result = generalErrUnknownError;
  }
  if (result != NO_ERROR) {
    // After a failed read the replay is over; later calls return no diff.
    nothingLoaded = true;
    ClearCurrDiff();
    return result;
  }
  current.kind = type;
  current.position = position;
  current.length = length;
  diffsLeft -= 1;
  // diffsLeft decides when the replay ends, so nextDiff can rest at 0 after the last backward
  // step.
  if (!reverse) {
    nextDiff += 1;
  } else if (nextDiff > 0) {
    nextDiff -= 1;
  }
  *diff = &current;
  return NO_ERROR;
}

// --- housekeeping ------------------------------------------------------------------------------

BrmResult DXmlChangeTracker::TruncateChangeFile() {
  if (!FileOpen()) return NO_ERROR;
  uint32_t end = 0;
  // The end has to be found before the next link is cleared, since it is read from that link.
  BrmResult result = SeekToEndOfChange(currentRecord, &end);
  if (result == NO_ERROR && currentRecord != 0) result = WriteU32(currentRecord + 8, 0);
  if (result == NO_ERROR) result = file.SetFileSize(end);
  return result;
}

BrmResult DXmlChangeTracker::ResetChangeFile() {
  changeId = 0;
  currentRecord = 0;
  if (!FileOpen()) return NO_ERROR;
  BrmResult result = file.SetFileSize(0);
  // The file gets its header back at once, naming no record.
  if (result == NO_ERROR) result = WriteU32(0, 0);
  return result;
}

BrmResult DXmlChangeTracker::FlushChangeFile() { return FileOpen() ? file.FlushBuffer() : NO_ERROR; }

BrmResult DXmlChangeTracker::UnLoad(bool discard) {
  BrmResult result = NO_ERROR;
  // Undo and redo move currentRecord in memory only, so it is stored here for the next opening. A
  // discarded file does not need it.
  if (FileOpen() && !discard) result = WriteU32(0, currentRecord);
  BrmResult closed = CloseWorkingFile(extender, &file, discard);
  return result != NO_ERROR ? result : closed;
}

}  // namespace lettrino
