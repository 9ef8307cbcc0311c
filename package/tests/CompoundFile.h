// Builds a compound file holding the given streams, for tests and fuzz targets of the code reading
// encrypted packages.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace officina::test {

// Writes the compound file at path; each stream's content passes through a scratch file beside it.
// False when any step fails.
inline bool BuildCompoundFile(const std::string& path,
                              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& streams) {
  VFile file;
  DHandleStruct* root = nullptr;
  if (file.Init(path.c_str()) != NO_ERROR || file.Create() != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR ||
      OleCreateDocFile(&file, &root) != NO_ERROR) {
    return false;
  }
  bool ok = true;
  const std::string scratch = path + ".stream";
  for (const auto& [name, bytes] : streams) {
    VFile content;
    unsigned count = 0;
    ok = ok && content.Init(scratch.c_str()) == NO_ERROR && content.Create() == NO_ERROR &&
         content.Open(VFile::kReadWrite) == NO_ERROR &&
         (bytes.empty() || content.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &count) == NO_ERROR) &&
         content.Seek(0u) == NO_ERROR && OleCreateStream(root, name.c_str(), &content) == NO_ERROR;
    content.Destroy();
  }
  ok = OleCloseStorage(root) == NO_ERROR && ok;
  file.Close();
  return ok;
}

// The whole named stream of the compound file at path; false when it cannot be read.
inline bool ReadCompoundStream(const std::string& path, const char* name, std::vector<uint8_t>* out) {
  VFile file;
  DHandleStruct* root = nullptr;
  if (file.Init(path.c_str()) != NO_ERROR || OleOpenDocFile(&file, 0, &root) != NO_ERROR) return false;
  DHandleStruct* stream = nullptr;
  bool ok = OleOpenStream(root, 0, name, &stream) == NO_ERROR;
  if (ok) {
    out->assign(OleGetStreamSize(stream), 0);
    unsigned long count = 0;
    ok =
        out->empty() || (OleReadStream(stream, out->size(), reinterpret_cast<char*>(out->data()), &count) == NO_ERROR &&
                         count == out->size());
    OleCloseStream(stream);
  }
  OleCloseStorage(root);
  file.Close();
  return ok;
}

}  // namespace officina::test
