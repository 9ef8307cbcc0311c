// Pastes fuzzed text from outside the workbook into a small LibreOffice-made workbook: the first two
// bytes choose the sheet's cell the paste starts at, the rest is the text (UTF-16LE, as the program
// hands it over). Then undo and redo walk the paste. Nothing may crash, hang or leak.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ReplayWorkbook.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsTempFile.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;
const char16_t kName[] = u"/fuzz/sheets.xls";

// A private working folder, made once.
struct Folder {
  std::vector<uint16_t> wide;
  Folder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/paste-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) abort();
    wide.assign(buffer.data(), buffer.data() + pattern.size());
    wide.push_back(0);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  if (size < 2 || size > kMaxInput) return 0;
  Opening opening;
  opening.file.bytes.assign(kReplayWorkbook, kReplayWorkbook + sizeof kReplayWorkbook);
  opening.pool.document = opening.file.Io(false);
  opening.pool.working_directory = folder.wide.data();
  opening.pool.name_temp_file = cel_os_name_temp_file;
  opening.pool.mem = officina::test::SystemMem();
  officina::test::MemStream journal;
  const std::u16string line = u"open_file name \"" + std::u16string(kName) + u"\" checksum 0\n";
  for (const char16_t c : line) journal.bytes.insert(journal.bytes.end(), {uint8_t(c), uint8_t(c >> 8)});
  const xls_cmd_params params{journal.Io(), officina::test::SystemMem(), &opening, nullptr, Open};
  xls_cmd* cmd = nullptr;
  if (xls_cmd_open(&params, &cmd, nullptr, nullptr) != NO_ERROR) abort();
  if (xls_do_open_file(cmd, reinterpret_cast<const uint16_t*>(kName), 0, false) == NO_ERROR && cmd->workbook) {
    current_wb_scope current(cmd->workbook);
    xls_sheet_t* sheet = xls_get_active_sheet(cmd->workbook);
    // Near the sheet's last row or column now and then, so that the fit checks are reached.
    const uint32_t column = data[0] >= 0xF0 ? 250u + (data[0] & 0x0F) : data[0] % 8;
    const uint32_t row = data[1] >= 0xF0 ? 65530u + (data[1] & 0x0F) : data[1] % 16;
    if (sheet && xls_sheet_set_sel(sheet, column, row, column, row) == NO_ERROR) {
      std::vector<uint16_t> text((size - 2) / 2);
      for (size_t k = 0; k < text.size(); ++k) text[k] = uint16_t(data[2 + 2 * k] | data[3 + 2 * k] << 8);
      if (xls_do_paste_text(cmd, text.data(), uint32_t(text.size())) == NO_ERROR) {
        xls_undo(cmd);
        xls_redo_undo(cmd);
      }
    }
  }
  xls_file* wb = cmd->workbook;
  xls_cmd_close(cmd);
  xls_open_release(&wb);
  return 0;
}
