// The "Workbook" stream of a compound file held in memory, for fuzz targets that feed the record
// layers directly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/os/OsMemory.h"

namespace officina::test {

// The compound file's stream may not grow past limit; at most 4 MB of the workbook stream is read.
// False when the file or the stream cannot be read.
inline bool WorkbookStreamOf(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out) {
  MemStream file{std::vector<uint8_t>(data, data + size)};
  file.limit = limit;
  ole_open_params params{};
  params.file = file.Io();
  cel_os_get_mem(&params.mem);
  ole_file* ole = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &ole, &root) != NO_ERROR) return false;
  static const uint16_t kName[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};
  ole_dir_entry entry;
  ole_stream* stream = nullptr;
  bool ok = false;
  if (ole_find_entry(root, kName, &entry) == NO_ERROR && ole_open_stream(root, &entry, &stream) == NO_ERROR) {
    const unsigned n = std::min<unsigned>(ole_get_stream_size(stream), 4u << 20);
    out->resize(n);
    BrmResult error = NO_ERROR;
    ok = ole_read_stream(stream, out->data(), n, 0, &error) == n;
    ole_close_stream(stream);
  }
  ole_close_storage(root);
  ole_close(ole);
  return ok;
}

}  // namespace officina::test
