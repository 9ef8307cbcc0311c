#include "lettrino-engine/store/tests/support/FakeExtender.h"

#include <cstdio>
#include <new>

#include "platform/core/VFile.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFileStream.h"

namespace lettrino::test {

namespace {
constexpr BrmResult kExtenderNoMemory = 0x07371A01;
constexpr BrmResult kExtenderNullOut = 0x07371A02;
}  // namespace

BrmResult FakeExtender::CreateVFileStream(VFileStream** out) {
  if (out == nullptr) return kExtenderNullOut;
  *out = new (std::nothrow) VFileStream;
  return *out == nullptr ? kExtenderNoMemory : NO_ERROR;
}

BrmResult FakeExtender::CreateVZLibStream(VZlibStream** out) {
  if (out == nullptr) return kExtenderNullOut;
  *out = new (std::nothrow) VZlibStream;
  return *out == nullptr ? kExtenderNoMemory : NO_ERROR;
}

BrmResult FakeExtender::InitWorkingFile(VFile* file, const char* name) {
  if (file == nullptr || name == nullptr) return generalErrNULLPointer;
  return file->Init(PathOf(name).c_str());
}

BrmResult FakeExtender::WorkingFileInUse(VFile* file, bool* inUse) {
  if (file == nullptr || inUse == nullptr) return generalErrNULLPointer;
  *inUse = false;
  bool exists = false;
  BrmResult result = file->Exists(&exists);
  if (result != NO_ERROR || !exists) return result;
  bool open = false;
  file->IsOpen(&open);
  if (!open && (result = file->Open(VFile::kReadOnly)) != NO_ERROR) return result;
  unsigned size = 0;
  result = file->GetFileSize(&size);
  if (!open) file->Close();
  *inUse = size > 0;
  return result;
}

BrmResult FakeExtender::RenameWorkingFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return generalErrNULLPointer;
  return std::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0 ? NO_ERROR : vfileErrFileNotFound;
}

VString::EncodeType FakeExtender::GetDefaultNarrowEncodingTypeForTextFile() {
  return VString::kEncodingUTF8;
}

BrmResult FakeExtender::GetFreeDiskSpace(VFile* file, uint32_t* bytes) {
  (void)file;
  if (bytes == nullptr) return generalErrNULLPointer;
  *bytes = freeSpace;
  return NO_ERROR;
}

bool FakeExtender::IsHeapOverflowError(BrmResult code) {
  return code == generalErrMemoryError || code == vfileErrMemoryError || code == wdmErrMemoryError;
}

bool FakeExtender::IsDiskOverflowError(BrmResult code) { return code == vfileErrOutOfStorageSpace; }

void FakeExtender::PasteProgressDialogUpdate(uint32_t percent, bool* cancel) {
  (void)percent;
  if (cancel != nullptr) *cancel = false;
}

BrmResult FakeExtender::IsEnoughSpace(uint32_t bytes, bool* enough) {
  if (enough == nullptr) return generalErrInvalidParameter;
  *enough = freeSpace >= bytes;
  return NO_ERROR;
}

}  // namespace lettrino::test
