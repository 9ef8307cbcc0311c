// Edge cases of the package, the XML toolkit, colours and the part readers, over packages made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"
#include "cellarium-engine/xlsx/tests/OpenedPackage.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using xlx_test::Package;
using xlx_test::Parts;
using xlx_test::StringSource;
using xlx_test::Workbook;

// One package opened for one test, with rc holding the result of opening and wb the workbook. A
// refused package leaves wb null, so tests check rc, or wb itself, before they touch a sheet.
struct Opened : xlx_test::OpenedPackage {
  using OpenedPackage::OpenedPackage;
  // Collects the cells of the first sheet only, keyed by zero-based row and then column, each with
  // a space before it: C2 is " 1 2". It goes straight through wb, so it may be called only after a
  // successful open.
  std::map<std::string, std::string> Cells() {
    std::map<std::string, std::string> cells;
    open_test::AddCells(&cel_wb_sheet(wb, 0)->cells, nullptr, &cells);
    return cells;
  }
};

// Builds the expected form of a text cell: "T " and the hex of its UTF-16 units. Expected and read
// strings are compared in this form, not as plain characters.
std::string Text(const char* ascii) { return "T " + open_test::Hex16(open_test::Wide(ascii).data()); }

// Wraps row markup in the smallest worksheet the tests need. The elements carry no namespace, and
// the data is inserted unescaped, so callers write entities such as &amp; themselves.
std::string Sheet(const std::string& data) { return "<worksheet><sheetData>" + data + "</sheetData></worksheet>"; }

TEST(XlxReader, CellsOfEveryKind) {
  struct Case {
    const char* what;
    std::string cell;
    std::string expected;  // in the oracle's form, at row 0 column 0
  };
  // A value written as 4.2E1 must end up the same as the integer 42, and text split into runs is
  // joined: "in" and "line" give "inline". The two shared string cells without an index must come
  // out empty; reading a missing index as 0 would wrongly show "a", the first shared string.
  const Case cases[] = {
      {"integer", "<c r=\"A1\"><v>42</v></c>", "N 42"},
      {"double", "<c r=\"A1\"><v>4.2E1</v></c>", "N 42"},
      {"shared string", "<c r=\"A1\" t=\"s\"><v>1</v></c>", Text("b c")},
      {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>", Text("inline")},
      {"boolean", "<c r=\"A1\" t=\"b\"><v>1</v></c>", "B 1"},
      {"error", "<c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c>", "E 7"},
      {"formula string", "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>", Text("ab")},
      {"formula with doubled quotes", "<c r=\"A1\" t=\"str\"><f>\"a\"\"b\\\"</f><v>a\"b\\</v></c>", Text("a\"b\\")},
      {"no reference", "<c><v>7</v></c>", "N 7"},
      {"empty", "<c r=\"A1\" s=\"0\"/>", ""},
      {"shared string without an index", "<c r=\"A1\" t=\"s\"><v/></c>", ""},
      {"shared string with an empty index", "<c r=\"A1\" t=\"s\"><v></v></c>", ""},
  };
  // Two strings, so that index 1 proves the index is used. The second is split into runs, and the
  // second run starts with a space that must survive to give "b c".
  const Parts strings = {{"xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><r><t>b</t></r><r><t> c</t></r></si></sst>"}};
  for (const Case& c : cases) {
    Parts parts = strings;
    parts["xl/worksheets/sheet1.xml"] = Sheet("<row r=\"1\">" + c.cell + "</row>");
    Opened opened(parts);
    ASSERT_EQ(opened.rc, NO_ERROR) << c.what;
    const auto cells = opened.Cells();
    // Cells in the cases sit at A1, or take that place when they have no reference. A cell missing
    // from the map and one with an empty form both count as "", so the empty cases pass either
    // way.
    auto it = cells.find(" 0 0");
    EXPECT_EQ(it == cells.end() ? "" : it->second, c.expected) << c.what;
  }
}

TEST(XlxReader, RowsAndCellsWithoutNumbersOrOutOfOrder) {
  // Without numbers, rows and cells take the next free place: the first row is row 0 and its cells
  // are columns 0 and 1. In the second row C2 comes before A2 and then comes again. The order must
  // not matter, and the later C2 replaces the earlier, so 5 is expected and not 3.
  Opened opened({{"xl/worksheets/sheet1.xml",
                  Sheet("<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c>"
                        "<c r=\"A2\"><v>4</v></c><c r=\"C2\"><v>5</v></c></row>")}});
  ASSERT_EQ(opened.rc, NO_ERROR);
  const std::map<std::string, std::string> expected = {
      {" 0 0", "N 1"}, {" 0 1", "N 2"}, {" 1 0", "N 4"}, {" 1 2", "N 5"}};
  EXPECT_EQ(opened.Cells(), expected);
}

TEST(XlxReader, SharedFormulasReachEveryMember) {
  // B1 defines shared formula 3 over B1:B3, B2 refers to it properly, and B3 names index 7, which
  // no cell defines.
  Opened opened({{"xl/worksheets/sheet1.xml",
                  Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"3\">A1*2</f>"
                        "<v>2</v></c></row><row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"3\"/><v>4</v></c></row>"
                        "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"7\"/><v>6</v></c></row>")}});
  ASSERT_EQ(opened.rc, NO_ERROR);
  cel_sheet_cache_t* sheet = cel_wb_sheet(opened.wb, 0);
  // The table is indexed by si, so a lone formula with index 3 needs entries 0 to 3, which makes
  // four. The unresolved 7 from B3 must not make it grow.
  EXPECT_EQ(sheet->shared_formulas.count, 4u) << "padded up to the shared index";
  BrmResult rc = NO_ERROR;
  // Cells are found by column first and then row, the reverse of the order in the Cells() keys; 1,
  // 1 is B2. A cell found this way is held until it is released, so each lookup here is paired
  // with a release.
  xls_cell_t* member = cel_cell_cache_find_cell(&sheet->cells, 1, 1, &rc);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->value.kind, XLS_KIND_FORMULA);
  // B2 does not get its own copy of A1*2: its expression starts with a node that refers to the
  // shared formula.
  EXPECT_EQ(member->value.formula.expr.nodes[0].op, EXPR_OP_SHARED);
  cel_cell_cache_release(member);
  // A member whose shared formula never came keeps its stored result.
  xls_cell_t* orphan = cel_cell_cache_find_cell(&sheet->cells, 1, 2, &rc);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(open_test::OracleForm(orphan->value), "N 6");
  cel_cell_cache_release(orphan);
}

// The engine computes no arrays: every existing cell of an array formula refers to it and keeps its
// stored result; cells after the range are left alone. The workbook stays editable.
TEST(XlxReader, ArrayFormulasMarkEveryCellOfTheirRange) {
  // The array covers A1:B3, but only A1, B2 and B3 exist there. C1 and C2 lie to its right and A4
  // below it. B3 holds a shared string, so a stored text result is covered as well as numbers.
  Opened opened({{"xl/sharedStrings.xml", "<sst><si><t>kept</t></si></sst>"},
                 {"xl/worksheets/sheet1.xml",
                  Sheet("<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B3\">C1:D3*2</f><v>2</v></c>"
                        "<c r=\"C1\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>8</v></c>"
                        "<c r=\"C2\"><v>3</v></c></row><row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row>"
                        "<row r=\"4\"><c r=\"A4\"><v>5</v></c></row>")}});
  ASSERT_EQ(opened.rc, NO_ERROR);
  cel_sheet_cache_t* sheet = cel_wb_sheet(opened.wb, 0);
  // One formula is stored for the whole range, however many cells refer to it.
  EXPECT_EQ(sheet->array_formulas.count, 1u);
  uint32_t count = 0;
  xls_unsupported_cells(opened.wb, &count);
  EXPECT_EQ(count, 0u);
  // A precedent of the array changes: the array's cells keep the results they were saved with.
  xls_write_cell_info write{};
  write.flags = kWriteValue;
  write.value.kind = XLS_KIND_CONSTANT;
  write.value.constant.type = XLS_VALUE_INTEGER;
  write.value.constant.integer = 7;
  // Column 2, row 0 is C1, which lies inside C1:D3, the range the array formula reads. The sheet
  // cache and the public sheet handle are the same object, hence the cast.
  EXPECT_EQ(xls_write_cell(reinterpret_cast<xls_sheet_t*>(sheet), 2, 0, &write, nullptr), NO_ERROR);
  struct Case {
    uint32_t column, row;
    bool array;
    std::string stored;
  };
  // With C1 now 7, computing C1:D3*2 would turn A1 into 14; it must still show 2. C1 itself shows
  // the new 7, which proves that the write took effect.
  const Case cases[] = {{0, 0, true, "N 2"}, {1, 1, true, "N 8"}, {1, 2, true, Text("kept")},
                        {2, 0, false, "N 7"}, {2, 1, false, "N 3"}, {0, 3, false, "N 5"}};
  for (const Case& c : cases) {
    BrmResult rc = NO_ERROR;
    xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, c.column, c.row, &rc);
    ASSERT_NE(cell, nullptr) << c.column << " " << c.row;
    EXPECT_EQ(expr_is_array(&cell->value), c.array) << c.column << " " << c.row;
    EXPECT_EQ(open_test::OracleForm(cell->value), c.stored) << c.column << " " << c.row;
    cel_cell_cache_release(cell);
  }
}

TEST(XlxReader, ValidPartsThatWereRefused) {
  struct Case {
    const char* what;
    Parts parts;
  };
  const Case cases[] = {
      {"sst without si", {{"xl/sharedStrings.xml", "<sst count=\"0\"/>"}}},
      {"empty t", {{"xl/sharedStrings.xml", "<sst><si><t></t></si></sst>"}}},
      {"no bookViews", {{"xl/workbook.xml", Workbook("")}}},
      {"rows hidden=\"false\"", {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"1\" hidden=\"false\" customHeight=\"false\"/>")}}},
  };
  for (const Case& c : cases) {
    Opened opened(c.parts);
    EXPECT_EQ(opened.rc, NO_ERROR) << c.what;
    // A row with hidden="false" and customHeight="false" says nothing special, so it must leave no
    // row record; taking the mere presence of the attributes as true would create one. The null
    // check lets the loop go on to the other cases after a failed open.
    if (opened.wb != nullptr) EXPECT_EQ(cel_wb_sheet(opened.wb, 0)->rows.count, 0u) << c.what;
  }
}

// Document type declarations are passed over and no entity they declare is ever expanded: a
// billion-laughs nest and external entities (a local file, a web address) in each part the readers
// take, with the entities used where text is read. Each package opens or is refused with a code, at
// once, and no cell or sheet name holds text the declarations would have made.
TEST(XlxReader, EntitiesOfDocumentTypesAreNeverExpanded) {
  // Each level names the one before it ten times, so l9 stands for 10^9 copies of "lol", about
  // three billion characters, from a declaration of well under a thousand bytes.
  std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
  for (int k = 1; k <= 9; ++k) {
    laughs += "<!ENTITY l" + std::to_string(k) + " \"";
    for (int n = 0; n < 10; ++n) laughs += "&l" + std::to_string(k - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  const std::string file = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
  // Here x is defined through y, which is not declared in the document itself; only the external
  // declarations pulled in by the parameter entity p could supply it.
  const std::string web = "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x.dtd\"> %p; <!ENTITY x \"&y;\">]>";
  // B1 uses both l9 and x, so the same rows serve every declaration above; whichever of the two a
  // case does not declare is simply an unknown entity there.
  const std::string cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>b&l9;&x;</t></is></c></row>";
  struct Case {
    const char* what;
    Parts parts;
  };
  const std::string decl = "<?xml version=\"1.0\"?>";
  const Case cases[] = {
      {"laughs in the strings", {{"xl/sharedStrings.xml", decl + laughs + "<sst><si><t>a&l9;</t></si></sst>"}}},
      {"laughs in the sheet", {{"xl/worksheets/sheet1.xml", decl + laughs + Sheet(cells)}}},
      {"laughs in the workbook",
       {{"xl/workbook.xml", decl + laughs +
                                "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S&l9;\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"}}},
      {"laughs in the styles", {{"xl/styles.xml", decl + laughs + "<styleSheet><numFmts><numFmt numFmtId=\"164\" "
                                                                  "formatCode=\"&l9;\"/></numFmts></styleSheet>"}}},
      {"a local file in the strings", {{"xl/sharedStrings.xml", decl + file + "<sst><si><t>a&x;</t></si></sst>"}}},
      {"a local file in the sheet", {{"xl/worksheets/sheet1.xml", decl + file + Sheet(cells)}}},
      {"a web address in the sheet", {{"xl/worksheets/sheet1.xml", decl + web + Sheet(cells)}}},
      {"a local file in the content types",
       {{"[Content_Types].xml", decl + file + std::string(xlx_test::kContentTypes)}}},
  };
  for (const Case& c : cases) {
    // Start from a plain string table and the sheet with the entity references, then let the case
    // replace or add its own parts. Cases aimed at the workbook or styles therefore still read a
    // sheet with undeclared entities.
    Parts parts = {{"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"},
                   {"xl/worksheets/sheet1.xml", Sheet(cells)}};
    for (const auto& [name, text] : c.parts) parts[name] = text;
    Opened opened(parts);
    if (opened.rc != NO_ERROR) continue;  // refused with a code: nothing was read
    std::string seen;
    for (const auto& [where, value] : opened.Cells()) seen += value + "\n";
    // The sheet name is put into the same hex form as the cell text, so that one search covers
    // both.
    seen += open_test::Hex16(xls_sheet_name(opened.wb, 0));
    for (const char* made : {"lol", "root:"}) {
      // The text searched for must be turned to hex too: a plain "lol" could not match text held
      // as hex. "root:" is how a Unix password file usually begins, so finding it would mean the
      // local file had been read.
      EXPECT_EQ(seen.find(open_test::Hex16(open_test::Wide(made).data())), std::string::npos) << c.what;
    }
  }
}

TEST(XlxReader, WorkbookSettingsAndSheetNames) {
  // 30 letters and a character beyond U+FFFF: the cut falls inside its pair, so it is left out whole.
  const std::string long_name = std::string(30, 'n') + "&#x1F600;x";
  // Both sheets point to the same worksheet part, and their sheetId values run 5, 2; the sheets
  // must keep document order, not id order. The active tab counts from 0, so 1 is the second
  // sheet, even though that sheet is hidden.
  Opened opened({{"xl/workbook.xml",
                  "<workbook xmlns:r=\"r\"><workbookPr date1904=\"true\"/><bookViews><workbookView activeTab=\"1\"/>"
                  "</bookViews><sheets><sheet name=\"A&amp;B\" sheetId=\"5\" r:id=\"rId1\"/><sheet name=\"" +
                      long_name + "\" sheetId=\"2\" r:id=\"rId1\" state=\"veryHidden\"/></sheets></workbook>"}});
  ASSERT_EQ(opened.rc, NO_ERROR);
  EXPECT_TRUE(cel_wb_use_1904(opened.wb));
  ASSERT_EQ(xls_sheet_count(opened.wb), 2u);
  EXPECT_EQ(ucs2_cmp(xls_sheet_name(opened.wb, 0), open_test::Wide("A&B").data()), 0);
  EXPECT_EQ(ucs2_len(xls_sheet_name(opened.wb, 1)), 30u);
  // State 2 is "veryHidden".
  EXPECT_EQ(cel_wb_sheet(opened.wb, 1)->state, 2u);
  EXPECT_EQ(reinterpret_cast<cel_sheet_cache_t*>(xls_get_active_sheet(opened.wb)), cel_wb_sheet(opened.wb, 1));
}

TEST(XlxReader, PackageRefusals) {
  struct Case {
    const char* what;
    Parts parts;
    BrmResult expected;
  };
  // The sheet limits are column IV, the 256th, and row 65536. IW1 and a cell in row 65537 are each
  // the first position beyond, and the whole package is refused rather than the cell dropped, so
  // no data is lost unnoticed.
  const Case cases[] = {
      {"binary workbook part", {{"xl/workbook.bin", "x"}}, sdmFileFormatNotSupported},
      {"cell beyond IV", {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c r=\"IW1\"><v>1</v></c></row>")}},
       sdmErrXLXCellPosExceeded},
      {"cell beyond row 65536", {{"xl/worksheets/sheet1.xml", Sheet("<row r=\"65537\"><c><v>1</v></c></row>")}},
       sdmErrXLXCellPosExceeded},
      {"active tab beyond the sheets",
       {{"xl/workbook.xml", Workbook("<bookViews><workbookView activeTab=\"3\"/></bookViews>")}},
       generalErrUnknownError},
      {"unknown cell type", {{"xl/worksheets/sheet1.xml", Sheet("<row><c t=\"q\"><v>1</v></c></row>")}},
       generalErrUnknownError},
  };
  for (const Case& c : cases) {
    Opened opened(c.parts);
    EXPECT_EQ(opened.rc, c.expected) << c.what;
    // A refusal leaves no half-read workbook behind for the caller to find.
    EXPECT_EQ(opened.wb, nullptr) << c.what;
  }
  // Rows past the limit without cells hold nothing to lose.
  Opened empty_rows({{"xl/worksheets/sheet1.xml", Sheet("<row r=\"1048576\" ht=\"12\"/>")}});
  EXPECT_EQ(empty_rows.rc, NO_ERROR);
}

TEST(XlxReader, EntryNamesOf256BytesOrMoreAreReadWhole) {
  // The full entry name is 3 + 300 + 4 = 307 bytes, clearly over 256.
  const std::string long_name = "xl/" + std::string(300, 'd') + ".xml";
  Opened opened({{long_name, "<x/>"}});
  EXPECT_EQ(opened.rc, NO_ERROR);
}

TEST(XlxXml, EntitiesAndCharacterReferences) {
  struct Case {
    const char* source;
    bool fold;
    std::vector<uint16_t> expected;
  };
  // Unescaping is a single pass: &amp;amp;lt; gives &amp;lt; and is not unescaped again. A CR LF
  // pair counts as one line end, folded to one space or kept as one newline. An unknown entity and
  // one without its semicolon both yield nothing. U+1F600 becomes the pair D83D DE00, whether
  // written as a reference or as UTF-8.
  const Case cases[] = {
      {"&amp;amp;lt;", false, {'&', 'a', 'm', 'p', ';', 'l', 't', ';'}},
      {"a&#10;b", false, {'a', '\n', 'b'}},
      {"&#x41;&#66;", false, {'A', 'B'}},
      {"&#x1F600;", false, {0xD83D, 0xDE00}},
      {"x\r\ny", true, {'x', ' ', 'y'}},
      {"x\r\ny", false, {'x', '\n', 'y'}},
      {"&bogus;&lt", false, {}},
      {"\xF0\x9F\x98\x80", false, {0xD83D, 0xDE00}},
  };
  for (const Case& c : cases) {
    brm_stack_str_t out;
    ASSERT_EQ(cel_xlx_unescape_text(c.source, &out, c.fold, false), NO_ERROR);
    const uint16_t* text = brm_stack_ucs2(&out);
    // The length is taken up to the terminator, so an empty expected vector means an empty string,
    // not a null one.
    EXPECT_EQ(std::vector<uint16_t>(text, text + ucs2_len(text)), c.expected) << c.source;
    brm_stack_free(&out);
  }
}

TEST(XlxXml, CellReferences) {
  struct Case {
    const char* text;
    uint32_t used;
    int32_t column;
    int32_t row;
  };
  // The count is the number of characters used, and 0 means no reference was recognised. Letters
  // count in base 26 from A = 1, so AA is 27 and its index 26; XFD is 16384, the last column
  // accepted. Rows start at 1, which rules out A0, and dollar signs are not taken. These limits
  // are wider than those of the sheet reader, which refuses cells beyond IV.
  const Case cases[] = {{"AA10", 4, 26, 9}, {"XFD1048576", 10, 16383, 1048575}, {"XFE1", 0, 0, 0},
                        {"A0", 0, 0, 0},    {"$A$1", 0, 0, 0}};
  for (const Case& c : cases) {
    cell_rect_t rect{};
    EXPECT_EQ(cel_xlx_parse_range_ref(c.text, &rect), c.used) << c.text;
    // After a refusal the rectangle has no meaning, so it is compared only when something was
    // used.
    if (c.used != 0) {
      EXPECT_EQ(rect.first_column, c.column) << c.text;
      EXPECT_EQ(rect.first_row, c.row) << c.text;
    }
  }
}

TEST(XlxXml, FormulaTextInTheParsersDialect) {
  struct Case {
    const char* package;
    const char* parser;
  };
  // Inside a string, the package doubles a quote while the parser wants a backslash before it, so
  // backslashes already there must be doubled. The doubled apostrophe in the quoted sheet name
  // stays as it is, as does text outside strings.
  const Case cases[] = {{"\"a\"\"b\"", "\"a\\\"b\""}, {"\"c:\\d\"&'It''s'!A1", "\"c:\\\\d\"&'It''s'!A1"}, {"A1+1", "A1+1"}};
  for (const Case& c : cases) {
    const std::vector<uint16_t> text = open_test::Wide(c.package);
    uint16_t* out = cel_xlx_formula_to_parser_text(text.data());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ucs2_cmp(out, open_test::Wide(c.parser).data()), 0) << c.package;
    // The converted text is a separate allocation that the caller must free.
    std::free(out);
  }
}

// The theme's colour scheme is read whatever prefix its writer gives DrawingML; unknown names
// answer the built-in theme's colours.
TEST(XlxColours, ThemeColoursUnderAnyPrefix) {
  const std::string scheme =
      "<P:themeElements><P:clrScheme name=\"Mine\"><P:dk1><P:sysClr val=\"windowText\" lastClr=\"101010\"/></P:dk1>"
      "<P:lt1><P:srgbClr val=\"FEFEFE\"/></P:lt1><P:accent1><P:srgbClr val=\"123456\"/></P:accent1>"
      "<P:accent2><P:scrgbClr r=\"100000\" g=\"0\" b=\"0\"/></P:accent2></P:clrScheme>"
      "<P:fontScheme name=\"F\"/></P:themeElements>";
  auto theme = [&scheme](const std::string& prefix, const std::string& declaration) {
    std::string text = "<P:theme " + declaration + ">" + scheme + "</P:theme>";
    const std::string from = "P:", to = prefix.empty() ? "" : prefix + ":";
    // The search goes on after the inserted text, so a replacement is not itself searched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string ns = "http://schemas.openxmlformats.org/drawingml/2006/main";
  struct Case {
    const char* name;
    std::string part;
  };
  const std::vector<Case> cases = {
      {"the usual prefix", theme("a", "xmlns:a=\"" + ns + "\"")},
      {"another prefix", theme("d", "xmlns:d=\"" + ns + "\"")},
      {"the default namespace", theme("", "xmlns=\"" + ns + "\"")},
  };
  for (const Case& c : cases) {
    Parts parts = {{"xl/theme/theme1.xml", c.part}};
    // The override must stand inside the root element, so it is inserted just before the closing
    // tag. This relies on the constant ending exactly with that tag, with no newline after it.
    parts["[Content_Types].xml"] = std::string(xlx_test::kContentTypes).insert(
        std::strlen(xlx_test::kContentTypes) - std::strlen("</Types>"),
        "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>");
    Opened book(parts);
    ASSERT_EQ(book.rc, NO_ERROR) << c.name;
    auto rgb = [&book](const char* name) {
      const DRGBValue v = cel_get_theme_color_by_name(book.wb, name);
      char text[8];
      std::snprintf(text, sizeof text, "%02X%02X%02X", v.red, v.green, v.blue);
      return std::string(text);
    };
    // Names that are not found answer built-in colours, so these made-up values show that the part
    // itself was read. dk1 must come from lastClr, not from the name windowText, and accent2 gives
    // its channels in thousandths of a percent, so 100000 becomes FF.
    EXPECT_EQ(rgb("dk1"), "101010") << c.name;
    EXPECT_EQ(rgb("lt1"), "FEFEFE") << c.name;
    EXPECT_EQ(rgb("accent1"), "123456") << c.name;
    EXPECT_EQ(rgb("accent2"), "FF0000") << c.name;
  }
}

TEST(XlxColours, HslRoundTripsAndTints) {
  DHSLValue hsl{};
  // The first member of the colour is its flag, followed by red, green and blue, so this is pure
  // red.
  rgb_to_hsl(&hsl, DRGBValue{255, 255, 0, 0});
  EXPECT_EQ(hsl.hue, 0);
  EXPECT_EQ(hsl.saturation, 1);
  EXPECT_EQ(hsl.lightness, 0.5);
  DRGBValue colour{0, 0, 0, 0};
  hsl_to_rgb(&colour, DHSLValue{0, 1, 0.5});
  EXPECT_EQ(colour.flag, 255);
  EXPECT_EQ(colour.red, 255);
  EXPECT_EQ(colour.green, 0);
  EXPECT_EQ(colour.blue, 0);
  // With zero saturation the flag keeps its 7, whereas the coloured conversion above set it to
  // 255. Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 127.
  DRGBValue grey{7, 0, 0, 0};
  hsl_to_rgb(&grey, DHSLValue{0, 0, 0.5});
  EXPECT_EQ(grey.flag, 7);
  EXPECT_EQ(grey.red, 127);
  DRGBValue black{255, 0, 0, 0};
  tint_color(&black, 0.5);
  EXPECT_NEAR(black.red, 127, 1);
  DRGBValue blue{255, 0x4F, 0x81, 0xBD};
  shade_color(&blue, 0.25);
  // The factor is the share that is kept: 79 * 0.25 = 19.75, cut to 19, which is what the integer
  // division gives.
  EXPECT_EQ(blue.red, 0x4F / 4);
}

// DrawingML colour elements read with their transforms. A shade keeps that share of each channel
// (0 is black, 100000 the colour itself); a tint keeps that share of the colour's distance from
// white in its lightness (0 is white).
TEST(XlxColours, DrawingMLColourElements) {
  struct Case {
    const char* xml;
    BrmResult rc;
    uint8_t red, green, blue;
  };
  // Channels are cut to whole numbers: a shade of 75000 turns 79, 129, 189 into 59, 96, 141.
  // lumMod scales the lightness and lumOff adds to it, so black goes to 0 * 0.5 + 0.5, or 7F.
  // Alpha leaves the channels alone, and a shade inside extLst must not apply. A red of 250000 is
  // limited to full before the shade, giving 127. A system colour without lastClr gives black,
  // whatever its val.
  const Case cases[] = {
      {"<a:srgbClr val=\"4F81BD\"/>", NO_ERROR, 0x4F, 0x81, 0xBD},
      {"<a:srgbClr val=\"4F81BD\"><a:shade val=\"75000\"/></a:srgbClr>", NO_ERROR, 59, 96, 141},
      {"<a:srgbClr val=\"4F81BD\"><a:shade val=\"100000\"/></a:srgbClr>", NO_ERROR, 0x4F, 0x81, 0xBD},
      {"<a:srgbClr val=\"4F81BD\"><a:shade val=\"0\"/></a:srgbClr>", NO_ERROR, 0, 0, 0},
      {"<a:srgbClr val=\"4F81BD\"><a:tint val=\"100000\"/></a:srgbClr>", NO_ERROR, 0x4F, 0x81, 0xBD},
      {"<a:srgbClr val=\"4F81BD\"><a:tint val=\"0\"/></a:srgbClr>", NO_ERROR, 255, 255, 255},
      {"<a:srgbClr val=\"000000\"><a:tint val=\"50000\"/></a:srgbClr>", NO_ERROR, 127, 127, 127},
      {"<a:srgbClr val=\"FFFFFF\"><a:lumMod val=\"75000\"/></a:srgbClr>", NO_ERROR, 0xBF, 0xBF, 0xBF},
      {"<a:srgbClr val=\"000000\"><a:lumMod val=\"50000\"/><a:lumOff val=\"50000\"/></a:srgbClr>", NO_ERROR, 0x7F, 0x7F,
       0x7F},
      // In document order: the shade halves what the tint left.
      {"<a:srgbClr val=\"000000\"><a:tint val=\"0\"/><a:shade val=\"50000\"/></a:srgbClr>", NO_ERROR, 127, 127, 127},
      {"<x:srgbClr val=\"FF0000\"><x:shade val=\"50000\"/></x:srgbClr>", NO_ERROR, 127, 0, 0},
      {"<a:srgbClr val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr>", NO_ERROR, 0, 255, 0},
      {"<a:srgbClr val=\"00FF00\"><a:extLst><a:shade val=\"0\"/></a:extLst></a:srgbClr>", NO_ERROR, 0, 255, 0},
      {"<a:srgbClr val=\"00FF00\"><a:shade/></a:srgbClr>", generalErrItemNotFound, 0, 255, 0},
      {"<a:srgbClr/>", NO_ERROR, 0, 0, 0},
      {"<a:scrgbClr r=\"100000\" g=\"50000\" b=\"0\"/>", NO_ERROR, 255, 127, 0},
      {"<a:scrgbClr r=\"250000\" g=\"0\" b=\"0\"><a:shade val=\"50000\"/></a:scrgbClr>", NO_ERROR, 127, 0, 0},
      {"<a:sysClr val=\"windowText\" lastClr=\"1F497D\"/>", NO_ERROR, 0x1F, 0x49, 0x7D},
      {"<a:sysClr val=\"window\"/>", NO_ERROR, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    StringSource source{c.xml};
    DXMLTokenizer tokenizer;
    // The tokenizer pulls its text through the callback and is given the source by address, so the
    // source has to outlive it.
    tokenizer.Initialize(StringSource::Read, &source);
    DXMLTokenizerItem item{};
    // The colour readers expect the tokenizer to have read the element's opening tag already, and
    // take that item along.
    ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
    DRGBValue colour{0, 0, 0, 0};
    const std::string name = item.text;
    BrmResult rc = generalErrUnknownError;
    // The element is matched by the end of its name, not the whole, so any namespace prefix will
    // do.
    if (name.find("scrgbClr") != std::string::npos) {
      rc = cel_xlx_read_scrgb_color(&tokenizer, &item, &colour);
    } else if (name.find("sysClr") != std::string::npos) {
      rc = cel_xlx_read_sys_color(&tokenizer, &item, &colour);
    } else {
      rc = cel_xlx_read_srgb_color(&tokenizer, &item, &colour);
    }
    EXPECT_EQ(rc, c.rc);
    // On an error the colour is not defined by the test, so the channels listed in the failing
    // case are never compared.
    if (rc != NO_ERROR) continue;
    EXPECT_EQ(colour.red, c.red);
    EXPECT_EQ(colour.green, c.green);
    EXPECT_EQ(colour.blue, c.blue);
    // The reading ends on the element's end (or empty) tag.
    EXPECT_TRUE(item.type == xmlItemEndTag || item.type == xmlItemEmptyElementTag) << item.text;
  }
}

}  // namespace
