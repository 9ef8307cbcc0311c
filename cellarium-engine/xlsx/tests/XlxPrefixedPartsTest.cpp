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
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "<Override PartName=\"/xl/comments1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/></Types>";
const std::string kSheetRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
    "Target=\"../comments1.xml\"/></Relationships>";
const std::string kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char kMargins[] = " left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\" header=\"0.25\" footer=\"0.25\"";

// The element's name with the prefix x when prefixed.
std::string Name(bool prefixed, const std::string& name) { return prefixed ? "x:" + name : name; }

// A one-sheet book with a number, a shared text, a formatted number and a comment; the parts named in
// prefixed carry the prefix on every element of the main vocabulary.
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
  parts["xl/workbook.xml"] = root("workbook", "workbook", relationships) + "<" + p("workbook", "bookViews") + "><" +
                             p("workbook", "workbookView") + " activeTab=\"0\"/></" + p("workbook", "bookViews") +
                             "><" + p("workbook", "sheets") + "><" + p("workbook", "sheet") +
                             " name=\"Kept\" sheetId=\"1\" r:id=\"rId1\"/></" + p("workbook", "sheets") + "><" +
                             p("workbook", "definedNames") + "><" + p("workbook", "definedName") +
                             " name=\"Rate\">Kept!$A$1</" + p("workbook", "definedName") + "></" +
                             p("workbook", "definedNames") + "><" + p("workbook", "calcPr") +
                             " fullCalcOnLoad=\"1\"/></" + p("workbook", "workbook") + ">";
  const auto cell = [&](const char* ref, const char* attributes, const char* value) {
    return "<" + p("sheet", "c") + " r=\"" + ref + "\"" + attributes + "><" + p("sheet", "v") + ">" + value + "</" +
           p("sheet", "v") + "></" + p("sheet", "c") + ">";
  };
  parts["xl/worksheets/sheet1.xml"] = root("sheet", "worksheet", "") + "<" + p("sheet", "sheetViews") + "><" +
                                      p("sheet", "sheetView") + " workbookViewId=\"0\"><" + p("sheet", "selection") +
                                      " activeCell=\"B1\" sqref=\"B1\"/></" + p("sheet", "sheetView") + "></" +
                                      p("sheet", "sheetViews") + "><" + p("sheet", "sheetData") + "><" +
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
  parts["xl/worksheets/_rels/sheet1.xml.rels"] = kSheetRels;
  const auto text = [&](const std::string& value) {
    return "<" + p("comments", "text") + "><" + p("comments", "r") + "><" + p("comments", "t") + ">" + value + "</" +
           p("comments", "t") + "></" + p("comments", "r") + "></" + p("comments", "text") + ">";
  };
  parts["xl/comments1.xml"] = root("comments", "comments", "") + "<" + p("comments", "authors") + "><" +
                              p("comments", "author") + ">Ann</" + p("comments", "author") + "></" +
                              p("comments", "authors") + "><" + p("comments", "commentList") + "><" +
                              p("comments", "comment") + " ref=\"A1\" authorId=\"0\">" + text("old note") + "</" +
                              p("comments", "comment") + "></" + p("comments", "commentList") + "></" +
                              p("comments", "comments") + ">";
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

// What python3-openpyxl reads of the book beyond its values: bold cells and comments with authors.
std::string Extras(const std::string& path) {
  std::string output;
  EXPECT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_extras.py"), {path}, &output), 0);
  return xlx_test::Block(output, path, "BMWR");
}

// The comment of a cell of the first sheet as the program reads it; "none" without one.
std::string Comment(cel_file* file, int32_t column, int32_t row) {
  const cel_cell_reference at{column, row};
  uint16_t buffer[64] = {};
  int32_t length = 0;
  if (cel_get_comment(file, 0, &at, buffer, 64, 0, &length) != 0) return "none";
  std::string text;
  for (uint16_t* c = buffer; *c != 0; ++c) text += static_cast<char>(*c);
  return text;
}

cel_result MakeBold(cel_file* file, int32_t column, int32_t row) {
  const cel_cell_reference at{column, row};
  cel_cell_format* format = nullptr;
  cel_result rc = cel_select_cell(file, &at);
  if (rc == 0) rc = cel_get_cell_format(file, &format);
  if (rc == 0) rc = cel_cell_format_set_boolean_value(format, cel_attr_bold, 1);
  if (rc == 0) rc = cel_set_cell_format(file, format);
  cel_release_cell_format(&format);
  return rc;
}

class PrefixedParts : public xlx_test::SavedBook {};

// Every book is read whole by openpyxl first, so each is a sound workbook. The program shows its
// cells and its comment, and saves it with a new text beside them, the formatted number made bold
// (a font and a cell format added to the old lists) and a new comment: openpyxl reads them all. The
// elements the save does not write are kept with their prefix in their place; those it writes come
// in the default namespace the root is given.
TEST_F(PrefixedParts, CellsAreReadAndNeverLostBySaving) {
  const char* const cases[] = {"",         "sheet",  "strings",  "sheet strings",
                               "workbook", "styles", "comments", "sheet workbook strings styles comments"};
  const std::string old_comment = "M A1 " + xlx_test::Hex("old note") + "\nW A1 " + xlx_test::Hex("Ann") + "\n";
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    const std::string prefixed = cases[k];
    SCOPED_TRACE("prefixed parts: \"" + prefixed + "\"");
    const auto x = [&](const char* part) { return prefixed.find(part) != std::string::npos; };
    const std::string path = docs + "/book" + std::to_string(k) + ".xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(Book(prefixed))));
    ASSERT_EQ(Cells(path), kOldCells);
    ASSERT_EQ(Extras(path), old_comment);
    ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
    EXPECT_EQ(FirstRow(file), "42|old text|2.5|");
    EXPECT_EQ(Comment(file, 0, 0), "old note");
    ASSERT_EQ(0u, xlx_test::Enter(file, 0, 3, 0, "new text"));
    ASSERT_EQ(0u, MakeBold(file, 2, 0));
    const cel_cell_reference b2{1, 1};
    const std::u16string note = officina::test::Wide("new note");
    ASSERT_EQ(0u, cel_set_comment(file, &b2, officina::test::U16(note), static_cast<int32_t>(note.size())));
    EXPECT_EQ(cel_save_file(file, signature), 0u);
    cel_close_file(file);
    EXPECT_EQ(Cells(path), std::string(kOldCells) + kNewCell);
    const std::string extras = Extras(path);
    EXPECT_NE(extras.find("B C1\n"), std::string::npos) << extras;
    EXPECT_NE(extras.find(old_comment), std::string::npos) << extras;
    EXPECT_NE(extras.find("M B2 " + xlx_test::Hex("new note") + "\n"), std::string::npos) << extras;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
    const std::string sheet = xlx_test::EntryText(bytes, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(Count(sheet, "sheetData>") + Count(sheet, "sheetData/>"), 2u) << sheet;
    EXPECT_NE(sheet.find("<" + Name(x("sheet"), "pageMargins") + kMargins + "/>"), std::string::npos) << sheet;
    const std::string workbook = xlx_test::EntryText(bytes, "xl/workbook.xml");
    EXPECT_NE(workbook.find("<" + Name(x("workbook"), "workbookView") + " activeTab=\"0\""), std::string::npos)
        << workbook;
    EXPECT_NE(workbook.find("<" + Name(x("workbook"), "definedName") + " name=\"Rate\">'Kept'!$A$1</" +
                            Name(x("workbook"), "definedName") + "></definedNames><" + Name(x("workbook"), "calcPr") +
                            " fullCalcOnLoad=\"1\"/></" + Name(x("workbook"), "workbook") + ">"),
              std::string::npos)
        << workbook;
    EXPECT_EQ(Count(sheet, "<" + Name(x("sheet"), "sheetView ")), 1u) << sheet;
    EXPECT_EQ(Count(sheet, "</" + Name(x("sheet"), "sheetView>")), 1u) << sheet;
    const std::string styles = xlx_test::EntryText(bytes, "xl/styles.xml");
    EXPECT_NE(styles.find("<" + Name(x("styles"), "numFmt") + " numFmtId=\"164\" formatCode=\"0.000\"/></" +
                          Name(x("styles"), "numFmts") + ">"),
              std::string::npos)
        << styles;
    EXPECT_EQ(Count(styles, "<" + Name(x("styles"), "cellXfs")), 1u) << styles;
    EXPECT_EQ(Count(styles, "</" + Name(x("styles"), "cellXfs") + ">"), 1u) << styles;
    // The old string is copied as it stands (its runs and phonetic text would go with it).
    const std::string strings = xlx_test::EntryText(bytes, "xl/sharedStrings.xml");
    EXPECT_NE(strings.find("<" + Name(x("strings"), "si") + "><" + Name(x("strings"), "t") + ">old text</" +
                           Name(x("strings"), "t") + "></" + Name(x("strings"), "si") + "><si><t>new text</t></si></" +
                           Name(x("strings"), "sst") + ">"),
              std::string::npos)
        << strings;
    const std::string comments = xlx_test::EntryText(bytes, "xl/comments1.xml");
    EXPECT_EQ(Count(comments, "<" + Name(x("comments"), "author") + ">Ann</"), 1u) << comments;
  }
}

// A whole book as a producer writes it (make_prefixed_fixture.py: openpyxl's parts, every element under
// the prefix "s", the relationships under "rel"): it opens with the cells openpyxl reads, and its save is
// read by openpyxl alike, the formula with its result.
TEST_F(PrefixedParts, ABookOfAnotherProducerOpensAndSaves) {
  std::string path;
  OpenCopy(xlx_test::Fixture("prefixed.xlsx"), "prefixed.xlsx", &path);
  const std::string before = Cells(path);
  ASSERT_NE(before, "");
  EXPECT_EQ(FirstRow(file), "text|42|=B1*2|");
  ASSERT_EQ(0u, xlx_test::Enter(file, 0, 3, 0, "new text"));
  EXPECT_EQ(cel_save_file(file, signature), 0u);
  std::string after = before;
  after.insert(after.find("C 1 0 "), std::string("C 0 2 N 84.0\n") + kNewCell);
  EXPECT_EQ(Cells(path), after);
}

// A root whose prefix names no spreadsheet namespace is not taken for one: the book is refused on
// opening, not read as a workbook without sheets or styles.
TEST_F(PrefixedParts, APrefixBoundToAnotherNamespaceIsRefused) {
  for (const char* part : {"xl/workbook.xml", "xl/styles.xml"}) {
    SCOPED_TRACE(part);
    xlx_test::Parts parts = Book("workbook styles");
    const std::string main = "xmlns:x=" + kMain;
    std::string& text = parts[part];
    text.replace(text.find(main), main.size(), "xmlns:x=\"urn:another\"");
    const std::string path = docs + "/unbound.xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package(parts)));
    EXPECT_NE(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(path)), nullptr, signature));
  }
}

}  // namespace
