/*
 * Builds change records in memory and moves them to and from a log file of fixed-size records.
 * BeginChange, the text or format methods and then EndChange produce one record, while
 * SeekToChange and the load methods bring stored records back into the same fields. Because
 * building and loading share those fields, a load during an open change overwrites the record
 * being built. A log file has to be bound through Load or BindLogFile before records can be
 * written or read.
 */
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <new>

#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace generic_change {

// The three masks split one 16-bit word without overlap. The kind gets five bits, so a value above
// 31 would lose its upper part when stored.
constexpr uint16_t kStoryMask = 0x0007;
constexpr uint16_t kKindMask = 0x00F8;
constexpr uint16_t kFlagMask = 0xFF00;

}  // namespace generic_change

DGenericChange::DGenericChange() = default;

DGenericChange::~DGenericChange() { delete logFile; }

BrmResult DGenericChange::Load(DDomainManager* domains, IPlatformExtender* platformExtender, const char* idText,
                               unsigned resumeChange, bool newFiles) {
  if (platformExtender == nullptr) return generalErrInvalidParameter;
  domainManager = domains;
  extender = platformExtender;
  auto* file = new (std::nothrow) VFile();
  if (file == nullptr) return wdmErrMemoryError;
  BrmResult result = OpenWorkingFile(extender, file, kFileName, idText, newFiles);
  bool open = false;
  if (result == NO_ERROR) result = file->IsOpen(&open);
  // A successful call can still leave the file closed, which counts as a failure here because the
  // log cannot work without its file.
  if (result == NO_ERROR && !open) result = generalErrItemNotFound;
  if (result != NO_ERROR) {
    delete file;
    return result;
  }
  // From here the log owns the file, so it must not be deleted on this path even when binding
  // fails.
  return BindLogFile(file, resumeChange);
}

BrmResult DGenericChange::UnLoad(bool remove) {
  if (logFile == nullptr) return NO_ERROR;
  BrmResult result = CloseWorkingFile(extender, logFile, remove);
  delete logFile;
  logFile = nullptr;
  return result;
}

uint32_t DGenericChange::GetCurrentChangeNumber() const {
  return wordState != nullptr ? wordState->GetCurrentChangeNumber() : 0;
}

uint32_t DGenericChange::GetChangeCount() const { return wordState != nullptr ? wordState->GetChangeCount() : 0; }

BrmResult DGenericChange::BindLogFile(VFile* file, unsigned resumeChange) {
  delete logFile;
  logFile = file;
  if (logFile == nullptr) return generalErrInvalidParameter;
  BrmResult result = logFile->SetBufferSize(kLogBufferSize);
  if (result != NO_ERROR) return result;
  return SeekToChange(resumeChange);
}

BrmResult DGenericChange::BeginChange() {
  // The counts and flags are not reset here; the clearing in EndChange is what leaves them empty
  // for the next record.
  inChange = true;
  story = domainManager != nullptr ? static_cast<signed char>(domainManager->GetCurrentDomain()) : kNoStory;
  return NO_ERROR;
}

BrmResult DGenericChange::BeginChangeRun() {
  inRun = true;
  BrmResult result = BeginChange();
  SetFlag(kFirstOfRun, true);
  return result;
}

void DGenericChange::AddText(int id, unsigned position, unsigned count) {
  // The first edit of a record fixes its start and text box; later ones just add to the counts.
  if (!HasStart()) {
    start = position;
    textboxId = id;
  }
  added += count;
}

// Characters typed in this same record are taken back first; only the rest counts as removed.
void DGenericChange::RemoveText(int id, unsigned from, unsigned to) {
  if (!HasStart()) {
    // A record that opens with a removal starts at the upper end of the removed text. Removing 10
    // to 15 gives start 15 and removed 5; typing 3 characters and then removing 2 leaves added at
    // 1 and removed still at 5.
    start = to;
    textboxId = id;
  }
  const unsigned count = to > from ? to - from : 0;
  const unsigned untyped = count < added ? count : added;
  added -= untyped;
  removed += count - untyped;
}

void DGenericChange::FormatText(int id, unsigned from, unsigned to) {
  // The kind must be set before this call, or the range is ignored. For formatting, removed holds
  // the end position of the range and not a count.
  if (!IsFormattingChange(kind)) return;
  start = from;
  removed = to;
  added = 0;
  textboxId = id;
}

void DGenericChange::SetFlag(Flag flag, bool on) {
  if (on)
    flags = static_cast<uint16_t>(flags | flag);
  else
    flags = static_cast<uint16_t>(flags & ~flag);
}

void DGenericChange::EncodeRecord(unsigned char* bytes) const {
  char* out = reinterpret_cast<char*>(bytes);
  put_le32(static_cast<int>(start), out);
  put_le32(textboxId, out + 4);
  put_le32(static_cast<int>(removed), out + 8);
  put_le32(static_cast<int>(added), out + 12);
  // Story 2, kind 3 and both run flags give 0x0002, 0x0018 and 0x0300, stored as 0x031A. The value
  // for no story, 7, fills the three story bits exactly and so comes back unchanged.
  const uint16_t word =
      static_cast<uint16_t>((static_cast<uint16_t>(story) & generic_change::kStoryMask) |
                            ((kind << 3) & generic_change::kKindMask) | (flags & generic_change::kFlagMask));
  put_le16(static_cast<short>(word), out + 16);
}

void DGenericChange::DecodeRecord(const unsigned char* bytes) {
  const char* in = reinterpret_cast<const char*>(bytes);
  start = static_cast<unsigned>(get_le32(in));
  textboxId = get_le32(in + 4);
  removed = static_cast<unsigned>(get_le32(in + 8));
  added = static_cast<unsigned>(get_le32(in + 12));
  const uint16_t word = get_ule16(in + 16);
  story = static_cast<signed char>(word & generic_change::kStoryMask);
  kind = static_cast<uint32_t>((word & generic_change::kKindMask) >> 3);
  flags = static_cast<uint16_t>(word & generic_change::kFlagMask);
}

BrmResult DGenericChange::EndChange() {
  unsigned char bytes[kRecordSize];
  EncodeRecord(bytes);
  // The record is already encoded, so the fields can be cleared before anything can fail; a failed
  // write therefore leaves no half-open change behind.
  ClearCurrentChange();
  inChange = false;
  if (logFile == nullptr) return generalErrNotInitialized;
  unsigned written = 0;
  BrmResult result = logFile->Write(kRecordSize, bytes, &written);
  if (result == NO_ERROR && written != kRecordSize) result = wdmErrFilePositionError;
  return result;
}

BrmResult DGenericChange::EndChangeRun() {
  // The flag has to be set before EndChange encodes the record and clears the flags. If the write
  // fails, inRun stays set.
  SetFlag(kLastOfRun, true);
  BrmResult result = EndChange();
  if (result == NO_ERROR) inRun = false;
  return result;
}

void DGenericChange::ClearCurrentChange() {
  // This start value makes HasStart false, so that the next edit sets the start anew.
  start = kNoStart;
  added = 0;
  removed = 0;
  textboxId = kNoTextbox;
  story = kNoStory;
  kind = kChangeText;
  flags = 0;
}

void DGenericChange::ClearLoadedChange() {
  if (!inChange) ClearCurrentChange();
}

BrmResult DGenericChange::GetFileSize(unsigned* size) const {
  if (logFile == nullptr) return generalErrNotInitialized;
  return logFile->GetFileSize(size);
}

BrmResult DGenericChange::GetPosition(unsigned* position) const {
  if (position == nullptr) return generalErrInvalidParameter;
  if (logFile == nullptr) return generalErrNotInitialized;
  return logFile->Tell(position);
}

// Never past the last whole record: a seek beyond the end would grow the log with empty records.
BrmResult DGenericChange::SeekToChange(unsigned change) {
  unsigned size = 0;
  BrmResult result = GetFileSize(&size);
  if (result != NO_ERROR) return result;
  // A log of 100 bytes holds 5 whole records, so asking for change 8 seeks to byte 90 and the 10
  // odd bytes stay behind the position.
  const unsigned records = size / kRecordSize;
  const unsigned target = change < records ? change : records;
  return logFile->Seek(target * kRecordSize);
}

BrmResult DGenericChange::LoadChange() {
  unsigned size = 0;
  unsigned position = 0;
  BrmResult result = GetFileSize(&size);
  if (result == NO_ERROR) result = logFile->Tell(&position);
  if (result != NO_ERROR) return result;
  // The first test keeps the unsigned subtraction from wrapping. Being at the end is an error
  // here, unlike in LoadNextChange.
  if (position > size || size - position < kRecordSize) return wdmErrFilePositionError;
  unsigned char bytes[kRecordSize];
  unsigned count = 0;
  result = logFile->Read(kRecordSize, bytes, &count);
  if (result != NO_ERROR) return result;
  if (count != kRecordSize) return wdmErrFilePositionError;
  // Decoding waits for a complete read, so a failure leaves the current record as it was.
  DecodeRecord(bytes);
  return NO_ERROR;
}

BrmResult DGenericChange::LoadNextChange() {
  unsigned size = 0;
  unsigned position = 0;
  BrmResult result = GetFileSize(&size);
  if (result == NO_ERROR) result = logFile->Tell(&position);
  if (result != NO_ERROR) return result;
  // With no whole record left this succeeds and changes nothing, so the result alone does not tell
  // whether a record was loaded.
  if (position > size || size - position < kRecordSize) return NO_ERROR;
  return LoadChange();
}

BrmResult DGenericChange::LoadPreviousChange() {
  unsigned position = 0;
  BrmResult result = GetPosition(&position);
  if (result != NO_ERROR) return result;
  if (position < kRecordSize) return NO_ERROR;
  result = logFile->Seek(position - kRecordSize);
  if (result == NO_ERROR) result = LoadChange();
  // Reading moved the position forward again, so it is set back to the record's start. From 54 the
  // call ends at 36, and the next one loads the record before that.
  if (result == NO_ERROR) result = logFile->Seek(position - kRecordSize);
  return result;
}

BrmResult DGenericChange::FlushChangeFile() {
  if (logFile == nullptr) return NO_ERROR;
  return logFile->FlushBuffer();
}

BrmResult DGenericChange::ResetChangeFile() {
  if (logFile == nullptr) return NO_ERROR;
  BrmResult result = logFile->SetFileSize(0);
  if (result == NO_ERROR) result = logFile->Seek(0u);
  return result;
}

BrmResult DGenericChange::TruncateChangeFile() { return TruncateFile(logFile); }

BrmResult DGenericChange::ReadFlagsAt(unsigned offset, uint16_t* word) const {
  unsigned char bytes[2];
  unsigned count = 0;
  // The flags word is the last two bytes of a record, so the record at offset 36 has it at 52. The
  // caller must have made sure that a log file is bound; GetNumberOfCompleteRecords does so
  // through GetFileSize.
  BrmResult result = logFile->ReadAt(offset + kRecordSize - 2, 2, bytes, &count);
  if (result != NO_ERROR) return result;
  if (count != 2) return wdmErrFilePositionError;
  *word = get_ule16(reinterpret_cast<const char*>(bytes));
  return NO_ERROR;
}

BrmResult DGenericChange::GetNumberOfCompleteRecords(unsigned* complete, unsigned limit) {
  if (complete == nullptr) return generalErrInvalidParameter;
  *complete = 0;
  unsigned size = 0;
  BrmResult result = GetFileSize(&size);
  if (result != NO_ERROR) return result;
  unsigned records = size / kRecordSize;
  if (records > limit) records = limit;
  // Searches backwards for the nearest record that closes a run. If records 1 and 3 of 5 do, the
  // answer is 3, or 1 with a limit of 2; with none it stays 0.
  for (unsigned index = records; index > 0; --index) {
    uint16_t word = 0;
    result = ReadFlagsAt((index - 1) * kRecordSize, &word);
    if (result != NO_ERROR) return result;
    if ((word & kLastOfRun) != 0) {
      *complete = index;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

}  // namespace lettrino
