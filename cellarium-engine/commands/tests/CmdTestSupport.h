// A document opened through a command object whose journal lives in memory, for the command tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "WorkbookDump.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/journal/tests/JournalTestSupport.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"

namespace cmd_test {

using journal_test::FromUtf16;
using journal_test::Utf16;

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline std::string FixturePath() {
  return officina::test::SourceDir() + "/cellarium-engine/commands/tests/fixtures/sheets.xls";
}

// A document opened through a command object whose journal lives in memory.
struct Session {
  open_test::Document document;
  officina::test::MemStream journal;
  xls_cmd* cmd = nullptr;
  BrmResult open_result = NO_ERROR;  // what the open callback answers before it opens

  explicit Session(const std::u16string& journal_text = u"", bool with_journal = true) {
    EXPECT_TRUE(document.Load(FixturePath()));
    journal.bytes = Utf16(journal_text);
    const xls_cmd_params params{journal.Io(), officina::test::SystemMem(), this, nullptr, Open};
    EXPECT_EQ(NO_ERROR, with_journal ? xls_cmd_open(&params, &cmd, nullptr, nullptr) : xls_cmd_open_nil(&params, &cmd));
  }
  ~Session() {
    xls_file* wb = cmd->workbook;
    xls_cmd_close(cmd);
    xls_open_release(&wb);
  }
  static BrmResult Open(void* self, const uint16_t*, xls_file** wb) {
    auto* s = static_cast<Session*>(self);
    if (s->open_result != NO_ERROR) return s->open_result;
    if (*wb) return NO_ERROR;  // opened already
    return xls_open(&s->document.pool, wb, 1, nullptr, CEL_FORMAT_XLS, nullptr);
  }
  BrmResult OpenFile(const std::u16string& name = u"/docs/sheets.xls", uint32_t checksum = 0, bool by_checksum = false) {
    return xls_do_open_file(cmd, reinterpret_cast<const uint16_t*>(name.c_str()), checksum, by_checksum);
  }
  std::u16string Text() const { return FromUtf16(journal.bytes); }
  std::string Dump() {
    current_wb_scope scope(cmd->workbook);
    return workbook_dump::Dump(cmd->workbook);
  }
};

// Texts a test's records point at.
struct Names {
  std::vector<std::u16string> texts;
  uint16_t* operator()(const std::u16string& text) {
    texts.reserve(64);
    texts.push_back(text);
    return reinterpret_cast<uint16_t*>(&texts.back()[0]);
  }
};

}  // namespace cmd_test
