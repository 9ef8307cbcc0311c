// Edits of .xlsx workbooks saved through the engine interface: worksheets that a Default rather
// than an Override types, rows deleted under formulas of their own and other sheets, texts added on
// several sheets over several saves, and which worksheet parts a save writes anew when other sheets
// are renamed, inserted or deleted. openpyxl and LibreOffice read the saved values.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using xlx_test::Block;
using xlx_test::Digests;
using xlx_test::Enter;
using xlx_test::Fixture;
using xlx_test::Script;

std::string Hex16(const std::string& ascii) {
  std::u16string wide(ascii.begin(), ascii.end());
  std::string bytes;
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return xlx_test::Hex(bytes);
}

// The oracles' lines: a sheet, a number, a text, an error code of the file format.
std::string S(const std::string& name) { return "S " + Hex16(name) + "\n"; }
std::string N(int row, int column, const char* number) {
  return "C " + std::to_string(row) + " " + std::to_string(column) + " N " + number + "\n";
}
std::string T(int row, int column, const std::string& text) {
  return "C " + std::to_string(row) + " " + std::to_string(column) + " T " + Hex16(text) + "\n";
}
std::string E(int row, int column, int code) {
  return "C " + std::to_string(row) + " " + std::to_string(column) + " E " + std::to_string(code) + "\n";
}

constexpr int kRef = 23;

struct EditCase {
  const char* name;
  std::function<void(cel_file*, uint32_t* signature)> edit;
  std::string cells;     // what openpyxl and LibreOffice read
  std::string formulas;  // openpyxl's formula lines ("G <cell> <formula>"); empty: not checked
};

using SavedEdits = xlx_test::SavedBook;

// defaults.xlsx types its worksheets by a Default only: the plan must still know them as
// worksheets, or an edited one is carried over as it was and the edit is lost.
TEST_F(SavedEdits, DefaultTypedSheetsRowsDeletedAndTextsOverSeveralSaves) {
  const std::string third = S("Third") + T(0, 0, "third") + N(0, 1, "3.0");
  const std::string first_rows = N(1, 0, "2.0") + N(2, 0, "3.0") + N(3, 0, "4.0") + N(4, 0, "5.0") + N(5, 0, "6.0");
  const EditCase cases[] = {
      {"a cell of a Default-typed sheet edited, another sheet deleted",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, Enter(f, 0, 0, 0, "100"));
         ASSERT_EQ(0u, cel_delete_sheet(f, 2));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       S("First") + N(0, 0, "100.0") + N(0, 2, "120.0") + T(0, 4, "kept") + first_rows + N(6, 2, "12.0") +
           S("Second") + N(0, 0, "6.0") + N(1, 0, "105.0") + N(2, 0, "2.0"),
       ""},
      {"rows deleted under formulas of the sheet and of another sheet",
       [](cel_file* f, uint32_t*) {
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
         ASSERT_EQ(0u, cel_delete_rows(f, 1, 2));
       },
       S("First") + N(0, 0, "1.0") + N(0, 2, "16.0") + T(0, 4, "kept") + N(1, 0, "4.0") + N(2, 0, "5.0") +
           N(3, 0, "6.0") + N(4, 2, "12.0") + S("Second") + N(0, 0, "6.0") + N(1, 0, "1.0") + E(2, 0, kRef) + third,
       "G C1 SUM(A1:A4)\nG C5 A4*2\nG A1 'First'!A3+1\nG A2 SUM('First'!A1)\nG A3 #REF!\n"},
      {"texts added on two sheets over two saves",
       [](cel_file* f, uint32_t* signature) {
         // The tab goes back before each save, so that the third sheet is carried over by the second.
         ASSERT_EQ(0u, Enter(f, 2, 0, 2, "alpha"));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
         ASSERT_EQ(0u, cel_save_file(f, signature));
         ASSERT_EQ(0u, Enter(f, 0, 3, 0, "beta"));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       S("First") + N(0, 0, "1.0") + N(0, 2, "21.0") + T(0, 3, "beta") + T(0, 4, "kept") + N(1, 0, "2.0") +
           N(2, 0, "3.0") + N(3, 0, "4.0") + N(4, 0, "5.0") + N(5, 0, "6.0") + N(6, 2, "12.0") + S("Second") +
           N(0, 0, "6.0") + N(1, 0, "6.0") + N(2, 0, "2.0") + third + T(2, 0, "alpha"),
       ""},
  };
  std::vector<std::string> files;
  std::vector<std::string> pairs;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string book;
    signature[0] = signature[1] = 0;
    OpenCopy(Fixture("defaults.xlsx"), "case" + std::to_string(files.size()) + ".xlsx", &book);
    c.edit(file, signature);
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    files.push_back(book);
    pairs.push_back(Fixture("defaults.xlsx"));
    pairs.push_back(book);
  }
  std::string checks, cells, extras, names, office;
  ASSERT_EQ(officina::test::RunPython(Script("saved_package_check.py"), pairs, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), files, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_extras.py"), files, &extras), 0);
  ASSERT_EQ(officina::test::RunPython(Script("package_entry.py"), {"-", files[0]}, &names), 0);
  const bool with_office = officina::test::LibreOfficeAvailable();
  std::vector<std::string> office_args{"--cells"};
  office_args.insert(office_args.end(), files.begin(), files.end());
  if (with_office) ASSERT_EQ(officina::test::RunPython(Script("lo_read.py"), office_args, &office), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(Block(cells, files[k], "RSC"), cases[k].cells);
    if (!cases[k].formulas.empty()) EXPECT_EQ(Block(extras, files[k], "RG"), cases[k].formulas);
    if (with_office) EXPECT_EQ(Block(office, files[k], "RSC"), cases[k].cells);
  }
  const std::string entries = Block(names, files[0], "[_dx");
  EXPECT_NE(entries.find("xl/worksheets/sheet1.xml"), std::string::npos) << names;
  EXPECT_EQ(entries.find("sheet3.xml"), std::string::npos) << "the deleted sheet's part stayed: " << entries;
  if (!with_office) std::printf("saved edits: LibreOffice not checked: %s\n", officina::test::kLibreOfficeAbsent);
}

struct CarryCase {
  const char* name;
  std::function<void(cel_file*)> edit;
  std::set<std::string> rewritten;  // worksheet parts written anew; the others must be the old bytes
};

// A sheet's part is written anew only when what it holds changes: renaming, inserting or deleting
// another sheet leaves it alone unless its formulas name that sheet; the tab selection is the
// sheets' own.
TEST_F(SavedEdits, OnlySheetsWhosePartChangesAreWritten) {
  const std::string notes = "xl/worksheets/sheet1.xml";
  const std::string more = "xl/worksheets/sheet2.xml";  // Notes!A1*2 in B3
  const std::string plain = "xl/worksheets/sheet3.xml";
  auto rename = [](cel_file* f, int32_t sheet, const std::u16string& name) {
    ASSERT_EQ(0u, cel_rename_sheet(f, sheet, officina::test::U16(name), static_cast<int32_t>(name.size())));
  };
  const CarryCase cases[] = {
      {"a sheet no formula names renamed", [&](cel_file* f) { rename(f, 2, u"Level"); }, {}},
      {"a sheet a formula names renamed", [&](cel_file* f) { rename(f, 0, u"Notes 2"); }, {more}},
      {"a sheet inserted",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_insert_sheet(f, 1));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       {}},
      {"a sheet no formula names deleted",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_delete_sheet(f, 2));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       {}},
      {"a sheet a formula names deleted",
       [](cel_file* f) {
         ASSERT_EQ(0u, cel_delete_sheet(f, 0));
         ASSERT_EQ(0u, cel_set_active_sheet(f, 0));
       },
       {more}},
      {"the active tab switched", [](cel_file* f) { ASSERT_EQ(0u, cel_set_active_sheet(f, 2)); }, {notes, plain}},
  };
  std::vector<std::string> files;
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string book;
    signature[0] = signature[1] = 0;
    OpenCopy(Fixture("comments.xlsx"), "carry" + std::to_string(files.size()) + ".xlsx", &book);
    c.edit(file);
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    files.push_back(book);
  }
  std::vector<std::string> digest_args{Fixture("comments.xlsx")};
  digest_args.insert(digest_args.end(), files.begin(), files.end());
  std::string digests, cells, formula, workbooks;
  ASSERT_EQ(officina::test::RunPython(Script("entry_digests.py"), digest_args, &digests), 0);
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), files, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(Script("package_entry.py"), {more, files[1], files[4]}, &formula), 0);
  ASSERT_EQ(officina::test::RunPython(Script("package_entry.py"), {"xl/workbook.xml", files[0], files[5]}, &workbooks),
            0);
  const auto original = Digests(digests, Fixture("comments.xlsx"));
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(Block(cells, files[k], "R"), "") << "openpyxl refuses the saved book";
    const auto saved = Digests(digests, files[k]);
    for (const std::string& part : {notes, more, plain}) {
      auto found = saved.find(part);
      if (found == saved.end()) continue;  // the deleted sheet's
      if (cases[k].rewritten.count(part) != 0) {
        EXPECT_NE(found->second, original.at(part)) << part << " should be written anew";
      } else {
        EXPECT_EQ(found->second, original.at(part)) << part << " should be the old bytes";
      }
    }
  }
  EXPECT_NE(Block(formula, files[1], "<").find("<f>'Notes 2'!A1*2</f>"), std::string::npos) << formula;
  EXPECT_NE(Block(formula, files[4], "<").find("<f>#REF!A1*2</f>"), std::string::npos) << formula;
  // The workbook's view follows the active sheet.
  EXPECT_NE(Block(workbooks, files[0], "<").find("activeTab=\"0\""), std::string::npos) << workbooks;
  EXPECT_NE(Block(workbooks, files[5], "<").find("activeTab=\"2\""), std::string::npos) << workbooks;
}

// Switching the active tab changes only the two sheets' first views: their parts keep every other
// byte, tabSelected leaves the old tab's view and the new one's says "1" (LibreOffice wrote "true"
// and "false"); the second sheet's part is the old bytes, and openpyxl reads the saved book.
TEST_F(SavedEdits, SwitchingTheActiveTabChangesOnlyTheViewsStartTags) {
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/interface/tests/fixtures/scoped_names.xlsx";
  std::string book;
  OpenCopy(fixture, "tabs.xlsx", &book);
  ASSERT_EQ(0u, cel_set_active_sheet(file, 2));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  auto entry = [&](const std::string& part) {
    std::string out;
    EXPECT_EQ(officina::test::RunPython(Script("package_entry.py"), {part, fixture, book}, &out), 0);
    return std::make_pair(Block(out, fixture, "<"), Block(out, book, "<"));
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? "(" + from + " missing) " + text : text.replace(at, from.size(), to);
  };
  const auto first = entry("xl/worksheets/sheet1.xml");
  EXPECT_EQ(replaced(first.first, " tabSelected=\"true\"", ""), first.second);
  const auto second = entry("xl/worksheets/sheet2.xml");
  EXPECT_EQ(second.first, second.second);
  const auto third = entry("xl/worksheets/sheet3.xml");
  EXPECT_EQ(replaced(third.first, "tabSelected=\"false\"", "tabSelected=\"1\""), third.second);
  std::string digests;
  ASSERT_EQ(officina::test::RunPython(Script("entry_digests.py"), {fixture, book}, &digests), 0);
  EXPECT_EQ(Digests(digests, fixture).at("xl/worksheets/sheet2.xml"), Digests(digests, book).at("xl/worksheets/sheet2.xml"));
  std::string views;
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), {book}, &views), 0);
  EXPECT_EQ(Block(views, book, "R"), "") << "openpyxl refuses the saved book";
}

const char kWorksheetType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Content types that name the workbook but give its worksheet no type at all: neither an Override
// nor a Default for ".xml". With namespaces and the package relationship, so openpyxl reads it.
const char kUntypedContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
const char kPackageRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char kWorkbookRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";
const char kSheet[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
    "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f><v>2</v></c></row></sheetData></worksheet>";

// A worksheet that [Content_Types].xml gives no type is still the sheet the workbook names: an edit
// of it is saved, and the saved package types it, so that readers going by content types find it.
TEST_F(SavedEdits, AnUntypedWorksheetKeepsItsEdits) {
  struct Case {
    const char* name;
    xlx_test::Parts parts;
    bool openpyxl;  // whether openpyxl reads the package (the builder's bare one has no namespaces)
  };
  const Case cases[] = {
      {"the test builder's bare package", {{"xl/worksheets/sheet1.xml", kSheet}}, false},
      {"a package with namespaces",
       {{"[Content_Types].xml", kUntypedContentTypes},
        {"_rels/.rels", kPackageRels},
        {"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/worksheets/sheet1.xml", kSheet}},
       true},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string book = docs + "/untyped" + std::to_string(files.size()) + ".xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(book, xlx_test::Package(c.parts)));
    signature[0] = signature[1] = 0;
    ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(book)), nullptr, signature));
    ASSERT_EQ(0u, Enter(file, 0, 0, 0, "41"));
    ASSERT_EQ(0u, Enter(file, 0, 2, 1, "words"));
    ASSERT_EQ(0u, cel_save_file(file, signature));
    cel_close_file(file);
    signature[0] = signature[1] = 0;
    ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(book)), nullptr, signature));
    EXPECT_EQ("41|41", entry_test::ShownCell(file, 0, 0));
    EXPECT_EQ("=A1*2|82", entry_test::ShownCell(file, 1, 0));
    EXPECT_EQ("words|words", entry_test::ShownCell(file, 2, 1));
    cel_close_file(file);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(officina::test::ReadFileBytes(book, &saved));
    const std::string types = xlx_test::EntryText(saved, "[Content_Types].xml");
    EXPECT_NE(types.find(std::string("PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"") + kWorksheetType),
              std::string::npos)
        << types;
    if (c.openpyxl) files.push_back(book);
  }
  std::string cells;
  ASSERT_EQ(officina::test::RunPython(Script("openpyxl_cells.py"), files, &cells), 0);
  for (const std::string& book : files) {
    EXPECT_EQ(Block(cells, book, "RSC"), S("S") + N(0, 0, "41.0") + N(0, 1, "82.0") + T(1, 2, "words")) << cells;
  }
}

}  // namespace
