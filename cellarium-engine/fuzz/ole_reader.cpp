// Fuzzes the engine's compound-file reader (and its writer on the damaged file): every input must
// give a result code, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

using officina::test::MemStream;

// Walks at most 64 directory entries and skips those that do not open, so a damaged entry does not
// hide the ones after it.
void ReadEverything(ole_storage* root) {
  std::vector<uint8_t> buffer(1 << 16);
  ole_dir_entry entry;
  for (unsigned k = 0; k < 64 && ole_get_dir(root, k, &entry) == NO_ERROR; ++k) {
    ole_stream* stream = nullptr;
    if (ole_open_stream(root, &entry, &stream) != NO_ERROR) continue;
    unsigned size = ole_get_stream_size(stream);
    BrmResult error = NO_ERROR;
    // The size comes from the input and may be huge, so reading stops after 4 MiB a stream, or at
    // the first read that returns nothing.
    for (unsigned at = 0; at < size && at < (4u << 20); at += static_cast<unsigned>(buffer.size())) {
      if (ole_read_stream(stream, buffer.data(), static_cast<unsigned>(buffer.size()), at, &error) == 0) break;
    }
    // For a stream above 100 bytes this asks for 50 bytes beyond its end.
    ole_read_stream(stream, buffer.data(), 100, size > 100 ? size - 50 : 0, &error);
    ole_close_stream(stream);
  }
}

void Edit(ole_storage* root) {
  static const uint16_t kName[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};
  static const uint16_t kNew[] = {'N', 'e', 'w', 0};
  ole_delete_stream(root, kName);
  ole_stream* stream = nullptr;
  if (ole_create_stream(root, kNew, &stream) != NO_ERROR) return;
  uint8_t data[700];
  std::memset(data, 0x5A, sizeof data);
  BrmResult error = NO_ERROR;
  ole_write_stream(stream, data, sizeof data, 0, &error);
  // The stream grows from 700 to 5000 bytes, across the 4096 at which compound files switch from
  // small to regular sectors; the next write ends at 5200, and the cut to 100 crosses back.
  ole_change_stream_size(stream, 5000);
  ole_write_stream(stream, data, sizeof data, 4500, &error);
  ole_change_stream_size(stream, 100);
  ole_close_stream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  MemStream bytes{std::vector<uint8_t>(data, data + size)};
  bytes.limit = 64u << 20;
  ole_open_params params{};
  params.file = bytes.Io();
  cel_os_get_mem(&params.mem);
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &file, &root) != NO_ERROR) return 0;
  ReadEverything(root);
  Edit(root);
  // A second pass reads the structure that the edits left behind.
  ReadEverything(root);
  ole_close_storage(root);
  ole_close(file);
  return 0;
}
