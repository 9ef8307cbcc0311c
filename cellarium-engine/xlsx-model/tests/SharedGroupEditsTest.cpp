// Shared formulas after row and column edits of an .xlsx sheet: the edit gives every formula of the
// sheet its own expression, and the saved package must hold the formulas the user sees, as openpyxl
// reads them and as LibreOffice reads and recalculates them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TestText.h"

namespace {

using officina::test::Narrow;
using officina::test::Wide;
using officina::test::U16;

std::string Cell(const std::string& ref, const std::string& inside) {
  return "<c r=\"" + ref + "\">" + inside + "</c>";
}

// A3:A8 hold 1 to 6; B3:B8 the shared formula A3*2; G3:G5 the shared formula $A$3+A3; D2 sums B3:B8.
std::string Sheet() {
  // The cached 42 is the sum of the six B values built below, 2 + 4 + 6 + 8 + 10 + 12, so the
  // stored results agree with the formulas before the edit.
  std::string rows = "<row r=\"2\">" + Cell("D2", "<f>SUM(B3:B8)</f><v>42</v>") + "</row>";
  // The row number is n + 2, so n = 1 fills row 3 and n = 6 fills row 8.
  for (int n = 1; n <= 6; ++n) {
    const std::string r = std::to_string(n + 2);
    rows += "<row r=\"" + r + "\">" + Cell("A" + r, "<v>" + std::to_string(n) + "</v>");
    // The first cell of the group carries the text and the range; the others hold just the index
    // si, and a reader derives their formula by moving the relative reference by the distance from
    // B3. B8 lies five rows down, so it means A8*2 and shows 12.
    rows += Cell("B" + r, std::string(n == 1 ? "<f t=\"shared\" ref=\"B3:B8\" si=\"0\">A3*2</f>" : "<f t=\"shared\" si=\"0\"/>") +
                              "<v>" + std::to_string(2 * n) + "</v>");
    // This group ends at row 5 and mixes an absolute with a relative reference: G5 means $A$3+A5
    // and shows 1 + 3 = 4. An edit can therefore hit one of the two references and spare the
    // other.
    if (n <= 3) {
      rows += Cell("G" + r, std::string(n == 1 ? "<f t=\"shared\" ref=\"G3:G5\" si=\"1\">$A$3+A3</f>" : "<f t=\"shared\" si=\"1\"/>") +
                                "<v>" + std::to_string(1 + n) + "</v>");
    }
    rows += "</row>";
  }
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

// A package other readers take: the parts in their namespaces, the worksheet's content type listed.
std::vector<uint8_t> Package() {
  // There is no default for the extension xml, so the workbook and the worksheet each need an
  // Override entry.
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // The id has to match the r:id of the sheet element in the workbook part, and the target is
  // relative to the folder xl.
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  const std::string root =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  return xlx_test::Package({{"[Content_Types].xml", types},
                            {"_rels/.rels", root},
                            {"xl/workbook.xml", workbook},
                            {"xl/_rels/workbook.xml.rels", rels},
                            {"xl/worksheets/sheet1.xml", Sheet()}});
}

enum Op { kInsertRows, kDeleteRows, kInsertColumns, kDeleteColumns };

struct Case {
  const char* name;
  Op op;
  // Zero-based: first = 4 with count = 2 inserts two rows before row 5, or deletes rows 5 and 6.
  int32_t first, count;
  std::vector<std::string> expected;  // "cell formula" lines the sheet must hold among its formulas
};

// Takes zero-based indexes. Column letters have no digit for zero, hence the n - 1 in each step:
// column 25 gives n = 26 and Z; column 26 gives n = 27, an A, then n = 1 and a second A, so AA.
std::string Name(int32_t column, int32_t row) {
  std::string name;
  for (int32_t n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), char('A' + (n - 1) % 26));
  return name + std::to_string(row + 1);
}

// The formulas of the active sheet's first rows and columns as the formula bar shows them
// ("cell formula", without the =), and the values it shows for them.
void ModelFormulas(cel_file* file, std::set<std::string>* formulas, std::map<std::string, std::string>* values) {
  // The window has to hold the formulas wherever the cases move them: two inserted rows take B8 to
  // B10, and an inserted column takes G to H. An ASSERT that fails here returns from this helper
  // alone, so the test goes on with what was gathered so far.
  for (int32_t row = 0; row < 14; ++row) {
    for (int32_t column = 0; column < 10; ++column) {
      const cel_cell_reference at{column, row};
      // The two reading calls below name no cell and answer for the selected one, so the selection
      // has to come first.
      ASSERT_EQ(0u, cel_select_cell(file, &at));
      uint16_t contents[128] = {}, value[128] = {};
      // Both capacities are passed by address, so they are set again for each cell.
      uint16_t capacity = 128, value_capacity = 128;
      ASSERT_EQ(0u, cel_get_cell_contents(file, contents, &capacity));
      ASSERT_EQ(0u, cel_get_cell_value(file, value, &value_capacity));
      const std::string text = Narrow(contents);
      if (text.empty() || text[0] != '=') continue;
      formulas->insert(Name(column, row) + " " + text.substr(1));
      (*values)[Name(column, row)] = Narrow(value);
    }
  }
}

// The "G <cell> <formula>[ <value>]" lines of one file's part of an oracle's answer.
std::vector<std::string> OracleLines(const std::string& output, const std::string& file) {
  std::vector<std::string> lines;
  // The line break in the search text makes the path match up to its end. A file absent from the
  // output yields an empty list, which then fails the comparison with the model's formulas.
  const size_t start = output.find("F " + file + "\n");
  if (start == std::string::npos) return lines;
  std::istringstream in(output.substr(start));
  std::string line;
  std::getline(in, line);
  // The next "F " line starts another file's part and ends this one; lines with neither prefix are
  // skipped.
  while (std::getline(in, line) && line.rfind("F ", 0) != 0) {
    if (line.rfind("G ", 0) == 0) lines.push_back(line.substr(2));
  }
  return lines;
}

TEST(SharedGroupEdits, SavedFormulasAreTheOnesShownAfterRowAndColumnEdits) {
  // Deleting row 3 takes away the cell with the text of both shared formulas, and the other
  // members must still keep theirs. There the absolute $A$3 becomes #REF!, while G4's relative A4
  // moves up with it and reads A3 in G3.
  const Case cases[] = {
      {"rows inserted above the groups", kInsertRows, 0, 2,
       {"D4 SUM(B5:B10)", "B5 A5*2", "B10 A10*2", "G5 $A$5+A5", "G7 $A$5+A7"}},
      {"rows inserted inside the groups", kInsertRows, 4, 2,
       {"D2 SUM(B3:B10)", "B3 A3*2", "B4 A4*2", "B7 A7*2", "B10 A10*2", "G4 $A$3+A4", "G7 $A$3+A7"}},
      {"rows inserted below the groups", kInsertRows, 9, 2, {"D2 SUM(B3:B8)", "B8 A8*2", "G5 $A$3+A5"}},
      {"a row above the groups deleted", kDeleteRows, 0, 1,
       {"D1 SUM(B2:B7)", "B2 A2*2", "B7 A7*2", "G2 $A$2+A2", "G4 $A$2+A4"}},
      {"rows inside the groups deleted", kDeleteRows, 4, 2,
       {"D2 SUM(B3:B6)", "B5 A5*2", "B6 A6*2", "G3 $A$3+A3", "G4 $A$3+A4"}},
      {"the groups' first row deleted", kDeleteRows, 2, 1,
       {"D2 SUM(B3:B7)", "B3 A3*2", "B7 A7*2", "G3 #REF!+A3", "G4 #REF!+A4"}},
      {"rows below the groups deleted", kDeleteRows, 9, 2, {"D2 SUM(B3:B8)", "B3 A3*2", "G5 $A$3+A5"}},
      {"a column inserted before the first group", kInsertColumns, 1, 1,
       {"E2 SUM(C3:C8)", "C3 A3*2", "C8 A8*2", "H3 $A$3+A3", "H5 $A$3+A5"}},
      {"the column the groups read deleted", kDeleteColumns, 0, 1,
       {"C2 SUM(A3:A8)", "A3 #REF!*2", "A8 #REF!*2", "F3 #REF!+#REF!"}},
  };
  const std::string docs = officina::test::MakeTempDir();
  const std::string work = officina::test::MakeTempDir();
  const std::string source = docs + "/groups.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(source, Package()));
  const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
  std::vector<std::string> files;
  std::vector<std::set<std::string>> formulas(std::size(cases));
  std::vector<std::map<std::string, std::string>> values(std::size(cases));
  // Each case opens the untouched source in its own instance and saves under a new name, so the
  // edits do not add up. The formulas and values shown are kept per case because the saved files
  // are read after this loop.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    cel_file* file = nullptr;
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(source)), nullptr, nullptr));
    cel_result rc = 0;
    switch (c.op) {
      case kInsertRows: rc = cel_insert_rows(file, c.first, c.count); break;
      case kDeleteRows: rc = cel_delete_rows(file, c.first, c.count); break;
      case kInsertColumns: rc = cel_insert_cols(file, c.first, c.count); break;
      case kDeleteColumns: rc = cel_delete_cols(file, c.first, c.count); break;
    }
    EXPECT_EQ(0u, rc);
    ModelFormulas(file, &formulas[k], &values[k]);
    // The listed lines are a sample; the comparisons with the two readers below cover the whole
    // set.
    for (const std::string& line : c.expected) EXPECT_EQ(1u, formulas[k].count(line)) << line;
    files.push_back(docs + "/edited" + std::to_string(k) + ".xlsx");
    EXPECT_EQ(0u, cel_save_file_as(file, U16(Wide(files.back())), nullptr));
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
  const std::string root = officina::test::SourceDir() + "/cellarium-engine/";
  std::string openpyxl;
  ASSERT_EQ(0, officina::test::RunPython(root + "xlsx/tests/openpyxl_extras.py", files, &openpyxl));
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const std::vector<std::string> lines = OracleLines(openpyxl, files[k]);
    // Sets are compared for equality, so a formula missing from the saved file fails as well as
    // one too many, while the order of the lines does not matter.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), formulas[k]) << "openpyxl";
  }
  // The skip comes after the openpyxl comparison, so that part has run even without LibreOffice.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string office;
  std::vector<std::string> args{"--formulas"};
  args.insert(args.end(), files.begin(), files.end());
  ASSERT_EQ(0, officina::test::RunPython(root + "xlsx/tests/lo_read.py", args, &office));
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    std::set<std::string> read;
    for (const std::string& line : OracleLines(office, files[k])) {
      // The value follows the last space and the cell name precedes the first: "B5 A5*2 2" splits
      // into the formula line "B5 A5*2" and the value 2.
      const size_t value_at = line.rfind(' ');
      read.insert(line.substr(0, value_at));
      const std::string cell = line.substr(0, line.find(' '));
      // A cell the model did not list gets an empty string here, so a formula that LibreOffice
      // alone sees fails with its name.
      EXPECT_EQ(values[k][cell], line.substr(value_at + 1)) << cell << " recalculated by LibreOffice";
    }
    EXPECT_EQ(read, formulas[k]) << "LibreOffice";
  }
}

}  // namespace
