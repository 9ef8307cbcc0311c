// Row, column and sheet insertion and deletion, and the comment commands, over tables of cases: the
// builder changes the workbook from D0 to D1 and records one line; replaying the journal on a fresh
// open gives D1. Structure commands cannot be undone: undo answers 0x0737171C and changes nothing.
// Comment commands are undone to D0 and redone to D1. Refusals change nothing and record nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "SavedFacts.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"

namespace {

using cmd_test::kCannotUndo;
using cmd_test::Opened;
using cmd_test::Session;

// Expected from a paste once the sheet that was copied has been deleted.
constexpr BrmResult kNothingToPaste = 0x07371712;
// Expected when an insertion would move something past the last row. It is distinct from
// generalErrInvalidParameter, which answers malformed operands such as a count of 0.
constexpr BrmResult kPushedOff = 0x07371716;

using Step = std::function<BrmResult(Opened&)>;

// The result code and the journal are judged separately: a null line with NO_ERROR describes a
// command that succeeds with nothing to do, while a null line with an error describes a refusal.
struct StructureCase {
  const char* name;
  Step setup;  // commands before D0 (they are replayed too)
  Step build;
  BrmResult expected;
  // Compared as a prefix, so a value ending in \n pins the whole line, while a shorter one leaves
  // the remaining operands unchecked.
  const char16_t* line;  // the start of the recorded line, or null
  const char16_t* package_line = nullptr;  // that on the package where it differs (its widths)
};

// Cuts each UTF-16 unit down to one char, which is enough for failure messages but loses text
// outside the single-byte range.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Looks the handle up when the step runs, so an index means the sheet order at that moment, after
// earlier insertions and deletions.
xls_sheet_t* Sheet(Opened& s, int32_t index) { return xls_sheet_handle(s.cmd->workbook, index); }

Step Nothing() {
  return [](Opened&) { return NO_ERROR; };
}

// The step runs long after this call returns, so it captures the text by value.
Step TypeAt(int32_t sheet, uint16_t row, uint16_t column, std::u16string text) {
  return [=](Opened& s) { return s.TypeAt(sheet, row, column, text); };
}

// Stops at the first step that fails and returns its code, so a broken setup shows up in the setup
// assertion and not as a wrong D0.
Step Then(Step first, Step second) {
  return [=](Opened& s) {
    const BrmResult rc = first(s);
    return rc != NO_ERROR ? rc : second(s);
  };
}

// Exactly one of row and column is -1, and the other picks the axis: (4, -1, 3) puts three rows
// before row index 4, (-1, 1, 2) puts two columns before column B.
Step Insert(int32_t sheet, int32_t row, int32_t column, int32_t count) {
  return [=](Opened& s) { return xls_do_insert_cells(s.cmd, Sheet(s, sheet), row, column, count); };
}

Step Delete(int32_t sheet, int32_t row, int32_t column, int32_t count) {
  return [=](Opened& s) { return xls_do_delete_cells(s.cmd, Sheet(s, sheet), row, column, count); };
}

// The index may lie at or beyond the sheet count; the sheet is then appended.
Step InsertSheet(uint32_t index) {
  return [=](Opened& s) { return xls_do_insert_sheet(s.cmd, index, nullptr); };
}

Step DeleteSheet(int32_t index) {
  return [=](Opened& s) { return xls_do_delete_sheet(s.cmd, Sheet(s, index)); };
}

// The length goes along with the pointer, so a NUL inside the text reaches the command instead of
// ending the string here.
Step SetComment(int32_t sheet, int32_t row, int32_t column, std::u16string text) {
  return [=](Opened& s) {
    return xls_do_set_cell_comment(s.cmd, Sheet(s, sheet), cell_t{row, column},
                                   reinterpret_cast<const uint16_t*>(text.data()), uint32_t(text.size()));
  };
}

Step DeleteComment(int32_t sheet, int32_t row, int32_t column) {
  return [=](Opened& s) { return xls_do_delete_cell_comment(s.cmd, Sheet(s, sheet), cell_t{row, column}); };
}

// Rebuilds a document from the journal text alone, in the same format, and compares dumps. A
// failed ASSERT leaves only this helper, so the caller carries on.
void CheckReplay(const Opened& s, const std::string& expected) {
  Session replayed(s.Text(), true, s.format);
  ASSERT_EQ(NO_ERROR, replayed.OpenFile());
  EXPECT_EQ(expected, replayed.Dump()) << "replay";
}

// A builder's result: with a line, D1 differs from D0, the line is the journal's last and a replay
// gives D1. Structure commands then refuse undo without a change; the others undo to D0 and redo to
// D1, which a replay gives again. Without a line (a refusal, or nothing to do) nothing changes and
// nothing is recorded.
void CheckCase(const StructureCase& c, bool undoable, cel_format_t format, saved_facts::SavedBatch* saved,
               const std::string& label) {
  Opened s(format);
  ASSERT_EQ(NO_ERROR, c.setup(s));
  // Both snapshots come after the setup, so D0 already holds the setup's edits, and undo is
  // expected to stop there.
  const std::string d0 = s.Dump();
  const std::u16string journal = s.Text();
  ASSERT_EQ(c.expected, c.build(s));
  const std::string d1 = s.Dump();
  // This branch also serves a command that returns NO_ERROR with nothing to do, such as deleting a
  // comment from a cell without one.
  if (!c.line) {
    EXPECT_EQ(d0, d1) << "nothing changes";
    EXPECT_EQ(journal, s.Text()) << "nothing is recorded";
    return;
  }
  EXPECT_NE(d0, d1);
  const char16_t* line = format == CEL_FORMAT_XLSX && c.package_line ? c.package_line : c.line;
  // Searching backwards from position 0 can match only at position 0, so this is a starts-with
  // test.
  EXPECT_EQ(0u, s.LastLines(0).rfind(line, 0)) << Narrow(s.LastLines(0));
  // Added while the workbook is still at D1, since the undo below would take it back to D0.
  saved->Add(s.cmd->workbook, label);
  CheckReplay(s, d1);
  if (!undoable) {
    EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
    // Taken after the command's own line was written, so the comparison below catches a line added
    // by the refused undo.
    const std::u16string recorded = s.Text();
    EXPECT_EQ(kCannotUndo, xls_undo(s.cmd));
    EXPECT_EQ(d1, s.Dump()) << "undo changes nothing";
    EXPECT_EQ(recorded, s.Text()) << "undo writes nothing";
    return;
  }
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(d0, s.Dump()) << "undo";
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(d1, s.Dump()) << "redo";
  // The journal now also ends in the undo and redo lines, so this replay covers those as well as
  // the command.
  CheckReplay(s, d1);
}

// Every case on the binary workbook and on its package twin (openpyxl reads the saved package).
// The saved files are read back together at the end, one reader run per format.
void CheckCases(const std::vector<StructureCase>& cases, bool undoable) {
  // Shared by both formats and checked once after the loops, so a new case adds no reader run of
  // its own.
  saved_facts::SavedBatch saved;
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const StructureCase& c : cases) {
      const std::string label = std::string(c.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)");
      // A failed ASSERT ends only the current CheckCase, and the loop goes on, so the label is
      // needed to tell which case and format failed.
      SCOPED_TRACE(label);
      CheckCase(c, undoable, format, &saved, label);
    }
  }
  saved.Check();
}

// The bounds are tested one step outside: 65530 + 7 = 65537 exceeds 65536 rows and 250 + 7 = 257
// exceeds 256 columns. A text in row 65535 cannot move down even by one row, so that insertion is
// refused too.
TEST(StructureCommands, RowsAndColumns) {
  // In a deletion's line, size_array has one entry per deleted row or column, and count_len is how
  // many cells each of them spans. Deleting rows 1 and 2 of Sheet1 gives two sizes and a count_len
  // of 3 columns; deleting its column B gives one size and a count_len of 5 rows.
  CheckCases({
      {"three rows at row 5", Nothing(), Insert(0, 4, -1, 3), NO_ERROR,
       u"insert_cells into \"Sheet1\" col -1 row 4 count 3\n"},
      {"rows above a formula's target, from another sheet", TypeAt(1, 5, 0, u"=Sheet1!A3*2"), Insert(0, 1, -1, 2),
       NO_ERROR, u"insert_cells into \"Sheet1\" col -1 row 1 count 2"},
      {"two columns before column B", TypeAt(0, 6, 4, u"=SUM(A1:C1)"), Insert(0, -1, 1, 2), NO_ERROR,
       u"insert_cells into \"Sheet1\" col 1 row -1 count 2"},
      {"rows a formula reads, deleted", TypeAt(0, 8, 0, u"=A2+A3"), Delete(0, 1, -1, 2), NO_ERROR,
       u"delete_cells from \"Sheet1\" col -1 row 1 count 2 count_len 3 size_array (567,256) values (idx 0 fbar \"10\""},
      {"one column: one width and the row count as stride", Nothing(), Delete(0, -1, 1, 1), NO_ERROR,
       u"delete_cells from \"Sheet1\" col 1 row -1 count 1 count_len 5 size_array (2268) values (idx 0 fbar \"1\"",
       u"delete_cells from \"Sheet1\" col 1 row -1 count 1 count_len 5 size_array (2266) values (idx 0 fbar \"1\""},
      {"more columns than the sheet has rows", Nothing(), Delete(1, -1, 0, 4), NO_ERROR,
       u"delete_cells from \"Data\" col 0 row -1 count 4 count_len 3 size_array ("},
      {"rows above a merged range", Nothing(), Insert(1, 0, -1, 2), NO_ERROR,
       u"insert_cells into \"Data\" col -1 row 0 count 2\n"},
      {"a row inside a merged range: the range grows", Nothing(), Insert(1, 2, -1, 1), NO_ERROR,
       u"insert_cells into \"Data\" col -1 row 2 count 1\n"},
      {"columns before a merged range, deleted", Nothing(), Delete(1, -1, 2, 3), NO_ERROR,
       u"delete_cells from \"Data\" col 2 row -1 count 3"},
      {"the last column of a merged range, deleted", Nothing(), Delete(1, -1, 7, 1), NO_ERROR,
       u"delete_cells from \"Data\" col 7 row -1 count 1"},
      {"the rows of a merged range, deleted", Nothing(), Delete(1, 1, -1, 2), NO_ERROR,
       u"delete_cells from \"Data\" col -1 row 1 count 2"},
      {"the first row of a sheet of one cell", Nothing(), Delete(2, 0, -1, 1), NO_ERROR,
       u"delete_cells from \"Q1 data\" col -1 row 0 count 1 count_len 1 size_array (256) values (idx 0 fbar "},
      {"a deletion past the last row", Nothing(), Delete(0, 65530, -1, 7), generalErrInvalidParameter, nullptr},
      {"a deletion past the last column", Nothing(), Delete(0, -1, 250, 7), generalErrInvalidParameter, nullptr},
      {"a count of 0", Nothing(), Insert(0, 3, -1, 0), generalErrInvalidParameter, nullptr},
      {"a negative count", Nothing(), Delete(0, 3, -1, -2), generalErrInvalidParameter, nullptr},
      {"neither row nor column -1", Nothing(), Insert(0, 3, 3, 1), generalErrInvalidParameter, nullptr},
      {"both -1", Nothing(), Delete(0, -1, -1, 1), generalErrInvalidParameter, nullptr},
      {"an insertion past the last row", Nothing(), Insert(0, 65000, -1, 600), kPushedOff, nullptr},
      {"an insertion pushing a cell off the sheet", TypeAt(0, 65535, 0, u"last"), Insert(0, 10, -1, 1), kPushedOff,
       nullptr},
  }, false);
}

// The workbook starts with three sheets, so index 3 is the first that appends. The last case
// deletes sheet 2 before sheet 1, because in the other order index 2 would no longer exist; Sheet1
// is then alone and its deletion is refused.
TEST(StructureCommands, Sheets) {
  CheckCases({
      {"before the second sheet", Nothing(), InsertSheet(1), NO_ERROR, u"insert_sheet before \"Data\"\n"},
      {"at the sheet count: appended", Nothing(), InsertSheet(3), NO_ERROR, u"insert_sheet before \"\"\n"},
      {"far beyond: appended", Nothing(), InsertSheet(99), NO_ERROR, u"insert_sheet before \"\"\n"},
      {"delete a sheet a formula reads", TypeAt(0, 8, 0, u"=Data!B2+1"), DeleteSheet(1), NO_ERROR,
       u"delete_sheet \"Data\"\n"},
      {"delete the first sheet", Nothing(), DeleteSheet(0), NO_ERROR, u"delete_sheet \"Sheet1\"\n"},
      {"the last sheet stays", Then(DeleteSheet(2), DeleteSheet(1)), DeleteSheet(0), 0x0737171F, nullptr},
  }, false);
}

TEST(StructureCommands, TheRecordedOperandsAreThePartsOwn) {
  Opened s;
  // Column deletion: column offset times the row count (5) plus the row, column by column.
  ASSERT_EQ(NO_ERROR, xls_do_delete_cells(s.cmd, Sheet(s, 0), -1, 0, 2));
  // With count_len 5, column A takes idx 0 to 4 and column B starts at 5, so \"31\" in column 1,
  // row 3 is 1 * 5 + 3 = 8. There is no entry with idx 9, the place of row 4 in column B.
  EXPECT_EQ(u"delete_cells from \"Sheet1\" col 0 row -1 count 2 count_len 5 size_array (1280,2268) values "
            u"(idx 0 fbar \"0\" xf_idx 15, idx 1 fbar \"10\" xf_idx 15, idx 2 fbar \"20\" xf_idx 15, "
            u"idx 3 fbar \"30\" xf_idx 15, idx 4 fbar \"text\" xf_idx 15, idx 5 fbar \"1\" xf_idx 15, "
            u"idx 6 fbar \"11\" xf_idx 15, idx 7 fbar \"21\" xf_idx 15, idx 8 fbar \"31\" xf_idx 15)\n",
            s.LastLines(0));
}

TEST(StructureCommands, FormulasElsewhereFollowTheEdit) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(1, 5, 0, u"=Sheet1!A3*2"));
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 8, 1, u"=A2+A4"));
  // Two rows go in before row index 1, so each reference moves by two: A3 becomes A5, A2 becomes
  // A4 and A4 becomes A6. The formula in row 8 itself moves to row 10.
  ASSERT_EQ(NO_ERROR, xls_do_insert_cells(s.cmd, Sheet(s, 0), 1, -1, 2));
  EXPECT_EQ("='Sheet1'!A5*2", s.Cell(1, 5, 0));
  EXPECT_EQ("=A4+A6", s.Cell(0, 10, 1));
  // Row index 3 is A4, the first operand, which turns into #REF!. A6 moves up to A5, and the
  // formula from row 10 to row 9.
  ASSERT_EQ(NO_ERROR, xls_do_delete_cells(s.cmd, Sheet(s, 0), 3, -1, 1));
  EXPECT_EQ("=#REF!+A5", s.Cell(0, 9, 1));
  // The formula on the second sheet is now read at sheet index 0. It lost its sheet but kept the
  // cell, which the row deletion had already moved from A5 to A4.
  ASSERT_EQ(NO_ERROR, xls_do_delete_sheet(s.cmd, Sheet(s, 0)));
  EXPECT_EQ("=#REF!A4*2", s.Cell(0, 5, 0));
}

// Undo must not skip the insertion to reach the older edit. The typed text stays, one row lower
// because the insertion was above it.
TEST(StructureCommands, UndoStopsAtAStructureCommandEvenWithOlderEdits) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 0, u"older"));
  ASSERT_EQ(NO_ERROR, xls_do_insert_cells(s.cmd, Sheet(s, 0), 2, -1, 1));
  EXPECT_EQ(1, xls_cmd_nothing_to_undo(s.cmd));
  EXPECT_EQ(kCannotUndo, xls_undo(s.cmd));
  EXPECT_EQ("older", s.Cell(0, 7, 0));
}

TEST(StructureCommands, DeletingTheCopiedSheetForgetsTheCopy) {
  Opened s;
  s.Select(1, xls_orange{1, 1, 1, 1});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_do_delete_sheet(s.cmd, Sheet(s, 1)));
  EXPECT_FALSE(s.cmd->copy_pending);
  // The mark holds a sheet pointer, which must not outlive the deleted sheet.
  EXPECT_EQ(nullptr, s.cmd->clip_sheet);
  // Selects a cell on a remaining sheet, so the refusal comes from the forgotten copy and not from
  // the target.
  s.Select(0, xls_orange{6, 0, 6, 0});
  EXPECT_EQ(kNothingToPaste, xls_do_paste(s.cmd));
}

TEST(StructureCommands, AnInsertionClearsACutButAFailedOneKeepsIt) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 1, 1});
  ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
  // A refused insertion must leave the pending cut alone; only the successful one below ends it.
  ASSERT_EQ(kPushedOff, xls_do_insert_cells(s.cmd, Sheet(s, 0), 65535, -1, 1));
  EXPECT_TRUE(s.cmd->cut_pending);
  ASSERT_EQ(NO_ERROR, xls_do_insert_cells(s.cmd, Sheet(s, 0), 0, -1, 1));
  EXPECT_FALSE(s.cmd->cut_pending);
}

TEST(StructureCommands, TheNewSheetIsActive) {
  Opened s;
  // Inserted at index 0, so the new sheet takes the place of the former first one, and three
  // sheets become four.
  ASSERT_EQ(NO_ERROR, xls_do_insert_sheet(s.cmd, 0, nullptr));
  EXPECT_EQ(Sheet(s, 0), xls_get_active_sheet(s.cmd->workbook));
  EXPECT_EQ(4u, xls_sheet_count(s.cmd->workbook));
}

TEST(StructureCommands, AJournalLineThatDoesNotFitIsRefusedOnReplay) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 65000, 0, u"low"));
  // The line is well formed but cannot be carried out: the text in row 65000 would land in row
  // 65600, past the last row 65535. Opening then fails as a whole, with a general code instead of
  // the one the live command gives.
  const std::u16string journal = s.Text() + u"insert_cells into \"Sheet1\" col -1 row 0 count 600\n";
  Session replayed(journal);
  EXPECT_EQ(generalErrUnknownError, replayed.OpenFile());
}

TEST(CommentCommands, SetAndDelete) {
  // Used as a setup step, so the comment is already there in D0 and undo has to bring its text
  // back.
  const Step withComment = SetComment(0, 1, 1, u"first note");
  // The line keeps the former text and whether there was a comment. The newline is recorded
  // escaped but counts as one character: 8 + 1 + 8 = 17. The NUL case hands over 8 units, of which
  // 3 are kept.
  CheckCases({
      {"on a cell without one", Nothing(), SetComment(0, 2, 2, u"hello"), NO_ERROR,
       u"insert_comment into \"Sheet1\" col 2 row 2 text \"hello\" len 5 from_text \"\" had_comment 0\n"},
      {"on an empty cell", Nothing(), SetComment(1, 7, 3, u"here"), NO_ERROR, u"insert_comment into \"Data\""},
      {"replacing one", withComment, SetComment(0, 1, 1, u"second"), NO_ERROR,
       u"insert_comment into \"Sheet1\" col 1 row 1 text \"second\" len 6 from_text \"first note\" had_comment 1\n"},
      {"two lines", Nothing(), SetComment(0, 0, 0, u"line one\nline two"), NO_ERROR,
       u"insert_comment into \"Sheet1\" col 0 row 0 text \"line one\\nline two\" len 17"},
      {"the text ends at a NUL", Nothing(), SetComment(0, 0, 0, std::u16string(u"cut\0here", 8)), NO_ERROR,
       u"insert_comment into \"Sheet1\" col 0 row 0 text \"cut\" len 3"},
      {"delete one", withComment, DeleteComment(0, 1, 1), NO_ERROR,
       u"delete_comment from \"Sheet1\" col 1 row 1 from_text \"first note\"\n"},
      {"delete where there is none", Nothing(), DeleteComment(0, 3, 3), NO_ERROR, nullptr},
  }, true);
}

TEST(CommentCommands, Refusals) {
  Opened s;
  const std::u16string journal = s.Text();
  const uint16_t text[] = {'x', 0};
  // Row 65536 and, below, column 256 are each the first value past the end, as both count from 0.
  EXPECT_EQ(generalErrInvalidParameter, xls_do_set_cell_comment(s.cmd, Sheet(s, 0), cell_t{65536, 0}, text, 1));
  EXPECT_EQ(generalErrInvalidParameter, xls_do_set_cell_comment(s.cmd, Sheet(s, 0), cell_t{0, 256}, text, 1));
  // Unlike in insertions and deletions, -1 has no special meaning for a comment's cell.
  EXPECT_EQ(generalErrInvalidParameter, xls_do_delete_cell_comment(s.cmd, Sheet(s, 0), cell_t{-1, 0}));
  EXPECT_EQ(generalErrNULLPointer, xls_do_set_cell_comment(s.cmd, Sheet(s, 0), cell_t{0, 0}, nullptr, 1));
  EXPECT_EQ(generalErrNULLPointer, xls_do_set_cell_comment(s.cmd, nullptr, cell_t{0, 0}, text, 1));
  // One comparison covers the refusals above, since any line written by one of them would remain
  // in the text.
  EXPECT_EQ(journal, s.Text());
}

TEST(CommentCommands, ACommentMovesWithItsRowAndGoesWithIt) {
  Opened s;
  ASSERT_EQ(NO_ERROR, SetComment(0, 2, 0, u"moves")(s));
  ASSERT_EQ(NO_ERROR, SetComment(0, 3, 0, u"goes")(s));
  // Moves the comments from rows 2 and 3 to rows 4 and 5, so deleting row 5 must take the second
  // and leave the first.
  ASSERT_EQ(NO_ERROR, xls_do_insert_cells(s.cmd, Sheet(s, 0), 0, -1, 2));
  ASSERT_EQ(NO_ERROR, xls_do_delete_cells(s.cmd, Sheet(s, 0), 5, -1, 1));
  bool has = false;
  // This call takes the column before the row, the reverse of cell_t.
  ASSERT_EQ(NO_ERROR, cel_xls_cell_has_note(Sheet(s, 0), 0, 4, &has));
  EXPECT_TRUE(has);
  // The flag is still true from the first call, so the expectation below holds only if this call
  // writes false.
  ASSERT_EQ(NO_ERROR, cel_xls_cell_has_note(Sheet(s, 0), 0, 5, &has));
  EXPECT_FALSE(has);
  CheckReplay(s, s.Dump());
}

}  // namespace
