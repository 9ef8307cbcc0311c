// Writing the three stream copies of an open binary document back into a compound file: the file
// the save road made beside the target holds a byte copy of the document, whose "WordDocument", table
// and "Data" streams are replaced here by the working copies. A protected document is written
// encrypted under a fresh salt: each copy is encrypted into a private scratch working file, which
// becomes the stream; the working copies themselves stay plain whatever happens. The written file must
// open again before it replaces the document.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/doc/SavedCopyCheck.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/workfile/WorkingFile.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace word_model_stream_save {

// A save needs this much room beyond the streams' growth.
constexpr int64_t kSaveSpareBytes = 1024;

// The size of a stream of the document's root storage; 0 for a stream it does not have.
BrmResult StoredStreamSize(DHandleStruct* root, const char* name, int64_t* size) {
  *size = 0;
  DHandleStruct* stream = nullptr;
  BrmResult rc = OpenDocStream(root, name, &stream);
  if (rc == oleErrNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  *size = static_cast<int64_t>(OleGetStreamSize(stream));
  OleCloseStream(&stream);
  return NO_ERROR;
}

BrmResult CopySize(DStream* copy, int64_t* size) {
  *size = 0;
  if (copy == nullptr) return NO_ERROR;
  unsigned bytes = 0;
  BrmResult rc = copy->GetSize(&bytes);
  *size = bytes;
  return rc;
}

// The RC4 keystream over bytes at stream offset `at` (a block boundary), a new block key at every
// 512-byte boundary.
BrmResult EncryptRange(const DDocEncryption& key, uint32_t at, uint8_t* bytes, uint32_t length, encoded_key* state) {
  for (uint32_t done = 0; done < length;) {
    const uint32_t offset = at + done;
    if (offset % DDocEncryption::kBlockSize == 0) {
      BrmResult rc = key.MakeKey(offset / DDocEncryption::kBlockSize, state);
      if (rc != NO_ERROR) return rc;
    }
    const uint32_t blockLeft = DDocEncryption::kBlockSize - offset % DDocEncryption::kBlockSize;
    const uint32_t step = length - done < blockLeft ? length - done : blockLeft;
    brmdecode(bytes + done, step, state->state);
    done += step;
  }
  return NO_ERROR;
}

// Copies source into target (both open) encrypted; the first `plain` bytes are written as header
// holds them instead (a null header keeps the source's).
BrmResult EncryptCopy(const DDocEncryption& key, VFile* source, VFile* target, uint32_t plain, const uint8_t* header) {
  unsigned size = 0;
  BrmResult rc = source->GetFileSize(&size);
  if (rc == NO_ERROR && size < plain) rc = wdmErrFileNotRecognized;
  if (rc != NO_ERROR) return rc;
  unsigned capacity = kDocCopyBuffer;
  auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
  if (buffer == nullptr) buffer = static_cast<uint8_t*>(std::malloc(capacity = kDocCopyBufferSmall));
  if (buffer == nullptr) return wdmErrMemoryError;
  encoded_key state;
  // Buffers are whole blocks long, so each one starts a block and takes a fresh key.
  capacity -= capacity % DDocEncryption::kBlockSize;
  uint8_t kept[kDocPlainMainBytes > kDocPlainTableBytes ? kDocPlainMainBytes : kDocPlainTableBytes] = {};
  rc = source->Seek(0u);
  if (rc == NO_ERROR) rc = target->Seek(0u);
  for (unsigned done = 0; rc == NO_ERROR && done < size;) {
    const unsigned step = size - done < capacity ? size - done : capacity;
    unsigned count = 0;
    rc = source->Read(step, buffer, &count);
    if (rc == NO_ERROR && count != step) rc = vfileErrEOF;
    if (rc == NO_ERROR && done == 0) std::memcpy(kept, header != nullptr ? header : buffer, plain);
    if (rc == NO_ERROR) rc = EncryptRange(key, done, buffer, step, &state);
    if (rc == NO_ERROR && done == 0) std::memcpy(buffer, kept, plain);
    if (rc == NO_ERROR) rc = target->Write(step, buffer, &count);
    if (rc == NO_ERROR && count != step) rc = vfileErrOutOfStorageSpace;
    done += step;
  }
  explicit_bzero(&state, sizeof state);
  std::free(buffer);
  return rc;
}

}  // namespace word_model_stream_save

using namespace word_model_stream_save;

const char* DWordModel::TableStreamName() const { return tableStream == 1 ? "1Table" : "0Table"; }

BrmResult DWordModel::ModelSpecificSave(VFile* file, unsigned char replace, unsigned* check) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (copies.main == nullptr || copies.table == nullptr) return generalErrNotInitialized;
  bool open = false;
  BrmResult rc = file->IsOpen(&open);
  if (rc == NO_ERROR && open) rc = file->Close();
  DHandleStruct* root = nullptr;
  if (rc == NO_ERROR) rc = PrepareSaveKey();
  if (rc == NO_ERROR) rc = OleOpenDocFile(file, 1, &root);
  if (rc != NO_ERROR) return rc;
  rc = PerformLowStorageSaveCheck(root, file);
  if (rc == NO_ERROR && replace != 0) {
    rc = OleDeleteStream(root, "WordDocument");
    if (rc == NO_ERROR) rc = OleDeleteStream(root, TableStreamName());
    if (rc == NO_ERROR) {
      rc = OleDeleteStream(root, "Data");
      if (rc == oleErrNotFound) rc = NO_ERROR;
    }
  }
  if (rc == NO_ERROR) rc = WrapStream(root, "WordDocument", copies.main);
  if (rc == NO_ERROR) rc = WrapStream(root, TableStreamName(), copies.table);
  if (rc == NO_ERROR && copies.data != nullptr) rc = WrapStream(root, "Data", copies.data);
  if (rc == NO_ERROR && check != nullptr) {
    uint32_t value = 0;
    rc = GenerateDocChecksum(root, &value);
    if (rc == NO_ERROR) *check = value;
  }
  const BrmResult closed = OleCloseStorage(root);
  return rc != NO_ERROR ? rc : closed;
}

BrmResult DWordModel::CheckSavedCopy(VFile* written) {
  if ((protectionFlags & kProtectEncrypted) != 0) return NO_ERROR;
  return CheckSavedCopyOpens(written, GetPlatformExtender());
}

BrmResult DWordModel::PerformLowStorageSaveCheck(DHandleStruct* root, VFile* file) {
  int64_t stored[3] = {}, copied[3] = {};
  BrmResult rc = StoredStreamSize(root, "WordDocument", &stored[0]);
  if (rc == NO_ERROR) rc = StoredStreamSize(root, TableStreamName(), &stored[1]);
  if (rc == NO_ERROR && copies.data != nullptr) rc = StoredStreamSize(root, "Data", &stored[2]);
  if (rc == NO_ERROR) rc = CopySize(copies.main, &copied[0]);
  if (rc == NO_ERROR) rc = CopySize(copies.table, &copied[1]);
  if (rc == NO_ERROR) rc = CopySize(copies.data, &copied[2]);
  if (rc != NO_ERROR) return rc;
  const int64_t growth = (copied[0] - stored[0]) + (copied[1] - stored[1]) + (copied[2] - stored[2]);
  if (growth <= 0) return NO_ERROR;
  IPlatformExtender* extender = GetPlatformExtender();
  if (extender == nullptr) return generalErrNotInitialized;
  uint32_t free = 0;
  rc = extender->GetFreeDiskSpace(file, &free);
  if (rc != NO_ERROR) return rc;
  return static_cast<int64_t>(free) < growth + kSaveSpareBytes ? wdmErrLowStorageCannotSave : NO_ERROR;
}

BrmResult DWordModel::WrapStream(DHandleStruct* root, const char* name, DStream* copy) {
  if (root == nullptr || name == nullptr || copy == nullptr) return generalErrInvalidParameter;
  if (!encryption.HasKey()) return OleCreateStream(root, name, copy->GetFile());
  if (!savingKey.HasKey()) return generalErrNotInitialized;
  uint32_t plain = 0;
  uint8_t header[kDocPlainTableBytes];
  const uint8_t* replacement = nullptr;
  if (std::strcmp(name, "WordDocument") == 0) plain = kDocPlainMainBytes;
  if (std::strcmp(name, TableStreamName()) == 0) {
    plain = kDocPlainTableBytes;
    savingKey.GetHeader(header);
    replacement = header;
  }
  // The scratch copy takes the name recovery uses only while it opens a document: a save cut short
  // leaves nothing that purging the document's working files would not remove.
  VFile scratch;
  BrmResult rc = CreateWorkingFile(GetPlatformExtender(), &scratch, "recovery.brm", documentId);
  if (rc == NO_ERROR) rc = scratch.Open(VFile::kReadWrite);
  if (rc == NO_ERROR) rc = EncryptCopy(savingKey, copy->GetFile(), &scratch, plain, replacement);
  if (rc == NO_ERROR) rc = OleCreateStream(root, name, &scratch);
  CloseWorkingFile(GetPlatformExtender(), &scratch, true);
  return rc;
}

BrmResult DWordModel::PrepareSaveKey() {
  savingKey.Clear();
  if (!encryption.HasKey()) return NO_ERROR;
  return encryption.MakeSuccessor(&savingKey);
}

void DWordModel::DocumentSaved() {
  if (savingKey.HasKey()) encryption.TakeOver(&savingKey);
  savingKey.Clear();
}
}  // namespace lettrino
