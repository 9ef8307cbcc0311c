// What the command fuzz targets share: a private working folder made once, the replay workbook opened
// from memory through the command executor's open callback, and the journal's open_file line for it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ReplayWorkbook.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsTempFile.h"

namespace replay {

const char16_t kName[] = u"/fuzz/sheets.xls";

// A private working folder under TMPDIR, as the engine's own working files want it.
inline const std::vector<uint16_t>& WorkingFolder() {
  static const std::vector<uint16_t> wide = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/replay-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) abort();
    std::vector<uint16_t> folder(buffer.data(), buffer.data() + pattern.size());
    folder.push_back(0);
    return folder;
  }();
  return wide;
}

// The replay workbook in memory, and the pool the executor's open callback opens it with.
struct Opening {
  officina::test::MemStream file;
  xls_pool pool{};
  Opening() {
    file.bytes.assign(kReplayWorkbook, kReplayWorkbook + sizeof kReplayWorkbook);
    pool.document = file.Io(false);
    pool.working_directory = WorkingFolder().data();
    pool.name_temp_file = cel_os_name_temp_file;
    pool.mem = officina::test::SystemMem();
  }
};

inline BrmResult Open(void* user_data, const uint16_t*, xls_file** wb) {
  auto* opening = static_cast<Opening*>(user_data);
  if (*wb) return NO_ERROR;
  return xls_open(&opening->pool, wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
}

// The journal's first line, UTF-16LE, naming the replay workbook.
inline std::vector<uint8_t> OpenFileLine() {
  const std::u16string line = u"open_file name \"" + std::u16string(kName) + u"\" checksum 0\n";
  std::vector<uint8_t> bytes;
  for (char16_t c : line) bytes.insert(bytes.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
  return bytes;
}

}  // namespace replay
