// Parts whose elements carry a prefix bound to the spreadsheet namespace instead of using it as the
// default namespace, as some producers write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

const std::string kMain = "\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const std::string kMainRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/><Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

const std::string kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
const std::string kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char kMargins[] = " left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\" header=\"0.25\" footer=\"0.25\"";

// The element's name with the prefix x when prefixed.
std::string Name(bool prefixed, const std::string& name) { return prefixed ? "x:" + name : name; }

// A one-sheet book with a number, a shared text and a formatted number; the parts named in prefixed
// carry the prefix on every element of the main vocabulary.
xlx_test::Parts Book(const std::string& prefixed) {
  const auto p = [&](const char* part, const std::string& name) {
    return Name(prefixed.find(part) != std::string::npos, name);
  };
  const auto root = [&](const char* part, const std::string& name, const std::string& extra) {
    const bool x = prefixed.find(part) != std::string::npos;
    return "<" + p(part, name) + (x ? " xmlns:x=" : " xmlns=") + kMain + extra + ">";
  };
  const std::string relationships = " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  xlx_test::Parts parts;
  parts["[Content_Types].xml"] = kContentTypes;
  parts["_rels/.rels"] = kPackageRels;
  parts["xl/_rels/workbook.xml.rels"] = kMainRels;
  parts["xl/workbook.xml"] = root("workbook", "workbook", relationships) + "<" + p("workbook", "sheets") + "><" +
                             p("workbook", "sheet") + " name=\"Kept\" sheetId=\"1\" r:id=\"rId1\"/></" +
                             p("workbook", "sheets") + "></" + p("workbook", "workbook") + ">";
  const auto cell = [&](const char* ref, const char* attributes, const char* value) {
    return "<" + p("sheet", "c") + " r=\"" + ref + "\"" + attributes + "><" + p("sheet", "v") + ">" + value + "</" +
           p("sheet", "v") + "></" + p("sheet", "c") + ">";
  };
  parts["xl/worksheets/sheet1.xml"] = root("sheet", "worksheet", "") + "<" + p("sheet", "sheetData") + "><" +
                                      p("sheet", "row") + " r=\"1\">" + cell("A1", "", "42") +
                                      cell("B1", " t=\"s\"", "0") + cell("C1", " s=\"1\"", "2.5") + "</" +
                                      p("sheet", "row") + "></" + p("sheet", "sheetData") + "><" + p("sheet", "pageMargins") +
                                      kMargins + "/></" + p("sheet", "worksheet") + ">";
  parts["xl/sharedStrings.xml"] = root("strings", "sst", " count=\"1\" uniqueCount=\"1\"") + "<" + p("strings", "si") +
                                  "><" + p("strings", "t") + ">old text</" + p("strings", "t") + "></" +
                                  p("strings", "si") + "></" + p("strings", "sst") + ">";
  parts["xl/styles.xml"] = root("styles", "styleSheet", "") + "<" + p("styles", "numFmts") + " count=\"1\"><" +
                           p("styles", "numFmt") + " numFmtId=\"164\" formatCode=\"0.000\"/></" +
                           p("styles", "numFmts") + "><" + p("styles", "cellXfs") + " count=\"2\"><" +
                           p("styles", "xf") + " numFmtId=\"0\"/><" + p("styles", "xf") +
                           " numFmtId=\"164\" applyNumberFormat=\"1\"/></" + p("styles", "cellXfs") + "></" +
                           p("styles", "styleSheet") + ">";
  return parts;
}

// What python3-openpyxl reads of the book's cells, one line each.
const char kOldCells[] =
    "C 0 0 N 42.0\n"
    "C 0 1 T 6f006c00640020007400650078007400\n"  // "old text"
    "C 0 2 N 2.5\n";
const char kNewCell[] = "C 0 3 T 6e006500770020007400650078007400\n";  // "new text"

std::string Cells(const std::string& path) {
  std::string output;
  EXPECT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_cells.py"), {path}, &output), 0);
  const size_t first = output.find("\nC ");
  return first == std::string::npos ? std::string() : output.substr(first + 1);
}

// What the program shows in the first row of the first sheet, "|" after each cell.
std::string FirstRow(cel_file* file) {
  std::string row;
  for (int32_t column = 0; column < 3; ++column) {
    const cel_cell_reference at{column, 0};
    uint16_t buffer[64] = {};
    uint16_t capacity = 64;
    if (cel_select_cell(file, &at) != 0 || cel_get_cell_contents(file, buffer, &capacity) != 0) return "unread";
    for (uint16_t k = 0; k < capacity && buffer[k] != 0; ++k) row += static_cast<char>(buffer[k]);
    row += "|";
  }
  return row;
}

// Occurrences of text in part.
size_t Count(const std::string& part, const std::string& text) {
  size_t n = 0;
  for (size_t at = part.find(text); at != std::string::npos; at = part.find(text, at + 1)) ++n;
  return n;
}

class PrefixedParts : public xlx_test::SavedBook {};

// Every book is read whole by openpyxl first, so each is a sound workbook. The books the program reads
// show their cells and are saved with the new one beside them, the elements the save does not write
// kept with their prefix in their place; a book still refused on opening or saving stays as it was.
TEST_F(PrefixedParts, CellsAreReadAndNeverLostBySaving) {
  struct Case {
    const char* prefixed;
    bool read;  // the program opens and saves it
  };
  const Case cases[] = {{"", true},
                        {"sheet", true},
                        {"strings", true},
                        {"sheet strings", true},
                        {"workbook", false},
                        {"styles", false},
                        {"sheet workbook strings styles", false}};
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string("prefixed parts: \"") + c.prefixed + "\"");
    const std::string path = docs + "/book" + std::to_string(k) + ".xlsx";
    const std::vector<uint8_t> original = xlx_test::Package(Book(c.prefixed));
    ASSERT_TRUE(officina::test::WriteFileBytes(path, original));
    ASSERT_EQ(Cells(path), kOldCells);
    const cel_result opened = cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature);
    if (c.read) ASSERT_EQ(opened, 0u);
    if (opened != 0) continue;
    EXPECT_EQ(FirstRow(file), "42|old text|2.5|");
    ASSERT_EQ(0u, xlx_test::Enter(file, 0, 3, 0, "new text"));
    const cel_result saved = cel_save_file(file, signature);
    if (c.read) EXPECT_EQ(saved, 0u);
    cel_close_file(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
    if (saved != 0) {
      EXPECT_EQ(bytes, original) << "a refused save leaves the document as it was";
      continue;
    }
    EXPECT_EQ(Cells(path), std::string(kOldCells) + kNewCell);
    const std::string sheet = xlx_test::EntryText(bytes, "xl/worksheets/sheet1.xml");
    const bool x = std::string(c.prefixed).find("sheet") != std::string::npos;
    EXPECT_EQ(Count(sheet, "sheetData>") + Count(sheet, "sheetData/>"), 2u) << sheet;
    EXPECT_NE(sheet.find("<" + Name(x, "pageMargins") + kMargins + "/></" + Name(x, "worksheet") + ">"),
              std::string::npos)
        << sheet;
  }
}

}  // namespace
