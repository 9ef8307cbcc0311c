// Commands saved and read back by an independent reader (python3-xlrd with formatting_info; packages
// python3-openpyxl).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "SavedFacts.h"
#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/model/XlsSheetComments.h"

namespace {

using cmd_test::Opened;

// The added newline ties the match to the end of a line, so " row 4 height 500" is not found in "
// row 4 height 5000". The whole text is searched, so a match does not say which sheet the line
// belongs to.
bool Has(const std::string& facts, const std::string& line) { return facts.find(line + "\n") != std::string::npos; }

// All the commands act on one workbook that is saved once at the end, so the facts show their
// combined result. The sort covers rows 0 to 3 only, which leaves the cells typed in rows 6 and 7
// where the expectations look for them.
TEST(SavedCommands, AnIndependentReaderSeesWhatTheCommandsDid) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 0, u"12.5"));
  // Rows and columns count from zero in the calls but from one in formulas: A7 is row 6, column 0,
  // so the value read back is 12.5 * 2 = 25.0.
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 6, 1, u"=A7*2"));
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 7, 0, u"words"));
  // The change record holds a non-const pointer, so the format text needs a mutable string that
  // lives until the command has run.
  std::u16string two_decimals = u"0.00";
  xls_cmd_format_changes changes{};
  changes.number_format = reinterpret_cast<uint16_t*>(&two_decimals[0]);
  changes.bold = 1;
  s.Select(0, xls_orange{6, 0, 6, 1});
  ASSERT_EQ(NO_ERROR, xls_do_format_cells(s.cmd, &changes));
  // A pair of -1 leaves that dimension alone: this call hides rows 9 to 10, the next one column 5.
  ASSERT_EQ(NO_ERROR, xls_do_hide_unhide(s.cmd, 9, 10, -1, -1, true));
  ASSERT_EQ(NO_ERROR, xls_do_hide_unhide(s.cmd, -1, -1, 5, 5, true));
  ASSERT_EQ(NO_ERROR, xls_do_freeze_unfreeze_range(s.cmd, true, -1, 2));
  ASSERT_EQ(NO_ERROR, xls_do_change_cell_size(s.cmd, xls_sheet_handle(s.cmd->workbook, 0), 4, 0, -1, 500, true));
  // The range is first row, first column, last row, last column, so this is A1:C4. Only the first
  // key is in use, column 0 descending; a key of -1 is unused.
  const xls_sort_info descending{0, 0, 3, 2, {{0, 0}, {-1, 1}, {-1, 1}}};
  ASSERT_EQ(NO_ERROR, xls_do_sort(s.cmd, &descending));
  // The copy has to follow the sort: by now A1:B1 holds 30 and 31, not 0 and 1. The paste then
  // fills two cells from the single target cell, D4 and E4.
  s.Select(0, xls_orange{0, 0, 0, 1});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(1, xls_orange{3, 3, 3, 3});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  std::u16string name = u"Renamed";
  ASSERT_EQ(NO_ERROR, xls_do_rename_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 2), reinterpret_cast<uint16_t*>(&name[0])));
  const std::string facts = saved_facts::Reader(s.cmd->workbook);
  SCOPED_TRACE(facts);
  EXPECT_TRUE(Has(facts, "sheet Sheet1"));
  EXPECT_TRUE(Has(facts, "sheet Data"));
  EXPECT_TRUE(Has(facts, "sheet Renamed"));
  EXPECT_TRUE(Has(facts, " frozen rows 2 cols 0"));
  EXPECT_TRUE(Has(facts, " col 5 hidden"));
  EXPECT_TRUE(Has(facts, " row 9 hidden"));
  EXPECT_TRUE(Has(facts, " row 10 hidden"));
  EXPECT_TRUE(Has(facts, " row 4 height 500"));
  // The reader gives built-in formats by index, so the text "0.00" comes back as #2.
  EXPECT_TRUE(Has(facts, " cell 6,0 12.5 format #2 bold 1 italic 0 fill 64"));
  EXPECT_TRUE(Has(facts, " cell 6,1 25.0 format #2 bold 1 italic 0 fill 64"));
  // Only the start of the line is checked, which leaves the format and font of an unformatted cell
  // open.
  EXPECT_NE(std::string::npos, facts.find(" cell 7,0 'words' format"));
  // Sorted descending: 30, 20, 10, 0 down column A, then the copy of A1:B1 onto Data!D4.
  EXPECT_NE(std::string::npos, facts.find(" cell 0,0 30.0 "));
  EXPECT_NE(std::string::npos, facts.find(" cell 3,0 0.0 "));
  EXPECT_NE(std::string::npos, facts.find(" cell 3,3 30.0 "));
  EXPECT_NE(std::string::npos, facts.find(" cell 3,4 31.0 "));
}

}  // namespace

namespace {

// The edits are chained so that each expected position is the sum of several moves. The facts are
// read only once, after the last command.
TEST(SavedCommands, StructureAndCommentsAsAnIndependentReaderSeesThem) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  Opened s;
  xls_sheet_t* first = xls_sheet_handle(s.cmd->workbook, 0);
  const std::u16string kept = u"kept", replaced = u"old", replacement = u"new text", gone = u"gone";
  // The length goes with the pointer, so the command needs no terminator.
  const auto set = [&](int32_t row, int32_t column, const std::u16string& text) {
    return xls_do_set_cell_comment(s.cmd, first, cell_t{row, column}, reinterpret_cast<const uint16_t*>(text.data()),
                                   uint32_t(text.size()));
  };
  ASSERT_EQ(NO_ERROR, set(0, 0, kept));
  ASSERT_EQ(NO_ERROR, set(2, 1, replaced));
  // Setting a comment on a cell that has one replaces its text, so only 'new text' may show up
  // later.
  ASSERT_EQ(NO_ERROR, set(2, 1, replacement));
  ASSERT_EQ(NO_ERROR, set(3, 2, gone));
  ASSERT_EQ(NO_ERROR, xls_do_delete_cell_comment(s.cmd, first, cell_t{3, 2}));
  // Two rows go in at row 1, so the comment at 2,1 moves to 4,1, while row 0 stays above the
  // insertion. Deleting column 0 next takes the comment to 4,0.
  ASSERT_EQ(NO_ERROR, xls_do_insert_cells(s.cmd, first, 1, -1, 2));
  ASSERT_EQ(NO_ERROR, xls_do_delete_cells(s.cmd, first, -1, 0, 1));
  ASSERT_EQ(NO_ERROR, xls_do_insert_sheet(s.cmd, 1, nullptr));
  // The index counts the sheet just inserted: the sheets are now Sheet1, Sheet2, Data and Q1 data,
  // so 3 is the sheet that was at 2 before.
  ASSERT_EQ(NO_ERROR, xls_do_delete_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 3)));
  const std::string facts = saved_facts::Reader(s.cmd->workbook);
  SCOPED_TRACE(facts);
  // The two sheet lines must be adjacent, so this also says that the new sheet has no facts of its
  // own: no cells, comments or sizes.
  EXPECT_NE(std::string::npos, facts.find("\nsheet Sheet2\nsheet Data\n")) << "the new sheet behind the first";
  EXPECT_EQ(std::string::npos, facts.find("sheet Q1 data"));
  EXPECT_TRUE(Has(facts, " note 4,0 'new text'")) << "moved down two rows and left one column";
  EXPECT_EQ(std::string::npos, facts.find("'kept'")) << "column A went with its comment";
  EXPECT_EQ(std::string::npos, facts.find("'gone'"));
  // Row 1 (10, 11, 12) is now row 3, without its first column.
  EXPECT_NE(std::string::npos, facts.find(" cell 3,0 11.0 "));
  // The 2 stood in C1; row 0 is above the inserted rows, so it only moves one column left.
  EXPECT_NE(std::string::npos, facts.find(" cell 0,1 2.0 "));
}

}  // namespace

namespace {

// A comment deleted or replaced comes back with its author when undone, as the saved file shows; a
// replacement keeps the author of the comment it replaces.
TEST(SavedCommands, UndoneCommentsComeBackWithTheirAuthors) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  Opened s;
  xls_sheet_t* first = xls_sheet_handle(s.cmd->workbook, 0);
  const auto set = [&](int32_t row, int32_t column, const std::u16string& text) {
    return xls_do_set_cell_comment(s.cmd, first, cell_t{row, column}, reinterpret_cast<const uint16_t*>(text.data()),
                                   uint32_t(text.size()));
  };
  // Comments as a file brings them, each with its author.
  const std::u16string ann = u"Ann", lukasz = u"\u0141ukasz";
  ASSERT_EQ(NO_ERROR, set(1, 1, u"deleted"));
  ASSERT_EQ(NO_ERROR, set(2, 2, u"replaced"));
  // The author goes straight onto the sheet and not through a command, so the two undos below meet
  // only the delete and the replacement. No length is passed here, hence c_str() with its
  // terminator.
  ASSERT_EQ(NO_ERROR, xls_set_cell_comment_author(first, 1, 1, reinterpret_cast<const uint16_t*>(ann.c_str())));
  ASSERT_EQ(NO_ERROR, xls_set_cell_comment_author(first, 2, 2, reinterpret_cast<const uint16_t*>(lukasz.c_str())));
  const std::string before = saved_facts::Reader(s.cmd->workbook);
  ASSERT_TRUE(Has(before, " note author 1,1 'Ann'")) << before;
  // The reader's output is UTF-8, where U+0141 is the two bytes C5 81. The letter u after them is
  // no hex digit, so the escape ends where it should.
  ASSERT_TRUE(Has(before, " note author 2,2 '\xc5\x81ukasz'")) << before;
  ASSERT_EQ(NO_ERROR, xls_do_delete_cell_comment(s.cmd, first, cell_t{1, 1}));
  ASSERT_EQ(NO_ERROR, set(2, 2, u"new text"));
  const std::string changed = saved_facts::Reader(s.cmd->workbook);
  EXPECT_FALSE(Has(changed, " note 1,1 'deleted'")) << changed;
  EXPECT_TRUE(Has(changed, " note 2,2 'new text'")) << changed;
  EXPECT_TRUE(Has(changed, " note author 2,2 '\xc5\x81ukasz'")) << changed;
  // Undo runs backwards: the first call takes back the replacement at 2,2, the second brings back
  // the comment at 1,1. Comparing the whole text also catches a change anywhere else among the
  // facts.
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(before, saved_facts::Reader(s.cmd->workbook));
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(changed, saved_facts::Reader(s.cmd->workbook));
}

// A paste from outside the workbook took no mark: its undo leaves pending what was pending (a copy
// of B1:B2, or nothing), puts the cells back and shows where the paste went.
TEST(SavedCommands, UndoingAPasteFromOutsideLeavesTheMarksAsTheyWere) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "a copy pending" : "nothing pending");
    Opened s;
    const xls_orange copied{0, 1, 1, 1};
    if (pending) {
      s.Select(0, copied);
      ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
    }
    // The facts are taken after the copy and before the paste, so they are the state that the undo
    // has to restore.
    const std::string facts = saved_facts::Reader(s.cmd->workbook);
    const xls_orange target{4, 3, 4, 3};
    s.Select(0, target);
    // The capture has no entry 2, so the paste is also tried with a gap between its cells.
    log_fbar_xf_cells capture = cmd_test::External({{0, u"=B1+1"}, {1, u"9"}, {3, u"words"}});
    ASSERT_EQ(NO_ERROR, xls_do_paste_external(s.cmd, 1, 1, &capture));
    ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
    EXPECT_EQ(facts, saved_facts::Reader(s.cmd->workbook));
    EXPECT_EQ(pending ? 0 : 1, xls_cmd_nothing_to_paste(s.cmd));
    EXPECT_FALSE(s.cmd->cut_pending);
    // The selection is moved by the paste and its undo, and it must end on the target. Note that
    // the call fills column before row, unlike the row-first order of the ranges.
    uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
    xls_sheet_get_sel(xls_get_active_sheet(s.cmd->workbook), &column, &row, &other_column, &other_row);
    EXPECT_EQ(target.first_row, row);
    EXPECT_EQ(target.first_column, column);
    // The clip range says something only while a copy is pending, so the other round ends here.
    if (!pending) continue;
    EXPECT_EQ(copied.first_row, s.cmd->clip_range.first_row);
    EXPECT_EQ(copied.last_row, s.cmd->clip_range.last_row);
    EXPECT_EQ(copied.first_column, s.cmd->clip_range.first_column);
    // Redo and undo again: the same.
    ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
    // The formula was captured as =B1+1 and lands at row 4, column 3. Its relative reference
    // shifts by the same distance: B plus 3 columns is E, row 1 plus 4 is 5.
    EXPECT_EQ("=E5+1", s.Cell(0, 4, 3));
    ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
    EXPECT_EQ(0, xls_cmd_nothing_to_paste(s.cmd));
    EXPECT_EQ(facts, saved_facts::Reader(s.cmd->workbook));
  }
}

}  // namespace

namespace {

using Step = std::function<BrmResult(Opened&)>;

// One edit and the name under which its failures are reported.
struct SavedStep {
  const char* name;
  Step run;
};

// The format command takes no range but works on the selection, so the selection comes first. The
// changes start zeroed, and the callback fills in just the fields that its step wants to change.
BrmResult FormatSelection(Opened& s, int32_t sheet, const xls_orange& range,
                          const std::function<void(xls_cmd_format_changes&)>& set) {
  s.Select(sheet, range);
  xls_cmd_format_changes changes{};
  set(changes);
  return xls_do_format_cells(s.cmd, &changes);
}

// Both formats edited by commands of every kind, one after the other: after each, the saved workbook
// reads back as the model holds it (python3-openpyxl reads the package).
TEST(SavedCommands, BothFormatsReadBackAsTheModelHoldsThemAfterEveryKind) {
  // These strings are static so that the lambdas can use them without a capture. They are not
  // const because the change record and the rename take plain pointers.
  static std::u16string two_decimals = u"0.00", font = u"Courier New", note = u"a note", name = u"Renamed";
  const xls_sort_info descending{0, 0, 3, 2, {{0, 0}, {-1, 1}, {-1, 1}}};
  // The steps run in this order on one workbook, and later ones rely on earlier ones. The comment
  // set at 2,2, for example, lies in the sorted range and moves to row 1 with the 20 of its row.
  const std::vector<SavedStep> steps = {
      {"a number", [](Opened& s) { return s.TypeAt(0, 6, 0, u"12.5"); }},
      {"a formula", [](Opened& s) { return s.TypeAt(0, 6, 1, u"=A7*2"); }},
      {"a text", [](Opened& s) { return s.TypeAt(0, 7, 0, u"words"); }},
      {"bold and a number format",
       [](Opened& s) {
         return FormatSelection(s, 0, xls_orange{6, 0, 6, 1}, [](auto& c) {
           c.bold = 1;
           c.number_format = reinterpret_cast<uint16_t*>(&two_decimals[0]);
         });
       }},
      {"font name, size and italic",
       [](Opened& s) {
         return FormatSelection(s, 0, xls_orange{0, 0, 1, 1}, [](auto& c) {
           c.font = reinterpret_cast<uint16_t*>(&font[0]);
           c.font_size = 280;
           c.italic = 1;
         });
       }},
      {"a fill",
       [](Opened& s) {
         return FormatSelection(s, 0, xls_orange{2, 0, 3, 1}, [](auto& c) {
           // cell_color switches the fill on; the bytes of cell_rgb that are not set here stay
           // zero.
           c.cell_color = 1;
           c.cell_rgb[0] = 0xFF;
         });
       }},
      {"a column width",
       [](Opened& s) {
         // The width is compared for the binary format only, since the facts of a package list no
         // widths.
         return xls_do_change_cell_size(s.cmd, xls_sheet_handle(s.cmd->workbook, 0), 0, 3, 3000, -1, false);
       }},
      {"a row height",
       [](Opened& s) {
         return xls_do_change_cell_size(s.cmd, xls_sheet_handle(s.cmd->workbook, 0), 4, 0, -1, 500, true);
       }},
      {"hidden rows", [](Opened& s) { return xls_do_hide_unhide(s.cmd, 9, 10, -1, -1, true); }},
      {"a hidden column", [](Opened& s) { return xls_do_hide_unhide(s.cmd, -1, -1, 5, 5, true); }},
      {"frozen rows", [](Opened& s) { return xls_do_freeze_unfreeze_range(s.cmd, true, -1, 2); }},
      {"protection", [](Opened& s) { return xls_do_protection(s.cmd, true); }},
      {"protection off", [](Opened& s) { return xls_do_protection(s.cmd, false); }},
      {"a comment",
       [](Opened& s) {
         return xls_do_set_cell_comment(s.cmd, xls_sheet_handle(s.cmd->workbook, 0), cell_t{2, 2},
                                        reinterpret_cast<const uint16_t*>(note.data()), uint32_t(note.size()));
       }},
      {"a sort", [&descending](Opened& s) { return xls_do_sort(s.cmd, &descending); }},
      {"a copy pasted onto another sheet",
       [](Opened& s) {
         s.Select(0, xls_orange{0, 0, 0, 1});
         // The result of the copy is kept so that its error is returned instead of being hidden by
         // the paste.
         const BrmResult rc = xls_do_copy(s.cmd);
         s.Select(2, xls_orange{3, 3, 3, 3});
         return rc != NO_ERROR ? rc : xls_do_paste(s.cmd);
       }},
      {"rows inserted above the merged range",
       [](Opened& s) { return xls_do_insert_cells(s.cmd, xls_sheet_handle(s.cmd->workbook, 1), 0, -1, 2); }},
      {"columns deleted before it",
       [](Opened& s) { return xls_do_delete_cells(s.cmd, xls_sheet_handle(s.cmd->workbook, 1), -1, 1, 2); }},
      {"a sheet inserted", [](Opened& s) { return xls_do_insert_sheet(s.cmd, 1, nullptr); }},
      {"a sheet renamed",
       [](Opened& s) {
         // Index 1 is the sheet that the step before inserted. The delete that follows takes index
         // 3, which was index 2 before the insertion and received the paste.
         return xls_do_rename_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 1), reinterpret_cast<uint16_t*>(&name[0]));
       }},
      {"a sheet deleted",
       [](Opened& s) { return xls_do_delete_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 3)); }},
  };
  // Each step's saved file is read back with the others at the end, one reader run per format.
  saved_facts::SavedBatch saved;
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    Opened s(format);
    for (const SavedStep& step : steps) {
      const std::string label = std::string(step.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)");
      SCOPED_TRACE(label);
      // A failing step ends the test here, before Check, so none of the files saved so far are
      // read back.
      ASSERT_EQ(NO_ERROR, step.run(s));
      // Add writes the file and keeps the model's text at this moment, so later steps cannot alter
      // what is compared. It does nothing when the format's reader is not installed, which is why
      // this test has no skip of its own.
      saved.Add(s.cmd->workbook, label);
    }
  }
  saved.Check();
}

}  // namespace
