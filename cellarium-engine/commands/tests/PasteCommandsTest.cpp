#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/PasteRange.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/save/tests/SavedFormulas.h"
#include "cellarium-engine/xlsx-model/ReferenceSearch.h"

namespace {

using cmd_test::External;
using cmd_test::Opened;

struct RangeCase {
  const char* name;
  bool cut;
  xls_orange source, selection;
  BrmResult rc;
  xls_orange paste;
};

TEST(PasteRange, RepeatsWholeMultiplesOfACopyOnly) {
  const RangeCase cases[] = {
      {"2x2 onto 4x6", false, {0, 0, 1, 1}, {5, 5, 8, 10}, NO_ERROR, {5, 5, 8, 10}},
      {"2x2 onto 3x3", false, {0, 0, 1, 1}, {5, 5, 7, 7}, NO_ERROR, {5, 5, 6, 6}},
      {"a cut never repeats", true, {0, 0, 1, 1}, {5, 5, 8, 8}, NO_ERROR, {5, 5, 6, 6}},
      {"selection corners reversed", false, {0, 0, 0, 1}, {9, 3, 8, 0}, NO_ERROR, {8, 0, 9, 3}},
      {"ten columns at IS", false, {0, 0, 0, 9}, {0, 252, 0, 252}, 0x07371713, {}},
      {"past the last row", false, {0, 0, 3, 0}, {65533, 0, 65533, 0}, 0x07371713, {}},
      {"the last row fits", false, {0, 0, 3, 0}, {65532, 0, 65532, 0}, NO_ERROR, {65532, 0, 65535, 0}},
      {"a source with its corners reversed", false, {0, 1, 0, 0}, {0, 0, 0, 0}, generalErrUnknownError, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    log_paste_operands p{};
    p.from_range = c.source;
    p.to_range = c.selection;
    xls_orange out{};
    ASSERT_EQ(c.rc, xls_calc_paste_range(c.cut, &p, &out));
    if (c.rc != NO_ERROR) continue;
    EXPECT_EQ(c.paste.first_row, out.first_row);
    EXPECT_EQ(c.paste.first_column, out.first_column);
    EXPECT_EQ(c.paste.last_row, out.last_row);
    EXPECT_EQ(c.paste.last_column, out.last_column);
  }
  EXPECT_EQ(1, xls_range_overlap(xls_orange{0, 0, 1, 1}, xls_orange{1, 1, 3, 3}));
  EXPECT_EQ(0, xls_range_overlap(xls_orange{0, 0, 1, 1}, xls_orange{2, 0, 3, 3}));
  EXPECT_EQ(0, xls_range_overlap(xls_orange{0, 4, 9, 4}, xls_orange{0, 0, 9, 3}));
}

TEST(Paste, ACopyStaysPendingUntilItOverlapsItsSource) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 1});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(0, xls_orange{10, 0, 10, 1});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  s.Select(1, xls_orange{10, 0, 10, 1});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ("1", s.Cell(1, 10, 1));
  s.Select(0, xls_orange{0, 0, 1, 3});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ("0", s.Cell(0, 1, 2));
  EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
}

TEST(Paste, ACutIsPastedOnce) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
  s.Select(0, xls_orange{0, 1, 0, 1});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ(0x07371712u, xls_do_paste(s.cmd));
  // Undo puts the source back and makes the cut pending again.
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ("0", s.Cell(0, 0, 0));
  EXPECT_EQ("1", s.Cell(0, 0, 1));
  EXPECT_TRUE(s.cmd->cut_pending);
  // Redo does not.
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_FALSE(s.cmd->cut_pending);
}

// A copy pasted over its own source is no longer pending; undo makes it pending again, also when
// its sheet was renamed between the copy and the paste.
TEST(Paste, UndoMakesTheCopyPendingAgain) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 1, 0});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  std::u16string name = u"Renamed";
  ASSERT_EQ(NO_ERROR, xls_do_rename_sheet(s.cmd, xls_sheet_handle(s.cmd->workbook, 0),
                                          reinterpret_cast<uint16_t*>(&name[0])));
  s.Select(0, xls_orange{1, 0, 1, 0});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(0, xls_cmd_nothing_to_paste(s.cmd));
  EXPECT_TRUE(s.cmd->copy_pending);
}

TEST(Paste, OntoALockedCellOfAProtectedSheetChangesNothing) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(1, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, xls_do_protection(s.cmd, true));
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));  // protection cleared the marks
  s.Select(0, xls_orange{0, 0, 0, 0});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(1, xls_orange{0, 0, 1, 1});
  const std::u16string before = s.Text();
  const std::string cells = s.Dump();
  EXPECT_EQ(0x07371719u, xls_do_paste(s.cmd));
  EXPECT_EQ(before, s.Text());
  EXPECT_EQ(cells, s.Dump());
}

TEST(Paste, BeyondTheSheetChangesNothing) {
  Opened s;
  s.Select(0, xls_orange{0, 0, 0, 9});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(0, xls_orange{3, 252, 3, 252});
  EXPECT_EQ(0x07371713u, xls_do_paste(s.cmd));
}

TEST(Paste, ACutFormulaKeepsReadingCellsOutsideTheCutAndFollowsThoseInside) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 10, 0, u"=A12+1"));
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 11, 0, u"=A20*2"));
  s.Select(0, xls_orange{10, 0, 11, 0});
  ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
  s.Select(0, xls_orange{10, 2, 10, 2});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ("=C12+1", s.Cell(0, 10, 2));
  EXPECT_EQ("=A20*2", s.Cell(0, 11, 2));
  EXPECT_EQ("none", s.Cell(0, 10, 0));
  // Onto another sheet, references without a sheet keep reading the source sheet.
  s.Select(0, xls_orange{10, 2, 11, 2});
  ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
  s.Select(2, xls_orange{0, 3, 0, 3});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ("=D2+1", s.Cell(2, 0, 3));
  EXPECT_EQ("='Sheet1'!A20*2", s.Cell(2, 1, 3));
}

TEST(Paste, ACopiedFormulaMovesItsRelativeReferences) {
  Opened s;
  ASSERT_EQ(NO_ERROR, s.TypeAt(0, 10, 0, u"=A1+$B$2"));
  s.Select(0, xls_orange{10, 0, 10, 0});
  ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
  s.Select(0, xls_orange{12, 3, 12, 3});
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  EXPECT_EQ("=D3+$B$2", s.Cell(0, 12, 3));
}

// Cut from the range of a sheet, pasted at the selection of another (or the same) sheet.
BrmResult CutPaste(Opened& s, int32_t from_sheet, const xls_orange& from, int32_t to_sheet, const xls_orange& to) {
  s.Select(from_sheet, from);
  BrmResult rc = xls_do_cut(s.cmd);
  if (rc != NO_ERROR) return rc;
  s.Select(to_sheet, to);
  return xls_do_paste(s.cmd);
}

struct Formula {
  int32_t sheet;
  uint16_t row, column;
  std::u16string typed;
  std::string after;
};

// What the cut and paste tests compare: the whole dump of a binary workbook; every sheet's cells of
// an Office Open XML one, whose sizes and panes the dump reads from binary sheet records.
std::string State(cmd_test::Session& s) {
  if (s.format == CEL_FORMAT_XLS) return s.Dump();
  current_wb_scope scope(s.cmd->workbook);
  std::string out;
  for (int32_t k = 0; xls_sheet_t* sheet = xls_sheet_handle(s.cmd->workbook, k); ++k) {
    out += "sheet " + std::to_string(k) + "\n" + workbook_dump::Cells(sheet, 16, 8);
  }
  return out;
}

// Types the formulas, cuts and pastes, and checks each formula afterwards; a replay of the journal
// gives the same workbook, and undo gives back the workbook as it was before the paste.
void CheckForeignFormulas(const std::vector<Formula>& formulas, int32_t from_sheet, const xls_orange& from,
                          int32_t to_sheet, const xls_orange& to, cel_format_t format = CEL_FORMAT_XLS) {
  Opened s(format);
  for (const Formula& f : formulas) {
    ASSERT_EQ(NO_ERROR, s.TypeAt(f.sheet, f.row, f.column, f.typed))
        << workbook_dump::Utf8Name(reinterpret_cast<const uint16_t*>(f.typed.c_str()));
  }
  const std::string before = State(s);
  ASSERT_EQ(NO_ERROR, CutPaste(s, from_sheet, from, to_sheet, to));
  for (const Formula& f : formulas) {
    EXPECT_EQ(f.after, s.Cell(f.sheet, f.row, f.column)) << workbook_dump::Utf8Name(reinterpret_cast<const uint16_t*>(f.typed.c_str()));
  }
  const std::string after = State(s);
  {
    cmd_test::Session replayed(s.Text(), true, format);
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(after, State(replayed)) << "replay";
  }
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(before, State(s)) << "undo";
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(after, State(s)) << "redo";
}

// Each case runs on sheets.xls and on its twin sheets.xlsx, whose cells the cached model keeps.
const cel_format_t kFormats[] = {CEL_FORMAT_XLS, CEL_FORMAT_XLSX};

TEST(Paste, FormulasElsewhereFollowACutWithinASheet) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    CheckForeignFormulas({{0, 0, 4, u"=SUM(A1:A2)", "=SUM(C1:C2)"},
                          {0, 1, 4, u"=C1*2", "=#REF!*2"},
                          {0, 2, 4, u"=$A$1+A2", "=$C$1+C2"},
                          {0, 3, 4, u"=A1:A3", "=A1:A3"},
                          {0, 4, 4, u"=B1", "=B1"},
                          {1, 0, 0, u"=Sheet1!A2+1", "='Sheet1'!C2+1"},
                          {1, 1, 0, u"=SUM(Sheet1!C1:C2)", "=SUM(#REF!)"},
                          {1, 2, 0, u"=C1", "=C1"}},
                         0, xls_orange{0, 0, 1, 0}, 0, xls_orange{0, 2, 0, 2}, format);
  }
}

TEST(Paste, ACutOntoAnOverlappingPlaceKeepsFollowingTheMovedCells) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    CheckForeignFormulas({{0, 0, 5, u"=A2", "=A3"}, {0, 1, 5, u"=A3+A4", "=#REF!+A4"}, {0, 2, 5, u"=A1", "=A2"}}, 0,
                         xls_orange{0, 0, 1, 0}, 0, xls_orange{1, 0, 1, 0}, format);
  }
}

TEST(Paste, ACutOntoAnotherSheetLeavesReferencesToTheSourceCells) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    // C2 of the third sheet lies where the paste lies on the second, but is not overwritten by it.
    CheckForeignFormulas({{0, 0, 4, u"=SUM(A1:A2)", "=SUM(A1:A2)"},
                          {1, 0, 4, u"=C1+C3", "=#REF!+C3"},
                          {2, 3, 3, u"=Data!C2", "=#REF!"},
                          {2, 1, 2, u"=Data!C1*2", "=#REF!*2"}},
                         0, xls_orange{0, 0, 1, 0}, 1, xls_orange{0, 2, 0, 2}, format);
  }
}

TEST(Paste, ReferencesPartlyOverTheCutOrThePasteAreFoundOnBothFormats) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    // A1:A2 moves to C2:C3: a range partly over the pasted cells loses them, one partly over the
    // cut cells alone keeps reading where it read.
    CheckForeignFormulas({{0, 0, 5, u"=SUM(C1:C2)", "=SUM(#REF!)"},
                          {0, 1, 5, u"=SUM(C3:C5)*2", "=SUM(#REF!)*2"},
                          {0, 2, 5, u"=SUM(A2:A3)", "=SUM(A2:A3)"},
                          {0, 3, 5, u"=SUM(A1:A2)+B2", "=SUM(C2:C3)+B2"},
                          {1, 0, 1, u"=SUM(Sheet1!B2:C2)", "=SUM(#REF!)"},
                          {1, 1, 1, u"=SUM(Sheet1!A1:B1)", "=SUM('Sheet1'!A1:B1)"}},
                         0, xls_orange{0, 0, 1, 0}, 0, xls_orange{1, 2, 1, 2}, format);
  }
}

TEST(Paste, ARangePartlyOverTheCutCellsReadsTheSameOnBothFormats) {
  const xls_orange cut{1, 0, 3, 0};  // A2:A4
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    // Pasted at C1, away from A1:A3: the range keeps reading where it read, the ranges wholly
    // inside the cut cells follow them.
    CheckForeignFormulas({{0, 0, 5, u"=SUM(A1:A3)", "=SUM(A1:A3)"},
                          {0, 1, 5, u"=SUM(A2:A4)", "=SUM(C1:C3)"},
                          {0, 2, 5, u"=A3*2", "=C2*2"},
                          {1, 0, 0, u"=SUM(Sheet1!A1:A3)", "=SUM('Sheet1'!A1:A3)"}},
                         0, cut, 0, xls_orange{0, 2, 0, 2}, format);
    // Pasted at A3, over part of A1:A3: the range loses its cells.
    CheckForeignFormulas({{0, 0, 5, u"=SUM(A1:A3)", "=SUM(#REF!)"},
                          {0, 1, 5, u"=SUM(A2:A4)", "=SUM(A3:A5)"},
                          {0, 2, 5, u"=A1+A2", "=A1+A3"},
                          {1, 0, 0, u"=SUM(Sheet1!A1:A3)", "=SUM(#REF!)"}},
                         0, cut, 0, xls_orange{2, 0, 2, 0}, format);
  }
}

// The search for formulas reaching into rectangles serves both formats alike: a reference to the
// sheet counts only when it lies wholly inside one rectangle, a range over several sheets never, and
// cells inside a rectangle of that sheet are passed over (those of other sheets are not).
TEST(Paste, FormulasReachingIntoRectanglesAreFoundOnBothFormats) {
  const cell_rect_t a{0, 0, 1, 0};  // A1:A2 of the first sheet
  const cell_rect_t b{5, 2, 6, 3};  // C6:D7
  const auto key = [](int32_t sheet, uint32_t row, uint32_t column) {
    return std::to_string(sheet) + ":" + std::to_string(row) + "," + std::to_string(column);
  };
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    Opened s(format);
    // "after" holds "found" for the cells the search must find.
    const std::vector<Formula> formulas = {
        {0, 0, 4, u"=A1+A2", "found"},     {0, 1, 4, u"=SUM(A1:A2)", "found"},
        {0, 2, 4, u"=SUM(A1:A3)", ""},     {0, 3, 4, u"=SUM(C6:D7)*2", "found"},
        {0, 4, 4, u"=C6:E7", ""},          {0, 5, 2, u"=A1", ""},  // inside b itself
        {1, 0, 0, u"=Sheet1!A2", "found"}, {1, 1, 1, u"=A2", ""},
        {1, 5, 2, u"=Sheet1!D7", "found"}, {2, 0, 0, u"=SUM(Sheet1:Data!A1:A2)", ""},
    };
    std::vector<std::string> expected;
    for (const Formula& f : formulas) {
      ASSERT_EQ(NO_ERROR, s.TypeAt(f.sheet, f.row, f.column, f.typed)) << key(f.sheet, f.row, f.column);
      if (!f.after.empty()) expected.push_back(key(f.sheet, f.row, f.column));
    }
    std::sort(expected.begin(), expected.end());  // sheet by sheet, row by row, column by column
    xls_simple_array found{};
    ASSERT_EQ(NO_ERROR, cel_find_references(s.cmd->workbook, &found, xls_sheet_handle(s.cmd->workbook, 0), &a, &b));
    std::vector<std::string> cells;
    for (uint32_t k = 0; k < found.count; ++k) {
      const auto& entry = static_cast<const cel_reference_entry_t*>(found.data)[k];
      cells.push_back(key(xls_sheet_index(entry.sheet), entry.row, entry.column));
    }
    xls_simple_array_free(&found);
    EXPECT_EQ(expected, cells);
  }
}

// A copied formula whose reference leaves the sheet keeps a deleted reference, cell or area, with the
// sheet it names: the save writes it as the deleted form of its token in the class of its place, and
// LibreOffice reads #REF! in the argument's place (ERROR.TYPE gives 4 instead of losing its argument).
// The cached model shows the same formula text.
TEST(Paste, CopiedReferencesLeavingTheSheetStayDeletedReferences) {
  struct Case {
    uint16_t column;
    const char16_t* typed;  // in row 2, copied to row 1
    const char* text;
    const char* tokens;
    const char* office;  // LibreOffice's formula and result, as its .xlsx copy holds them
  };
  const Case cases[] = {
      {1, u"=A1+1", "=#REF!+1", "4A 00 00 00 00 1E 01 00 03", "B1 =#REF!+1 | #REF!"},
      {2, u"=ERROR.TYPE(A1)", "=ERROR.TYPE(#REF!)", "4A 00 00 00 00 41 05 01", "C1 =ERROR.TYPE(#REF!) | 4"},
      {3, u"=SUM(A1)", "=SUM(#REF!)", "2A 00 00 00 00 42 01 04 00", "D1 =SUM(#REF!) | #REF!"},
      {4, u"=Data!A1*2", "=#REF!*2", "5C 00 00 00 00 00 00 1E 02 00 05", "E1 =#REF!*2 | #REF!"},
      {5, u"=ERROR.TYPE(Data!A1)", "=ERROR.TYPE(#REF!)", "5C 00 00 00 00 00 00 41 05 01",
       "F1 =ERROR.TYPE(#REF!) | 4"},
      {6, u"=SUM(A1:B1)", "=SUM(#REF!)", "2B 00 00 00 00 00 00 00 00 42 01 04 00", "G1 =SUM(#REF!) | #REF!"},
      {7, u"=$A$1+A2", "=$A$1+A1", "44 00 00 00 00 44 00 00 00 C0 03", "H1 =$A$1+A1 | 0"},
      {8, u"=SUM(Data!A1:B1)", "=SUM(#REF!)", "3D 00 00 00 00 00 00 00 00 00 00 42 01 04 00", "I1 =SUM(#REF!) | #REF!"},
  };
  const xls_orange source{1, 1, 1, 8};
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    Opened s(format);
    for (const Case& c : cases) ASSERT_EQ(NO_ERROR, s.TypeAt(0, 1, c.column, c.typed));
    s.Select(0, source);
    ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
    s.Select(0, xls_orange{0, 1, 0, 1});
    ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
    for (const Case& c : cases) EXPECT_EQ(c.text, s.Cell(0, 0, c.column)) << c.office;
    if (format != CEL_FORMAT_XLS) continue;
    officina::test::MemStream target;
    const brm_io io = target.Io();
    ASSERT_EQ(NO_ERROR, xls_save_as(s.cmd->workbook, &io, false));
    for (const Case& c : cases) EXPECT_EQ(c.tokens, save_test::Hex(save_test::SavedTokens(target.bytes, c.column, 0)));
    const std::string path = officina::test::MakeTempDir() + "/copied.xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, target.bytes));
    const std::string office = save_test::OfficeFormulaCells({path});
    if (office.empty()) continue;
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.office);
    std::vector<std::string> pasted;  // the first row's cells, named "<column letter>1"
    for (const std::string& line : save_test::OfficeLines(office, "copied.xlsx")) {
      if (line.size() > 2 && line[1] == '1' && line[2] == ' ') pasted.push_back(line);
    }
    EXPECT_EQ(expected, pasted);
  }
}

// A cut pasted over cells other formulas read leaves them deleted references, with the sheet they
// name, as a copy or a deleted row does: the save writes the deleted form of each token in the class
// of its place, and LibreOffice reads #REF! in the argument's place.
TEST(Paste, ACutOverReferencedCellsLeavesDeletedReferences) {
  struct Case {
    uint16_t column;
    const char16_t* typed;  // in row 2, reading C1, where A1 is pasted
    const char* text;
    const char* tokens;
    const char* office;  // LibreOffice's formula and result, as its .xlsx copy holds them
  };
  const Case cases[] = {
      {4, u"=C1+1", "=#REF!+1", "4A 00 00 00 00 1E 01 00 03", "E2 =#REF!+1 | #REF!"},
      {5, u"=ERROR.TYPE(C1)", "=ERROR.TYPE(#REF!)", "4A 00 00 00 00 41 05 01", "F2 =ERROR.TYPE(#REF!) | 4"},
      {6, u"=SUM(C1)", "=SUM(#REF!)", "2A 00 00 00 00 42 01 04 00", "G2 =SUM(#REF!) | #REF!"},
      {7, u"=Sheet1!C1*2", "=#REF!*2", "5C 00 00 00 00 00 00 1E 02 00 05", "H2 =#REF!*2 | #REF!"},
      {8, u"=SUM(Sheet1!C1:D1)", "=SUM(#REF!)", "3D 00 00 00 00 00 00 00 00 00 00 42 01 04 00",
       "I2 =SUM(#REF!) | #REF!"},
      {9, u"=SUM(C1:D1)", "=SUM(#REF!)", "2B 00 00 00 00 00 00 00 00 42 01 04 00", "J2 =SUM(#REF!) | #REF!"},
      {10, u"=B1+1", "=B1+1", "44 00 00 01 C0 1E 01 00 03", "K2 =B1+1 | 2"},
  };
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    Opened s(format);
    for (const Case& c : cases) ASSERT_EQ(NO_ERROR, s.TypeAt(0, 1, c.column, c.typed));
    ASSERT_EQ(NO_ERROR, CutPaste(s, 0, xls_orange{0, 0, 0, 0}, 0, xls_orange{0, 2, 0, 2}));
    for (const Case& c : cases) EXPECT_EQ(c.text, s.Cell(0, 1, c.column)) << c.office;
    if (format != CEL_FORMAT_XLS) continue;
    officina::test::MemStream target;
    const brm_io io = target.Io();
    ASSERT_EQ(NO_ERROR, xls_save_as(s.cmd->workbook, &io, false));
    for (const Case& c : cases) EXPECT_EQ(c.tokens, save_test::Hex(save_test::SavedTokens(target.bytes, c.column, 1)));
    const std::string path = officina::test::MakeTempDir() + "/cut.xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, target.bytes));
    const std::string office = save_test::OfficeFormulaCells({path});
    if (office.empty()) continue;
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.office);
    std::vector<std::string> typed;  // the second row's formulas, named "<column letter>2"
    for (const std::string& line : save_test::OfficeLines(office, "cut.xlsx")) {
      if (line.size() > 2 && line[1] == '2' && line[2] == ' ') typed.push_back(line);
    }
    EXPECT_EQ(expected, typed);
  }
}

TEST(Paste, FromOutsideTheWorkbookShiftsFormulasAsIfCopiedFromA1) {
  Opened s;
  s.Select(2, xls_orange{4, 3, 4, 3});
  log_fbar_xf_cells capture = External({{0, u"=B1+1"}, {1, u"9"}});
  ASSERT_EQ(NO_ERROR, xls_do_paste_external(s.cmd, 1, 0, &capture));
  EXPECT_EQ(nullptr, capture.cells) << "taken over";
  EXPECT_EQ("=E5+1", s.Cell(2, 4, 3));
  EXPECT_EQ("9", s.Cell(2, 4, 4));
  EXPECT_FALSE(s.cmd->copy_pending) << "no mark is needed or made";
}

// Cells from outside pasted over cut cells use the cut up, as pasting the cut would: a later paste
// finds nothing to move rather than carrying the new cells away. Undo makes the cut pending again
// with its cells back; redo uses it up again.
TEST(Paste, FromOutsideOverTheCutCellsUsesTheCutUp) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    Opened s(format);
    ASSERT_EQ(NO_ERROR, s.TypeAt(0, 2, 2, u"kept"));
    s.Select(0, xls_orange{2, 2, 2, 2});
    ASSERT_EQ(NO_ERROR, xls_do_cut(s.cmd));
    s.Select(0, xls_orange{2, 1, 2, 1});
    log_fbar_xf_cells capture = External({{0, u"outside"}, {1, u"9"}});
    for (uint32_t k = 0; format == CEL_FORMAT_XLSX && k < capture.count; ++k) capture.cells[k].xf = 0;
    ASSERT_EQ(NO_ERROR, xls_do_paste_external(s.cmd, 1, 0, &capture));
    EXPECT_EQ("9", s.Cell(0, 2, 2));
    EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
    s.Select(0, xls_orange{8, 8, 8, 8});
    EXPECT_EQ(0x07371712u, xls_do_paste(s.cmd));
    ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
    EXPECT_EQ("kept", s.Cell(0, 2, 2));
    EXPECT_TRUE(s.cmd->cut_pending);
    ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
    EXPECT_EQ("9", s.Cell(0, 2, 2));
    EXPECT_EQ(1, xls_cmd_nothing_to_paste(s.cmd));
  }
}

// Cells from outside whose block, counted from A1 of the active sheet, is exactly the pending copy's
// range record the same line as a paste of that copy, and are applied as the copy wherever the line
// is applied: live, replayed, undone and redone alike.
TEST(Paste, FromOutsideOnThePendingCopysBlockIsAppliedAsTheCopyEverywhere) {
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    Opened s(format);
    s.Select(0, xls_orange{0, 0, 0, 1});
    ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
    s.Select(0, xls_orange{6, 3, 6, 3});
    const std::string d0 = s.Dump();
    log_fbar_xf_cells capture = External({{0, u"3/4/2026"}, {1, u"12%"}});
    for (uint32_t k = 0; format == CEL_FORMAT_XLSX && k < capture.count; ++k) capture.cells[k].xf = 0;
    ASSERT_EQ(NO_ERROR, xls_do_paste_external(s.cmd, 1, 0, &capture));
    const std::string d1 = s.Dump();
    EXPECT_NE(d0, d1);
    const auto replayed = [&] {
      cmd_test::Session again(s.Text(), true, format);
      EXPECT_EQ(NO_ERROR, again.OpenFile());
      return again.Dump();
    };
    EXPECT_EQ(d1, replayed()) << "replay";
    ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
    EXPECT_EQ(d0, s.Dump()) << "undo";
    ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
    EXPECT_EQ(d1, s.Dump()) << "redo";
    EXPECT_EQ(d1, replayed()) << "replay after undo and redo";
  }
}

// A cell's formula-bar text and number format: "text|format"; "none|" for no cell, or an empty one in
// its row's or column's format.
std::string TextAndFormat(xls_file* wb, int32_t sheet_index, uint16_t row, uint16_t column) {
  current_wb_scope scope(wb);
  xls_sheet_t* sheet = xls_sheet_handle(wb, sheet_index);
  uint16_t* text = nullptr;
  bool exists = false;
  uint16_t xf = 0;
  EXPECT_EQ(NO_ERROR, xls_cmd_cell_text(sheet, column, row, false, nullptr, &text, &exists, &xf));
  const bool plain = text == nullptr && xf == xls_default_cell_xf(sheet, column, row);
  std::string out = exists && !plain ? workbook_dump::Utf8Name(text) + "|" : "none|";
  std::free(text);
  if (!exists || plain) return out;
  xls_read_cell_info info{};
  info.flags = kReadNumberFormat;
  EXPECT_EQ(NO_ERROR, xls_read_cell(sheet, column, row, &info, nullptr));
  return out + workbook_dump::Utf8Name(info.format);
}

// The cells of a row of the third sheet, first to last column.
std::vector<std::string> RowCells(xls_file* wb, uint16_t row, size_t columns) {
  std::vector<std::string> out;
  for (size_t k = 0; k < columns; ++k) out.push_back(TextAndFormat(wb, 2, row, uint16_t(k)));
  return out;
}

// Fields pasted from outside into row 21 of the third sheet read as the same fields typed into row
// 22, also when the journal is replayed; undo and redo take the paste back and forth. Both rows first
// get `under` typed into each of their cells (nothing when empty), which gives them its format.
// Typing is the oracle. Answers the typed row.
std::vector<std::string> PastedAsTyped(cel_format_t format, const std::vector<std::u16string>& fields,
                                       const std::u16string& under) {
  std::u16string text;
  for (const std::u16string& field : fields) text += field + u"\t";
  text.back() = u'\n';
  Opened s(format);
  for (uint16_t row : {uint16_t(20), uint16_t(21)}) {
    for (size_t k = 0; k < fields.size() && !under.empty(); ++k) {
      EXPECT_EQ(NO_ERROR, s.TypeAt(2, row, uint16_t(k), under));
    }
  }
  for (size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(NO_ERROR, s.TypeAt(2, 21, uint16_t(k), fields[k]));
  const std::vector<std::string> typed = RowCells(s.cmd->workbook, 21, fields.size());
  s.Select(2, xls_orange{20, 0, 20, 0});
  const std::vector<std::string> before = RowCells(s.cmd->workbook, 20, fields.size());
  const auto* units = reinterpret_cast<const uint16_t*>(text.data());
  EXPECT_EQ(NO_ERROR, xls_do_paste_text(s.cmd, units, uint32_t(text.size())));
  EXPECT_EQ(typed, RowCells(s.cmd->workbook, 20, fields.size()));
  {
    cmd_test::Session replayed(s.Text(), true, format);
    EXPECT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(typed, RowCells(replayed.cmd->workbook, 20, fields.size())) << "replay";
  }
  EXPECT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(before, RowCells(s.cmd->workbook, 20, fields.size())) << "undo";
  EXPECT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(typed, RowCells(s.cmd->workbook, 20, fields.size())) << "redo";
  return typed;
}

// Text pasted from outside gives each cell the number format typing the field there gives: a date
// and a percentage take the recognition's format under General, not only its value.
TEST(Paste, TextFromOutsideTakesTheFormatTypingGives) {
  const std::vector<std::u16string> fields = {u"3/4/2026", u"12%", u"7", u"1.5E+3", u"=1+1", u"words", u"'0012"};
  for (cel_format_t format : kFormats) {
    SCOPED_TRACE(format == CEL_FORMAT_XLS ? "xls" : "xlsx");
    const std::vector<std::string> typed = PastedAsTyped(format, fields, u"");
    ASSERT_EQ(fields.size(), typed.size());
    EXPECT_EQ("3/4/2026|", typed[0].substr(0, 9)) << typed[0];
    EXPECT_NE("3/4/2026|General", typed[0]);
    EXPECT_EQ("12%|0%", typed[1]);
  }
}

// A pasted formula takes the format typing it gives, whatever format the cell had: one whose result is
// a date shows a date under General and under a percentage, not a serial number; others keep the
// cell's format.
TEST(Paste, FormulasFromOutsideTakeTheFormatTypingGives) {
  const std::vector<std::u16string> fields = {u"=TODAY()", u"=DATE(2026,3,4)", u"=1+1", u"=$A$1"};
  for (cel_format_t format : kFormats) {
    for (const std::u16string under : {u"", u"12%"}) {
      SCOPED_TRACE(std::string(format == CEL_FORMAT_XLS ? "xls" : "xlsx") + (under.empty() ? " General" : " 0%"));
      const std::vector<std::string> typed = PastedAsTyped(format, fields, under);
      ASSERT_EQ(fields.size(), typed.size());
      for (size_t k : {size_t(0), size_t(1)}) {
        EXPECT_EQ(std::string::npos, typed[k].find("|General")) << typed[k];
        EXPECT_EQ(std::string::npos, typed[k].find("|0%")) << typed[k];
      }
      EXPECT_EQ(under.empty() ? "=1+1|General" : "=1+1|0%", typed[2]);
    }
  }
}

// Cells copied within the workbook carry their own formats, as they show at their source: formulas
// whose result is a date but whose format is not (a file's =TODAY() under General, or under 0 %)
// stay so, where typing their text would give a date format. Replay, undo and redo agree.
TEST(Paste, CopiedFormulasKeepTheirOwnFormat) {
  const std::vector<std::u16string> formulas = {u"=TODAY()", u"=DATE(2026,3,4)", u"=1+1"};
  for (cel_format_t format : kFormats) {
    for (const std::u16string under : {u"", u"12%"}) {
      SCOPED_TRACE(std::string(format == CEL_FORMAT_XLS ? "xls" : "xlsx") + (under.empty() ? " General" : " 0%"));
      Opened s(format);
      for (size_t k = 0; k < formulas.size(); ++k) {
        if (!under.empty()) ASSERT_EQ(NO_ERROR, s.TypeAt(2, 30, uint16_t(k), under));
        // Written as a file holds it: the cell's own XF, no format suggested.
        current_wb_scope scope(s.cmd->workbook);
        xls_sheet_t* sheet = xls_sheet_handle(s.cmd->workbook, 2);
        uint16_t xf = 0;
        bool exists = false;
        ASSERT_EQ(NO_ERROR, xls_cmd_cell_xf(sheet, uint32_t(k), 30, &xf, &exists));
        const std::vector<uint16_t> text(formulas[k].begin(), formulas[k].end() + 1);
        ASSERT_EQ(NO_ERROR, xls_cmd_write_text(sheet, uint32_t(k), 30, nullptr, text.data(), true, xf, s.cmd->locale));
      }
      const std::vector<std::string> source = RowCells(s.cmd->workbook, 30, formulas.size());
      for (const std::string& cell : source) {
        EXPECT_NE(std::string::npos, cell.find(under.empty() ? "|General" : "|0%")) << cell;
      }
      s.Select(2, xls_orange{30, 0, 30, uint16_t(formulas.size() - 1)});
      ASSERT_EQ(NO_ERROR, xls_do_copy(s.cmd));
      s.Select(2, xls_orange{32, 0, 32, 0});
      const std::vector<std::string> before = RowCells(s.cmd->workbook, 32, formulas.size());
      ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
      EXPECT_EQ(source, RowCells(s.cmd->workbook, 32, formulas.size()));
      {
        cmd_test::Session replayed(s.Text(), true, format);
        ASSERT_EQ(NO_ERROR, replayed.OpenFile());
        EXPECT_EQ(source, RowCells(replayed.cmd->workbook, 32, formulas.size())) << "replay";
      }
      ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
      EXPECT_EQ(before, RowCells(s.cmd->workbook, 32, formulas.size())) << "undo";
      ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
      EXPECT_EQ(source, RowCells(s.cmd->workbook, 32, formulas.size())) << "redo";
    }
  }
}

TEST(Paste, FromOutsideRefusesWhatTheJournalCouldNotReadBack) {
  Opened s;
  s.Select(0, xls_orange{6, 0, 6, 0});
  const std::u16string journal = s.Text();
  const std::string cells = s.Dump();
  struct Refusal {
    const char* name;
    uint32_t last_column, last_row;
    std::vector<std::pair<int32_t, std::u16string>> cells;
    BrmResult rc;
  };
  const Refusal refusals[] = {
      {"indexes falling", 1, 1, {{2, u"a"}, {1, u"b"}}, generalErrInvalidParameter},
      {"an index twice", 1, 1, {{1, u"a"}, {1, u"b"}}, generalErrInvalidParameter},
      {"an index beyond the block", 1, 1, {{4, u"a"}}, generalErrInvalidParameter},
      {"a block wider than the sheet", 256, 0, {{0, u"a"}}, generalErrInvalidParameter},
      {"a block past the sheet's end", 0, 65535, {{0, u"a"}}, 0x07371713},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    log_fbar_xf_cells capture = External(r.cells);
    EXPECT_EQ(r.rc, xls_do_paste_external(s.cmd, r.last_column, r.last_row, &capture));
    EXPECT_EQ(nullptr, capture.cells) << "taken over even when refused";
  }
  EXPECT_EQ(generalErrNULLPointer, xls_do_paste_external(s.cmd, 0, 0, nullptr));
  EXPECT_EQ(journal, s.Text());
  EXPECT_EQ(cells, s.Dump());
}

// office_array.xls holds an array formula over E1:E3 of its first sheet. Every kind of paste that
// reaches one of its cells is refused before anything changes (the journal, and so the undo stack, as
// well as the cells), and so is a cut of a cell the array reads, which its one formula cannot follow;
// beside the array each goes ahead.
TEST(Paste, OntoCellsOfAnArrayFormulaIsRefusedAndBesideItGoesAhead) {
  Opened s(CEL_FORMAT_XLS, officina::test::SourceDir() + "/cellarium-engine/save/tests/fixtures/office_array.xls");
  enum Kind { kCopy, kCut, kExternal, kText };
  const struct {
    const char* name;
    Kind kind;
    xls_orange source, target;  // source: the marked cells of a copy or cut; target: the selection
    std::u16string text;        // of a text paste; one field per cell of an external one
    BrmResult rc;
  } cases[] = {
      {"a copy onto E2", kCopy, {0, 0, 0, 0}, {1, 4, 1, 4}, u"", 0x07371714},
      {"a copy of A1:B1 reaching E1", kCopy, {0, 0, 0, 1}, {0, 3, 0, 3}, u"", 0x07371714},
      {"a copy over the whole array", kCopy, {0, 0, 3, 0}, {0, 4, 0, 4}, u"", 0x07371714},
      {"a cut onto E3", kCut, {0, 0, 0, 0}, {2, 4, 2, 4}, u"", 0x07371714},
      {"a paste from outside onto E2", kExternal, {}, {1, 4, 1, 4}, u"7", 0x07371714},
      {"a text reaching E3", kText, {}, {2, 3, 2, 3}, u"a\tb", 0x07371714},
      {"a copy beside", kCopy, {0, 0, 0, 0}, {0, 5, 0, 5}, u"", NO_ERROR},
      {"a cut of a cell the array reads", kCut, {1, 0, 1, 0}, {1, 5, 1, 5}, u"", 0x07371714},
      {"a cut beside", kCut, {1, 1, 1, 1}, {1, 5, 1, 5}, u"", NO_ERROR},
      {"a paste from outside beside", kExternal, {}, {3, 4, 3, 4}, u"8", NO_ERROR},
      {"a text beside", kText, {}, {2, 5, 2, 5}, u"a\tb", NO_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == kCopy || c.kind == kCut) {
      s.Select(0, c.source);
      ASSERT_EQ(NO_ERROR, c.kind == kCut ? xls_do_cut(s.cmd) : xls_do_copy(s.cmd));
    }
    s.Select(0, c.target);
    const std::u16string journal = s.Text();
    const std::string cells = s.Dump();
    BrmResult rc = NO_ERROR;
    if (c.kind == kExternal) {
      log_fbar_xf_cells capture = External({{0, c.text}});
      rc = xls_do_paste_external(s.cmd, 0, 0, &capture);
    } else if (c.kind == kText) {
      rc = xls_do_paste_text(s.cmd, reinterpret_cast<const uint16_t*>(c.text.data()), uint32_t(c.text.size()));
    } else {
      rc = xls_do_paste(s.cmd);
    }
    EXPECT_EQ(c.rc, rc);
    if (c.rc != NO_ERROR) {
      EXPECT_EQ(journal, s.Text()) << "recorded";
      EXPECT_EQ(cells, s.Dump()) << "changed";
    } else {
      EXPECT_NE(journal, s.Text()) << "not recorded";
    }
    // Each cell of the array shows the array's formula, as it was read.
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ("{=A1*10}", s.Cell(0, row, 4)) << row;
  }
}

}  // namespace
