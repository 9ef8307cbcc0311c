// Opens arbitrary bytes as a Word 97-2003 compound file and takes it as far as its working files go:
// the protection flags, the encryption header and the password "password", the check value, and the
// copies of the three streams into a private folder, which are then removed. Every input must give
// result codes, never a crash or a hang, and the folder must be empty afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DDocEncryption.h"
#include "lettrino-engine/doc/DocStreamCopy.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

constexpr unsigned kCopyBuffer = 60000;
constexpr uint16_t kFlagEncrypted = 0x0100;
constexpr uint16_t kFlagTable1 = 0x0200;

const std::string& Folder() {
  static const std::string folder = officina::test::MakeScratchFolder("doc_working_files");
  return folder;
}

bool FolderEmpty() { return officina::test::IsFolderEmpty(Folder()); }

uint16_t FibFlags(DHandleStruct* root) {
  DHandleStruct* stream = nullptr;
  if (lettrino::OpenDocStream(root, "WordDocument", &stream) != NO_ERROR) return 0;
  char flags[2] = {};
  unsigned long count = 0;
  if (OleSeekStream(stream, 0, 10) != NO_ERROR || OleReadStream(stream, 2, flags, &count) != NO_ERROR) count = 0;
  OleCloseStream(&stream);
  return count == 2 ? static_cast<uint16_t>(get_le16(flags)) : 0;
}

void CopyAndRemove(DHandleStruct* root, const char* stream, const char* copyName,
                   const lettrino::DDocEncryption* encryption, char* buffer) {
  const std::string path = Folder() + "/" + copyName;
  VFile copy;
  if (copy.Init(path.c_str()) != NO_ERROR) return;
  if (copy.Create() == NO_ERROR && copy.Open(VFile::kReadWrite) == NO_ERROR) {
    lettrino::FlattenDocStream(root, &copy, stream, buffer, kCopyBuffer, encryption);
  }
  copy.Close();
  copy.Destroy();
}

void TakeDocument(DHandleStruct* root) {
  static std::vector<char> buffer(kCopyBuffer);
  const uint16_t flags = FibFlags(root);
  const unsigned char table = (flags & kFlagTable1) != 0 ? 1 : 0;
  lettrino::DDocEncryption encryption;
  if ((flags & kFlagEncrypted) != 0 && encryption.GetEncryptionInformation(root, table) == NO_ERROR &&
      encryption.CheckVersion() == NO_ERROR) {
    VString password;
    if (password.Copy("password", VString::kEncodingWindows1252) != NO_ERROR) return;
    encryption.CheckPassword(&password);
  }
  uint32_t check = 0;
  lettrino::GenerateDocChecksum(root, &check);
  CopyAndRemove(root, "WordDocument", "1WdDoc.brm", &encryption, buffer.data());
  CopyAndRemove(root, table == 1 ? "1Table" : "0Table", "1Table.brm", &encryption, buffer.data());
  CopyAndRemove(root, "Data", "1Data.brm", &encryption, buffer.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20) || Folder().empty()) return 0;
  // One private temporary file, rewritten for every input.
  static VFile* file = [] {
    VFile* f = new VFile();
    return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
  }();
  if (file == nullptr || file->Open(VFile::kReadWrite) != 0) return 0;
  const bool written = file->SetFileSize(0) == 0 && file->Write(static_cast<unsigned>(size), data, nullptr) == 0;
  file->Close();
  if (!written) return 0;
  DHandleStruct* root = nullptr;
  if (OleOpenDocFile(file, 0, &root) == NO_ERROR) {
    TakeDocument(root);
    OleCloseStorage(root);
  }
  if (!FolderEmpty()) abort();
  return 0;
}
