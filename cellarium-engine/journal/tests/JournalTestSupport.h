// A journal over a file in memory for the journal and command tests, and its lines as text.
#pragma once

#include <string>
#include <vector>

#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/journal/XlsLog.h"

namespace journal_test {

inline std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

inline std::u16string FromUtf16(const std::vector<uint8_t>& bytes, size_t from = 0, size_t to = SIZE_MAX) {
  std::u16string text;
  for (size_t k = from; k + 1 < bytes.size() && k + 1 < to; k += 2) {
    text.push_back(static_cast<char16_t>(bytes[k] | (bytes[k + 1] << 8)));
  }
  return text;
}

// A UTF-16 text for a record; the test keeps the storage.
inline uint16_t* U16(std::u16string& text) { return reinterpret_cast<uint16_t*>(&text[0]); }

struct Journal {
  officina::test::MemStream file;
  officina::test::BudgetMem mem;
  xls_log* log = nullptr;

  explicit Journal(const std::u16string& text = u"") {
    file.bytes = Utf16(text);
    Open();
  }
  ~Journal() { xls_log_close(log); }
  void Open() {
    const xls_log_params params{file.Io(), mem.Mem()};
    xls_log_open(&params, &log);
  }
  std::u16string Text() const { return FromUtf16(file.bytes); }
  uint32_t End() { return xls_get_eof_pos(log); }
  // Writes at the end and returns the line as written, without its LF.
  std::u16string Append(const log_cmd& cmd) {
    const uint32_t start = End();
    if (xls_write_log(log, start, &cmd) != NO_ERROR) return u"<write failed>";
    std::u16string line = FromUtf16(file.bytes, start);
    if (!line.empty() && line.back() == u'\n') line.pop_back();
    return line;
  }
};

}  // namespace journal_test
