// Journal bytes as a resumed document would find them: every line is read, every accepted record is
// written back and must read back to the same line, and the position searches walk the journal.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/journal/XlsLog.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr int kMaxLines = 256;

struct Journal {
  officina::test::MemStream file;
  officina::test::BudgetMem mem;
  xls_log* log = nullptr;
  explicit Journal(std::vector<uint8_t> bytes) {
    file.bytes = std::move(bytes);
    file.limit = 4 * kMaxInput;
    const xls_log_params params{file.Io(), mem.Mem()};
    if (xls_log_open(&params, &log) != NO_ERROR) std::abort();
  }
  ~Journal() { xls_log_close(log); }
};

// The record written into a fresh journal: its line, or empty when the writer refused it.
std::vector<uint8_t> Written(const log_cmd& cmd) {
  Journal out({});
  if (xls_write_log(out.log, 0, &cmd) != NO_ERROR) return {};
  return out.file.bytes;
}

void CheckRoundTrip(const log_cmd& cmd) {
  const std::vector<uint8_t> line = Written(cmd);
  if (line.empty()) std::abort();
  Journal again(line);
  log_cmd back;
  uint32_t next = 0;
  if (xls_read_log(again.log, 0, &back, &next) != NO_ERROR || next != line.size()) std::abort();
  if (Written(back) != line) std::abort();
  xls_log_free_cmd(again.log, &back);
}

void Search(xls_log* log, uint32_t position) {
  uint32_t found = 0, second = 0;
  xls_forward_find_rightmost_command_at_same_stage(log, position, &found, &second);
  if (found > xls_get_eof_pos(log) || second > xls_get_eof_pos(log)) std::abort();
  if (xls_backward_find_first_command_at_higher_stage(log, position, &found) == NO_ERROR && found > position) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Journal journal(std::vector<uint8_t>(data, data + (size & ~size_t{1})));
  const size_t live = journal.mem.live;
  uint32_t position = 0;
  for (int line = 0; line < kMaxLines && position < xls_get_eof_pos(journal.log); ++line) {
    log_cmd cmd;
    if (xls_read_log(journal.log, position, &cmd, nullptr) == NO_ERROR) {
      CheckRoundTrip(cmd);
      xls_log_free_cmd(journal.log, &cmd);
    }
    if (journal.mem.live != live) std::abort();
    log_line_class kind;
    xls_log_classify_line(journal.log, position, &kind);
    Search(journal.log, position);
    uint32_t previous = position;
    xls_get_previous_pos(journal.log, &previous);
    if (previous > position) std::abort();
    if (xls_get_next_pos(journal.log, &position) != NO_ERROR) break;
  }
  Search(journal.log, xls_get_eof_pos(journal.log));
  return 0;
}
