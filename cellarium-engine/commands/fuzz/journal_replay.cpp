// Replays journals as a resumed document would: the open_file line of a small LibreOffice-made
// workbook, then the fuzzed lines, applied through the command executor; then undo and redo walk
// what was applied. Nothing may crash, hang or leak, whatever the lines say.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ReplayWorkbook.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsTempFile.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;
const char16_t kName[] = u"/fuzz/sheets.xls";

// The workbook's file and a private working folder, made once.
struct Fixture {
  std::string dir;
  std::vector<uint16_t> wide_dir;
  Fixture() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/replay-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) abort();
    dir = buffer.data();
    wide_dir.assign(dir.begin(), dir.end());
    wide_dir.push_back(0);
  }
};

struct Opening {
  officina::test::MemStream file;
  xls_pool pool{};
};

BrmResult Open(void* user_data, const uint16_t*, xls_file** wb) {
  auto* opening = static_cast<Opening*>(user_data);
  if (*wb) return NO_ERROR;
  return xls_open(&opening->pool, wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
}

std::vector<uint8_t> OpenFileLine() {
  const std::u16string line = u"open_file name \"" + std::u16string(kName) + u"\" checksum 0\n";
  std::vector<uint8_t> bytes;
  for (char16_t c : line) bytes.insert(bytes.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size > kMaxInput) return 0;
  Opening opening;
  opening.file.bytes.assign(kReplayWorkbook, kReplayWorkbook + sizeof kReplayWorkbook);
  opening.pool.document = opening.file.Io(false);
  opening.pool.working_directory = fixture.wide_dir.data();
  opening.pool.name_temp_file = cel_os_name_temp_file;
  opening.pool.mem = officina::test::SystemMem();
  officina::test::MemStream journal;
  journal.bytes = OpenFileLine();
  journal.bytes.insert(journal.bytes.end(), data, data + (size & ~size_t{1}));
  const xls_cmd_params params{journal.Io(), officina::test::SystemMem(), &opening, nullptr, Open};
  xls_cmd* cmd = nullptr;
  if (xls_cmd_open(&params, &cmd, nullptr, nullptr) != NO_ERROR) abort();
  const BrmResult rc = xls_do_open_file(cmd, reinterpret_cast<const uint16_t*>(kName), 0, false);
  if (rc == NO_ERROR && cmd->workbook) {
    current_wb_scope current(cmd->workbook);
    for (int k = 0; k < 3; ++k) xls_undo(cmd);
    xls_redo_undo(cmd);
    xls_was_doc_changed(cmd);
  }
  xls_file* wb = cmd->workbook;
  xls_cmd_close(cmd);
  xls_open_release(&wb);
  return 0;
}
