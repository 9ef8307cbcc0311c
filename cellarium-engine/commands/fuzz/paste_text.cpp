// Pastes fuzzed text from outside the workbook into a small LibreOffice-made workbook: the first two
// bytes choose the sheet's cell the paste starts at, the rest is the text (UTF-16LE, as the program
// hands it over). Then undo and redo walk the paste. Nothing may crash, hang or leak.
#include <string>
#include <vector>

#include "ReplaySession.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  replay::Opening opening;
  officina::test::MemStream journal;
  journal.bytes = replay::OpenFileLine();
  const xls_cmd_params params{journal.Io(), officina::test::SystemMem(), &opening, nullptr, replay::Open};
  xls_cmd* cmd = nullptr;
  if (xls_cmd_open(&params, &cmd, nullptr, nullptr) != NO_ERROR) abort();
  if (xls_do_open_file(cmd, reinterpret_cast<const uint16_t*>(replay::kName), 0, false) == NO_ERROR && cmd->workbook) {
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
