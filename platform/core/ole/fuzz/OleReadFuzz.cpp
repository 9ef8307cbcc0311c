// Opens arbitrary bytes as a compound file and reads every storage and stream of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace {

// Drains the stream in pieces of up to 65536 bytes until an error or a zero count, then seeks and
// reads once more, so that reading is also tried after the position has moved.
void ReadStream(DHandleStruct* storage, _oledir* dir) {
  DHandleStruct* stream = nullptr;
  if (OleOpenStream(storage, 0, dir, &stream) != 0) return;
  static std::vector<char> buffer(65536);
  for (;;) {
    unsigned long count = 0;
    if (OleReadStream(stream, buffer.size(), buffer.data(), &count) != 0 || count == 0) break;
  }
  // Both seek results are dropped because a short stream may refuse them; the 1000-byte read then
  // runs from wherever the stream stands.
  OleSeekStream(stream, 2, -1);
  OleSeekStream(stream, 0, 100);
  unsigned long count = 0;
  OleReadStream(stream, 1000, buffer.data(), &count);
  OleCloseStream(&stream);
}

// The depth limit ends the recursion when a damaged tree leads a storage back to itself: storages
// met at depth 32 are skipped.
void Walk(DHandleStruct* storage, int depth) {
  for (unsigned long n = 0;; ++n) {
    _oledir dir;
    if (OleGetElement(storage, n, &dir) != 0) return;
    if (dir.type == 2) {
      ReadStream(storage, &dir);
    } else if (dir.type == 1 && depth < 32) {
      DHandleStruct* sub = nullptr;
      if (OleOpenStorage(storage, 0, &dir, &sub) == 0) {
        Walk(sub, depth + 1);
        OleCloseStorage(sub);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One private temporary file, rewritten for every input.
  static VFile* file = [] {
    VFile* f = new VFile();
    return f->OpenTemp() == 0 && f->Close() == 0 ? f : nullptr;
  }();
  if (file == nullptr || file->Open(VFile::kReadWrite) != 0) return 0;
  // Truncating first keeps the tail of a longer earlier input out of this one.
  const bool written =
      file->SetFileSize(0) == 0 && file->Write(static_cast<unsigned>(size), data, nullptr) == 0;
  file->Close();
  if (!written) return 0;
  DHandleStruct* root = nullptr;
  if (OleOpenDocFile(file, 0, &root) != 0) return 0;
  Walk(root, 0);
  DHandleStruct* stream = nullptr;
  if (OleOpenStreamByName(root, "WordDocument", &stream) == 0) OleCloseStream(&stream);
  OleCloseStorage(root);
  return 0;
}
