/*
 * Logs the edits of a list in its change file and replays them for undo and redo. Load names the
 * file and LoadChangeFile positions it; afterwards StartChange, UpdateActiveChange and EndChange
 * write one record per change. Undo walks a record backward from its end and Redo walks it
 * forward, both handing the entries to the insert and remove methods of the derived class. The
 * file position is shared state: it must rest on a record boundary between calls, with the applied
 * records before it and the undone ones after it.
 */
#include "lettrino-engine/store/DListObject.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <new>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace {


struct ChangeFileName {
  uint32_t kind;
  const char* name;
};

// A kind missing here gets no log, so its edits cannot be undone through this class. Names must
// differ, because objects of one document share the working file prefix.
constexpr ChangeFileName kChangeFileNames[] = {
    {1, "stsh.brm"},           {15, "sttbfffn.brm"},         {21, "sttbfbkmk.brm"},
    {37, "sttbfAtnbkmk.brm"},  {73, "plcfLst.brm"},          {74, "plcfLfo.brm"},
    {91, "sttbfListNames.brm"}, {94, "customLvl.brm"},       {112, "xmlCommentStrTbl.brm"},
    {113, "xmlBookmarkStrTbl.brm"}, {120, "authors.brm"},
};

}  // namespace

const char* DListObject::GetChangeFileName(uint32_t kind) {
  for (const ChangeFileName& entry : kChangeFileNames)
    if (entry.kind == kind) return entry.name;
  return nullptr;
}

// Stores the context and names the change file. A kind outside the table passes a null name.
BrmResult DListObject::Load(const DataLoadParams* params, uint32_t kind) {
  if (params == nullptr) return generalErrNULLPointer;
  genericChange = params->genericChange;
  dataKind = kind;
  changes.Place(params->extender, params->workingFilePrefix, GetChangeFileName(kind));
  return NO_ERROR;
}

BrmResult DListObject::GetChangeNumbers(uint32_t* current, uint32_t* count) const {
  return DChangeFile::ChangeNumbers(genericChange, current, count);
}

BrmResult DListObject::LoadChangeFile(uint32_t changeNumber) {
  // Returns before tracking is set, so EndChange later drops the record of such a kind.
  if (GetChangeFileName(dataKind) == nullptr) return NO_ERROR;
  BrmResult result = changes.Open(false);
  if (result == NO_ERROR) result = changes.SeekToChange(changeNumber, [this] { return SkipEntry(); });
  // Set even when opening or seeking failed, which is why Undo and Redo also ask whether the file
  // is open.
  tracking = true;
  return result;
}

BrmResult DListObject::SkipEntry() {
  VFile* file = changes.File();
  int8_t type = 0;
  uint16_t length = 0;
  BrmResult result = file->ReadInt8(&type);
  if (result == NO_ERROR) result = file->ReadUInt16(&length);
  // The length counts the 4-byte offset, so a smaller value can only come from damage.
  if (result == NO_ERROR && length < 4) return wdmErrUnknown;
  // Skips the offset, the data and the closing length and type. With 10 data bytes the length is
  // 14, and 17 bytes remain of the 20-byte entry after the 3 already read.
  return result == NO_ERROR ? file->Seek(VFile::kFromCurrent, length + 3) : result;
}

BrmResult DListObject::UpdateActiveChange(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (GetChangeFileName(dataKind) == nullptr) return NO_ERROR;
  if (data == nullptr && length > 0) return generalErrNULLPointer;
  // Leaves room for the 4 offset bytes in the 16-bit length: 65531 data bytes give 65535, the
  // largest value that fits.
  if (length > UINT16_MAX - 4) return generalErrInvalidParameter;
  BrmResult result = changes.IsOpen() ? NO_ERROR : changes.Open(true);
  if (result == NO_ERROR) result = changes.BeginEntry();
  if (result != NO_ERROR) return result;
  VFile* changeFile = changes.File();
  const auto framed = static_cast<uint16_t>(length + 4);
  result = changeFile->WriteInt8(type);
  if (result == NO_ERROR) result = changeFile->WriteUInt16(framed);
  if (result == NO_ERROR) result = changeFile->WriteUInt32(offset);
  unsigned written = 0;
  if (result == NO_ERROR && length > 0) result = changeFile->Write(length, data, &written);
  // Length and type are repeated in reverse order so that ReadEntryBackward can find the start of
  // the entry from its end.
  if (result == NO_ERROR) result = changeFile->WriteUInt16(framed);
  if (result == NO_ERROR) result = changeFile->WriteInt8(type);
  // Reported after the last write has succeeded, so a failed entry is not announced as written.
  if (result == NO_ERROR) changes.EntryWritten();
  return result;
}

BrmResult DListObject::StartChange() { return changes.StartRecord(genericChange); }

BrmResult DListObject::EndChange() {
  // Entries of a list object whose change file was never loaded close no record.
  if (!tracking) {
    changes.DropRecord();
    return NO_ERROR;
  }
  return changes.EndRecord(genericChange);
}

// Expects the position just behind an entry and leaves it at the entry's start. For 10 data bytes
// the stored length is 14: from 20 it steps back 17 to 3, reads up to 17 and steps back 17 to 0.
// The caller must pass a null data pointer and delete the buffer even after an error, since a read
// can fail after the allocation.
BrmResult DListObject::ReadEntryBackward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data) {
  VFile* changeFile = changes.File();
  int8_t stored = 0;
  BrmResult result = changes.StepBack(3);
  if (result == NO_ERROR) result = changeFile->ReadUInt16(length);
  if (result == NO_ERROR) result = changeFile->ReadInt8(&stored);
  if (result == NO_ERROR && *length < 4) return wdmErrUnknown;
  if (result == NO_ERROR) result = changes.StepBack(*length + 3u);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(offset);
  *length = static_cast<uint16_t>(*length - 4);
  if (result == NO_ERROR && (*data = new (std::nothrow) char[*length + 1u]) == nullptr) result = wdmErrMemoryError;
  unsigned got = 0;
  if (result == NO_ERROR && *length > 0) result = changeFile->Read(*length, *data, &got);
  if (result == NO_ERROR && got != *length) result = wdmErrUnknown;
  if (result == NO_ERROR) result = changes.StepBack(*length + 7u);
  *type = static_cast<ChangeType>(stored);
  return DChangeFile::Damaged(result);
}

// Expects the position at an entry's start and leaves it behind the entry. The buffer passes to
// the caller under the same rule as in ReadEntryBackward.
BrmResult DListObject::ReadEntryForward(ChangeType* type, uint32_t* offset, uint16_t* length, char** data) {
  VFile* changeFile = changes.File();
  int8_t stored = 0;
  BrmResult result = changeFile->ReadInt8(&stored);
  if (result == NO_ERROR) result = changeFile->ReadUInt16(length);
  if (result == NO_ERROR && *length < 4) return wdmErrUnknown;
  if (result == NO_ERROR) result = changeFile->ReadUInt32(offset);
  if (result == NO_ERROR) *length = static_cast<uint16_t>(*length - 4);
  if (result == NO_ERROR && (*data = new (std::nothrow) char[*length + 1u]) == nullptr) result = wdmErrMemoryError;
  unsigned got = 0;
  if (result == NO_ERROR && *length > 0) result = changeFile->Read(*length, *data, &got);
  if (result == NO_ERROR && got != *length) result = wdmErrUnknown;
  // Passes over the closing length and type, which are not compared with the leading ones.
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, 3);
  *type = static_cast<ChangeType>(stored);
  return DChangeFile::Damaged(result);
}

// Does the opposite of the logged edit. Removing the last entry is followed by Clear, and an empty
// list gets UnClear before an entry goes in, so derived classes can rely on that order. Other
// types change nothing.
BrmResult DListObject::Revert(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (type == kInserted || type == kInsertedExtended) {
    BrmResult result = RemoveEntryAtOffset(offset, length);
    return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
  }
  if (type == kRemoved || type == kRemovedExtended) {
    BrmResult result = GetCount() == 0 ? UnClear(type) : NO_ERROR;
    return result == NO_ERROR ? InsertEntryAtOffset(offset, length, data) : result;
  }
  return NO_ERROR;
}

// Repeats the logged edit, with the same handling of an empty list as Revert.
BrmResult DListObject::Reapply(ChangeType type, uint32_t offset, uint16_t length, const char* data) {
  if (type == kRemoved || type == kRemovedExtended) {
    BrmResult result = RemoveEntryAtOffset(offset, length);
    return result == NO_ERROR && GetCount() == 0 ? Clear() : result;
  }
  if (type == kInserted || type == kInsertedExtended) {
    BrmResult result = GetCount() == 0 ? UnClear(type) : NO_ERROR;
    return result == NO_ERROR ? InsertEntryAtOffset(offset, length, data) : result;
  }
  return NO_ERROR;
}

// Reverts the record of change current - 1, so it must run before the save state lowers its
// current number.
BrmResult DListObject::Undo() {
  if (!tracking || !changes.IsOpen()) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  VFile* changeFile = changes.File();
  BrmResult result = GetChangeNumbers(&current, &count);
  unsigned position = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  // The smallest record is its two pairs, so with less behind the position there is nothing to
  // undo. A current number of 0 has no predecessor and would wrap in the subtraction below.
  if (result != NO_ERROR || position < 2 * DChangeFile::kPairSize || current == 0) return result;
  uint32_t number = 0;
  result = changeFile->Seek(position - 4);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&number);
  if (result != NO_ERROR) return DChangeFile::Damaged(result);
  // With current 5 the record must carry number 4. Another number means that change did not touch
  // this list; the read has already brought the position back to where it was.
  if (number != current - 1) return NO_ERROR;
  uint32_t entries = 0;
  result = changes.StepBack(DChangeFile::kPairSize);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entries);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&number);
  if (result == NO_ERROR) result = changes.StepBack(DChangeFile::kPairSize);
  // Runs from the last entry to the first, because each offset is valid only for the list as it
  // stood when that entry was logged.
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    ChangeType type = kInserted;
    uint32_t offset = 0;
    uint16_t length = 0;
    char* data = nullptr;
    result = ReadEntryBackward(&type, &offset, &length, &data);
    if (result == NO_ERROR) result = Revert(type, offset, length, data);
    delete[] data;
  }
  // Crosses the leading pair to the record's start, where the next Undo finds the previous record
  // behind it and Redo finds this one ahead.
  if (result == NO_ERROR) result = changes.StepBack(DChangeFile::kPairSize);
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, DChangeFile::kPairSize);
  if (result == NO_ERROR) result = changes.StepBack(DChangeFile::kPairSize);
  return DChangeFile::Damaged(result);
}

// Replays the record numbered current, the one Undo reverts when the current number is one higher.
// It must therefore run before the save state raises that number.
BrmResult DListObject::Redo() {
  if (!tracking || !changes.IsOpen()) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  VFile* changeFile = changes.File();
  BrmResult result = GetChangeNumbers(&current, &count);
  unsigned position = 0;
  unsigned size = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&position);
  if (result == NO_ERROR) result = changeFile->GetFileSize(&size);
  if (result != NO_ERROR || uint64_t{position} + DChangeFile::kPairSize > size) return result;
  uint32_t number = 0;
  result = changeFile->ReadUInt32(&number);
  // The number was only peeked at; going back keeps the position on the record boundary if the
  // record belongs to another change.
  if (result == NO_ERROR) result = changeFile->Seek(position);
  if (result != NO_ERROR || number != current) return DChangeFile::Damaged(result);
  uint32_t entries = 0;
  // The leading pair holds number and then count, the reverse of the closing pair that Undo reads.
  result = changeFile->ReadUInt32(&number);
  if (result == NO_ERROR) result = changeFile->ReadUInt32(&entries);
  for (uint32_t i = 0; result == NO_ERROR && i < entries; ++i) {
    ChangeType type = kInserted;
    uint32_t offset = 0;
    uint16_t length = 0;
    char* data = nullptr;
    result = ReadEntryForward(&type, &offset, &length, &data);
    if (result == NO_ERROR) result = Reapply(type, offset, length, data);
    delete[] data;
  }
  // Steps over the closing pair to the record's end, where the next Redo or Undo starts.
  if (result == NO_ERROR) result = changeFile->Seek(VFile::kFromCurrent, DChangeFile::kPairSize);
  return DChangeFile::Damaged(result);
}

BrmResult DListObject::FlushChangeFile() { return changes.Flush(); }

BrmResult DListObject::ResetChangeFile() { return changes.Reset(); }

BrmResult DListObject::TruncateChangeFile() { return changes.Truncate(); }

// Closes the change file alone; tracking and the data kind keep their values.
BrmResult DListObject::UnLoad(bool remove) { return changes.Close(remove); }

}  // namespace lettrino
