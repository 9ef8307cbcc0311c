// Opens arbitrary bytes as a compound file for writing, then adds, replaces and removes streams
// and reads them back: damaged tables must give result codes, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace {

VFile* TempFile() {
  VFile* f = new VFile();
  return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
}

bool Fill(VFile* file, const uint8_t* data, size_t size) {
  if (file->Open(VFile::kReadWrite) != 0) return false;
  const bool written =
      file->SetFileSize(0) == 0 && (size == 0 || file->Write(static_cast<unsigned>(size), data, nullptr) == 0);
  return file->Close() == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VFile* file = TempFile();
  static VFile* content = TempFile();
  if (file == nullptr || content == nullptr || size < 4) return 0;
  // The last four bytes choose the operations and the content; the rest is the file.
  const uint8_t* control = data + size - 4;
  const uint8_t ops = control[0];
  const unsigned contentSize = (unsigned(control[1]) << 8 | control[2]) * 3;
  std::vector<uint8_t> bytes(contentSize, control[3]);
  if (!Fill(file, data, size - 4) || !Fill(content, bytes.data(), bytes.size())) return 0;
  if (content->Open(VFile::kReadOnly) != 0) return 0;
  DHandleStruct* root = nullptr;
  if (OleOpenDocFile(file, 1, &root) == 0) {
    const char* names[] = {"WordDocument", "1Table", "Data", "x"};
    for (int i = 0; i < 4; ++i) {
      const char* name = names[(ops >> (2 * i)) & 3];
      if ((ops >> i) & 1) {
        OleDeleteStream(root, name);
      } else {
        OleCreateStream(root, name, content);
      }
      DHandleStruct* stream = nullptr;
      if (OleOpenStream(root, 0, name, &stream) == 0) {
        static std::vector<char> buffer(65536);
        unsigned long count = 0;
        while (OleReadStream(stream, buffer.size(), buffer.data(), &count) == 0 && count != 0) {
        }
        OleCloseStream(&stream);
      }
    }
    OleCloseStorage(root);
  }
  content->Close();
  return 0;
}
