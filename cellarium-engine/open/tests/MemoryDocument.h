// A document held in memory behind an opening pool, with a private working folder: what tests and
// benchmarks open workbooks through.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "testsupport/TestSupport.h"

namespace open_test {

inline std::vector<uint16_t> Wide(const std::string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

struct Document {
  std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide_dir = Wide(dir);
  officina::test::MemStream file;
  xls_pool pool{};

  Document() {
    pool.working_directory = wide_dir.data();
    pool.name_temp_file = cel_os_name_temp_file;
    pool.mem = officina::test::SystemMem();
  }
  bool Load(const std::string& path) {
    pool.document = file.Io(false);
    return officina::test::ReadFileBytes(path, &file.bytes);
  }
  // Files left in the working folder.
  size_t WorkingFiles() const {
    size_t count = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        count += e->d_name[0] != '.' ? 1 : 0;
      }
      ::closedir(d);
    }
    return count;
  }
};

}  // namespace open_test
