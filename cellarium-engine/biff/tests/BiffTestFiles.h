// Workbook files for the record tests: the workbook stream of a compound file read into memory, a
// stream saved as a compound file through the engine's writer, and the Python oracle's view.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/io/OleFile.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

inline std::vector<uint16_t> WideName(const char* name) {
  std::vector<uint16_t> w;
  for (const char* p = name; *p; ++p) w.push_back(static_cast<uint8_t>(*p));
  w.push_back(0);
  return w;
}

// The "Workbook" stream of a compound file image; false when there is none.
inline bool WorkbookStreamOf(const Bytes& image, Bytes* out) {
  MemStream file;
  file.bytes = image;
  ole_open_params params{file.Io(false), SystemMem(), false};
  ole_file* ole = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &ole, &root) != NO_ERROR) return false;
  bool ok = false;
  for (const char* name : {"Workbook", "WORKBOOK", "workbook"}) {
    ole_dir_entry entry;
    ole_stream* stream = nullptr;
    if (ole_find_entry(root, WideName(name).data(), &entry) != NO_ERROR) continue;
    if (ole_open_stream(root, &entry, &stream) != NO_ERROR) break;
    out->resize(ole_get_stream_size(stream));
    brm_io io;
    ole_get_stream_io(stream, &io);
    ok = io_read_exact(&io, out->data(), static_cast<unsigned>(out->size()), 0) == NO_ERROR;
    ole_close_stream(stream);
    break;
  }
  ole_close_storage(root);
  ole_close(ole);
  return ok;
}

inline bool ReadWorkbookStream(const std::string& path, Bytes* out) {
  Bytes image;
  return ReadFileBytes(path, &image) && WorkbookStreamOf(image, out);
}

// Saves the stream as "Workbook" of a new compound file.
inline bool SaveWorkbookFile(const Bytes& stream, const std::string& path) {
  MemStream file;
  ole_open_params params{file.Io(true), SystemMem(), true};
  ole_file* ole = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &ole, &root) != NO_ERROR) return false;
  ole_stream* out = nullptr;
  bool ok = ole_create_stream(root, WideName("Workbook").data(), &out) == NO_ERROR;
  if (ok) {
    BrmResult error = NO_ERROR;
    ok = ole_write_stream(out, stream.data(), static_cast<unsigned>(stream.size()), 0, &error) == stream.size();
    ole_close_stream(out);
  }
  ole_close_storage(root);
  ole_close(ole);
  return ok && WriteFileBytes(path, file.bytes);
}

inline std::string FixtureDir() { return SourceDir() + "/cellarium-engine/biff/tests/fixtures"; }
inline std::string OracleScript() { return SourceDir() + "/cellarium-engine/biff/tests/xls_oracle.py"; }

// What xlrd reads from a file: sheet names and every cell (see xls_oracle.py).
inline std::string OracleCells(const std::string& path) {
  std::string out;
  int status = RunPython(OracleScript(), {"cells", path}, &out);
  return status == 0 ? out : "oracle failed: " + out;
}

}  // namespace officina::test
