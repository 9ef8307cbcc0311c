/*
 * Keeps a table of 32-bit offsets in a stream, delays bulk shifts of it, and journals its changes
 * for undo and redo. Edits that touch single entries first write the pending shifts into the
 * table, then log old and new values; GetEntry instead adds the shifts to what it reads. Load must
 * come first. Log opens a block in the change file at the first entry of a change, EndChange
 * closes it, and Undo and Redo walk whole blocks from filePosition, which they share with Log.
 */
#include "package/xmlpart/DXmlByteCache.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/stream/DStreamBuffer.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/ByteOrder.h"

namespace lettrino {

namespace {

constexpr char kChangeFileName[] = "xmlByteCache.brm";
// The size of a block's header or trailer, two 32-bit numbers.
constexpr uint32_t kPairSize = 8;

// Index ranges [a1, a2] and [b1, b2] share an index.
bool Intersect(uint32_t a1, uint32_t a2, uint32_t b1, uint32_t b2) { return a1 <= b2 && b1 <= a2; }

// v moved by the range when it covers index and v lies at or after its threshold.
uint32_t Shifted(uint32_t v, uint32_t index, uint32_t first, uint32_t last, uint32_t threshold, int32_t delta) {
  // With first 2, last 9, threshold 100 and delta 5, entry 4 holding 120 gives 125, while entry 4
  // holding 99 and entry 10 holding 120 stay as they are.
  if (index < first || index > last || v < threshold) return v;
  return static_cast<uint32_t>(static_cast<int64_t>(v) + delta);
}

}  // namespace

DXmlByteCache::~DXmlByteCache() { delete buffer; }

BrmResult DXmlByteCache::Load(const DataLoadParams* params, unsigned slot) {
  if (params == nullptr || params->FileInformation() == nullptr || params->tableStream == nullptr)
    return generalErrInvalidParameter;
  const IFib* fib = params->FileInformation();
  return LoadRange(params->tableStream, fib->GetDataPos(slot), fib->GetDataLength(slot), params, slot);
}

BrmResult DXmlByteCache::LoadRange(IBrmShiftStream* stream, uint32_t position, uint32_t length,
                                   const DataLoadParams* params, unsigned slot) {
  // An object loads one table only: a set buffer makes a second call fail before any member
  // changes.
  if (stream == nullptr || params == nullptr || buffer != nullptr) return generalErrInvalidParameter;
  tableStream = stream;
  extender = params->extender;
  prefix = params->workingFilePrefix != nullptr ? params->workingFilePrefix : "";
  changeNumber = params->changeNumber;
  // Bytes that do not fill an entry are ignored: a length of 10 gives 2 entries and a buffer over
  // 8 bytes.
  count = length / 4;
  buffer = new (std::nothrow) DStreamBuffer;
  if (buffer == nullptr) return wdmErrMemoryError;
  BrmResult result = buffer->Load(stream, params->listenerManager, slot, position, count * 4,
                                  DStreamBuffer::kDefaultBufferSize, kBufferFill);
  // A new document starts a change file of its own at its first change.
  if (result == NO_ERROR && !params->create)
    result = OpenWorkingFile(extender, &changeFile, kChangeFileName, prefix.c_str(), false);
  if (result == NO_ERROR && ChangeFileOpen()) {
    changeFile.SetBufferSize(kChangeFileBufferSize);
    changeFile.SetEndianness(VFile::kLittleEndian);
    // The file may hold blocks of changes newer than the loaded document, so the undo point is
    // searched for rather than taken from the file's end.
    result = SeekToChange(changeNumber);
  }
  return result;
}

// A file whose state cannot be asked for counts as closed.
bool DXmlByteCache::ChangeFileOpen() {
  bool open = false;
  return changeFile.IsOpen(&open) == NO_ERROR && open;
}

// --- the table ---------------------------------------------------------------------------------

BrmResult DXmlByteCache::ReadStored(uint32_t index, uint32_t* value) {
  // This is the value in the table without the pending shifts. Code that needs the effective value
  // calls ShiftAllCachedRanges first or goes through GetEntry.
  unsigned got = 0;
  BrmResult result = buffer->SetPosition(0, static_cast<int64_t>(index) * 4);
  if (result == NO_ERROR) result = buffer->ReadLong(value, &got);
  // A short read is an error of its own here, even when the buffer reports success.
  if (result == NO_ERROR && got != 4) result = generalErrUnknownError;
  return result;
}

BrmResult DXmlByteCache::WriteStored(uint32_t index, uint32_t value) {
  BrmResult result = buffer->SetPosition(0, static_cast<int64_t>(index) * 4);
  if (result == NO_ERROR) result = buffer->WriteLong(value);
  return result;
}

BrmResult DXmlByteCache::GetEntry(uint32_t index, uint32_t* value) {
  if (value == nullptr) return generalErrInvalidParameter;
  if (buffer == nullptr || index >= count) return wdmErrEntryIndexOutOfRange;
  BrmResult result = ReadStored(index, value);
  // In the order they will be applied, as the table will hold them.
  for (uint32_t i = 0; i < pendingCount && result == NO_ERROR; ++i) {
    const Range& r = pending[i];
    *value = Shifted(*value, index, r.first, r.last, r.threshold, r.delta);
  }
  return result;
}

// The caller gives the value as it should be from now on. Shifts still pending were meant for the
// old value and would move the new one as well, so they are written to the table first.
BrmResult DXmlByteCache::UpdateEntry(uint32_t index, uint32_t value) {
  if (buffer == nullptr || index >= count) return wdmErrEntryIndexOutOfRange;
  BrmResult result = ShiftAllCachedRanges();
  uint32_t old = 0;
  if (result == NO_ERROR) result = ReadStored(index, &old);
  if (result == NO_ERROR) result = WriteStored(index, value);
  if (result == NO_ERROR && tracking) result = Log({kUpdate, {index, old, value, 0}});
  return result;
}

// The index must name an existing entry, so this cannot add at the end; AppendEntry does that.
// Pending ranges name entries by index and are applied before the insertion renumbers everything
// behind it.
BrmResult DXmlByteCache::InsertEntry(uint32_t index, uint32_t value) {
  if (buffer == nullptr || index >= count) return wdmErrEntryIndexOutOfRange;
  BrmResult result = ShiftAllCachedRanges();
  char bytes[4];
  put_le32(static_cast<int>(value), bytes);
  if (result == NO_ERROR) result = buffer->SetPosition(0, static_cast<int64_t>(index) * 4);
  if (result == NO_ERROR) result = buffer->InsertData(4, bytes);
  if (result != NO_ERROR) return result;
  count += 1;
  return tracking ? Log({kInsert, {index, value, 0, 0}}) : NO_ERROR;
}

// As with an insertion, pending shifts go first because later entries change their index. The old
// value has to be read before the bytes are removed, since the log needs it to put the entry back.
BrmResult DXmlByteCache::DeleteEntry(uint32_t index) {
  if (buffer == nullptr || index >= count) return wdmErrEntryIndexOutOfRange;
  BrmResult result = ShiftAllCachedRanges();
  uint32_t old = 0;
  if (result == NO_ERROR) result = ReadStored(index, &old);
  if (result == NO_ERROR) result = buffer->SetPosition(0, static_cast<int64_t>(index) * 4);
  if (result == NO_ERROR) result = buffer->RemoveData(4);
  if (result != NO_ERROR) return result;
  count -= 1;
  return tracking ? Log({kDelete, {index, old, 0, 0}}) : NO_ERROR;
}

BrmResult DXmlByteCache::AppendEntry(uint32_t value) {
  if (buffer == nullptr) return generalErrNotInitialized;
  // The limit keeps the table's byte size within 32 bits: 0x3FFFFFFF entries take 0xFFFFFFFC
  // bytes.
  if (count >= 0x3FFFFFFF) return wdmErrEntryIndexOutOfRange;
  BrmResult result = WriteStored(count, value);
  if (result == NO_ERROR) count += 1;
  return result;
}

BrmResult DXmlByteCache::ShiftOffsets(uint32_t first, uint32_t last, uint32_t threshold, int32_t delta) {
  if (first > last || delta == 0) return NO_ERROR;
  BrmResult result = NO_ERROR;
  for (uint32_t i = 0; i < pendingCount; ++i) {
    Range& r = pending[i];
    // Typing continues the previous insertion. Only growth merges exactly: after a removal the
    // entries that pointed into the removed bytes would move differently.
    if (r.first == first && r.last == last && r.delta > 0 && delta > 0 &&
        static_cast<int64_t>(r.threshold) + r.delta == threshold &&
        static_cast<int64_t>(r.delta) + delta <= INT32_MAX) {
      // Example: a pending shift of threshold 100 and delta 1 has left no entry of its range at
      // exactly 100. The next one, threshold 101 and delta 1, therefore moves the same entries,
      // and both become threshold 100 with delta 2.
      r.delta += delta;
      return NO_ERROR;
    }
  }
  bool overlap = false;
  for (uint32_t i = 0; i < pendingCount; ++i)
    overlap = overlap || Intersect(first, last, pending[i].first, pending[i].last);
  // Pending ranges never share an entry, so the order in which they are added to a value does not
  // matter. Applying them also empties the array, which leaves room for the new range when both
  // slots were taken.
  if (overlap || pendingCount == 2) result = ShiftAllCachedRanges();
  pending[pendingCount++] = Range{first, last, threshold, delta};
  return result;
}

BrmResult DXmlByteCache::ShiftAllCachedRanges() {
  BrmResult result = NO_ERROR;
  for (uint32_t i = 0; i < pendingCount; ++i) {
    const Range r = pending[i];
    BrmResult applied = PerformShift(r.first, r.last, r.threshold, r.delta);
    // A failed range does not keep the others from being tried; the first error is the one
    // returned.
    if (result == NO_ERROR) result = applied;
  }
  // The ranges are dropped even after an error, so none of them can be applied a second time.
  pendingCount = 0;
  return result;
}

BrmResult DXmlByteCache::PerformShift(uint32_t first, uint32_t last, uint32_t threshold, int32_t delta) {
  if (count == 0 || first >= count) return NO_ERROR;
  // A last index beyond the table is allowed and stands for its end. count is not 0 here, so count
  // - 1 cannot wrap.
  last = std::min(last, count - 1);
  uint32_t changedFirst = 0, changedLast = 0;
  bool changed = false;
  BrmResult result = NO_ERROR;
  // Example: removing bytes 100 to 109 comes as threshold 110 and delta -10, so removedFrom is
  // 100. An entry of 115 becomes 105, while one of 104 stays and is logged. Undoing the shift
  // moves both up by 10, to 115 and 114; the update, logged earlier and so undone later, then puts
  // back 104.
  const int64_t removedFrom = static_cast<int64_t>(threshold) + delta;
  for (uint32_t i = first; i <= last && result == NO_ERROR; ++i) {
    uint32_t v = 0;
    result = ReadStored(i, &v);
    if (result != NO_ERROR) break;
    // An entry inside removed bytes stays; the log keeps it for the undo of the shift.
    if (delta < 0 && removedFrom <= v && v < threshold && tracking) result = Log({kUpdate, {i, v, v, 0}});
    if (result == NO_ERROR && v >= threshold) {
      result = WriteStored(i, static_cast<uint32_t>(static_cast<int64_t>(v) + delta));
      // Only the span from the first to the last moved entry is logged. Entries between them that
      // did not move lie below the threshold, so a replay over the span leaves them alone too.
      if (!changed) changedFirst = i;
      changedLast = i;
      changed = true;
    }
  }
  if (result == NO_ERROR && changed && tracking)
    result = Log({kShift, {changedFirst, changedLast, threshold, static_cast<uint32_t>(delta)}});
  return result;
}

BrmResult DXmlByteCache::ShiftDataPosition(unsigned offset, int delta, const IBrmShiftStream* stream) {
  // Movements in other streams do not concern the table and are no error. Here only the table's
  // place in its stream changes, not the offsets stored in it.
  if (buffer == nullptr || stream == nullptr || stream != tableStream) return NO_ERROR;
  return buffer->UpdateLocation(offset, delta);
}

// --- the change file ---------------------------------------------------------------------------

uint32_t DXmlByteCache::FieldCount(uint8_t type) {
  switch (type) {
    case kInsert:
    case kDelete:
      return 2;
    case kUpdate:
      return 3;
    case kShift:
      return 4;
    default:
      return 0;
  }
}

BrmResult DXmlByteCache::Log(const Entry& entry) {
  BrmResult result = NO_ERROR;
  // The file is created when the first entry has to be logged, so a new document whose table is
  // never edited gets none.
  if (!ChangeFileOpen()) {
    result = OpenWorkingFile(extender, &changeFile, kChangeFileName, prefix.c_str(), true);
    if (result != NO_ERROR) return result;
    if (!ChangeFileOpen()) return generalErrUnknownError;
    changeFile.SetBufferSize(kChangeFileBufferSize);
    changeFile.SetEndianness(VFile::kLittleEndian);
    filePosition = 0;
  }
  // The first entry of a change opens its block. Cutting the file at filePosition drops blocks
  // that were undone. The header gets placeholders because the entry count is known only at the
  // end; a block left unfinished keeps 0x7FFE7FFE as its number, at which SeekToChange stops for
  // any lower change number.
  if (loggedEntries == 0) {
    headerPosition = filePosition;
    result = changeFile.SetFileSize(filePosition);
    if (result == NO_ERROR) result = changeFile.Seek(filePosition);
    if (result == NO_ERROR) result = changeFile.WriteUInt32(kPlaceholder);
    if (result == NO_ERROR) result = changeFile.WriteUInt32(kPlaceholder);
    if (result == NO_ERROR) filePosition += kPairSize;
  }
  if (result == NO_ERROR) result = changeFile.Seek(filePosition);
  if (result == NO_ERROR) result = changeFile.WriteUInt8(entry.type);
  for (uint32_t i = 0; i < FieldCount(entry.type) && result == NO_ERROR; ++i)
    result = changeFile.WriteUInt32(entry.fields[i]);
  if (result == NO_ERROR) result = changeFile.WriteUInt8(entry.type);
  if (result != NO_ERROR) return result;
  // Two type bytes enclose the fields, so an update takes 2 + 4 * 3 = 14 bytes. The position moves
  // only after a complete write, so a failed entry is overwritten by the next.
  filePosition += 2 + 4 * FieldCount(entry.type);
  loggedEntries += 1;
  return NO_ERROR;
}

BrmResult DXmlByteCache::TerminateExtendedChange() {
  // Header and trailer get the same pair: Redo enters a block by its header, Undo by its trailer,
  // and each checks the other end after the walk. The undo point then lies behind the trailer.
  BrmResult result = changeFile.Seek(headerPosition);
  if (result == NO_ERROR) result = changeFile.WriteUInt32(changeNumber);
  if (result == NO_ERROR) result = changeFile.WriteUInt32(loggedEntries);
  if (result == NO_ERROR) result = changeFile.Seek(filePosition);
  if (result == NO_ERROR) result = changeFile.WriteUInt32(changeNumber);
  if (result == NO_ERROR) result = changeFile.WriteUInt32(loggedEntries);
  if (result == NO_ERROR) filePosition += kPairSize;
  return result;
}

BrmResult DXmlByteCache::StartChange() {
  if (!ChangeFileOpen()) return NO_ERROR;
  // Undone changes lie after the undo point: a new change drops them.
  unsigned size = 0;
  BrmResult result = changeFile.GetFileSize(&size);
  if (result == NO_ERROR && filePosition < size) result = changeFile.SetFileSize(filePosition);
  return result;
}

BrmResult DXmlByteCache::EndChange() {
  // Shifts still pending belong to this change, so they are applied before the block is closed and
  // their log entries fall inside it.
  BrmResult result = ShiftAllCachedRanges();
  if (loggedEntries > 0) {
    BrmResult ended = TerminateExtendedChange();
    if (result == NO_ERROR) result = ended;
    loggedEntries = 0;
  }
  // The number rises even when nothing was logged, so block numbers in the file can have gaps. A
  // block carries the number from before this step.
  changeNumber += 1;
  return result;
}

BrmResult DXmlByteCache::ReadPair(uint32_t offset, uint32_t* number, uint32_t* entries) {
  char bytes[kPairSize];
  unsigned got = 0;
  BrmResult result = changeFile.ReadAt(offset, kPairSize, bytes, &got);
  if (got != kPairSize) return generalErrUnknownError;
  if (result != NO_ERROR) return result;
  *number = static_cast<uint32_t>(get_le32(bytes));
  *entries = static_cast<uint32_t>(get_le32(bytes + 4));
  return NO_ERROR;
}

// The entry starting at offset, or (backwards) ending at offset; *size is its length in the file.
BrmResult DXmlByteCache::ReadEntryAt(uint32_t offset, bool backwards, Entry* entry, uint32_t* size) {
  uint8_t type = 0;
  unsigned got = 0;
  if (backwards && offset == 0) return generalErrUnknownError;
  // Reads that meet the file's end are damage, whatever the file reports for them.
  BrmResult result = changeFile.ReadAt(backwards ? offset - 1 : offset, 1, &type, &got);
  if (got != 1) return generalErrUnknownError;
  const uint32_t fields = FieldCount(type);
  // An unknown type has no fields and thus no known length, so the walk cannot go on past it.
  if (result != NO_ERROR || fields == 0) return result != NO_ERROR ? result : generalErrUnknownError;
  *size = 2 + 4 * fields;
  if (backwards && offset < *size) return generalErrUnknownError;
  const uint32_t start = backwards ? offset - *size : offset;
  // Room for the longest entry, a shift: 2 + 4 * 4 = 18 bytes.
  char bytes[18];
  result = changeFile.ReadAt(start, *size, bytes, &got);
  if (got != *size) return generalErrUnknownError;
  // The type byte at the far end has to agree as well, which catches a position that is not at an
  // entry's boundary.
  if (result == NO_ERROR && (static_cast<uint8_t>(bytes[0]) != type || static_cast<uint8_t>(bytes[*size - 1]) != type))
    result = generalErrUnknownError;
  if (result != NO_ERROR) return result;
  entry->type = type;
  for (uint32_t i = 0; i < fields; ++i) entry->fields[i] = static_cast<uint32_t>(get_le32(bytes + 1 + 4 * i));
  return NO_ERROR;
}

// Undo and Redo call this with tracking off; otherwise the edits made here would be logged as new
// changes. Indexes come from the file and are checked against count before use.
BrmResult DXmlByteCache::Apply(const Entry& e, bool undo) {
  const uint32_t* f = e.fields;
  switch (e.type) {
    case kUpdate:
      if (f[0] >= count) return generalErrUnknownError;
      return WriteStored(f[0], undo ? f[1] : f[2]);
    case kShift: {
      const int32_t delta = static_cast<int32_t>(f[3]);
      // INT32_MIN has no positive counterpart, so the negation for an undo would overflow.
      if (delta == INT32_MIN) return generalErrUnknownError;
      if (!undo) return PerformShift(f[0], f[1], f[2], delta);
      // The reverse shift starts where the moved values now begin: threshold 100 with delta 5 is
      // undone as threshold 105 with delta -5.
      return PerformShift(f[0], f[1], static_cast<uint32_t>(static_cast<int64_t>(f[2]) + delta), -delta);
    }
    case kInsert:
      if (f[0] >= count + (undo ? 0 : 1)) return generalErrUnknownError;
      return undo ? DeleteEntry(f[0]) : (f[0] == count ? AppendEntry(f[1]) : InsertEntry(f[0], f[1]));
    default:  // kDelete
      if (f[0] >= count + (undo ? 1 : 0)) return generalErrUnknownError;
      // Deleting the last of 5 entries logs index 4. At its undo count is 4, so the index is one
      // past the end, which InsertEntry refuses and AppendEntry handles.
      return undo ? (f[0] == count ? AppendEntry(f[1]) : InsertEntry(f[0], f[1])) : DeleteEntry(f[0]);
  }
}

BrmResult DXmlByteCache::Undo() {
  const uint32_t number = changeNumber;
  // The number goes down whether or not the change left a block, in step with EndChange, which
  // counts every change.
  if (changeNumber > 0) changeNumber -= 1;
  if (buffer == nullptr || !ChangeFileOpen() || filePosition < kPairSize) return NO_ERROR;
  uint32_t id = 0, entries = 0;
  BrmResult result = ReadPair(filePosition - kPairSize, &id, &entries);
  // A block written as change 5 is undone when changeNumber is 6. If the last block has another
  // number, the change being undone did not touch the table and there is nothing to do.
  if (result != NO_ERROR || static_cast<uint64_t>(id) + 1 != number) return result;
  result = ShiftAllCachedRanges();
  tracking = false;
  // The walk begins at the end of the last entry, just before the trailer, and takes the entries
  // in reverse order, since each was made on the result of the one before.
  uint32_t at = filePosition - kPairSize;
  for (uint32_t i = 0; i < entries && result == NO_ERROR; ++i) {
    Entry e{};
    uint32_t size = 0;
    result = ReadEntryAt(at, true, &e, &size);
    if (result == NO_ERROR) result = Apply(e, true);
    at -= size;
  }
  tracking = true;
  uint32_t headerId = 0, headerEntries = 0;
  if (result == NO_ERROR && at < kPairSize) result = generalErrUnknownError;
  if (result == NO_ERROR) result = ReadPair(at - kPairSize, &headerId, &headerEntries);
  if (result == NO_ERROR && (headerId != id || headerEntries != entries)) result = generalErrUnknownError;
  // The undo point moves only once the header has matched the trailer. The block itself stays in
  // the file for Redo.
  if (result == NO_ERROR) filePosition = at - kPairSize;
  return result;
}

BrmResult DXmlByteCache::Redo() {
  const uint32_t number = changeNumber;
  changeNumber += 1;
  if (buffer == nullptr || !ChangeFileOpen()) return NO_ERROR;
  unsigned size = 0;
  BrmResult result = changeFile.GetFileSize(&size);
  if (result != NO_ERROR || filePosition >= size) return result;
  uint32_t id = 0, entries = 0;
  result = ReadPair(filePosition, &id, &entries);
  // The next block may belong to a later change; it then waits until changeNumber has reached it.
  if (result != NO_ERROR || id != number) return result;
  result = ShiftAllCachedRanges();
  tracking = false;
  // Entries are replayed in the order they were logged, starting right behind the header.
  uint32_t at = filePosition + kPairSize;
  for (uint32_t i = 0; i < entries && result == NO_ERROR; ++i) {
    Entry e{};
    uint32_t length = 0;
    result = ReadEntryAt(at, false, &e, &length);
    if (result == NO_ERROR) result = Apply(e, false);
    at += length;
  }
  tracking = true;
  uint32_t trailerId = 0, trailerEntries = 0;
  if (result == NO_ERROR) result = ReadPair(at, &trailerId, &trailerEntries);
  if (result == NO_ERROR && (trailerId != id || trailerEntries != entries)) result = generalErrUnknownError;
  if (result == NO_ERROR) filePosition = at + kPairSize;
  return result;
}

// The undo point of a resumed document: after every block of an earlier change.
BrmResult DXmlByteCache::SeekToChange(uint32_t number) {
  unsigned size = 0;
  BrmResult result = changeFile.GetFileSize(&size);
  uint32_t at = 0;
  while (result == NO_ERROR && static_cast<uint64_t>(at) + kPairSize <= size) {
    uint32_t id = 0, entries = 0;
    result = ReadPair(at, &id, &entries);
    // A block of this number or a higher one lies after the undo point, so at stays in front of
    // it.
    if (result != NO_ERROR || id >= number) break;
    // The sum is kept in 64 bits so that it cannot wrap before it is compared with the file's
    // size.
    uint64_t next = static_cast<uint64_t>(at) + kPairSize;
    for (uint32_t i = 0; i < entries && result == NO_ERROR; ++i) {
      Entry e{};
      uint32_t length = 0;
      if (next > size) result = generalErrUnknownError;
      if (result == NO_ERROR) result = ReadEntryAt(static_cast<uint32_t>(next), false, &e, &length);
      next += length;
    }
    if (result == NO_ERROR && next + kPairSize > size) result = generalErrUnknownError;
    if (result == NO_ERROR) at = static_cast<uint32_t>(next + kPairSize);
  }
  // Even when damage ends the walk, the undo point is the end of the last block that was walked
  // completely.
  filePosition = at;
  return result;
}

BrmResult DXmlByteCache::Flush() {
  // The change file is flushed even if the table's buffer fails, and the buffer's error takes
  // precedence.
  BrmResult result = buffer != nullptr ? buffer->Flush() : NO_ERROR;
  BrmResult file = FlushChangeFile();
  return result != NO_ERROR ? result : file;
}

BrmResult DXmlByteCache::FlushChangeFile() { return ChangeFileOpen() ? changeFile.FlushBuffer() : NO_ERROR; }

BrmResult DXmlByteCache::ResetChangeFile() {
  // Undo history is dropped, but changeNumber goes on counting.
  filePosition = 0;
  loggedEntries = 0;
  return ChangeFileOpen() ? changeFile.SetFileSize(0) : NO_ERROR;
}

BrmResult DXmlByteCache::TruncateChangeFile() {
  if (!ChangeFileOpen()) return NO_ERROR;
  // TruncateFile is given no offset, so the file must first stand at the undo point.
  BrmResult result = changeFile.Seek(filePosition);
  if (result == NO_ERROR) result = TruncateFile(&changeFile);
  return result;
}

BrmResult DXmlByteCache::UnLoad(bool discard) { return CloseWorkingFile(extender, &changeFile, discard); }

}  // namespace lettrino
