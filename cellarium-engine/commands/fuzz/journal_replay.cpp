// Replays journals as a resumed document would: the open_file line of a small LibreOffice-made
// workbook, then the fuzzed lines, applied through the command executor; then undo and redo walk
// what was applied. Nothing may crash, hang or leak, whatever the lines say.
#include <cstring>
#include <string>
#include <vector>

#include "ReplaySession.h"
#include "cellarium-engine/commands/XlsCmd.h"

namespace {

constexpr size_t kMaxInput = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  replay::Opening opening;
  officina::test::MemStream journal;
  journal.bytes = replay::OpenFileLine();
  journal.bytes.insert(journal.bytes.end(), data, data + (size & ~size_t{1}));
  const xls_cmd_params params{journal.Io(), officina::test::SystemMem(), &opening, nullptr, replay::Open};
  xls_cmd* cmd = nullptr;
  if (xls_cmd_open(&params, &cmd, nullptr, nullptr) != NO_ERROR) abort();
  const BrmResult rc = xls_do_open_file(cmd, reinterpret_cast<const uint16_t*>(replay::kName), 0, false);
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
