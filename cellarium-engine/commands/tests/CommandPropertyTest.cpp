// Each command kind over a table of cases: the builder changes the workbook from D0 to D1; the
// journal replayed on a fresh open gives D1; the saved D1 reads back as the model holds it; undo
// gives D0 back and redo D1 again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "SavedFacts.h"
#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

using cmd_test::Session;

// One row of a test table. The sheet and selection are set before the builder runs, so a builder
// acts on the active sheet and selection. It must leave a single undo step, because CheckCase
// undoes once and expects D0.
struct Case {
  const char* name;
  int32_t sheet;
  // Row before column: xls_orange{3, 2, 0, 0} covers A1:C4 with C4 active.
  xls_orange selection;  // first corner the active cell
  std::function<BrmResult(xls_cmd*)> build;
  BrmResult expected = NO_ERROR;
};

// Returns void because the fatal ASSERT macros compile only in such a function.
void Select(xls_cmd* cmd, int32_t sheet_index, const xls_orange& r) {
  xls_sheet_t* sheet = xls_sheet_handle(cmd->workbook, sheet_index);
  ASSERT_NE(nullptr, sheet);
  ASSERT_EQ(NO_ERROR, xls_set_active_sheet(cmd->workbook, sheet));
  // Here the column comes before the row, the reverse of the field order of xls_orange.
  ASSERT_EQ(NO_ERROR, xls_sheet_set_sel(sheet, r.first_column, r.first_row, r.last_column, r.last_row));
}

// The lambda owns a copy of the text, so the pointer it hands to the command stays valid although
// the builder runs long after the table was filled. The length counts UTF-16 units, without the
// terminator.
std::function<BrmResult(xls_cmd*)> Type(const std::u16string& text) {
  return [text](xls_cmd* cmd) {
    return xls_do_edit_cell(cmd, reinterpret_cast<const uint16_t*>(text.data()), uint32_t(text.size()), nullptr);
  };
}

// One case on one format; the replays open the same format. The saved file is read back with the
// batch's other cases.
void CheckCase(const Case& c, cel_format_t format, saved_facts::SavedBatch* saved, const std::string& label) {
  Session session(u"", true, format);
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  current_wb_scope scope(session.cmd->workbook);
  Select(session.cmd, c.sheet, c.selection);
  // Taken after the selection is set, so that moving it cannot count as a change made by the
  // command.
  const std::string d0 = session.Dump();
  ASSERT_EQ(c.expected, c.build(session.cmd));
  const std::string d1 = session.Dump();
  // Without this, a command that did nothing would pass the replay, undo and redo checks below.
  EXPECT_NE(d0, d1);
  // Must happen while the workbook stands at D1, so before the undo.
  saved->Add(session.cmd->workbook, label);
  {
    // The journal read here ends with the command itself. The block closes this second session
    // before the live one goes on to undo.
    Session replayed(session.Text(), true, format);
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(d1, replayed.Dump()) << "replay";
  }
  ASSERT_EQ(NO_ERROR, xls_undo(session.cmd));
  EXPECT_EQ(d0, session.Dump()) << "undo";
  ASSERT_EQ(NO_ERROR, xls_redo_undo(session.cmd));
  EXPECT_EQ(d1, session.Dump()) << "redo";
  // By now the journal also holds the undo and the redo, so replaying it must pass through D0 and
  // end at D1 again.
  Session replayed(session.Text(), true, format);
  ASSERT_EQ(NO_ERROR, replayed.OpenFile());
  EXPECT_EQ(d1, replayed.Dump()) << "replay after undo and redo";
}

// Every case on the binary workbook and on its package twin (openpyxl reads the saved package).
void CheckCases(const std::vector<Case>& cases) {
  // One batch collects the saved workbooks of both formats, so the read-back runs once, after the
  // last case.
  saved_facts::SavedBatch saved;
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)");
      // The checks in CheckCase share their lines among all cases; the trace tells which case and
      // format failed. A fatal failure there ends that case, and the loop goes on with the next.
      SCOPED_TRACE(label);
      CheckCase(c, format, &saved, label);
    }
  }
  saved.Check();
}

// A selection of one cell, counted from zero, row first: Cell(6, 1) is B7.
constexpr xls_orange Cell(uint16_t row, uint16_t column) { return xls_orange{row, column, row, column}; }

// A formula whose value is an error is still a successful edit: =1/0 is expected to return
// NO_ERROR like the others.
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

// The command already has a builder's signature, so it stands in the table directly. In "one
// existing cell of nine" the selection is A1:C3 of the second sheet, where B2 alone holds a cell.
TEST(CommandProperty, ClearCells) {
  CheckCases({
      {"a block of numbers", 0, xls_orange{0, 0, 2, 2}, xls_do_clear_cells},
      {"corners in reverse", 0, xls_orange{4, 1, 1, 0}, xls_do_clear_cells},
      {"one existing cell of nine", 1, xls_orange{0, 0, 2, 2}, xls_do_clear_cells},
      {"entire column", 0, xls_orange{0, 1, 65535, 1}, xls_do_clear_cells},
  });
}

xls_cmd_format_changes Changes(const std::function<void(xls_cmd_format_changes&)>& set) {
  // Zeroed first, so a case asks for nothing but what its setter touches.
  xls_cmd_format_changes c{};
  set(c);
  return c;
}

// Copies the struct but not the strings its font and number format point to; those have to outlive
// the builder.
std::function<BrmResult(xls_cmd*)> Format(const xls_cmd_format_changes& changes) {
  return [changes](xls_cmd* cmd) { return xls_do_format_cells(cmd, &changes); };
}

// At namespace scope because the builders keep bare pointers into these strings, and not const
// because the fields they go into are not.
std::u16string kTwoDecimals = u"0.00";
std::u16string kFont = u"Courier New";

TEST(CommandProperty, FormatCells) {
  CheckCases({
      {"bold over existing cells", 0, xls_orange{0, 0, 1, 1}, Format(Changes([](auto& c) { c.bold = 1; }))},
      {"bold where one cell of four exists", 1, xls_orange{0, 0, 1, 1}, Format(Changes([](auto& c) { c.bold = 1; }))},
      {"number format", 0, xls_orange{3, 2, 0, 0}, Format(Changes([](auto& c) {
         c.number_format = reinterpret_cast<uint16_t*>(&kTwoDecimals[0]);
       }))},
      {"fill colour", 0, xls_orange{2, 0, 4, 1}, Format(Changes([](auto& c) {
         // The flag asks for the colour change; the zeroed colour bytes alone could not tell black
         // from no change.
         c.cell_color = 1;
         c.cell_rgb[0] = 0xFF;
       }))},
      {"font, size, italic and underline", 2, xls_orange{0, 0, 0, 3}, Format(Changes([](auto& c) {
         c.font = reinterpret_cast<uint16_t*>(&kFont[0]);
         c.font_size = 280;
         c.italic = 1;
         c.underline = 1;
       }))},
      {"text colour, centred, wrapped, unlocked", 0, xls_orange{0, 1, 2, 1}, Format(Changes([](auto& c) {
         c.text_color = 1;
         c.text_rgb[2] = 0xFF;
         c.halign_center = 1;
         c.wordwrap_on = 1;
         c.unlocked = 1;
       }))},
      {"entire column", 0, xls_orange{0, 2, 65535, 2}, Format(Changes([](auto& c) { c.bold = 1; }))},
      {"entire columns over no cells", 1, xls_orange{0, 4, 65535, 5}, Format(Changes([](auto& c) { c.italic = 1; }))},
      {"entire rows", 0, xls_orange{1, 0, 2, 255}, Format(Changes([](auto& c) { c.halign_right = 1; }))},
  });
}

// These commands take their rows, columns or names as arguments, so the A1 selection serves mainly
// to make the sheet active. A -1 fills the arguments of the axis a case leaves out: hiding rows 1
// to 3 passes -1, -1 for the columns.
TEST(CommandProperty, FreezeHideProtectRenameResize) {
  // Static, so the lambda below can use it without a capture.
  static std::u16string renamed = u"Renamed sheet";
  CheckCases({
      {"freeze rows", 0, Cell(0, 0), [](xls_cmd* c) { return xls_do_freeze_unfreeze(c, true, -1, 3); }},
      {"freeze columns", 1, Cell(0, 0), [](xls_cmd* c) { return xls_do_freeze_unfreeze(c, false, 2, -1); }},
      {"freeze rows with a hidden area", 2, Cell(0, 0),
       [](xls_cmd* c) { return xls_do_freeze_unfreeze_range(c, true, 2, 5); }},
      {"hide rows", 0, Cell(0, 0), [](xls_cmd* c) { return xls_do_hide_unhide(c, 1, 3, -1, -1, true); }},
      {"hide columns", 0, Cell(0, 0), [](xls_cmd* c) { return xls_do_hide_unhide(c, -1, -1, 2, 4, true); }},
      {"protect", 1, Cell(0, 0), [](xls_cmd* c) { return xls_do_protection(c, true); }},
      {"rename", 2, Cell(0, 0), [](xls_cmd* c) {
         return xls_do_rename_sheet(c, xls_get_active_sheet(c->workbook), reinterpret_cast<uint16_t*>(&renamed[0]));
       }},
      {"row height", 0, Cell(0, 0), [](xls_cmd* c) {
         // Row 1 gets height 800; the -1 before it stands for the width, which is not given.
         return xls_do_change_cell_size(c, xls_get_active_sheet(c->workbook), 1, 0, -1, 800, true);
       }},
      {"column width", 0, Cell(0, 0), [](xls_cmd* c) {
         return xls_do_change_cell_size(c, xls_get_active_sheet(c->workbook), 0, 3, 3000, -1, false);
       }},
      {"fitted column width", 0, Cell(0, 0), [](xls_cmd* c) {
         xls_sheet_t* sheet = xls_get_active_sheet(c->workbook);
         // Takes the old width as well as the new one, so the builder reads it from the open
         // workbook when it runs.
         return xls_do_fit_col(c, sheet, 1, int32_t(xls_get_col_width(sheet, 1, nullptr, nullptr)), 3100);
       }},
  });
}

struct WidthCase {
  const char* name;
  const char* binary_fixture;  // the package twin is sheets.xlsx
  uint32_t column;
  bool hidden;  // hidden before the width changes, shown again after its undo
};

// A width change undone gives the column back as it was: its own width, or no width of its own when
// it followed the default (no COLINFO record in bare_columns.xls), also when the column was hidden and
// so showed 0 wide while its width changed.
void CheckWidthUndone(const WidthCase& c, cel_format_t format) {
  // On .xlsx the case's own fixture name is not used. The chosen path also goes to the replay
  // below, which must start from the same file.
  const std::string path = format == CEL_FORMAT_XLSX ? cmd_test::FixturePath(format)
                                                     : officina::test::SourceDir() +
                                                           "/cellarium-engine/commands/tests/fixtures/" + c.binary_fixture;
  Session session(u"", true, format, path);
  ASSERT_EQ(NO_ERROR, session.OpenFile());
  current_wb_scope scope(session.cmd->workbook);
  Select(session.cmd, 0, Cell(0, 0));
  xls_sheet_t* sheet = xls_get_active_sheet(session.cmd->workbook);
  const std::string d0 = session.Dump();
  // Read before hiding, since a hidden column reads as 0 wide.
  const uint32_t shown = xls_get_col_width(sheet, c.column, nullptr, nullptr);
  const int32_t column = int32_t(c.column);
  // Hiding is a command of its own, so a hidden case has two steps to undo and two to redo.
  if (c.hidden) ASSERT_EQ(NO_ERROR, xls_do_hide_unhide(session.cmd, -1, -1, column, column, true));
  ASSERT_EQ(NO_ERROR, xls_do_change_cell_size(session.cmd, sheet, 0, c.column, 3000, -1, false));
  // For a hidden case, D1 still has the column hidden.
  const std::string d1 = session.Dump();
  ASSERT_EQ(NO_ERROR, xls_undo(session.cmd));
  // The first undo took back the width; this one shows the column again.
  if (c.hidden) ASSERT_EQ(NO_ERROR, xls_undo(session.cmd));
  EXPECT_EQ(shown, xls_get_col_width(sheet, c.column, nullptr, nullptr));
  EXPECT_EQ(d0, session.Dump()) << "undo";
  // Checked in the undone state, so the restored column must also survive a save.
  saved_facts::ExpectSavedAsModelled(session.cmd->workbook);
  {
    Session replayed(session.Text(), true, format, path);
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(d0, replayed.Dump()) << "replay of the undo";
  }
  // Redo runs in the original order: hide first, then the width.
  if (c.hidden) ASSERT_EQ(NO_ERROR, xls_redo_undo(session.cmd));
  ASSERT_EQ(NO_ERROR, xls_redo_undo(session.cmd));
  EXPECT_EQ(d1, session.Dump()) << "redo";
}

TEST(CommandProperty, AWidthChangeUndoneGivesTheColumnBack) {
  const std::vector<WidthCase> cases = {
      {"a column of its own width", "sheets.xls", 1, false},
      {"a hidden column of its own width", "sheets.xls", 1, true},
      {"a column without a record", "bare_columns.xls", 3, false},
      {"a hidden column without a record", "bare_columns.xls", 3, true},
  };
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const WidthCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)"));
      CheckWidthUndone(c, format);
    }
  }
}

// Marks the range of a sheet, then pastes at the active selection.
std::function<BrmResult(xls_cmd*)> Paste(bool cut, int32_t from_sheet, xls_orange from) {
  return [=](xls_cmd* cmd) {
    xls_sheet_t* target = xls_get_active_sheet(cmd->workbook);
    uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
    // Marking the source needs the selection for itself, so the target that CheckCase selected is
    // remembered here and put back before the paste.
    xls_sheet_get_sel(target, &column, &row, &other_column, &other_row);
    Select(cmd, from_sheet, from);
    BrmResult rc = cut ? xls_do_cut(cmd) : xls_do_copy(cmd);
    if (rc != NO_ERROR) return rc;
    // EXPECT rather than ASSERT, because this lambda returns a result.
    EXPECT_EQ(NO_ERROR, xls_set_active_sheet(cmd->workbook, target));
    EXPECT_EQ(NO_ERROR, xls_sheet_set_sel(target, column, row, other_column, other_row));
    return xls_do_paste(cmd);
  };
}

// A 2 by 2 block from outside: a text, a formula reading the cell left of it, nothing, a number. The
// fields come in the default cell format of the workbook's kind.
std::function<BrmResult(xls_cmd*)> PasteExternal() {
  return [](xls_cmd* cmd) {
    // Indexes run row by row through the block: 0 and 1 are the top row, 2 is left out, 3 is the
    // bottom right. The formula is written as if the block began at A1, so pasted at C10 it lands
    // in D10 and reads C10.
    log_fbar_xf_cells capture = cmd_test::External({{0, u"outside"}, {1, u"=A1&\"!\""}, {3, u"7.5"}});
    // The default cell XF is 0 in a package workbook but 15 in a binary one, where the loop does
    // not run.
    for (uint32_t k = 0; xls_is_xlx(cmd->workbook) && k < capture.count; ++k) capture.cells[k].xf = 0;
    // The call takes the capture over, so each run builds a new one.
    return xls_do_paste_external(cmd, 1, 1, &capture);
  };
}

// A copy fills a selection that is a whole multiple of its source: A1:B1 onto A7:D8 is laid down
// four times, as is the outside block onto C3:F6.
TEST(CommandProperty, Paste) {
  CheckCases({
      {"copy a block", 0, Cell(8, 4), Paste(false, 0, xls_orange{0, 0, 1, 1})},
      {"copy repeated over a multiple", 0, xls_orange{6, 0, 7, 3}, Paste(false, 0, xls_orange{0, 0, 0, 1})},
      {"copy onto another sheet", 2, Cell(3, 3), Paste(false, 0, xls_orange{2, 0, 4, 2})},
      {"copy over itself", 0, xls_orange{0, 0, 3, 3}, Paste(false, 0, xls_orange{0, 0, 1, 1})},
      {"cut within a sheet", 0, Cell(0, 5), Paste(true, 0, xls_orange{0, 0, 1, 0})},
      {"cut onto another sheet", 1, Cell(5, 1), Paste(true, 0, xls_orange{1, 1, 3, 2})},
      {"cut onto an overlapping place", 0, Cell(1, 1), Paste(true, 0, xls_orange{0, 0, 2, 2})},
      {"copy an entire column", 0, xls_orange{0, 6, 65535, 6}, Paste(false, 0, xls_orange{0, 1, 65535, 1})},
      {"copy empty cells over values", 0, Cell(0, 0), Paste(false, 2, xls_orange{4, 4, 5, 5})},
      {"cells from outside the workbook", 0, Cell(9, 2), PasteExternal()},
      {"cells from outside, repeated", 1, xls_orange{2, 2, 5, 5}, PasteExternal()},
  });
}

std::function<BrmResult(xls_cmd*)> Sort(xls_sort_info info) {
  return [info](xls_cmd* cmd) { return xls_do_sort(cmd, &info); };
}

// The range and keys come from the sort info, not from the selection. Key slots a case does not
// use hold column -1; the second case sorts by {2, 0} and then by {0, 1}.
TEST(CommandProperty, Sort) {
  CheckCases({
      {"descending by the first column", 0, Cell(0, 0), Sort(xls_sort_info{0, 0, 4, 2, {{0, 0}, {-1, 1}, {-1, 1}}})},
      {"text and numbers, two keys", 0, Cell(0, 0), Sort(xls_sort_info{0, 0, 4, 2, {{2, 0}, {0, 1}, {-1, 1}}})},
      {"a column of the range only", 0, Cell(0, 0), Sort(xls_sort_info{1, 1, 4, 1, {{0, 0}, {-1, 1}, {-1, 1}}})},
  });
}

}  // namespace
