/*
 * Exercises undo and redo over the command journal, the cut and copy marks that go with them, and
 * the typing and clearing of cells. A typical test opens a fresh workbook, selects a range, runs
 * commands, and compares cells, dumps, marks and the journal's last lines. Undo and redo add lines
 * of their own to the journal instead of removing any, so a second session opened on the same text
 * must reach the same state. Marks are compared as short strings, taken both from the live command
 * object and from such a replayed session.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

using cmd_test::kCannotUndo;
using cmd_test::Opened;
using cmd_test::Session;

// Undo has two different refusals: this one when no edit is left, and kCannotUndo when the command
// to take back does not allow it.
constexpr BrmResult kNothingToUndo = 0x0737171B;
constexpr BrmResult kNothingToRedo = 0x0737171D;

TEST(UndoRedo, RightAfterOpeningThereIsNothingEitherWay) {
  Opened s;
  EXPECT_EQ(kNothingToUndo, xls_undo(s.cmd));
  EXPECT_EQ(kNothingToRedo, xls_redo_undo(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_redo(s.cmd));
  // Only the opening line is there, so the two refused calls above wrote nothing.
  EXPECT_EQ(u"open_file name \"/docs/sheets.xls\" checksum 0\n", s.Text());
}

TEST(UndoRedo, ACopyAloneIsNothingToUndoAndStaysPending) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 1, 1});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  // A copy changes no cell, so it is not a step of its own, and the refused undo must not drop its
  // mark.
  EXPECT_EQ(kNothingToUndo, xls_undo(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
  EXPECT_TRUE(s.cmd->copy_pending);
}

TEST(UndoRedo, EditThenCopyAreTakenBackTogether) {
  Opened s;
  s.Select(0, xls_orange{6, 0, 6, 0});
  ASSERT_EQ(NO_ERROR, s.Type(u"7"));
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  EXPECT_EQ(0, xls_cmd_nothing_to_undo(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_FALSE(s.cmd->copy_pending);
  EXPECT_EQ("none", s.Cell(0, 6, 0));
  // The number is how many lines are taken back, here the edit and the copy. An undo of a single
  // edit is written without a number.
  EXPECT_EQ(u"undo 2\n", s.LastLines(0));
  // Redo takes the copy line along and marks the clipboard again.
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ("7", s.Cell(0, 6, 0));
  EXPECT_TRUE(s.cmd->copy_pending);
  EXPECT_EQ(u"redo_undo 2\n", s.LastLines(0));
}

// Undo of an edit and the copy after it gives back the clipboard marks in effect before the edit, as
// the journal tells them: a mark that a later command took away, or whose sheet went, stays gone; one
// whose sheet was renamed since is found under the new name.
TEST(UndoRedo, UndoGivesBackTheMarksInEffectBefore) {
  // The first range is the 2 by 2 block that the cases mark beforehand. The second is a single
  // cell apart from it, copied later so that undo has a newer mark to replace.
  const xls_orange a{0, 0, 1, 1}, b{5, 5, 5, 5};
  struct Case {
    const char* name;
    std::function<void(Opened&)> before;
    bool cut, copy;
    // Read only when a cut or a copy is expected; it is the sheet's index after the preparation
    // has run.
    int32_t sheet;
  };
  const Case cases[] = {
      {"nothing", [](Opened&) {}, false, false, 0},
      {"a copy", [&](Opened& s) { s.Select(0, a); ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd)); }, false, true, 0},
      {"a cut", [&](Opened& s) { s.Select(0, a); ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd)); }, true, false, 0},
      {"a copy of a sheet renamed since",
       [&](Opened& s) {
         s.Select(1, a);
         ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
         const std::u16string name = u"Moved";
         ASSERT_EQ(NO_ERROR, xls_do_rename_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 1),
                                                 reinterpret_cast<const uint16_t*>(name.c_str())));
       },
       false, true, 1},
      {"a copy pasted elsewhere",
       [&](Opened& s) {
         s.Select(0, a);
         ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
         // The destination starts at 10,10 and does not touch the source, so the copy stays
         // pending.
         s.Select(0, xls_orange{10, 10, 10, 10});
         ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
       },
       false, true, 0},
      {"a copy pasted over itself",
       [&](Opened& s) {
         s.Select(0, a);
         ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
         // The 2 by 2 block lands on rows and columns 1 to 2 and overwrites the source cell 1,1,
         // so the copy is used up.
         s.Select(0, xls_orange{1, 1, 1, 1});
         ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
       },
       false, false, 0},
      {"a copy cleared by a clear",
       [&](Opened& s) {
         s.Select(0, a);
         ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
         // The cleared cell lies outside the marked block; the clear ends the copy all the same.
         s.Select(0, xls_orange{12, 0, 12, 0});
         ASSERT_EQ(NO_ERROR, xls_do_clear_cells(s.cmd));
       },
       false, false, 0},
      {"a copy of a deleted sheet",
       [&](Opened& s) {
         s.Select(1, a);
         ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
         ASSERT_EQ(NO_ERROR, xls_do_delete_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 1)));
       },
       false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened s;
    c.before(s);
    // Fetched after the preparation, so it is the renamed sheet's handle where there was a
    // renaming. Null stands for no mark expected.
    const xls_sheet_t* marked = c.cut || c.copy ? xls_sheet_handle(s.cmd->workbook, c.sheet) : nullptr;
    // The edit and the copy after it form one undo step. That copy replaces the marks held in the
    // command object, so undo has to work out the earlier ones from the journal.
    ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 0, u"7"));
    s.Select(0, b);
    ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
    ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
    EXPECT_EQ(c.cut, s.cmd->cut_pending != 0);
    EXPECT_EQ(c.copy, s.cmd->copy_pending != 0);
    if (!marked) continue;
    EXPECT_EQ(marked, s.cmd->clip_sheet);
    EXPECT_EQ(a.first_row, s.cmd->clip_range.first_row);
    EXPECT_EQ(a.last_column, s.cmd->clip_range.last_column);
    // The mark is a working one: it pastes.
    s.Select(0, xls_orange{20, 3, 20, 3});
    EXPECT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  }
}

// The clipboard marks of a command object: what is pending, and where.
struct MarkState {
  // At most one is expected to be set; if both were, Describe would report the cut.
  bool cut = false, copy = false;
  xls_orange range{};
};

MarkState MarksOf(const xls_cmd* cmd) {
  MarkState m{cmd->cut_pending != 0, cmd->copy_pending != 0, {}};
  // The range is read only while something is pending; otherwise it stays zero, so a leftover
  // range never counts as a mark.
  if (m.cut || m.copy) m.range = cmd->clip_range;
  return m;
}

// Written as first row, first column, a colon, then last row, last column, all counted from 0: a
// copy of the top left 2 by 2 block gives \"copy 0,0:1,1\".
std::string Describe(const MarkState& m) {
  if (!m.cut && !m.copy) return "none";
  return std::string(m.cut ? "cut " : "copy ") + std::to_string(m.range.first_row) + "," +
         std::to_string(m.range.first_column) + ":" + std::to_string(m.range.last_row) + "," +
         std::to_string(m.range.last_column);
}

// The marks a document resumed from the session's journal has.
std::string ReplayedMarks(const Opened& s) {
  // Built from the whole journal, including any undo and redo lines written so far, so it can be
  // called after each step.
  Session replayed(s.Text(), true, s.format);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(NO_ERROR, replayed.OpenFile());
  return Describe(MarksOf(replayed.cmd));
}

BrmResult PasteFromOutside(Opened& s, const xls_orange& at) {
  s.Select(0, at);
  // Two cells side by side, so a paste at 5,4 also covers 5,5.
  log_fbar_xf_cells capture = cmd_test::External({{0, u"outside"}, {1, u"9"}});
  // The first cell format of each: a package's are counted from 0, a binary workbook's follow the styles.
  for (uint32_t k = 0; s.format == CEL_FORMAT_XLSX && k < capture.count; ++k) capture.cells[k].xf = 0;
  return xls_do_paste_external(s.cmd, 1, 0, &capture);
}

// Undo gives back the marks in effect before a command, redo those it left: the marks of its own
// cut2 or copy2 line, the ones it kept, or none when it used them up. A document resumed from the
// journal has the same marks at every step, on both formats. Cells pasted from outside the workbook
// mark nothing, and use a copy or a cut up only when they land on the marked cells, as a paste of the
// copy over them does.
TEST(UndoRedo, RedoGivesBackTheMarksTheUndoTook) {
  const xls_orange a{0, 0, 1, 1}, b{5, 5, 5, 5};
  struct Case {
    const char* name;
    std::function<void(Opened&)> before, command;
    // The marks expected after undo and after the command, in the wording of Describe. The second
    // is also what redo must give.
    std::string undone, done;
  };
  const auto copy = [](Opened& s, const xls_orange& r) {
    s.Select(0, r);
    ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  };
  const auto cut = [](Opened& s, const xls_orange& r) {
    s.Select(0, r);
    ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
  };
  const auto paste = [](Opened& s, const xls_orange& r) {
    s.Select(0, r);
    ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  };
  // Whether cells from outside use up a mark depends on where they land, not on where they came
  // from. A block at 5,4 reaches the marked 5,5 and ends the mark; one at 8,8 does not. A block
  // whose own place equals the copied 0,0:0,1 leaves the copy pending when pasted at 9,2, but ends
  // it at 0,1, which is one of the copied cells.
  const Case cases[] = {
      {"an edit and a copy after it", [](Opened&) {},
       [&](Opened& s) {
         ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 0, u"7"));
         copy(s, b);
       },
       "none", "copy 5,5:5,5"},
      {"an edit and a cut after it", [&](Opened& s) { copy(s, a); },
       [&](Opened& s) {
         // The edit already drops the earlier copy and the cut then sets its own mark, so undo has
         // to look back past both lines to find the copy.
         ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 0, u"7"));
         s.Select(0, b);
         ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
       },
       "copy 0,0:1,1", "cut 5,5:5,5"},
      {"a copy pasted elsewhere", [&](Opened& s) { copy(s, a); },
       [&](Opened& s) { paste(s, xls_orange{10, 10, 10, 10}); }, "copy 0,0:1,1", "copy 0,0:1,1"},
      {"a copy pasted over itself", [&](Opened& s) { copy(s, a); },
       [&](Opened& s) { paste(s, xls_orange{1, 1, 1, 1}); }, "copy 0,0:1,1", "none"},
      {"a cut pasted",
       [&](Opened& s) {
         s.Select(0, a);
         ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
       },
       [&](Opened& s) { paste(s, xls_orange{10, 10, 10, 10}); }, "cut 0,0:1,1", "none"},
      {"cells from outside, nothing marked", [](Opened&) {},
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{4, 3, 4, 3})); }, "none", "none"},
      {"cells from outside beside a copy", [&](Opened& s) { copy(s, b); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{8, 8, 8, 8})); }, "copy 5,5:5,5",
       "copy 5,5:5,5"},
      {"cells from outside while their block's own place is copied",
       [&](Opened& s) { copy(s, xls_orange{0, 0, 0, 1}); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{9, 2, 9, 2})); }, "copy 0,0:0,1",
       "copy 0,0:0,1"},
      {"cells from outside over their block's own place while other cells are copied",
       [&](Opened& s) { copy(s, b); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{0, 0, 0, 0})); }, "copy 5,5:5,5",
       "copy 5,5:5,5"},
      {"cells from outside over the copied cells", [&](Opened& s) { copy(s, b); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{5, 4, 5, 4})); }, "copy 5,5:5,5", "none"},
      {"cells from outside over a copy of their block's own place",
       [&](Opened& s) { copy(s, xls_orange{0, 0, 0, 1}); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{0, 1, 0, 1})); }, "copy 0,0:0,1", "none"},
      {"cells from outside beside a cut", [&](Opened& s) { cut(s, b); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{8, 8, 8, 8})); }, "cut 5,5:5,5",
       "cut 5,5:5,5"},
      {"cells from outside over the cut cells", [&](Opened& s) { cut(s, b); },
       [](Opened& s) { ASSERT_EQ(NO_ERROR, PasteFromOutside(s, xls_orange{5, 4, 5, 4})); }, "cut 5,5:5,5", "none"},
  };
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == CEL_FORMAT_XLS ? " (xls)" : " (xlsx)"));
      // Every case gets its own workbook and journal, so marks and lines of one case cannot reach
      // the next.
      Opened s(format);
      c.before(s);
      c.command(s);
      EXPECT_EQ(c.done, Describe(MarksOf(s.cmd))) << "done";
      EXPECT_EQ(c.done, ReplayedMarks(s)) << "done, replayed";
      ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
      EXPECT_EQ(c.undone, Describe(MarksOf(s.cmd))) << "undone";
      EXPECT_EQ(c.undone, ReplayedMarks(s)) << "undone, replayed";
      ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
      EXPECT_EQ(c.done, Describe(MarksOf(s.cmd))) << "redone";
      EXPECT_EQ(c.done, ReplayedMarks(s)) << "redone, replayed";
      // A second undo, after the redo line, checks that the marks are still found when the journal
      // already holds an undo and a redo.
      ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
      EXPECT_EQ(c.undone, Describe(MarksOf(s.cmd))) << "undone again";
    }
  }
}

TEST(UndoRedo, EditUndoRedoComesBackToTheEditsEnd) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, s.Type(u"new"));
  // The position belongs to the edit in effect, not to the length of the text: undo and redo add
  // two lines, yet after them it must be back at this value.
  const uint32_t end_of_edit = s.cmd->position;
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ("0", s.Cell(0, 0, 0));
  EXPECT_EQ(0, xls_cmd_nothing_to_redo(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ("new", s.Cell(0, 0, 0));
  EXPECT_EQ(end_of_edit, s.cmd->position);
  EXPECT_EQ(u"undo\nredo_undo\n", s.LastLines(1));
  EXPECT_EQ(kNothingToRedo, xls_redo_undo(s.cmd));
}

TEST(UndoRedo, ANewEditAfterUndoEndsRedo) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, s.Type(u"A"));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  s.Select(0, xls_orange{1, 0, 1, 0});
  ASSERT_EQ(NO_ERROR, s.Type(u"B"));
  // Asked before the redo is tried: the new edit alone must have ended it.
  EXPECT_EQ(1, xls_cmd_nothing_to_redo(s.cmd));
  EXPECT_EQ(kNothingToRedo, xls_redo_undo(s.cmd));
  EXPECT_EQ("0", s.Cell(0, 0, 0));
  EXPECT_EQ("B", s.Cell(0, 1, 0));
  // Two undos: B, then nothing (A was undone already).
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  // The first edit is still in the journal but was taken back before the second was made, so undo
  // must pass over it instead of undoing it twice.
  EXPECT_EQ(kNothingToUndo, xls_undo(s.cmd));
}

TEST(UndoRedo, ACommandThatCannotBeUndoneStopsUndo) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, s.Type(u"A"));
  cmd_test::Names n;
  log_cmd insert;
  // Fields not set below are then zero in the recorded command instead of indeterminate.
  std::memset(&insert, 0, sizeof insert);
  insert.kind = lc_insert_cells;
  insert.cells.sheet = n(u"Sheet1");
  // Column -1 makes this an insertion of rows, three of them before row index 5.
  insert.cells.column = -1;
  insert.cells.row = 5;
  insert.cells.count = 3;
  // The record is appended directly instead of going through xls_do_insert_cells, so the test
  // depends only on how undo treats a command of this kind.
  ASSERT_EQ(NO_ERROR, xls_cmd_append(s.cmd, &insert));
  EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
  const std::u16string before = s.Text();
  // The edit of the first cell is older and could be undone by itself, but undo must not reach
  // past the insertion to it.
  EXPECT_EQ(kCannotUndo, xls_undo(s.cmd));
  EXPECT_EQ(before, s.Text());
  EXPECT_EQ("A", s.Cell(0, 0, 0));
}

TEST(UndoRedo, WithoutAJournal) {
  Session s(u"", false);
  ASSERT_EQ(NO_ERROR, Session::Open(&s, nullptr, &s.cmd->workbook));
  current_wb_scope scope(s.cmd->workbook);
  const std::u16string text = u"5";
  // The edit itself works without a journal; only taking it back is impossible.
  ASSERT_EQ(NO_ERROR, xls_do_edit_cell(s.cmd, reinterpret_cast<const uint16_t*>(text.data()), 1, nullptr));
  // The answer is an invalid parameter, not kNothingToUndo, although the query below reports
  // nothing to undo as it does after a plain opening.
  EXPECT_EQ(generalErrInvalidParameter, xls_undo(s.cmd));
  EXPECT_EQ(generalErrInvalidParameter, xls_redo_undo(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_redo(s.cmd));
}

// The result codes of the typed-input recognition's error numbers, as the edit reports them.
BrmResult EditCode(int32_t error) {
  // Indexed by the error number minus one. The codes run on from 0x07371740 for error 1 to
  // 0x0737174B for error 12, but error 13 jumps to 0x07371751, so adding the number to a base
  // would not do.
  static const BrmResult kCodes[] = {0x07371740, 0x07371741, 0x07371742, 0x07371743, 0x07371744,
                                     0x07371745, 0x07371746, 0x07371747, 0x07371748, 0x07371749,
                                     0x0737174A, 0x0737174B, 0x07371751};
  // Numbers outside 1 to 13, including 0, get the catch-all code, which keeps the index within the
  // table.
  return error >= 1 && error <= 13 ? kCodes[error - 1] : 0x073717FF;
}

TEST(EditCell, RejectedTextChangesNothingAndReportsItsErrorNumber) {
  // Each text fails to parse in its own way, for example an unclosed parenthesis, a missing
  // operand, an unclosed string or array rows of different length.
  const char16_t* texts[] = {u"=SUM(1", u"=1+", u"=\"abc", u"=)", u"={1,2;3}", u"=SUM(1,,"};
  for (const char16_t* text : texts) {
    Opened s;
    SCOPED_TRACE(workbook_dump::Utf8Name(reinterpret_cast<const uint16_t*>(text)));
    s.Select(0, xls_orange{0, 0, 0, 0});
    const std::u16string before = s.Text();
    const std::string cells = s.Dump();
    xls_cmd_parse_error error{};
    const BrmResult rc = s.Type(text, &error);
    // Without this check, an error number left at 0 would map to the catch-all code, and the next
    // comparison could pass by accident.
    EXPECT_NE(0, error.error);
    EXPECT_EQ(EditCode(error.error), rc);
    EXPECT_EQ(before, s.Text());
    EXPECT_EQ(cells, s.Dump());
  }
}

TEST(EditCell, UndoOfAnEditOfAnEmptyCellLeavesNoValueInGeneral) {
  Opened s;
  s.Select(0, xls_orange{9, 3, 9, 3});
  // The text carries a percent sign so that more than a plain number is at stake: undo must leave
  // neither the value nor a percent format behind.
  ASSERT_EQ(NO_ERROR, s.Type(u"3.5%"));
  // The line records that the cell had no value before, which is why undo can empty it instead of
  // writing a blank text.
  EXPECT_NE(std::u16string::npos, s.Text().find(u"from none"));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ("none", s.Cell(0, 9, 3));
  xls_read_cell_info info{};
  info.flags = kReadNumberFormat;
  // The column comes before the row here, so 3, 9 is the cell selected above as row 9, column 3.
  ASSERT_EQ(NO_ERROR, xls_read_cell(xls_sheet_handle(s.cmd->workbook, 0), 3, 9, &info, nullptr));
  EXPECT_EQ("General", workbook_dump::Utf8Name(info.format));
}

TEST(EditCell, AnEditClearsTheClipboardMarks) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 1, 1});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  // These queries answer 1 when there is nothing, so 0 means that the copy can be pasted.
  EXPECT_EQ(0, xls_cmd_nothing_to_paste(s.cmd));
  ASSERT_EQ(NO_ERROR, s.Type(u"x"));
  EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
}

// Makes every cell write that takes answer the store's warning while it lives.
struct WarningWrites {
  WarningWrites() { xls_write_cell_answer(kCellEditWarning); }
  // Sets the answer back to 0, not to what it was before, so with two of these nested the inner
  // one would end the warning for both.
  ~WarningWrites() { xls_write_cell_answer(0); }
};

struct WarnedEdit {
  const char* name;
  int32_t sheet;
  uint16_t row;
  uint16_t column;
  const char16_t* text;
  const char* shown;  // the cell's formula-bar text after the edit
};

// A write the store took with its warning (0x07371738) is an edit that took: it is recorded and the
// code returned; undo, redo and a replay of the journal, which meet the same warning, take it as done.
TEST(EditCell, AWriteTakenWithTheStoresWarningIsRecordedAndReturned) {
  // The cases cover a number, a formula and a text, on cells with and without a former value,
  // because undo has to restore each of them under the warning.
  const std::vector<WarnedEdit> cases = {
      {"a number over a number", 0, 0, 0, u"12.5", "12.5"},
      {"a formula into an empty cell", 0, 6, 1, u"=A1*2", "=A1*2"},
      {"a text over a text", 2, 0, 0, u"words", "words"},
  };
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const WarnedEdit& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)"));
      Opened s(format);
      s.Select(c.sheet, xls_orange{c.row, c.column, c.row, c.column});
      const std::string d0 = s.Dump();
      // Lives until the end of this pass, so the edit, both replays, undo and redo all meet the
      // warning, while the next case opens its workbook without it.
      WarningWrites warning;
      // The warning is returned to the caller even though the edit took, so a caller that treats
      // every code but NO_ERROR as a failure would misjudge it.
      ASSERT_EQ(kCellEditWarning, s.Type(c.text));
      EXPECT_EQ(c.shown, s.Cell(c.sheet, c.row, c.column));
      EXPECT_EQ(0u, s.LastLines(0).rfind(u"edit_cell", 0));
      EXPECT_EQ(0, xls_cmd_nothing_to_undo(s.cmd));
      const std::string d1 = s.Dump();
      // Reads the journal anew at each call: the first replay ends with the edit, the second also
      // runs the undo and redo lines.
      const auto replayed = [&] {
        Session again(s.Text(), true, format);
        EXPECT_EQ(NO_ERROR, again.OpenFile());
        return again.Dump();
      };
      EXPECT_EQ(d1, replayed()) << "replay";
      // Undo and redo return NO_ERROR although their own writes meet the warning; only the edit
      // passes it on.
      ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
      EXPECT_EQ(d0, s.Dump()) << "undo";
      ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
      EXPECT_EQ(d1, s.Dump()) << "redo";
      EXPECT_EQ(u"undo\nredo_undo\n", s.LastLines(1));
      EXPECT_EQ(d1, replayed()) << "replay after undo and redo";
    }
  }
}

TEST(ClearCells, RecordsOnlyTheCellsThatExist) {
  Opened s;
  // The range has nine places, counted from its first cell, so \"42\" in row 1, column 1 has the
  // index 1 * 3 + 1 = 4. The index keeps a cell's place in the range even when cells before it are
  // absent.
  s.Select(1, xls_orange{0, 0, 2, 2});
  ASSERT_EQ(NO_ERROR, xls_do_clear_cells(s.cmd));
  const std::u16string line = s.LastLines(0);
  EXPECT_EQ(0u, line.find(u"clear_cells"));
  EXPECT_NE(std::u16string::npos, line.find(u"idx 4 fbar \"42\""));
  EXPECT_EQ("none", s.Cell(1, 1, 1));
}

}  // namespace
