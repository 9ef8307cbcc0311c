// Defined names of .xlsx workbooks through the engine interface: a formula finds its own sheet's name
// before the workbook's, at open and when typed, and names follow inserted and deleted rows, columns
// and sheets into the saved package. openpyxl reads the saved names and cached results, LibreOffice
// computes the saved formulas itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using xlx_test::Block;
using xlx_test::Enter;
using xlx_test::Fixture;
using xlx_test::Hex;
using xlx_test::Script;

std::string Hex16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return Hex(bytes);
}

// The oracles' lines: a sheet, a number (rows and columns from 0), a defined name.
std::string S(const std::string& name) { return "S " + Hex16(name) + "\n"; }
std::string N(int row, int column, const char* number) {
  return "C " + std::to_string(row) + " " + std::to_string(column) + " N " + number + "\n";
}
std::string Name(const char* scope, const std::string& name, const std::string& text) {
  return std::string("N ") + scope + " " + Hex(name) + " " + Hex(text) + "\n";
}

// names.xlsx's Data sheet: 10 * row + column in A1:C5 (from 1 and 0), moved by the edits; more ends
// the first row.
std::string DataCells(int first_column, const std::string& more = "") {
  std::string out = S("Data");
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) out += N(r, first_column + c, (std::to_string(10 * (r + 1) + c) + ".0").c_str());
    if (r == 0) out += more;
  }
  return out;
}

std::string Rated(const std::string& sheet, const char* a1, const char* b1) {
  return S(sheet) + N(0, 0, a1) + N(0, 1, b1);
}

const std::string kFirst = Rated("First", "10.0", "20.0");
const std::string kSecond = Rated("Second", "20.0", "40.0");
const std::string kThird = Rated("Third", "30.0", "60.0") + N(1, 1, "15.0");
const std::string kRates = Name("1", "Rate", "'Second'!$A$1") + Name("-", "Rate", "'First'!$A$1") +
                           Name("2", "Rate", "'Third'!$A$1") + Name("2", "Half", "Rate/2");

struct NamesCase {
  const char* name;
  std::function<void(cel_file*)> edit;
  std::string cells;  // openpyxl's cached results and LibreOffice's own
  std::string names;  // openpyxl's defined names (the print area is a sheet's setting there)
  // Second's Rate carries a comment: the start tag that keeps it, or none where the name went.
  std::string second_tag = "<definedName name=\"Rate\" localSheetId=\"1\" comment=\"of Second\">";
};

class SavedNames : public xlx_test::SavedBook {
 protected:
  // Each case edits and saves a copy of names.xlsx; the oracles then read every copy at once.
  void SaveAndCheck(const std::vector<NamesCase>& cases) {
    std::vector<std::string> files;
    for (const NamesCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::string book;
      signature[0] = signature[1] = 0;
      OpenCopy(Fixture("names.xlsx"), "names" + std::to_string(files.size()) + ".xlsx", &book);
      c.edit(file);
      ASSERT_EQ(0u, cel_save_file(file, signature));
      cel_close_file(file);
      files.push_back(book);
    }
    std::string cells, names, office, workbooks;
    std::vector<std::string> entry_args{"xl/workbook.xml"};
    entry_args.insert(entry_args.end(), files.begin(), files.end());
    ASSERT_EQ(officina::test::RunPython(Script("package_entry.py"), entry_args, &workbooks), 0);
    ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), files, &cells), 0);
    ASSERT_EQ(officina::test::RunPython(Script("openpyxl_names.py"), files, &names), 0);
    const bool with_office = officina::test::LibreOfficeAvailable();
    std::vector<std::string> office_args{"--computed"};
    office_args.insert(office_args.end(), files.begin(), files.end());
    if (with_office) ASSERT_EQ(officina::test::RunPython(Script("lo_read.py"), office_args, &office), 0);
    for (size_t k = 0; k < files.size(); ++k) {
      SCOPED_TRACE(cases[k].name);
      EXPECT_EQ(Block(cells, files[k], "RSC"), cases[k].cells);
      EXPECT_EQ(Block(names, files[k], "RN"), cases[k].names);
      if (with_office) EXPECT_EQ(Block(office, files[k], "RSC"), cases[k].cells);
      const std::string workbook = Block(workbooks, files[k], "<");
      const size_t comment = workbook.find("comment=\"of Second\"");
      if (cases[k].second_tag.empty()) {
        EXPECT_EQ(comment, std::string::npos) << "another name took the deleted one's tag: " << workbook;
      } else {
        EXPECT_NE(workbook.find(cases[k].second_tag), std::string::npos) << workbook;
        EXPECT_EQ(workbook.find("comment=", comment + 1), std::string::npos) << workbook;
      }
    }
    if (!with_office) std::printf("defined names: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
  }
};

// Rate is Second's own on Second, Third's own on Third and the workbook's elsewhere; Half, Third's,
// uses Third's Rate. The package lists Second's before the workbook's and Third's after it, so that
// neither "the first of that text" nor "the workbook's first" gives every sheet its own.
TEST_F(SavedNames, AFormulaFindsItsSheetsOwnNameBeforeTheWorkbooks) {
  const std::vector<NamesCase> cases = {
      {"as read", [](cel_file*) {}, kFirst + kSecond + kThird + DataCells(0),
       kRates + Name("-", "Block", "'Data'!$A$2:$B$4") + Name("-", "Gone", "'Data'!$B$3") +
           Name("3", "Corner", "'Data'!$C$5")},
      {"typed on each sheet",
       [](cel_file* f) {
         ASSERT_EQ(0u, Enter(f, 0, 2, 0, "=Rate+1"));
         ASSERT_EQ(0u, Enter(f, 1, 2, 0, "=Rate+1"));
         ASSERT_EQ(0u, Enter(f, 2, 2, 0, "=Half*4+Rate"));
         ASSERT_EQ(0u, Enter(f, 3, 3, 0, "=Rate+Corner"));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       kFirst + N(0, 2, "11.0") + kSecond + N(0, 2, "21.0") + Rated("Third", "30.0", "60.0") + N(0, 2, "90.0") +
           N(1, 1, "15.0") + DataCells(0, N(0, 3, "62.0")),
       kRates + Name("-", "Block", "'Data'!$A$2:$B$4") + Name("-", "Gone", "'Data'!$B$3") +
           Name("3", "Corner", "'Data'!$C$5")},
  };
  SaveAndCheck(cases);
}

// Block, Gone, Corner and the print area reach Data, where no formula uses them: edits of Data move
// them as they move cells, and a name whose cells go becomes #REF!. Sheets inserted or deleted
// renumber the scopes after them; a deleted sheet's own names go with it (no other name of that text
// takes its tag and attributes), and names reaching it keep their cells behind #REF! in place of the
// sheet. (A rewritten name quotes its sheets.)
TEST_F(SavedNames, NamesFollowTheRowsColumnsAndSheetsTheyReach) {
  auto on_data = [](std::function<cel_result(cel_file*)> edit) {
    return [edit](cel_file* f) {
      ASSERT_EQ(0u, cel_set_active_sheet(f, 3));
      ASSERT_EQ(0u, edit(f));
      ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
    };
  };
  std::string row_deleted = S("Data");
  for (int r : {0, 1, 3, 4}) {
    for (int c = 0; c < 3; ++c) {
      row_deleted += N(r < 3 ? r : r - 1, c, (std::to_string(10 * (r + 1) + c) + ".0").c_str());
    }
  }
  std::string block_deleted = S("Data");
  for (int r : {0, 4}) {
    for (int c = 0; c < 3; ++c) {
      block_deleted += N(r == 0 ? 0 : 1, c, (std::to_string(10 * (r + 1) + c) + ".0").c_str());
    }
  }
  const std::vector<NamesCase> cases = {
      {"a row of Data deleted", on_data([](cel_file* f) { return cel_delete_rows(f, 2, 1); }),
       kFirst + kSecond + kThird + row_deleted,
       kRates + Name("-", "Block", "'Data'!$A$2:$B$3") + Name("-", "Gone", "#REF!") +
           Name("3", "Corner", "'Data'!$C$4")},
      {"Block's rows of Data deleted", on_data([](cel_file* f) { return cel_delete_rows(f, 1, 3); }),
       kFirst + kSecond + kThird + block_deleted,
       kRates + Name("-", "Block", "#REF!") + Name("-", "Gone", "#REF!") + Name("3", "Corner", "'Data'!$C$2")},
      {"two columns inserted before Data's", on_data([](cel_file* f) { return cel_insert_cols(f, 0, 2); }),
       kFirst + kSecond + kThird + DataCells(2),
       kRates + Name("-", "Block", "'Data'!$C$2:$D$4") + Name("-", "Gone", "'Data'!$D$3") +
           Name("3", "Corner", "'Data'!$E$5")},
      {"a sheet inserted before Second",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_insert_sheet(f, 1));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       kFirst + S("Sheet1") + kSecond + kThird + DataCells(0),
       Name("2", "Rate", "'Second'!$A$1") + Name("-", "Rate", "'First'!$A$1") + Name("3", "Rate", "'Third'!$A$1") +
           Name("3", "Half", "Rate/2") + Name("-", "Block", "'Data'!$A$2:$B$4") + Name("-", "Gone", "'Data'!$B$3") +
           Name("4", "Corner", "'Data'!$C$5"),
       "<definedName name=\"Rate\" localSheetId=\"2\" comment=\"of Second\">"},
      {"Second deleted",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_delete_sheet(f, 1));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       kFirst + kThird + DataCells(0),
       Name("-", "Rate", "'First'!$A$1") + Name("1", "Rate", "'Third'!$A$1") + Name("1", "Half", "Rate/2") +
           Name("-", "Block", "'Data'!$A$2:$B$4") + Name("-", "Gone", "'Data'!$B$3") +
           Name("2", "Corner", "'Data'!$C$5"),
       ""},
      {"Data deleted",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_delete_sheet(f, 3));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       kFirst + kSecond + kThird, kRates + Name("-", "Block", "#REF!$A$2:$B$4") + Name("-", "Gone", "#REF!$B$3")},
  };
  SaveAndCheck(cases);
}

// total.xlsx: B7 uses the name total, the sum of D4:D5. A change of D4 moves the total, and the saved
// results are those LibreOffice computes from the saved formulas.
TEST_F(SavedNames, ATotalThroughAPlainRangeNameFollowsItsCells) {
  std::string book;
  OpenCopy(Fixture("total.xlsx"), "total.xlsx", &book);
  int32_t locked = 1;
  ASSERT_EQ(0u, cel_locked_by_unsupported_feature(file, &locked));
  EXPECT_EQ(locked, 0);
  ASSERT_EQ(0u, Enter(file, 0, 3, 3, "10"));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::string cells, office;
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), {book}, &cells), 0);
  const std::string saved = Block(cells, book, "RSC");
  EXPECT_NE(saved.find(N(6, 1, "16.0")), std::string::npos) << saved;
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("plain-range total: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  ASSERT_EQ(officina::test::RunPython(Script("lo_read.py"), {"--computed", book}, &office), 0);
  EXPECT_EQ(Block(office, book, "RSC"), saved);
}

// The corpus's table total: B7 uses total, whose SUM over a table column the parser does not take, so
// the name keeps its text and B7 could only ever show its stored 9. The workbook opens locked, as one
// holding a formula the engine cannot evaluate does, with B7 among the listed cells; edits are refused
// and a save keeps the cells as read.
TEST_F(SavedNames, AFormulaReachingANameKeptAsTextLocksTheWorkbook) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::string book;
  OpenCopy(corpus + "/spreadsheet/simple-table-named-range.xlsx", "table-total.xlsx", &book);
  int32_t locked = 0;
  ASSERT_EQ(0u, cel_locked_by_unsupported_feature(file, &locked));
  EXPECT_EQ(locked, 1);
  int32_t count = 0;
  cel_cell_info* cells = nullptr;
  ASSERT_EQ(0u, cel_list_of_unsupported_formulas(file, &count, &cells));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(cells[0].column, 1);
  EXPECT_EQ(cells[0].row, 6);
  EXPECT_NE(0u, Enter(file, 0, 3, 3, "10"));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  std::string saved;
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), {book}, &saved), 0);
  const std::string block = Block(saved, book, "RSC");
  EXPECT_NE(block.find(N(3, 3, "3.0")), std::string::npos) << block;
  EXPECT_NE(block.find(N(6, 1, "9.0")), std::string::npos) << block;
}

}  // namespace
