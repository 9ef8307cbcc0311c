// The entries of a zip package read whole, for tests that take parts out of real packages.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "package/zip/Unzip.h"

namespace officina::test {

// In package order, each entry whose name keep accepts (every entry without keep) and that reads
// whole with a good CRC; none for a package the reader cannot open.
inline std::vector<std::pair<std::string, std::string>> PackageEntries(const std::string& path,
                                                                       bool (*keep)(const std::string&) = nullptr) {
  std::vector<std::pair<std::string, std::string>> entries;
  BrmZip::unzFile u = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (u == nullptr) return entries;
  for (int r = BrmZip::unzGoToFirstFile(u); r == BrmZip::kZipOk; r = BrmZip::unzGoToNextFile(u)) {
    char name[BrmZip::kMaxLookupName];
    BrmZip::unz_file_info info;
    if (BrmZip::unzGetCurrentFileInfo(u, &info, name, sizeof name, nullptr, 0, nullptr, 0) != BrmZip::kZipOk ||
        info.size_filename >= sizeof name)
      continue;
    name[info.size_filename] = '\0';
    if ((keep != nullptr && !keep(name)) || BrmZip::unzOpenCurrentFile(u) != BrmZip::kZipOk) continue;
    std::string data;
    char buffer[65536];
    int got;
    while (data.size() < (64u << 20) && (got = BrmZip::unzReadCurrentFile(u, buffer, sizeof buffer)) > 0)
      data.append(buffer, static_cast<size_t>(got));
    if (BrmZip::unzCloseCurrentFile(u) == BrmZip::kZipOk) entries.emplace_back(name, std::move(data));
  }
  BrmZip::unzClose(u);
  return entries;
}

}  // namespace officina::test
