// Each command kind over a table of cases: the builder changes the workbook from D0 to D1; the
// journal replayed on a fresh open gives D1; undo gives D0 back and redo D1 again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

using cmd_test::Session;

struct Case {
  const char* name;
  int32_t sheet;
  xls_orange selection;  // first corner the active cell
  std::function<BrmResult(xls_cmd*)> build;
  BrmResult expected = NO_ERROR;
};

void Select(xls_cmd* cmd, int32_t sheet_index, const xls_orange& r) {
  xls_sheet_t* sheet = xls_sheet_handle(cmd->workbook, sheet_index);
  ASSERT_NE(nullptr, sheet);
  ASSERT_EQ(NO_ERROR, xls_set_active_sheet(cmd->workbook, sheet));
  ASSERT_EQ(NO_ERROR, xls_sheet_set_sel(sheet, r.first_column, r.first_row, r.last_column, r.last_row));
}

std::function<BrmResult(xls_cmd*)> Type(const std::u16string& text) {
  return [text](xls_cmd* cmd) {
    return xls_do_edit_cell(cmd, reinterpret_cast<const uint16_t*>(text.data()), uint32_t(text.size()), nullptr);
  };
}

void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    ASSERT_EQ(NO_ERROR, session.OpenFile());
    current_wb_scope scope(session.cmd->workbook);
    Select(session.cmd, c.sheet, c.selection);
    const std::string d0 = session.Dump();
    ASSERT_EQ(c.expected, c.build(session.cmd));
    const std::string d1 = session.Dump();
    EXPECT_NE(d0, d1);
    {
      Session replayed(session.Text());
      ASSERT_EQ(NO_ERROR, replayed.OpenFile());
      EXPECT_EQ(d1, replayed.Dump()) << "replay";
    }
    ASSERT_EQ(NO_ERROR, xls_undo(session.cmd));
    EXPECT_EQ(d0, session.Dump()) << "undo";
    ASSERT_EQ(NO_ERROR, xls_redo_undo(session.cmd));
    EXPECT_EQ(d1, session.Dump()) << "redo";
    Session replayed(session.Text());
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(d1, replayed.Dump()) << "replay after undo and redo";
  }
}

constexpr xls_orange Cell(uint16_t row, uint16_t column) { return xls_orange{row, column, row, column}; }

TEST(CommandProperty, EditCell) {
  CheckCases({
      {"number into an empty cell", 0, Cell(6, 1), Type(u"12.5")},
      {"text over a number", 0, Cell(1, 1), Type(u"hello")},
      {"formula", 0, Cell(6, 0), Type(u"=A1+B2*2")},
      {"formula over a number", 0, Cell(0, 0), Type(u"=C3")},
      {"percentage", 0, Cell(7, 2), Type(u"5%")},
      {"date", 1, Cell(3, 3), Type(u"1/2/2020")},
      {"quoted number", 1, Cell(1, 1), Type(u"'123")},
      {"formula giving an error", 2, Cell(2, 0), Type(u"=1/0")},
      {"empty text over text", 2, Cell(0, 0), Type(u"")},
      {"the active cell is the first corner", 0, xls_orange{3, 2, 0, 0}, Type(u"corner")},
  });
}

TEST(CommandProperty, ClearCells) {
  CheckCases({
      {"a block of numbers", 0, xls_orange{0, 0, 2, 2}, xls_do_clear_cells},
      {"corners in reverse", 0, xls_orange{4, 1, 1, 0}, xls_do_clear_cells},
      {"one existing cell of nine", 1, xls_orange{0, 0, 2, 2}, xls_do_clear_cells},
      {"entire column", 0, xls_orange{0, 1, 65535, 1}, xls_do_clear_cells},
  });
}

}  // namespace
