// A document opened through a command object whose journal lives in memory, for the command tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WorkbookDump.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/journal/tests/JournalTestSupport.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "testsupport/TestSupport.h"

namespace cmd_test {

// What undo answers when the last command cannot be undone.
constexpr BrmResult kCannotUndo = 0x0737171C;

using officina::test::Wide;

using journal_test::FromUtf16;
using journal_test::Utf16;

// The fixture workbook: sheets.xls, or its twin sheets.xlsx for the cached model.
inline std::string FixturePath(cel_format_t format = CEL_FORMAT_XLS) {
  return officina::test::SourceDir() + "/cellarium-engine/commands/tests/fixtures/sheets" +
         (format == CEL_FORMAT_XLSX ? ".xlsx" : ".xls");
}

// A document opened through a command object whose journal lives in memory.
struct Session {
  open_test::Document document;
  officina::test::MemStream journal;
  xls_cmd* cmd = nullptr;
  BrmResult open_result = NO_ERROR;  // what the open callback answers before it opens
  cel_format_t format;

  // path: another workbook than the fixture, of the given format.
  explicit Session(const std::u16string& journal_text = u"", bool with_journal = true,
                   cel_format_t format = CEL_FORMAT_XLS, const std::string& path = "")
      : format(format) {
    EXPECT_TRUE(document.Load(path.empty() ? FixturePath(format) : path));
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
    return xls_open(&s->document.pool, wb, 1, nullptr, s->format, nullptr);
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

// A session opened on the fixture, its workbook current while the object lives.
struct Opened : Session {
  current_wb_scope* scope = nullptr;
  explicit Opened(cel_format_t format = CEL_FORMAT_XLS, const std::string& path = "")
      : Session(u"", true, format, path) {
    EXPECT_EQ(NO_ERROR, OpenFile());
    scope = new current_wb_scope(cmd->workbook);
  }
  ~Opened() { delete scope; }
  xls_sheet_t* Select(int32_t sheet_index, const xls_orange& r) {
    xls_sheet_t* sheet = xls_sheet_handle(cmd->workbook, sheet_index);
    EXPECT_EQ(NO_ERROR, xls_set_active_sheet(cmd->workbook, sheet));
    EXPECT_EQ(NO_ERROR, xls_sheet_set_sel(sheet, r.first_column, r.first_row, r.last_column, r.last_row));
    return sheet;
  }
  // Types into the active cell.
  BrmResult Type(const std::u16string& text, xls_cmd_parse_error* error = nullptr) {
    return xls_do_edit_cell(cmd, reinterpret_cast<const uint16_t*>(text.data()), uint32_t(text.size()), error);
  }
  BrmResult TypeAt(int32_t sheet, uint16_t row, uint16_t column, const std::u16string& text) {
    Select(sheet, xls_orange{row, column, row, column});
    return Type(text);
  }
  // The cell's formula-bar text; "none" for no cell, or an empty one in its row's or column's format.
  std::string Cell(int32_t sheet_index, uint32_t row, uint32_t column) {
    xls_sheet_t* sheet = xls_sheet_handle(cmd->workbook, sheet_index);
    uint16_t* text = nullptr;
    bool exists = false;
    uint16_t xf = 0;
    EXPECT_EQ(NO_ERROR, xls_cmd_cell_text(sheet, column, row, false, nullptr, &text, &exists, &xf));
    const bool plain = text == nullptr && xf == xls_default_cell_xf(sheet, column, row);
    std::string out = exists && !plain ? workbook_dump::Utf8Name(text) : "none";
    std::free(text);
    return out;
  }
  // The journal's last n + 1 lines.
  std::u16string LastLines(size_t n = 0) {
    const std::u16string text = Text();
    size_t at = text.size() - 1;
    for (size_t k = 0; k <= n; ++k) at = text.rfind(u'\n', at - 1);
    return text.substr(at + 1);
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

// A capture of texts at indexes (XF 15), malloc'd as a paste from outside the workbook takes it over.
inline log_fbar_xf_cells External(const std::vector<std::pair<int32_t, std::u16string>>& cells) {
  log_fbar_xf_cells capture{static_cast<log_fbar_xf_cell*>(std::malloc(cells.size() * sizeof(log_fbar_xf_cell))),
                            uint32_t(cells.size())};
  for (size_t k = 0; k < cells.size(); ++k) {
    auto* text = static_cast<uint16_t*>(std::calloc(cells[k].second.size() + 1, sizeof(uint16_t)));
    std::copy(cells[k].second.begin(), cells[k].second.end(), text);
    capture.cells[k] = log_fbar_xf_cell{cells[k].first, text, 15};
  }
  return capture;
}

}  // namespace cmd_test
