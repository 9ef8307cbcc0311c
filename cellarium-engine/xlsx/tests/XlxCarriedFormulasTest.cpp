// Formulas a sheet's part carries outside its cells (conditional formats, validations, tables'
// calculated columns) follow the sheets they name as the same formulas in cells do: rows and
// columns moved there, a rename, a deletion (the reference #REF!, a range of sheets narrowed). The
// parts of sheets that nothing touched travel byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

// The fixture's carried formulas as ranges_read.py lists them ("E" conditional formats, "W"
// validations, "C" calculated columns), as read.
const char kE_B2[] = "E B2 Sheet2!$B$5-10\n";
const char kE_B6[] = "E B6 Sheet2!A1+Sheet3!$C$1\n";
const char kE_C2[] = "E C2 SUM(Sheet3!B2:C3)\n";
const char kW_C6[] = "W C6 Sheet2!$B$2 Sheet3!$B$2\n";
const char kW_C8[] = "W C8 Sheet2!$A$1:$A$3\n";
const char kC[] = "C Calc Derived Sheet2!B3*2+SUM(Sheet1:Sheet3!$A$1)\n";

const char kSheet1[] = "xl/worksheets/sheet1.xml";
const char kSheet2[] = "xl/worksheets/sheet2.xml";
const char kSheet3[] = "xl/worksheets/sheet3.xml";
const char kTable[] = "xl/tables/table1.xml";

struct CarriedEdit {
  const char* what;
  std::function<cel_result(cel_file*)> edit;
  std::string lines;              // what the formulas become
  std::vector<const char*> kept;  // parts carried byte for byte
};

std::function<cel_result(cel_file*)> OnSheet(int32_t sheet, std::function<cel_result(cel_file*)> edit) {
  return [sheet, edit](cel_file* f) {
    const cel_result rc = cel_set_active_sheet(f, sheet);
    return rc != 0 ? rc : edit(f);
  };
}

std::vector<CarriedEdit> CarriedEdits() {
  static const char16_t kData[] = u"Data";
  return {
      {"two rows inserted at row 2 of Sheet2", OnSheet(1, [](cel_file* f) { return cel_insert_rows(f, 1, 2); }),
       std::string("E B2 Sheet2!$B$7-10\n") + kE_B6 + kE_C2 + "W C6 Sheet2!$B$4 Sheet3!$B$2\nW C8 Sheet2!$A$1:$A$5\n" +
           "C Calc Derived Sheet2!B5*2+SUM(Sheet1:Sheet3!$A$1)\n",
       {kSheet3}},
      {"rows 3 to 5 of Sheet2 deleted", OnSheet(1, [](cel_file* f) { return cel_delete_rows(f, 2, 3); }),
       std::string("E B2 #REF!-10\n") + kE_B6 + kE_C2 + kW_C6 + "W C8 Sheet2!$A$1:$A$2\n" +
           "C Calc Derived #REF!*2+SUM(Sheet1:Sheet3!$A$1)\n",
       {kSheet3}},
      {"a column inserted at B of Sheet3", OnSheet(2, [](cel_file* f) { return cel_insert_cols(f, 1, 1); }),
       std::string(kE_B2) + "E B6 Sheet2!A1+Sheet3!$D$1\nE C2 SUM(Sheet3!C2:D3)\n" +
           "W C6 Sheet2!$B$2 Sheet3!$C$2\n" + kW_C8 + kC,
       {kSheet2, kTable}},
      {"columns A and B of Sheet3 deleted", OnSheet(2, [](cel_file* f) { return cel_delete_cols(f, 0, 2); }),
       std::string(kE_B2) + "E B6 Sheet2!A1+Sheet3!$A$1\nE C2 SUM(Sheet3!A2:A3)\nW C6 Sheet2!$B$2 #REF!\n" + kW_C8 +
           kC,
       {kSheet2, kTable}},
      {"Sheet2 renamed",
       [](cel_file* f) { return cel_rename_sheet(f, 1, reinterpret_cast<const uint16_t*>(kData), 4); },
       std::string("E B2 Data!$B$5-10\nE B6 Data!A1+Sheet3!$C$1\n") + kE_C2 +
           "W C6 Data!$B$2 Sheet3!$B$2\nW C8 Data!$A$1:$A$3\nC Calc Derived Data!B3*2+SUM(Sheet1:Sheet3!$A$1)\n",
       {kSheet3}},
      {"Sheet3 deleted: its references #REF!, the range of sheets ending on it narrowed",
       [](cel_file* f) { return cel_delete_sheet(f, 2); },
       std::string(kE_B2) + "E B6 Sheet2!A1+#REF!$C$1\nE C2 SUM(#REF!B2:C3)\nW C6 Sheet2!$B$2 #REF!$B$2\n" + kW_C8 +
           "C Calc Derived Sheet2!B3*2+SUM(Sheet1:Sheet2!$A$1)\n",
       {kSheet2}},
      {"a row inserted at the top of Sheet3, then Sheet2 deleted",
       [](cel_file* f) {
         const cel_result rc = OnSheet(2, [](cel_file* g) { return cel_insert_rows(g, 0, 1); })(f);
         return rc != 0 ? rc : cel_delete_sheet(f, 1);
       },
       "E B2 #REF!$B$5-10\nE B6 #REF!A1+Sheet3!$C$2\nE C2 SUM(Sheet3!B3:C4)\nW C6 #REF!$B$2 Sheet3!$B$3\n"
       "W C8 #REF!$A$1:$A$3\nC Calc Derived #REF!B3*2+SUM(Sheet1:Sheet3!$A$1)\n",
       {}},
      {"a cell of Sheet3 that no formula names changed",
       [](cel_file* f) {
         const cel_result rc = xlx_test::Enter(f, 2, 3, 3, "7");
         return rc != 0 ? rc : cel_set_active_sheet(f, 0);
       },
       std::string(kE_B2) + kE_B6 + kE_C2 + kW_C6 + kW_C8 + kC, {kSheet1, kSheet2, kTable}},
  };
}

std::vector<std::string> LineWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The formula each carried formula's twin cell holds, from the lines of the carried formulas.
std::map<std::string, std::string> Twins(const std::string& lines) {
  std::map<std::string, std::string> twins;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = LineWords(line);
    if (w.size() == 3 && w[0] == "E") twins[w[1]] = w[2];
    if (w.size() == 4 && w[0] == "W") twins[w[1]] = w[2], twins["D6"] = w[3];
    if (w.size() == 3 && w[0] == "W") twins[w[1]] = "SUM(" + w[2] + ")";
    if (w.size() == 4 && w[0] == "C") twins["G2"] = w[3];
  }
  return twins;
}

std::map<std::string, std::string> TwinCells(const std::string& output, const std::string& file) {
  std::map<std::string, std::string> formulas;
  std::istringstream in(xlx_test::Block(output, file, "G"));
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = LineWords(line);
    if (w.size() == 3) formulas[w[1]] = w[2];
  }
  return formulas;
}

// The cells' lines of the cell oracles with each error's code left out: LibreOffice numbers the
// error of a reference into a deleted sheet otherwise than the file format does.
std::string ErrorsAlike(const std::string& lines) {
  std::istringstream in(lines);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = LineWords(line);
    out += (w.size() == 5 && w[0] == "C" && w[3] == "E" ? "C " + w[1] + " " + w[2] + " E" : line) + "\n";
  }
  return out;
}

class CarriedFormulasSaved : public xlx_test::SavedBook {};

// Each edit saved over a copy of the fixture (as the engine saved it once, with its results), then
// opened and saved again: openpyxl reads every carried formula as the table gives it and as the
// twin cell beside it holds it, and the table column's formula as its first data cell's; the parts
// the save writes are well-formed and the others carried over; the parts of sheets that neither an
// edit nor a formula reaching an edited sheet touched stay byte for byte; LibreOffice reads the cell
// values the engine saved.
TEST_F(CarriedFormulasSaved, FormulasFollowMovedRenamedAndDeletedSheets) {
  std::string baseline;
  OpenCopy(xlx_test::Fixture("carried.xlsx"), "baseline.xlsx", &baseline);
  ASSERT_EQ(cel_save_file(file, signature), 0u);
  cel_close_file(file);
  const std::vector<CarriedEdit> edits = CarriedEdits();
  std::vector<std::string> saved, again, pairs;
  for (size_t k = 0; k < edits.size(); ++k) {
    std::string path, resaved;
    OpenCopy(baseline, "carried-" + std::to_string(k) + ".xlsx", &path);
    ASSERT_EQ(edits[k].edit(file), 0u) << edits[k].what;
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    cel_close_file(file);
    OpenCopy(path, "carried-" + std::to_string(k) + "-again.xlsx", &resaved);
    ASSERT_EQ(cel_save_file(file, signature), 0u) << edits[k].what;
    cel_close_file(file);
    saved.push_back(path);
    again.push_back(resaved);
    pairs.insert(pairs.end(), {baseline, path, path, resaved});
  }
  std::vector<std::string> all = saved;
  all.insert(all.end(), again.begin(), again.end());
  // The table part is written anew where the formulas move; the rest is carried over.
  pairs.insert(pairs.begin(), {"--rewritten", "xl/tables/[^/]*\\.xml"});
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"), pairs, &checks), 0);
  EXPECT_EQ(checks.find("\nX "), std::string::npos) << checks;

  std::string ranges, formulas, digests;
  std::vector<std::string> args = {"--openpyxl"};
  args.insert(args.end(), all.begin(), all.end());
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), args, &ranges), 0) << ranges;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_formulas.py"), all, &formulas), 0) << formulas;
  std::vector<std::string> hashed = {baseline};
  hashed.insert(hashed.end(), all.begin(), all.end());
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("entry_digests.py"), hashed, &digests), 0) << digests;
  const std::map<std::string, std::string> before = xlx_test::Digests(digests, baseline);
  for (size_t k = 0; k < edits.size(); ++k) {
    const std::map<std::string, std::string> twins = Twins(edits[k].lines);
    for (const std::string& file_read : {saved[k], again[k]}) {
      EXPECT_EQ(xlx_test::Block(ranges, file_read, "EWC"), edits[k].lines) << edits[k].what << ": " << file_read;
      const std::map<std::string, std::string> cells = TwinCells(formulas, file_read);
      for (const auto& twin : twins) {
        const auto found = cells.find(twin.first);
        EXPECT_TRUE(found != cells.end() && found->second == twin.second)
            << edits[k].what << ": the twin in " << twin.first << " of " << twin.second << "\n"
            << xlx_test::Block(formulas, file_read, "G");
      }
    }
    const std::map<std::string, std::string> after = xlx_test::Digests(digests, saved[k]);
    for (const char* part : edits[k].kept) {
      EXPECT_EQ(after.count(part), 1u) << edits[k].what << ": " << part;
      if (after.count(part) == 1) EXPECT_EQ(after.at(part), before.at(part)) << edits[k].what << ": " << part;
    }
    // Saved again without an edit, the sheets and the table are what the first save wrote.
    const std::map<std::string, std::string> resaved = xlx_test::Digests(digests, again[k]);
    for (const char* part : {kSheet1, kSheet2, kSheet3, kTable}) {
      EXPECT_EQ(resaved.count(part) == 1 ? resaved.at(part) : "", after.count(part) == 1 ? after.at(part) : "")
          << edits[k].what << ": " << part;
    }
  }

  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("%s: LibreOffice not asked\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  std::string office, cells;
  std::vector<std::string> office_args = {"--cells"};
  office_args.insert(office_args.end(), all.begin(), all.end());
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("lo_read.py"), office_args, &office), 0) << office;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_cells.py"), all, &cells), 0) << cells;
  for (const std::string& file_read : all) {
    EXPECT_EQ(ErrorsAlike(xlx_test::Block(office, file_read, "RSC")),
              ErrorsAlike(xlx_test::Block(cells, file_read, "RSC")))
        << file_read;
  }
}

// A sheet whose only link to the deleted sheet is what its part carries (a conditional format's
// formula, a link's place), with no cell naming it, is written anew all the same: openpyxl reads
// the references to the deleted sheet as #REF!, where the part carried over would name a sheet the
// workbook no longer has.
TEST_F(CarriedFormulasSaved, APartNamingADeletedSheetOnlyInCarriedFormulasIsWritten) {
  std::string path;
  OpenCopy(xlx_test::Fixture("formulas.xlsx"), "only-carried.xlsx", &path);
  ASSERT_EQ(cel_delete_sheet(file, 0), 0u);
  ASSERT_EQ(cel_save_file(file, signature), 0u);
  cel_close_file(file);
  std::string output;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("ranges_read.py"), {"--openpyxl", path}, &output), 0) << output;
  EXPECT_EQ(xlx_test::Block(output, path, "SKEH"), "S Lists\nK B1:B3\nE B1 #REF!$C$9>B1\nH B2 #REF!C9\n");
}

}  // namespace
