/*
 * Edits and queries the stored table of list overrides and keeps two lists in memory in step with
 * it: the override count per LFO and an index of the level overrides. Loading checks the stored
 * count and then builds both lists by walking the data. Insertion and removal change the bytes
 * first, then the count, flush, and rebuild the lists, because the walk relies on both. A level
 * lookup sums the counts to find an LFO's run in the index and moves the buffer to the indexed
 * offset. Parameters named ilfo count from 1, those named lfoIndex from 0.
 */
#include "lettrino-engine/store/lists/DLfo.h"

#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/lists/LevelRecord.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

using namespace lists;

namespace {

// Translates the general memory error of the list containers into the one this store reports;
// other results pass unchanged.
BrmResult LfoMemory(BrmResult result) { return result == generalErrMemoryError ? wdmErrMemoryError : result; }

}  // namespace

BrmResult DLfo::MoveToStreamEnd() {
  if (buffer == nullptr || fib == nullptr || tableStream == nullptr) return generalErrNotInitialized;
  const uint32_t length = GetDataLength();
  // Taken before BindBuffer points the buffer at the new space; afterwards the old origin, needed
  // to free the old bytes, would be lost.
  const uint32_t from = buffer->GetOrigin();
  auto* bytes = new (std::nothrow) uint8_t[length != 0 ? length : 1];
  if (bytes == nullptr) return wdmErrMemoryError;
  BrmResult result = buffer->Flush();
  if (result == NO_ERROR) result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = ReadExact(buffer, bytes, length, wdmErrUnknown);
  uint32_t position = 0;
  if (result == NO_ERROR) result = tableStream->RequestSpace(length, false, true, &position);
  if (result == NO_ERROR) result = BindBuffer(position, length);
  if (result == NO_ERROR) result = WriteExact(buffer, bytes, length);
  if (result == NO_ERROR) result = buffer->Flush();
  // Failures above fall through the result chain to this point, so the copy is released on every
  // path.
  delete[] bytes;
  if (result != NO_ERROR) return result;
  // The fib is switched only after the copy has been written and flushed, so a failed move leaves
  // it naming the old bytes. Those are freed last, once nothing in the fib refers to them.
  fib->SetDataPos(kKindLfo, position);
  fib->SetDataLength(kKindLfo, length);
  return tableStream->FreeSpace(from, length);
}

BrmResult DLfo::Load(const DataLoadParams* params) {
  BrmResult result = LoadTable(params, kKindLfo);
  if (result != NO_ERROR) return result;
  uint32_t position = 0, length = 0;
  result = BindStoredTable(kLfoCountSize, &position, &length);
  if (result != NO_ERROR) return result;
  // Reset first, so that empty data or a failed read of the count leaves no records to address.
  count = 0;
  if (length != 0) {
    uint32_t stored = 0;
    result = ReadU32(buffer, &stored, wdmErrUnknown);
    if (result != NO_ERROR) return result;
    count = static_cast<uint16_t>(stored);
    // The records and one marker per LFO must fit before any of them is read.
    if (kLfoCountSize + uint64_t{kLfoSize + kLfoMarkerSize} * count > length) return wdmErrUnknown;
  }
  if (count != 0) result = RebuildLists();
  // The logged changes are loaded only once the table itself has been read and indexed.
  return result == NO_ERROR ? LoadChangeFile(params->changeNumber) : result;
}

BrmResult DLfo::RebuildLists() {
  // The counts must come first: the offset walk uses them to know how many overrides follow each
  // marker.
  BrmResult result = StoreOverrideCounts();
  return result == NO_ERROR ? StoreLFOLVLFOffsets() : result;
}

BrmResult DLfo::SetCount(uint16_t newCount) {
  const BrmResult result = WriteCount(newCount);
  // The member follows the stored count only when the write succeeded, so the two do not drift
  // apart.
  if (result == NO_ERROR) count = newCount;
  return result;
}

BrmResult DLfo::GetLsid(uint32_t ilfo, int32_t* lsid) {
  if (lsid == nullptr) return generalErrNULLPointer;
  if (ilfo == 0 || ilfo > count) return generalErrIndexOutOfRange;
  if (buffer == nullptr) return generalErrNotInitialized;
  uint32_t value = 0;
  // The lsid is the first field of a record, and ilfo counts from 1: LFO 3 is read at
  // kLfoCountSize + 2 * kLfoSize.
  BrmResult result = buffer->SetPosition(0, kLfoCountSize + uint64_t{kLfoSize} * (ilfo - 1));
  if (result == NO_ERROR) result = ReadU32(buffer, &value, wdmErrUnknown);
  if (result == NO_ERROR) *lsid = static_cast<int32_t>(value);
  return result;
}

BrmResult DLfo::GetOverrideCount(uint32_t lfoIndex, uint8_t* overrides) const {
  if (overrides == nullptr) return generalErrNULLPointer;
  return overrideCounts.GetItem(lfoIndex, overrides);
}

BrmResult DLfo::GetLevelOverride(uint32_t entry, lfolvl_info* info) const {
  if (info == nullptr) return generalErrNULLPointer;
  return index.GetItem(entry, info);
}

// The index is in data order, so an LFO's first entry is the sum of the counts before it: with
// counts 2, 0, 3 LFO index 2 starts at entry 2. An index past the end gives the total.
uint32_t DLfo::FirstEntryOf(uint32_t lfoIndex) const {
  uint32_t first = 0;
  for (uint32_t i = 0; i < lfoIndex && i < overrideCounts.GetCount(); ++i) first += overrideCounts[i];
  return first;
}

BrmResult DLfo::IsOverridden(uint32_t ilfo, uint32_t level, bool* overridden) const {
  if (overridden == nullptr) return generalErrNULLPointer;
  *overridden = false;
  // An unknown ilfo counts as not overridden, whereas JumpToLFOLVL reports it as an error.
  if (ilfo == 0 || ilfo > overrideCounts.GetCount()) return NO_ERROR;
  const uint32_t first = FirstEntryOf(ilfo - 1);
  const uint32_t end = first + overrideCounts[ilfo - 1];
  // The second bound covers an index shorter than the counts promise, as after a rebuild that
  // stopped at damaged data.
  for (uint32_t entry = first; entry < end && entry < index.GetCount(); ++entry)
    if ((index[entry].flags & kLfoLvlLevelMask) == level) *overridden = true;
  return NO_ERROR;
}

BrmResult DLfo::JumpToLFOLVL(uint32_t lfoIndex, uint32_t level) {
  if (buffer == nullptr) return generalErrNotInitialized;
  if (lfoIndex >= overrideCounts.GetCount()) return generalErrIndexOutOfRange;
  const uint32_t first = FirstEntryOf(lfoIndex);
  const uint32_t end = first + overrideCounts[lfoIndex];
  // The first match wins if a level is overridden twice. The buffer is left at the start of the
  // override, where ApplyLFOLVLData begins to read.
  for (uint32_t entry = first; entry < end && entry < index.GetCount(); ++entry)
    if ((index[entry].flags & kLfoLvlLevelMask) == level) return buffer->SetPosition(0, index[entry].offset);
  return generalErrIndexOutOfRange;
}

// Reads follow the stored order from where JumpToLFOLVL put the buffer: start value, flags, three
// further bytes, then a level record if the format is overridden. A level without an override
// returns the jump's error and leaves the caller's level untouched.
BrmResult DLfo::ApplyLFOLVLData(uint32_t ilfo, uint32_t level, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx,
                                uint16_t** text, uint16_t* textLength, bool* startOverridden) {
  if (lvlf == nullptr) return generalErrNULLPointer;
  if (ilfo == 0) return generalErrIndexOutOfRange;
  uint32_t start = 0;
  uint8_t flags = 0;
  BrmResult result = JumpToLFOLVL(ilfo - 1, level);
  if (result == NO_ERROR) result = ReadU32(buffer, &start, wdmErrCorruptedLVLFData);
  if (result == NO_ERROR) result = ReadU8(buffer, &flags, wdmErrCorruptedLVLFData);
  if (result != NO_ERROR) return result;
  if (flags & kLfoLvlFormatOverride) {
    result = SkipBytes(buffer, 3, wdmErrCorruptedLVLFData);
    if (result != NO_ERROR) return result;
    // The old text is freed and cleared before the read, so the new text does not leak it and a
    // failed read leaves no pointer to freed memory.
    if (text != nullptr) {
      delete[] *text;
      *text = nullptr;
    }
    const int32_t ownStart = lvlf->startValue;
    result = ReadLevelRecord(buffer, lvlf, papx, chpx, text, textLength);
    if (result != NO_ERROR) return result;
    // A format override alone must not change the start value, so the level's own is put back: own
    // start 5 and record start 1 give 5. With both flags set the record's 1 stays, and the start
    // read from the head is not used.
    if (!(flags & kLfoLvlStartOverride)) lvlf->startValue = ownStart;
  } else if (flags & kLfoLvlStartOverride) {
    lvlf->startValue = static_cast<int32_t>(start);
  }
  if (startOverridden != nullptr) *startOverridden = (flags & kLfoLvlStartOverride) != 0;
  return NO_ERROR;
}

BrmResult DLfo::StoreOverrideCounts() {
  overrideCounts.Clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t overrides = 0;
    // Each count is one byte inside its record, so the buffer is positioned anew for every LFO.
    BrmResult result = buffer->SetPosition(0, kLfoCountSize + uint64_t{kLfoSize} * i + kLfoOverrideCount);
    if (result == NO_ERROR) result = ReadU8(buffer, &overrides, wdmErrUnknown);
    if (result == NO_ERROR) result = LfoMemory(overrideCounts.AddItem(overrides));
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DLfo::StoreLFOLVLFOffsets() {
  index.Clear();
  if (buffer == nullptr) return generalErrNotInitialized;
  // The override data begins directly behind the last record. It has no offsets of its own and can
  // only be located by walking it from here.
  BrmResult result = buffer->SetPosition(0, kLfoCountSize + uint64_t{kLfoSize} * count);
  for (uint32_t i = 0; i < count && result == NO_ERROR; ++i) {
    result = SkipBytes(buffer, kLfoMarkerSize, wdmErrCorruptedLVLFData);
    for (uint32_t j = 0; j < overrideCounts[i] && result == NO_ERROR; ++j) {
      // Noted before anything is skipped, so the stored offset is that of the override's first
      // byte. Two overrides without a level record lie 4 + 1 + 3 = 8 bytes apart.
      const uint64_t at = buffer->GetRegionPosition();
      uint8_t flags = 0;
      result = SkipBytes(buffer, 4, wdmErrCorruptedLVLFData);
      if (result == NO_ERROR) result = ReadU8(buffer, &flags, wdmErrCorruptedLVLFData);
      if (result == NO_ERROR)
        result = LfoMemory(index.AddItem(lfolvl_info{static_cast<uint32_t>(at), static_cast<uint16_t>(i), flags}));
      if (result == NO_ERROR) result = SkipBytes(buffer, 3, wdmErrCorruptedLVLFData);
      // A level record is present only with this flag; missing it would put every later offset in
      // the wrong place.
      if (result == NO_ERROR && (flags & kLfoLvlFormatOverride)) result = SkipLevelRecord(buffer);
    }
  }
  return result;
}

BrmResult DLfo::Create() {
  if (fib == nullptr || tableStream == nullptr) return generalErrNotInitialized;
  uint32_t position = 0;
  // Space is requested for the count alone; records and markers are inserted later as the table
  // grows.
  BrmResult result = tableStream->RequestSpace(kLfoCountSize, false, true, &position);
  if (result != NO_ERROR) return result;
  fib->SetDataPos(kKindLfo, position);
  fib->SetDataLength(kKindLfo, kLfoCountSize);
  result = BindBuffer(position, kLfoCountSize);
  if (result != NO_ERROR) return result;
  overrideCounts.Clear();
  index.Clear();
  uint8_t zero[kLfoCountSize] = {};
  result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = WriteExact(buffer, zero, sizeof zero);
  if (result == NO_ERROR) count = 0;
  return result == NO_ERROR ? buffer->Flush() : result;
}

BrmResult DLfo::WriteNewLfo(int32_t lsid, uint32_t* ilfo) {
  if (ilfo == nullptr) return generalErrNULLPointer;
  *ilfo = 0;
  if (fib == nullptr) return generalErrNotInitialized;
  BrmResult result = NO_ERROR;
  // A document without overrides has no table yet, so an empty one is made first.
  if (fib->GetDataLength(kKindLfo) == 0 || buffer == nullptr || GetDataLength() == 0) result = Create();
  if (result != NO_ERROR) return result;
  if (count == 0xFFFF) return wdmErrEntryIndexOutOfRange;
  // The bytes after the lsid stay zero, which gives the new LFO an override count of 0 and no
  // override data beyond its marker.
  uint8_t bytes[kLfoSize] = {};
  DByteWriter(bytes, sizeof bytes).Put32(0, static_cast<uint32_t>(lsid));
  // Points behind the last record and before the first marker.
  const uint32_t offset = kLfoCountSize + kLfoSize * uint32_t{count};
  // The change is logged before the bytes move; if logging fails, the table is not touched.
  result = UpdateActiveChange(kInserted, offset, kLfoSize, reinterpret_cast<const char*>(bytes));
  if (result == NO_ERROR) result = InsertEntryAtOffset(offset, kLfoSize, reinterpret_cast<const char*>(bytes));
  // The insertion has already raised count, so it now equals the 1-based number of the new last
  // LFO: 2 before gives 3.
  if (result == NO_ERROR) *ilfo = count;
  return result;
}

void DLfo::Cleared() {
  count = 0;
  overrideCounts.Clear();
  index.Clear();
}

BrmResult DLfo::InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) {
  if (data == nullptr && length != 0) return generalErrNULLPointer;
  if (buffer == nullptr) return generalErrNotInitialized;
  if (offset < kLfoCountSize || offset > kLfoCountSize + kLfoSize * uint32_t{count} || count == 0xFFFF)
    return wdmErrEntryIndexOutOfRange;
  uint8_t marker[kLfoMarkerSize] = {};
  DByteWriter(marker, sizeof marker).Put32(0, kLfoMarker);
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->InsertData(length, data);
  // The length is asked for again because the inserted record has moved the end; the marker goes
  // behind all existing override data.
  if (result == NO_ERROR) result = buffer->SetPosition(0, GetDataLength());
  if (result == NO_ERROR) result = buffer->InsertData(kLfoMarkerSize, marker);
  // Count and flush precede the rebuild, which reads the table back through the buffer using the
  // new count.
  if (result == NO_ERROR) result = SetCount(static_cast<uint16_t>(count + 1));
  if (result == NO_ERROR) result = buffer->Flush();
  return result == NO_ERROR ? RebuildLists() : result;
}

BrmResult DLfo::RemoveEntryAtOffset(uint32_t offset, uint16_t length) {
  if (buffer == nullptr) return generalErrNotInitialized;
  // The sum is taken in 64 bits so it cannot wrap, and it requires room for a marker behind the
  // removed range. Refusing a count of 0 also keeps count - 1 below from wrapping.
  if (count == 0 || offset < kLfoCountSize || uint64_t{offset} + length + kLfoMarkerSize > GetDataLength())
    return wdmErrEntryIndexOutOfRange;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  // Mirrors the insertion: the marker is taken from the end, whose position is asked for after the
  // record is gone.
  if (result == NO_ERROR) result = buffer->SetPosition(0, GetDataLength() - kLfoMarkerSize);
  if (result == NO_ERROR) result = buffer->RemoveData(kLfoMarkerSize);
  if (result == NO_ERROR) result = SetCount(static_cast<uint16_t>(count - 1));
  if (result == NO_ERROR) result = buffer->Flush();
  if (result != NO_ERROR) return result;
  // With no LFO left there is nothing to walk, so the lists are emptied directly.
  if (count != 0) return RebuildLists();
  overrideCounts.Clear();
  index.Clear();
  return NO_ERROR;
}

}  // namespace lettrino
