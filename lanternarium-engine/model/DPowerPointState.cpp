/*
 * Keeps the header values both in memory and in the file: the getters answer from memory, while
 * each setter changes its member and writes just that field at its fixed offset. Init has to open
 * the file before the other calls can reach it, and UnInit closes it again. The temporary-file id,
 * the recoverable ids and the view state have no member and are read from the file on every call.
 * Since the view state record sits right behind the last id, ids are added or cleared before
 * WriteViewState, not after it.
 */
#include "lanternarium-engine/model/DPowerPointState.h"

#include <new>

#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"

namespace lanternarium {

namespace {

constexpr uint32_t kStateOffset = 4;
constexpr uint32_t kEditOffsetOffset = 6;
constexpr uint32_t kEditGuidOffset = 10;
constexpr uint32_t kNextSlideIdOffset = 14;
constexpr uint32_t kTempFileIdOffset = 18;
constexpr uint32_t kCountOffset = 22;
constexpr uint32_t kIdsOffset = 26;
// The header ends with the next slide id, 14 + 4 = 18, which is also where the temporary-file id
// begins.
constexpr unsigned kHeaderSize = 18;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Shifting out the low byte first fixes the file's byte order whatever the machine's own is: 200
// is stored as C8 00 00 00.
void Put32(uint8_t* at, uint32_t value) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Each byte is widened before its shift, because a byte of 0x80 or more moved up by 24 would not
// fit a signed int.
uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

// Closes without discarding; emptying or removing the working file is left to UnInit.
DPowerPointState::~DPowerPointState() {
  if (file != nullptr) file->Close();
  delete file;
}

BrmResult DPowerPointState::Init(IPlatformModelExtender* modelExtender, const char* prefix, bool create,
                                 bool writeHeader) {
  if (modelExtender == nullptr || prefix == nullptr) return generalErrInvalidParameter;
  // A VFile left from an earlier Init is used again; the destructor frees it.
  if (file == nullptr) file = new (std::nothrow) VFile();
  if (file == nullptr) return ssdmErrMemoryError;
  BrmResult rc = OpenWorkingFile(modelExtender, file, kFileName, prefix, create);
  if (rc != NO_ERROR) return rc;
  // Kept for UnInit, which hands it to CloseWorkingFile, so the extender must outlive the open
  // file. It is not owned here.
  extender = modelExtender;
  if (!create) {
    uint8_t header[kHeaderSize];
    rc = ReadAt(0, header, sizeof header);
    // The result is tested first because the buffer is uninitialised until a read succeeds. A
    // mismatch returns before the members are touched, so they keep their earlier values.
    if (rc != NO_ERROR || Get32(header) != kPptSavedStateVersion) return ssdmErrSavedStateVersion;
    state = static_cast<uint16_t>(header[4] | header[5] << 8);
    editOffset = Get32(header + 6);
    editGuid = Get32(header + 10);
    nextSlideId = Get32(header + 14);
  }
  // For a created file this writes whatever the members hold at this point, the defaults unless
  // setters ran before.
  return writeHeader ? Flush() : NO_ERROR;
}

BrmResult DPowerPointState::Flush() {
  uint8_t header[kHeaderSize];
  Put32(header, kPptSavedStateVersion);
  Put16(header + kStateOffset, state);
  Put32(header + kEditOffsetOffset, editOffset);
  Put32(header + kEditGuidOffset, editGuid);
  Put32(header + kNextSlideIdOffset, nextSlideId);
  return WriteAt(0, header, sizeof header);
}

// A file that was never made, or is already closed, counts as success, so a second call does
// nothing.
BrmResult DPowerPointState::UnInit(bool discard) {
  if (file == nullptr) return NO_ERROR;
  bool open = false;
  if (file->IsOpen(&open) != NO_ERROR || !open) return NO_ERROR;
  return CloseWorkingFile(extender, file, discard);
}

BrmResult DPowerPointState::SetState(PptSaveState value) {
  state = value;
  uint8_t bytes[2];
  Put16(bytes, value);
  return WriteAt(kStateOffset, bytes, sizeof bytes);
}

BrmResult DPowerPointState::SetEditOffset(uint32_t value) {
  editOffset = value;
  return WriteWord(kEditOffsetOffset, value);
}

BrmResult DPowerPointState::SetEditGuid(uint32_t value) {
  editGuid = value;
  return WriteWord(kEditGuidOffset, value);
}

BrmResult DPowerPointState::SetNextSlideId(uint32_t value) {
  nextSlideId = value;
  return WriteWord(kNextSlideIdOffset, value);
}

BrmResult DPowerPointState::WriteWord(uint32_t offset, uint32_t value) {
  uint8_t bytes[4];
  Put32(bytes, value);
  return WriteAt(offset, bytes, sizeof bytes);
}

BrmResult DPowerPointState::GetNextTempFileID(uint32_t* id) {
  if (id == nullptr) return generalErrInvalidParameter;
  uint8_t bytes[4] = {};
  BrmResult rc = ReadAt(kTempFileIdOffset, bytes, sizeof bytes);
  uint32_t stored = Get32(bytes);
  // The file ends before this id was ever stored. Sizing it to 22 bytes makes room for exactly the
  // four bytes at 18 that are written below.
  if (rc == vfileErrEOF) {
    stored = 0;
    rc = file->SetFileSize(kCountOffset);
  }
  if (rc != NO_ERROR) return rc;
  // A stored 0 gives 200 and a stored 200 gives 201; the largest value starts again at 200 instead
  // of wrapping to 0.
  const uint32_t next = stored >= kFirstTempFileId && stored != UINT32_MAX ? stored + 1 : kFirstTempFileId;
  rc = WriteWord(kTempFileIdOffset, next);
  if (rc == NO_ERROR) *id = next;
  return rc;
}

BrmResult DPowerPointState::ReadCount(uint32_t* count) {
  *count = 0;
  uint8_t bytes[4];
  BrmResult rc = ReadAt(kCountOffset, bytes, sizeof bytes);
  if (rc == vfileErrEOF) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  unsigned size = 0;
  rc = file->GetFileSize(&size);
  if (rc != NO_ERROR) return rc;
  const uint32_t stored = Get32(bytes);
  // The size test keeps the unsigned subtraction from wrapping. A 34-byte file has room for (34 -
  // 26) / 4 = 2 ids, so a stored 3 is refused. The accepted count also keeps 26 + 4 x count within
  // the file size, so callers can compute offsets from it without overflow.
  const uint32_t room = size > kIdsOffset ? (size - kIdsOffset) / 4 : 0;
  if (stored > room) return oleErrCorruptFile;
  *count = stored;
  return NO_ERROR;
}

BrmResult DPowerPointState::GetRecoverableFileCount(uint32_t* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  return ReadCount(count);
}

BrmResult DPowerPointState::AddRecoverableFile(uint32_t id) {
  uint32_t count = 0;
  BrmResult rc = ReadCount(&count);
  if (rc != NO_ERROR) return rc;
  // The new id goes behind the existing ones: with two stored, the count becomes 3 and the id
  // lands at 26 + 8 = 34.
  rc = WriteWord(kCountOffset, count + 1);
  return rc != NO_ERROR ? rc : WriteWord(kIdsOffset + 4 * count, id);
}

BrmResult DPowerPointState::GetRecoverableIDatIndex(uint32_t index, uint32_t* id) {
  if (id == nullptr) return generalErrInvalidParameter;
  uint32_t count = 0;
  BrmResult rc = ReadCount(&count);
  if (rc != NO_ERROR) return rc;
  if (index >= count) return generalErrIndexOutOfRange;
  uint8_t bytes[4];
  rc = ReadAt(kIdsOffset + 4 * index, bytes, sizeof bytes);
  if (rc == NO_ERROR) *id = Get32(bytes);
  return rc;
}

BrmResult DPowerPointState::ClearRecoverableFileCount() {
  BrmResult rc = WriteWord(kCountOffset, 0);
  // Reached only after the count was written, which also proves that file is not null.
  if (rc == NO_ERROR) rc = file->SetFileSize(kIdsOffset);
  return rc;
}

BrmResult DPowerPointState::GetDataLength(uint32_t* length) {
  if (length == nullptr) return generalErrInvalidParameter;
  uint32_t count = 0;
  const BrmResult rc = ReadCount(&count);
  if (rc != NO_ERROR) return rc;
  *length = kIdsOffset + 4 * count;
  return NO_ERROR;
}

BrmResult DPowerPointState::WriteViewState(const uint8_t record[kPresViewStateSize]) {
  if (record == nullptr) return generalErrInvalidParameter;
  uint32_t at = 0;
  // The position follows from the current count, so reading finds the record only while the count
  // is the same as when it was written.
  const BrmResult rc = GetDataLength(&at);
  return rc != NO_ERROR ? rc : WriteAt(at, record, kPresViewStateSize);
}

BrmResult DPowerPointState::ReadViewState(uint8_t record[kPresViewStateSize]) {
  if (record == nullptr) return generalErrInvalidParameter;
  uint32_t at = 0;
  const BrmResult rc = GetDataLength(&at);
  return rc != NO_ERROR ? rc : ReadAt(at, record, kPresViewStateSize);
}

BrmResult DPowerPointState::WriteAt(uint32_t offset, const void* bytes, unsigned size) {
  if (file == nullptr) return generalErrFileNotOpen;
  unsigned written = 0;
  BrmResult rc = file->Seek(offset);
  if (rc == NO_ERROR) rc = file->Write(size, bytes, &written);
  // Flushed on every write, so that a successful setter has passed its value on from the VFile's
  // buffer.
  if (rc == NO_ERROR) rc = file->FlushBuffer();
  if (rc == NO_ERROR && written != size) rc = vfileErrOutOfStorageSpace;
  return rc;
}

// An end-of-file result goes back unchanged, because ReadCount and GetNextTempFileID take it to
// mean a field not stored yet.
BrmResult DPowerPointState::ReadAt(uint32_t offset, void* bytes, unsigned size) {
  if (file == nullptr) return generalErrFileNotOpen;
  unsigned got = 0;
  return file->ReadAt(offset, size, bytes, &got);
}

}  // namespace lanternarium
