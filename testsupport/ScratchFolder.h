// The private scratch folder a fuzz target keeps its working files in, and the check that a run left
// none behind. Header-only: fuzz targets use it without the test programs' support library.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace officina::test {

// A new folder (mode 0700) below $TMPDIR (else /tmp) whose name starts with prefix; "" when none could
// be made.
inline std::string MakeScratchFolder(const char* prefix) {
  const char* tmp = getenv("TMPDIR");
  const std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// True when the folder exists and holds no entry.
inline bool IsFolderEmpty(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

// Writes a fuzz input to a file of its own; false when it cannot be written whole.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = size == 0 || fwrite(data, 1, size, out) == size;
  return fclose(out) == 0 && written;
}

}  // namespace officina::test
