/*
 * Keeps a log file of records whose entries sit between two pairs of change number and entry
 * count. Once Open or Adopt has bound a VFile, a change runs through StartRecord, then BeginEntry
 * before and EntryWritten after each entry, then EndRecord, which fills in the leading pair and
 * appends the trailing one. recordOpen, recordPosition and entries describe the single record
 * being written. SeekToChange finds a record by walking the file from its start.
 */
#include "lettrino-engine/store/DChangeFile.h"

#include <new>

#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lettrino {

DChangeFile::~DChangeFile() { delete file; }

// The prefix is kept as a bare pointer and must stay valid for later Open calls, while the name is
// copied; a null name becomes empty because std::string cannot be assigned from null.
void DChangeFile::Place(IPlatformExtender* placeExtender, const char* placePrefix, const char* placeName) {
  extender = placeExtender;
  prefix = placePrefix;
  name = placeName != nullptr ? placeName : "";
}

BrmResult DChangeFile::Open(bool create) {
  if (extender == nullptr) return generalErrNotInitialized;
  if (file == nullptr) file = new (std::nothrow) VFile;
  if (file == nullptr) return wdmErrMemoryError;
  BrmResult result = OpenWorkingFile(extender, file, name.c_str(), prefix, create);
  // Success alone does not prove that a file was opened, so open is set only after IsOpen confirms
  // it and the buffer size is accepted.
  bool isOpen = false;
  if (result == NO_ERROR) result = file->IsOpen(&isOpen);
  if (result != NO_ERROR || !isOpen) return result;
  result = file->SetBufferSize(bufferSize);
  if (result == NO_ERROR) open = true;
  return result;
}

BrmResult DChangeFile::Adopt(VFile* adopted) {
  if (adopted == nullptr) return generalErrNULLPointer;
  // The file held so far is closed, with its working file kept, and then deleted, so adopted must
  // not be that same object.
  Close(false);
  delete file;
  file = adopted;
  open = true;
  return file->SetBufferSize(bufferSize);
}

BrmResult DChangeFile::Close(bool remove) {
  if (!open) return NO_ERROR;
  // The state is cleared before the closing call, so a second Close does nothing even if the first
  // one fails.
  open = false;
  recordOpen = false;
  entries = 0;
  // An adopted file may have no working folder behind it.
  if (extender == nullptr) return file->Close();
  return CloseWorkingFile(extender, file, remove);
}

BrmResult DChangeFile::ChangeNumbers(const DGenericChange* changes, uint32_t* current, uint32_t* count) {
  const DWordState* state = changes != nullptr ? changes->GetWordState() : nullptr;
  if (state == nullptr) return generalErrNotInitialized;
  *current = state->GetCurrentChangeNumber();
  *count = state->GetChangeCount();
  return NO_ERROR;
}

BrmResult DChangeFile::StartRecord(const DGenericChange* changes) {
  recordOpen = false;
  entries = 0;
  if (!open) return NO_ERROR;
  uint32_t current = 0;
  uint32_t count = 0;
  BrmResult result = ChangeNumbers(changes, &current, &count);
  // With current 5 and count 7, two changes were undone and the file is cut; the position must
  // already stand where their records begin.
  if (result != NO_ERROR || current == count) return result;
  return Truncate();
}

BrmResult DChangeFile::BeginEntry() {
  if (!open) return generalErrNotInitialized;
  if (recordOpen) return NO_ERROR;
  unsigned position = 0;
  BrmResult result = file->Tell(&position);
  if (result == NO_ERROR) result = file->WriteUInt32(kPlaceholder);
  if (result == NO_ERROR) result = file->WriteUInt32(kPlaceholder);
  if (result != NO_ERROR) return result;
  // Remembered only after both placeholder words are written, so a failed write leaves no record
  // open.
  recordPosition = position;
  recordOpen = true;
  return NO_ERROR;
}

BrmResult DChangeFile::ForgetEntries(uint32_t count) {
  if (count > entries) return generalErrInvalidParameter;
  entries -= count;
  // With 3 entries, taking back 2 keeps the record open; taking back all 3 moves to
  // recordPosition, before the leading pair.
  if (entries > 0 || !recordOpen) return NO_ERROR;
  recordOpen = false;
  return file->Seek(recordPosition);
}

BrmResult DChangeFile::EndRecord(const DGenericChange* changes) {
  // The decision and the count are taken before the state is cleared, so a failure further down
  // cannot leak this record into the next change.
  const bool close = open && recordOpen && entries > 0;
  const uint32_t count = entries;
  recordOpen = false;
  entries = 0;
  if (!close) return NO_ERROR;
  uint32_t current = 0;
  uint32_t total = 0;
  unsigned end = 0;
  BrmResult result = ChangeNumbers(changes, &current, &total);
  if (result == NO_ERROR) result = file->Tell(&end);
  // For change 12 with 3 entries, 12 and 3 replace the placeholders and 3 and 12 follow the
  // entries. The mirrored order lets a reader stepping back from the end meet the change number
  // first.
  if (result == NO_ERROR) result = file->Seek(recordPosition);
  if (result == NO_ERROR) result = file->WriteUInt32(current);
  if (result == NO_ERROR) result = file->WriteUInt32(count);
  if (result == NO_ERROR) result = file->Seek(end);
  if (result == NO_ERROR) result = file->WriteUInt32(count);
  if (result == NO_ERROR) result = file->WriteUInt32(current);
  return result;
}

BrmResult DChangeFile::SeekToChange(uint32_t changeNumber, const std::function<BrmResult()>& skipEntry) {
  if (!open) return NO_ERROR;
  BrmResult result = file->Seek(0u);
  if (result != NO_ERROR || changeNumber == 0) return result;
  while (true) {
    uint32_t number = 0;
    uint32_t count = 0;
    result = file->ReadUInt32(&number);
    // The number just read is given back, so the position is the record's start. An unclosed
    // record's placeholder compares as a very large number and therefore also stops the search
    // here.
    if (result == NO_ERROR && number >= changeNumber) return StepBack(4);
    if (result == NO_ERROR) result = file->ReadUInt32(&count);
    for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) result = skipEntry();
    // Passes the trailing pair to reach the next record.
    if (result == NO_ERROR) result = file->Seek(VFile::kFromCurrent, kPairSize);
    // The end of the file ends the search: the position is the end.
    if (result == vfileErrEOF) return file->Seek(VFile::kFromEnd, 0);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DChangeFile::StepBack(uint32_t bytes) {
  unsigned position = 0;
  BrmResult result = file->Tell(&position);
  if (result != NO_ERROR) return result;
  // Keeps the unsigned subtraction below from wrapping.
  if (position < bytes) return wdmErrUnknown;
  return file->Seek(position - bytes);
}

BrmResult DChangeFile::Flush() { return open ? file->FlushBuffer() : NO_ERROR; }

BrmResult DChangeFile::Reset() {
  if (!open) return NO_ERROR;
  BrmResult result = file->SetFileSize(0);
  return result == NO_ERROR ? file->Seek(0u) : result;
}

BrmResult DChangeFile::Truncate() { return open ? TruncateFile(file) : NO_ERROR; }

BrmResult DChangeFile::Damaged(BrmResult result) { return result == vfileErrEOF ? wdmErrUnknown : result; }

}  // namespace lettrino
