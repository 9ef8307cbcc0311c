// Rows and columns inserted and deleted move the ranges of the elements a sheet part carries over as
// read (hyperlinks, conditional formats, validations, the auto-filter and the columns it filters on)
// as they move cells; a range wholly deleted goes with its element, one partly deleted is cut. The
// formulas of conditional formats and validations move with their ranges as the cells' formulas do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

// The list of moves of the table's cases, in a plain array of the model's element type.
struct Moves {
  explicit Moves(const std::vector<cel_sheet_move_t>& list) {
    array.memory = &memory;
    array.element_size = sizeof(cel_sheet_move_t);
    for (const cel_sheet_move_t& m : list) EXPECT_EQ(xls_array_insert(&array, array.count, &m), 0u);
  }
  ~Moves() { xls_array_free(&array); }
  brm_mem memory = officina::test::SystemMem();
  xls_array array{};
};

std::string Moved(const std::vector<cel_sheet_move_t>& moves, const std::string& list) {
  Moves m(moves);
  string_builder_t out{};
  EXPECT_EQ(cel_xlx_move_range_list(&m.array, list.c_str(), static_cast<uint32_t>(list.size()), &out), 0u);
  std::string text(out.data != nullptr ? out.data : "", out.length);
  sb_free(&out);
  return text;
}

constexpr uint32_t kRowsIn = XLS_EDIT_INSERT_ROWS;
constexpr uint32_t kColumnsIn = XLS_EDIT_INSERT_COLUMNS;
constexpr uint32_t kRowsOut = XLS_EDIT_DELETE_ROWS;
constexpr uint32_t kColumnsOut = XLS_EDIT_DELETE_COLUMNS;

TEST(MovedRanges, ListsMoveLikeMergedRanges) {
  struct Case {
    const char* what;
    std::vector<cel_sheet_move_t> moves;
    const char* list;
    const char* moved;
  };
  const Case cases[] = {
      {"rows inserted at row 3: before stays, after moves, across grows",
       {{kRowsIn, 2, 2}}, "A1 B3 C2:D4 E5:E6", "A1 B5 C2:D6 E7:E8"},
      {"columns inserted at B", {{kColumnsIn, 1, 1}}, "A1 B2 A3:C3", "A1 C2 A3:D3"},
      {"rows 4 and 5 deleted: inside goes, across is cut, after moves back",
       {{kRowsOut, 3, 2}}, "A4 A5:B5 C2:C4 D4:D9 E8", "C2:C3 D4:D7 E6"},
      {"every range deleted leaves nothing", {{kColumnsOut, 0, 3}}, "A1 B2:C9", ""},
      {"edits in order", {{kRowsIn, 0, 1}, {kColumnsOut, 0, 1}}, "B1 A5", "A2"},
      {"cut at the package's last row", {{kRowsIn, 1048570, 2}}, "A1048560:A1048576", "A1048560:A1048576"},
      {"pushed to the package's last row", {{kRowsIn, 0, 2}}, "A1048560:A1048575", "A1048562:A1048576"},
      {"whole columns and rows stay whole", {{kRowsIn, 0, 4}, {kColumnsIn, 0, 2}}, "A1:A1048576 A1:XFD1",
       "C1:C1048576 A5:XFD5"},
      {"pushed off the package: gone", {{kRowsIn, 10, 10}}, "A1048570:A1048575 B1048570", ""},
      {"words that are no reference stay as read", {{kRowsIn, 0, 1}}, "A1 #REF! $A$1", "A2 #REF! $A$1"},
      {"reversed corners are ordered", {{kRowsIn, 0, 1}}, "C4:A2", "A3:C5"},
      {"blanks between words", {{kRowsIn, 0, 1}}, "  A1   B2 ", "A2 B3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Moved(c.moves, c.list), c.moved) << c.what;
}

// The fixture's two sheets as both readers list them, after each edit.
const char kOther[] = "S Other\nL B3\nK B2:B4\n";

struct RangeEdit {
  const char* what;
  std::function<cel_result(cel_file*)> first;
  std::function<cel_result(cel_file*)> second;  // made after a save, or null
  const char* ranges;                            // the "Ranges" sheet's lines
};

std::vector<RangeEdit> Edits() {
  return {
      {"two rows inserted at row 3", [](cel_file* f) { return cel_insert_rows(f, 2, 2); }, nullptr,
       "S Ranges\nL B5\nL B7\nL D10\nK B2:B11\nK C7\nV A11 whole\nV C2 whole\nV C3 whole\nV C4 whole\n"
       "V C5 whole\nV C6 whole\nV D7 list\nA A1:D12 1 2\n"},
      {"rows 4 and 5 deleted", [](cel_file* f) { return cel_delete_rows(f, 3, 2); }, nullptr,
       "S Ranges\nL B3\nL D6\nK B2:B7\nV A7 whole\nV C2 whole\nV C3 whole\nA A1:D8 1 2\n"},
      {"a column inserted at B", [](cel_file* f) { return cel_insert_cols(f, 1, 1); }, nullptr,
       "S Ranges\nL C3\nL C5\nL E8\nK C2:C9\nK D5\nV A9 whole\nV D2 whole\nV D3 whole\nV D4 whole\nV E5 list\n"
       "A A1:E10 2 3\n"},
      {"column B deleted", [](cel_file* f) { return cel_delete_cols(f, 1, 1); }, nullptr,
       "S Ranges\nL C8\nK B5\nV A9 whole\nV B2 whole\nV B3 whole\nV B4 whole\nV C5 list\nA A1:C10 1\n"},
      {"rows inserted, saved, then column B deleted", [](cel_file* f) { return cel_insert_rows(f, 2, 2); },
       [](cel_file* f) { return cel_delete_cols(f, 1, 1); },
       "S Ranges\nL C10\nK B7\nV A11 whole\nV B2 whole\nV B3 whole\nV B4 whole\nV B5 whole\nV B6 whole\n"
       "V C7 list\nA A1:C12 1\n"},
  };
}

class MovedRangesSaved : public xlx_test::SavedBook {};

// Each edit of the table on the fixture's first sheet, saved over the document (twice where the
// case edits again after the first save): openpyxl and LibreOffice read every range and filtered
// column where the edit put it (a filter on a deleted column gone), the second sheet's as they were,
// and the saved parts are sound.
TEST_F(MovedRangesSaved, HyperlinksFormatsValidationsAndFilterFollowTheCells) {
  const std::vector<RangeEdit> edits = Edits();
  std::vector<std::string> saved, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path;
    OpenCopy(xlx_test::Fixture("ranges.xlsx"), "ranges-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(cel_set_active_sheet(file, 0), 0u);
    ASSERT_EQ(edits[k].first(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    if (edits[k].second) {
      ASSERT_EQ(edits[k].second(file), 0u) << edits[k].what;
      ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    }
    cel_close_file(file);
    saved.push_back(path);
    pairs.insert(pairs.end(), {xlx_test::Fixture("ranges.xlsx"), path});
  }
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;
  std::vector<std::string> readers = {"--openpyxl"};
  if (officina::test::LibreOfficeAvailable()) {
    readers.push_back("--libreoffice");
  } else {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
  }
  for (const std::string& reader : readers) {
    std::vector<std::string> args = {reader};
    args.insert(args.end(), saved.begin(), saved.end());
    std::string output;
    ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
    for (size_t k = 0; k < edits.size(); ++k) {
      EXPECT_EQ(xlx_test::Block(output, saved[k], "SLKVAR"), std::string(edits[k].ranges) + kOther)
          << reader << ": " << edits[k].what;
    }
  }
}

// The fixture as both readers list it, so that the cases above start from what the table says.
TEST_F(MovedRangesSaved, TheFixtureReadsAsTheCasesAssume) {
  std::string output;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), {"--openpyxl", xlx_test::Fixture("ranges.xlsx")},
                                      &output),
            0);
  EXPECT_EQ(xlx_test::Block(output, xlx_test::Fixture("ranges.xlsx"), "SLKVAR"),
            std::string("S Ranges\nL B3\nL B5\nL D8\nK B2:B9\nK C5\nV A9 whole\nV C2 whole\nV C3 whole\nV C4 whole\n"
                        "V D5 list\nA A1:D10 1 2\n") +
                kOther);
}

// A formula of an element with the given ranges through the moves, on the first sheet of the open
// workbook; "(as read)" when it stays as read.
std::string MovedFormula(cel_file* file, const std::vector<cel_sheet_move_t>& moves, const std::string& ranges,
                         const std::string& formula) {
  Moves m(moves);
  const std::u16string wide(formula.begin(), formula.end());
  uint16_t* out = nullptr;
  xls_sheet_t* sheet = cel_sheet_handle_of(cel_wb_sheet(file->workbook, 0));
  EXPECT_EQ(cel_xlx_move_range_formula(sheet, &m.array, ranges.c_str(), static_cast<uint32_t>(ranges.size()),
                                       reinterpret_cast<const uint16_t*>(wide.c_str()), &out),
            0u);
  if (out == nullptr) return "(as read)";
  std::string text;
  for (const uint16_t* c = out; *c != 0; ++c) text += static_cast<char>(*c);
  std::free(out);
  return text;
}

// Formula texts of a conditional format or validation through moves: relative to the first cell of
// the ranges before and after, rewritten as cells' formulas are, or kept as read where the model
// cannot follow them.
TEST_F(MovedRangesSaved, FormulaTextsMoveWithTheFirstCellOfTheirRanges) {
  std::string path;
  OpenCopy(xlx_test::Fixture("formulas.xlsx"), "formula-texts.xlsx", &path);
  struct Case {
    const char* what;
    std::vector<cel_sheet_move_t> moves;
    const char* ranges;
    const char* formula;
    const char* moved;
  };
  const Case cases[] = {
      {"rows inserted above", {{kRowsIn, 0, 2}}, "B2:B9", "$A2>C2", "$A4>C4"},
      {"the first cells deleted: the new first cell's formula, a deleted cell #REF!",
       {{kRowsOut, 1, 2}},
       "B2:B9",
       "$A2>C2+B1",
       "$A2>C2+#REF!"},
      {"the first range deleted: the next one leads", {{kColumnsOut, 0, 1}}, "A1:A3 C1:C3", "C1>0", "D1>0"},
      {"edits in order", {{kRowsOut, 0, 1}, {kColumnsIn, 0, 1}}, "B2:B9", "$A2>C2", "$B1>D1"},
      {"another sheet's cells stay, the sheet's own move", {{kRowsIn, 0, 1}}, "A1", "Lists!A1+A2", "'Lists'!A1+A3"},
      {"string literals keep their quotes", {{kRowsIn, 0, 1}}, "A1", "A1=\"it's \"\"x\"\"\"", "A2=\"it's \"\"x\"\"\""},
      {"a formula the moves leave as it was", {{kRowsIn, 5, 1}}, "A1", "Lists!$A$1 + 1", "(as read)"},
      {"text the model cannot parse", {{kRowsIn, 0, 1}}, "A1", "SUM(A1", "(as read)"},
      {"a first cell beyond the model's rows", {{kRowsIn, 0, 1}}, "A70000", "A70000>0", "(as read)"},
      {"a first cell pushed beyond the model's rows", {{kRowsIn, 0, 10}}, "A65530", "A65530>0", "(as read)"},
      {"every range deleted", {{kRowsOut, 0, 20}}, "B2:B9", "B2>0", "(as read)"},
      {"no reference in the ranges", {{kRowsIn, 0, 1}}, "#REF!", "A1>0", "(as read)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MovedFormula(file, c.moves, c.ranges, c.formula), c.moved) << c.what;
}

// The formula fixture's edits: the conditional formats' ranges and formulas and the validations'
// formulas as both readers list them, each with the first cell of its ranges.
struct FormulaEdit {
  const char* what;
  std::function<cel_result(cel_file*)> edit;
  std::string lines;
};

std::vector<FormulaEdit> FormulaEdits() {
  // The fixture's formulas as read: each edit below changes some of them.
  const std::string formats = "K B2:B9\nK C2:C9\nK E5\nE B2 $A2>C2\nE C2 C2>$D$10\nE E5 A1=0\n";
  const std::string validations = "W A9 $A$2 $B$3\nW D2 D2<=$A$10\nW E2 $A$2:$A$4\n";
  static const char16_t kItems[] = u"Items";
  return {
      {"two rows inserted at row 3", [](cel_file* f) { return cel_insert_rows(f, 2, 2); },
       "S Formulas\nK B2:B11\nK C2:C11\nK E7\nE B2 $A2>C2\nE C2 C2>$D$12\nE E7 A1=0\nW A11 $A$2 $B$5\n"
       "W D2 D2<=$A$12\nW E2 $A$2:$A$6\nW E5 Lists!$A$1:$A$3\nS Lists\nK B1:B3\nE B1 Formulas!$C$11>B1\nH B2 Formulas!C11\n"},
      {"row 1 deleted", [](cel_file* f) { return cel_delete_rows(f, 0, 1); },
       "S Formulas\nK B1:B8\nK C1:C8\nK E4\nE B1 $A1>C1\nE C1 C1>$D$9\nE E4 #REF!=0\nW A8 $A$1 $B$2\n"
       "W D1 D1<=$A$9\nW E1 $A$1:$A$3\nW E2 Lists!$A$1:$A$3\nS Lists\nK B1:B3\nE B1 Formulas!$C$8>B1\nH B2 Formulas!C8\n"},
      // The formats' ranges lose their first cells: the formulas are those of the new first cells.
      {"rows 2 and 3 deleted", [](cel_file* f) { return cel_delete_rows(f, 1, 2); },
       "S Formulas\nK B2:B7\nK C2:C7\nK E3\nE B2 $A2>C2\nE C2 C2>$D$8\nE E3 A1=0\nW A7 #REF! #REF!\n"
       "W D2 D2<=$A$8\nS Lists\nK B1:B3\nE B1 Formulas!$C$7>B1\nH B2 Formulas!C7\n"},
      {"a column inserted at B", [](cel_file* f) { return cel_insert_cols(f, 1, 1); },
       "S Formulas\nK C2:C9\nK D2:D9\nK F5\nE C2 $A2>D2\nE D2 D2>$E$10\nE F5 A1=0\nW A9 $A$2 $C$3\n"
       "W E2 E2<=$A$10\nW F2 $A$2:$A$4\nW F3 Lists!$A$1:$A$3\nS Lists\nK B1:B3\nE B1 Formulas!$D$9>B1\nH B2 Formulas!D9\n"},
      {"row 1 deleted, then a column inserted at A",
       [](cel_file* f) {
         const cel_result rc = cel_delete_rows(f, 0, 1);
         return rc != 0 ? rc : cel_insert_cols(f, 0, 1);
       },
       "S Formulas\nK C1:C8\nK D1:D8\nK F4\nE C1 $B1>D1\nE D1 D1>$E$9\nE F4 #REF!=0\nW B8 $B$1 $C$2\n"
       "W E1 E1<=$B$9\nW F1 $B$1:$B$3\nW F2 Lists!$A$1:$A$3\nS Lists\nK B1:B3\nE B1 Formulas!$D$8>B1\nH B2 Formulas!D8\n"},
      // The first sheet has no edit of its own: its validation naming the second sheet follows that
      // sheet's edit all the same.
      {"a row inserted at the top of the second sheet",
       [](cel_file* f) {
         const cel_result rc = cel_set_active_sheet(f, 1);
         return rc != 0 ? rc : cel_insert_rows(f, 0, 1);
       },
       "S Formulas\n" + formats + validations + "W E3 Lists!$A$2:$A$4\nS Lists\nK B2:B4\nE B2 Formulas!$C$9>B2\nH B3 Formulas!C9\n"},
      {"columns A to C of the second sheet deleted (its format's range gone, what the first names kept)",
       [](cel_file* f) {
         const cel_result rc = cel_set_active_sheet(f, 1);
         return rc != 0 ? rc : cel_delete_cols(f, 0, 3);
       },
       "S Formulas\n" + formats + validations + "W E3 #REF!\nS Lists\n"},
      {"the second sheet renamed",
       [](cel_file* f) { return cel_rename_sheet(f, 1, reinterpret_cast<const uint16_t*>(kItems), 5); },
       "S Formulas\n" + formats + validations + "W E3 Items!$A$1:$A$3\nS Items\nK B1:B3\nE B1 Formulas!$C$9>B1\nH B2 Formulas!C9\n"},
      {"the first sheet renamed and a row inserted at its top",
       [](cel_file* f) {
         const cel_result rc = cel_rename_sheet(f, 0, reinterpret_cast<const uint16_t*>(kItems), 5);
         return rc != 0 ? rc : cel_insert_rows(f, 0, 1);
       },
       "S Items\nK B3:B10\nK C3:C10\nK E6\nE B3 $A3>C3\nE C3 C3>$D$11\nE E6 A2=0\nW A10 $A$3 $B$4\n"
       "W D3 D3<=$A$11\nW E3 $A$3:$A$5\nW E4 Lists!$A$1:$A$3\nS Lists\nK B1:B3\nE B1 Items!$C$10>B1\nH B2 Items!C10\n"},
  };
}

std::string WithoutKind(const std::string& lines, char kind) {
  std::string out;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at + 1);
    if (line[0] != kind) out += line;
    at = end + 1;
  }
  return out;
}

// Each edit saved over a copy of the formula fixture: openpyxl (the formula texts as saved, and the
// places links go to) and LibreOffice (the formulas as it reads them against each element's first
// cell) find every formula and link target moved with the cells it names, whichever sheet's rows or
// columns moved, and under the sheets' new names after a rename.
TEST_F(MovedRangesSaved, FormulasOfFormatsAndValidationsFollowTheirRanges) {
  const std::vector<FormulaEdit> edits = FormulaEdits();
  std::vector<std::string> saved, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path;
    OpenCopy(xlx_test::Fixture("formulas.xlsx"), "formulas-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(cel_set_active_sheet(file, 0), 0u);
    ASSERT_EQ(edits[k].edit(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    cel_close_file(file);
    saved.push_back(path);
    pairs.insert(pairs.end(), {xlx_test::Fixture("formulas.xlsx"), path});
  }
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;
  std::vector<std::string> readers = {"--openpyxl"};
  if (officina::test::LibreOfficeAvailable()) {
    readers.push_back("--libreoffice");
  } else {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
  }
  for (const std::string& reader : readers) {
    std::vector<std::string> args = {reader};
    args.insert(args.end(), saved.begin(), saved.end());
    std::string output;
    ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
    for (size_t k = 0; k < edits.size(); ++k) {
      const std::string expected = reader == "--openpyxl" ? edits[k].lines : WithoutKind(edits[k].lines, 'H');
      EXPECT_EQ(xlx_test::Block(output, saved[k], "SKEWH"), expected)
          << reader << ": " << edits[k].what;
    }
  }
}

// The table fixture's edits: its tables, their columns, (openpyxl's lines "O") sort states and ("C")
// calculated columns' formulas.
std::vector<FormulaEdit> TableEdits() {
  return {
      {"two rows inserted at row 4", [](cel_file* f) { return cel_insert_rows(f, 3, 2); },
       "S Tables\nC Low Bottom $H$12*2+B12\nO People B3:D8 C3:C8\nT Low B11:C12 Top,Bottom\n"
       "T People B2:D8 Name,Kind,Total\nT Right F2:G6 Left,Right\n"},
      {"column C deleted", [](cel_file* f) { return cel_delete_cols(f, 2, 1); },
       "S Tables\nO People B3:C6\nT Low B9:B10 Top\nT People B2:C6 Name,Total\nT Right E2:F4 Left,Right\n"},
      {"a column inserted at A", [](cel_file* f) { return cel_insert_cols(f, 0, 1); },
       "S Tables\nC Low Bottom $I$10*2+C10\nO People C3:E6 D3:D6\nT Low C9:D10 Top,Bottom\n"
       "T People C2:E6 Name,Kind,Total\nT Right G2:H4 Left,Right\n"},
      {"row 3 deleted", [](cel_file* f) { return cel_delete_rows(f, 2, 1); },
       "S Tables\nC Low Bottom $H$9*2+B9\nO People B3:D5 C3:C5\nT Low B8:C9 Top,Bottom\n"
       "T People B2:D5 Name,Kind,Total\nT Right F2:G3 Left,Right\n"},
      {"columns F and G deleted (the right table's every column)", [](cel_file* f) { return cel_delete_cols(f, 5, 2); },
       "S Tables\nC Low Bottom $F$10*2+B10\nO People B3:D6 C3:C6\nT Low B9:C10 Top,Bottom\n"
       "T People B2:D6 Name,Kind,Total\n"},
      {"rows 9 and 10 deleted (the low table's every row)", [](cel_file* f) { return cel_delete_rows(f, 8, 2); },
       "S Tables\nO People B3:D6 C3:C6\nT People B2:D6 Name,Kind,Total\nT Right F2:G4 Left,Right\n"},
  };
}


// Each edit saved over a copy of the table fixture: openpyxl reads each table's range, columns and
// sort state where the edit put them (a deleted column's table column and sort condition gone, a
// table whose every row or column is deleted gone with its part, relationship, list entry and content
// type while the others stay), and LibreOffice finds each table over the moved cells with its header
// texts.
TEST_F(MovedRangesSaved, TablesFollowTheirCells) {
  std::vector<FormulaEdit> edits = TableEdits();
  std::vector<std::string> fixtures(edits.size(), "tables.xlsx");
  // A table dropped from a sheet that names relationships under another prefix than "r" leaves no
  // table list entry behind.
  edits.push_back(edits.back());
  fixtures.push_back("prefixed-tables.xlsx");
  std::vector<std::string> saved, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path;
    OpenCopy(xlx_test::Fixture(fixtures[k]), "tables-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(cel_set_active_sheet(file, 0), 0u);
    ASSERT_EQ(edits[k].edit(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    cel_close_file(file);
    saved.push_back(path);
    pairs.insert(pairs.end(), {xlx_test::Fixture(fixtures[k]), path});
  }
  // The table parts are written anew; everything else of the package is carried over.
  pairs.insert(pairs.begin(), {"--rewritten", "xl/tables/[^/]*\\.xml"});
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;
  std::vector<std::string> readers = {"--openpyxl"};
  if (officina::test::LibreOfficeAvailable()) {
    readers.push_back("--libreoffice");
  } else {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
  }
  for (const std::string& reader : readers) {
    std::vector<std::string> args = {reader};
    args.insert(args.end(), saved.begin(), saved.end());
    std::string output;
    ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
    for (size_t k = 0; k < edits.size(); ++k) {
      const std::string expected =
          reader == "--openpyxl" ? edits[k].lines : WithoutKind(WithoutKind(edits[k].lines, 'O'), 'C');
      EXPECT_EQ(xlx_test::Block(output, saved[k], "STOC"), expected) << reader << ": " << edits[k].what;
    }
  }
}

// The marked fixture's edits: protected ranges, the sheet's sort state, ignored errors, the later
// conditional formats and validations of the extension list and the second view's corners and
// selection as the sheet's part holds them (xml),
// and those later ones as LibreOffice reads them (office).
struct MarkedEdit {
  const char* what;
  std::function<cel_result(cel_file*)> edit;
  const char* xml;
  const char* office;
};

std::vector<MarkedEdit> MarkedEdits() {
  return {
      {"two rows inserted at row 3", [](cel_file* f) { return cel_insert_rows(f, 2, 2); },
       "S Marked\nI A12 formula=1\nI C5:C8 numberStoredAsText=1\nP Inputs B2:B7 D9\nP Top A1:D1\n"
       "X A7:A8 $D$2:$D$6\nX B5:B10 $A5>C5\nX C1 $B$1:$B$2\nX count 2\nY A2 B5 C8 C8:D9 A11\nZ A2:D12 C2:C12\n",
       "S Marked\nK B5:B10\nE B5 $A5>C5\nW A7 $D$2:$D$6\nW C1 $B$1:$B$2\n"},
      {"row 1 deleted", [](cel_file* f) { return cel_delete_rows(f, 0, 1); },
       "S Marked\nI A9 formula=1\nI C2:C5 numberStoredAsText=1\nP Inputs B1:B4 D6\nX A4:A5 $D$1:$D$3\n"
       "X B2:B7 $A2>C2\nX count 1\nY A1 B2 C5 C5:D6 A8\nZ A1:D9 C1:C9\n",
       "S Marked\nK B2:B7\nE B2 $A2>C2\nW A4 $D$1:$D$3\n"},
      {"column C deleted", [](cel_file* f) { return cel_delete_cols(f, 2, 1); },
       "S Marked\nI A10 formula=1\nP Inputs B2:B5 C7\nP Top A1:C1\nX A5:A6 $C$2:$C$4\nX B3:B8 $A3>#REF!\n"
       "X count 1\nY A2 B3 - C6:C7 A9\nZ A2:C10\n",
       "S Marked\nK B3:B8\nE B3 $A3>#REF!\nW A5 $C$2:$C$4\n"},
      {"a column inserted at A", [](cel_file* f) { return cel_insert_cols(f, 0, 1); },
       "S Marked\nI B10 formula=1\nI D3:D6 numberStoredAsText=1\nP Inputs C2:C5 E7\nP Top B1:E1\n"
       "X B5:B6 $E$2:$E$4\nX C3:C8 $B3>D3\nX D1 $C$1:$C$2\nX count 2\nY B2 C3 D6 D6:E7 B9\nZ B2:E10 D2:D10\n",
       "S Marked\nK C3:C8\nE C3 $B3>D3\nW B5 $E$2:$E$4\nW D1 $C$1:$C$2\n"},
  };
}

// Each edit saved over a copy of the marked fixture: the saved part holds the protected ranges, the
// sort state with its conditions, the ignored errors and the extension list's conditional formats
// and validations with their formulas where the edit put the cells (one wholly deleted gone, the
// list's count with it), read from the part itself since openpyxl keeps none of them; LibreOffice
// reads the later conditional formats and validations so too.
TEST_F(MovedRangesSaved, ProtectedRangesSortStateIgnoredErrorsAndExtensionsFollowTheCells) {
  const std::vector<MarkedEdit> edits = MarkedEdits();
  std::vector<std::string> saved, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path;
    OpenCopy(xlx_test::Fixture("marked.xlsx"), "marked-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(cel_set_active_sheet(file, 0), 0u);
    ASSERT_EQ(edits[k].edit(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    cel_close_file(file);
    saved.push_back(path);
    pairs.insert(pairs.end(), {xlx_test::Fixture("marked.xlsx"), path});
  }
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;
  std::vector<std::string> args = {"--xml"};
  args.insert(args.end(), saved.begin(), saved.end());
  std::string output;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
  for (size_t k = 0; k < edits.size(); ++k) {
    EXPECT_EQ(xlx_test::Block(output, saved[k], "SPZIXY"), edits[k].xml) << edits[k].what;
  }
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  args[0] = "--libreoffice";
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &output), 0) << output;
  for (size_t k = 0; k < edits.size(); ++k) {
    EXPECT_EQ(xlx_test::Block(output, saved[k], "SKEWR"), edits[k].office) << edits[k].what;
  }
}

}  // namespace
