// Structure edits of a cached workbook over packages made here: formulas follow inserted and deleted
// rows and columns, and the sheet's tables, panes, comments and merged ranges follow the edit;
// refusals come before any change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"
#include "cellarium-engine/xlsx-model/ReferenceSearch.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/StructureEdits.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/structure/tests/StructureTestOps.h"
#include "cellarium-engine/xlsx-model/tests/EditTestSupport.h"
#include "testsupport/TestText.h"

namespace {

using xlx_test::Parts;

using officina::test::Narrow;

// A workbook of three sheets "Sheet1" to "Sheet3": the given sheetData of each, what follows it in
// the first sheet's part, and the workbook part's defined names.
Parts Book(const std::vector<std::string>& data, const std::string& after_first = "",
           const std::string& names = "", const std::string& before_first = "") {
  // Ids, part names and sheet names are all built from the same number, so the sheet at index k is
  // "Sheet" plus k + 1, with relationship rId of that number. The content types are not among
  // these parts; tests that need their own entry set that part themselves.
  std::string sheets, rels;
  for (size_t k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    sheets += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  Parts parts = {{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets>" + sheets + "</sheets>" + names + "</workbook>"},
                 {"xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>"}};
  for (size_t k = 0; k < 3; ++k) {
    // A sheet without an entry in data still exists, with no cells, so tests may pass fewer than
    // three strings.
    const std::string cells = k < data.size() ? data[k] : "";
    // Worksheet parts have a fixed order of elements: views and column definitions stand ahead of
    // sheetData, merged ranges after it. That is why there are two separate arguments for the
    // extra text.
    parts["xl/worksheets/sheet" + std::to_string(k + 1) + ".xml"] =
        "<worksheet>" + (k == 0 ? before_first : "") + "<sheetData>" + cells + "</sheetData>" +
        (k == 0 ? after_first : "") + "</worksheet>";
  }
  return parts;
}

// The attributes are pasted directly after the closing quote of r, so they must begin with a
// space, as in " s=\"1\"".
std::string Cell(const std::string& ref, const std::string& inside, const std::string& attributes = "") {
  return "<c r=\"" + ref + "\"" + attributes + ">" + inside + "</c>";
}

// The parts with a styles part of the given text.
Parts WithStyles(Parts parts, const std::string& styles) {
  // Starts from the shared content types and puts the new entry ahead of the closing tag. An entry
  // for content types already in the parts is replaced, so additions made earlier would be lost.
  std::string types = xlx_test::kContentTypes;
  types.insert(types.rfind("</Types>"),
               "<Override PartName=\"/xl/styles.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
  parts["[Content_Types].xml"] = types;
  parts["xl/styles.xml"] = styles;
  return parts;
}

// Adds access by sheet index to the opened workbook. Indexes are looked up on each call, so after
// a sheet is deleted the same number means the sheet that moved into its place.
struct Edited : xlx_test::Opened {
  explicit Edited(const Parts& parts) : xlx_test::Opened(parts) {}

  // The sheet handle and the cached sheet are one object under two types, so a change through one
  // shows in the other.
  xls_sheet_t* Sheet(uint32_t k) { return reinterpret_cast<xls_sheet_t*>(cel_wb_sheet(wb, k)); }
  cel_sheet_cache_t* Cache(uint32_t k) { return cel_wb_sheet(wb, k); }

  // The formula as the formula bar shows it, "(empty)" without a cell and "(value)" for a constant.
  std::string Text(uint32_t sheet, uint32_t column, uint32_t row) {
    // The lookup takes the column before the row, and a cell it finds has to be released again
    // below. Without a cell there is nothing to release, hence the early return.
    xls_cell_t* cell = cel_cell_cache_find_cell(&Cache(sheet)->cells, column, row, nullptr);
    if (cell == nullptr) return "(empty)";
    std::string out = "(value)";
    if (cell->value.kind == XLS_KIND_FORMULA) {
      uint16_t* text = nullptr;
      // Here the row comes before the column, the reverse of the lookup above. If the conversion
      // fails, the result stays "(value)", which fails a test that expects a formula.
      if (xls_expr_to_input_str(Sheet(sheet), static_cast<int32_t>(row), static_cast<int32_t>(column),
                                &cell->value.formula.expr, &text, nullptr) == NO_ERROR) {
        out = Narrow(text);
      }
      std::free(text);
    }
    cel_cell_cache_release(cell);
    return out;
  }
};

using namespace structure_test;  // NOLINT: the row and column edits by name

// A formula in the package at one cell of a sheet, an edit of the first sheet, and the formula
// where it then stands.
struct ReferenceCase {
  // The formula's sheet may differ from the edited one, which is always the first. The new
  // position is given separately because an edit can move the cell, its reference, both or
  // neither.
  const char* what;
  uint32_t sheet;
  const char* at;
  const char* formula;
  Op op;
  // Zero-based, like new_column and new_row, whereas at and formula use the sheet's own notation:
  // first = 2 is row 3.
  uint32_t first, count;
  uint32_t new_column, new_row;
  const char* expected;
};

// In "range start deleted" rows 3 to 5 go: of A4:A10 the rows 6 to 10 survive and become A3:A7,
// and the formula moves from C20 to C17, which is row index 16. In "pushed off the last row"
// A65535 would become row 65537, past the last row 65536, so the reference turns into #REF!. Whole
// rows, whole columns and the range over sheets keep their text.
const ReferenceCase kReferenceCases[] = {
    {"other sheet, rows inserted above", 1, "A1", "Sheet1!B5", kInsertRows, 2, 2, 0, 0, "='Sheet1'!B7"},
    {"other sheet, rows inserted below", 1, "A1", "Sheet1!B5", kInsertRows, 5, 2, 0, 0, "='Sheet1'!B5"},
    {"relative reference above both", 0, "B10", "A1", kInsertRows, 4, 2, 1, 11, "=A1"},
    {"range wholly deleted", 0, "C10", "SUM(A1:A3)", kDeleteRows, 0, 3, 2, 6, "=SUM(#REF!)"},
    {"range end deleted", 0, "C20", "SUM(A1:A7)", kDeleteRows, 5, 5, 2, 14, "=SUM(A1:A5)"},
    {"range start deleted", 0, "C20", "SUM(A4:A10)", kDeleteRows, 2, 3, 2, 16, "=SUM(A3:A7)"},
    {"pushed off the last row", 0, "C1", "A65535", kInsertRows, 3, 2, 2, 0, "=#REF!"},
    {"whole column", 0, "C1", "SUM(A:A)", kInsertRows, 3, 2, 2, 0, "=SUM(A:A)"},
    {"absolute target below", 0, "B2", "$A$6", kInsertRows, 5, 2, 1, 1, "=$A$8"},
    {"deleted target", 0, "C1", "A4+1", kDeleteRows, 2, 3, 2, 0, "=#REF!+1"},
    {"columns inserted", 0, "A1", "C1+$D$2", kInsertColumns, 1, 2, 0, 0, "=E1+$F$2"},
    {"columns deleted", 0, "A1", "D1+B1", kDeleteColumns, 1, 2, 0, 0, "=B1+#REF!"},
    {"whole row", 0, "A6", "SUM(1:1)", kInsertColumns, 1, 1, 0, 5, "=SUM(1:1)"},
    {"range over sheets", 2, "A1", "SUM(Sheet1:Sheet2!B1:B10)", kDeleteRows, 0, 2, 0, 0, "=SUM('Sheet1:Sheet2'!B1:B10)"},
    {"other sheet's own reference", 1, "A1", "A6", kInsertRows, 5, 2, 0, 0, "=A6"},
};

TEST(XlxStructureEdit, FormulasFollowInsertedAndDeletedRowsAndColumns) {
  for (const ReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> data(3);
    // The row element has no number, so the position comes from the cell's own reference.
    data[c.sheet] = "<row>" + Cell(c.at, std::string("<f>") + c.formula + "</f>") + "</row>";
    Edited book(Book(data));
    ASSERT_EQ(book.rc, NO_ERROR);
    // The edit goes to the first sheet in each case, also where the formula stands on another one.
    ASSERT_EQ(Apply(book.Sheet(0), c.op, c.first, c.count), NO_ERROR);
    EXPECT_EQ(book.Text(c.sheet, c.new_column, c.new_row), c.expected);
  }
}

// The workbook's defined names: parsed at open where the formula grammar reaches (a name may use
// one defined after it), kept as their text where it does not, and rewritten by the edits of the
// sheets they reach; a name reaching another sheet only through another name is left alone.
TEST(XlxStructureEdit, DefinedNamesAreParsedAndFollowTheSheetsTheyReach) {
  // Double uses Rate, which is defined after it. Outside points into another workbook and Broken
  // ends in an operator; these two are the ones expected to stay unparsed.
  const std::string names =
      "<definedNames><definedName name=\"Double\">Rate*2</definedName>"
      "<definedName name=\"Rate\">Sheet1!$A$1</definedName>"
      "<definedName name=\"Area\" localSheetId=\"1\">Sheet1!$A$1:$A$3</definedName>"
      "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Sheet1!$A$1:$C$3</definedName>"
      "<definedName name=\"Other\">'Sheet2'!$B$2:$C$2</definedName>"
      "<definedName name=\"Outside\">[1]Sheet1!$A$1</definedName>"
      "<definedName name=\"Broken\">Sheet1!$A$1+</definedName></definedNames>";
  // One row per name in the order of the file, since the checks below go by position. The three
  // texts after the edits build on each other, because the steps run on the same workbook.
  struct Name {
    const char* name;
    bool parsed;
    const char* text;  // as read, then after each edit
    const char* rows_inserted;
    const char* column_deleted;
    const char* row_deleted;
  };
  // Rate starts at $A$1, moves to $A$3 with the two inserted rows and is lost when row 3 is
  // deleted. Area goes from $A$3:$A$5 to $A$3:$A$4 in that last step, because a range survives
  // while one of its rows does. Double keeps its text throughout, even when Rate has become #REF!.
  const Name expected[] = {
      {"Double", true, "=Rate*2", "=Rate*2", "=Rate*2", "=Rate*2"},
      {"Rate", true, "='Sheet1'!$A$1", "='Sheet1'!$A$3", "='Sheet1'!$A$3", "=#REF!"},
      {"Area", true, "='Sheet1'!$A$1:$A$3", "='Sheet1'!$A$3:$A$5", "='Sheet1'!$A$3:$A$5", "='Sheet1'!$A$3:$A$4"},
      {"_xlnm.Print_Area", true, "='Sheet1'!$A$1:$C$3", "='Sheet1'!$A$3:$C$5", "='Sheet1'!$A$3:$C$5",
       "='Sheet1'!$A$3:$C$4"},
      {"Other", true, "='Sheet2'!$B$2:$C$2", "='Sheet2'!$B$2:$C$2", "='Sheet2'!$A$2:$B$2", "='Sheet2'!$A$2:$B$2"},
      {"Outside", false, "[1]Sheet1!$A$1", "[1]Sheet1!$A$1", "[1]Sheet1!$A$1", "[1]Sheet1!$A$1"},
      {"Broken", false, "Sheet1!$A$1+", "Sheet1!$A$1+", "Sheet1!$A$1+", "Sheet1!$A$1+"},
  };
  Edited book(Book({"<row r=\"1\">" + Cell("A1", "<v>21</v>") + "</row>"}, "", names));
  ASSERT_EQ(book.rc, NO_ERROR);
  cel_wb_cache_t* model = cel_cache_get(book.wb);
  // Names that could not be parsed keep their slot in the array, so the count equals that of the
  // file and positions match the table.
  ASSERT_EQ(model->defined_names.count, std::size(expected));
  // A parsed name is printed from its expression, which adds the leading = and the quotes around
  // the sheet name. An unparsed one is returned as its stored text, so its expected strings have
  // neither.
  auto text_of = [&](size_t k) {
    const auto* name = static_cast<const cel_cache_named_t*>(xls_array_slot(&model->defined_names, static_cast<uint32_t>(k)));
    if (name->in_use == 0) return Narrow(name->named.expr.text);
    uint16_t* text = nullptr;
    std::string out = "(unprintable)";
    // The names hold no relative references, so the cell given as position, here row 0 and column
    // 0, does not affect the text.
    if (xls_expr_to_input_str(book.Sheet(0), 0, 0, &name->named.expr, &text, nullptr) == NO_ERROR) out = Narrow(text);
    std::free(text);
    return out;
  };
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(expected[k].name);
    const auto* name = static_cast<const cel_cache_named_t*>(xls_array_slot(&model->defined_names, static_cast<uint32_t>(k)));
    EXPECT_EQ(Narrow(name->named.text), expected[k].name);
    EXPECT_EQ(name->in_use != 0, expected[k].parsed);
    EXPECT_EQ(text_of(k), expected[k].text);
  }
  uint16_t index = 0;
  const std::u16string rate = u"RATE";
  // The lambda writes the found position into the shared index, so index has to be checked before
  // the next lookup.
  auto find = [&](const std::u16string& text) {
    return cel_get_named_expr_by_name(book.wb, nullptr, reinterpret_cast<const uint16_t*>(text.c_str()), false, &index);
  };
  // The lookup ignores case, as RATE finds Rate. The index counts from one: Rate is the second
  // name and gives 2.
  EXPECT_NE(find(rate), nullptr);
  EXPECT_EQ(index, 2u);
  const std::u16string outside = u"Outside";
  // An unparsed name sits in the array, yet the lookup does not return it.
  EXPECT_EQ(find(outside), nullptr);
  struct Step {
    const char* what;
    uint32_t sheet;
    Op op;
    uint32_t first, count;
    // A pointer to a member of Name picks the column of the table that holds the texts due after
    // this step.
    const char* Name::*text;
  };
  const Step steps[] = {{"two rows inserted above", 0, kInsertRows, 0, 2, &Name::rows_inserted},
                        {"a column of the other sheet deleted", 1, kDeleteColumns, 0, 1, &Name::column_deleted},
                        {"the named cell's row deleted", 0, kDeleteRows, 2, 1, &Name::row_deleted}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The steps share one workbook and their order matters: the deletion at index 2 hits the named
    // cell only because the first step moved it from row 1 to row 3.
    ASSERT_EQ(Apply(book.Sheet(step.sheet), step.op, step.first, step.count), NO_ERROR);
    for (size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(text_of(k), expected[k].*step.text) << expected[k].name;
  }
}

// Formulas of cells compute through the names they use, also through a name defined after the one
// they name.
TEST(XlxStructureEdit, FormulasComputeThroughDefinedNames) {
  const std::string names =
      "<definedName name=\"Double\">Rate*2</definedName><definedName name=\"Rate\">Sheet1!$A$1</definedName>"
      "<definedName name=\"Column\">Sheet1!$A$1:$A$3</definedName>";
  // The file stores 0 as the result of each formula, so the expected numbers can only come from a
  // calculation and not from the cached values read in.
  Edited book(Book({"<row r=\"1\">" + Cell("A1", "<v>21</v>") + "</row><row r=\"2\">" + Cell("A2", "<v>1</v>") +
                        "</row><row r=\"3\">" + Cell("A3", "<v>2</v>") + "</row>",
                    "<row r=\"1\">" + Cell("A1", "<f>Rate*2</f><v>0</v>") + Cell("B1", "<f>Double+1</f><v>0</v>") +
                        Cell("C1", "<f>SUM(Column)</f><v>0</v>") + "</row>"},
                   "", "<definedNames>" + names + "</definedNames>"));
  ASSERT_EQ(book.rc, NO_ERROR);
  // Rate*2 is 21 * 2 = 42, Double+1 is 42 + 1 = 43, and the sum over A1:A3 is 21 + 1 + 2 = 24.
  const double expected[] = {42, 43, 24};
  for (uint32_t column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    xls_cell_t* cell = cel_cell_cache_find_cell(&book.Cache(1)->cells, column, 0, nullptr);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->value.kind, XLS_KIND_FORMULA);
    const xls_basic_value_t& result = cell->value.formula.cached;
    // A result may be stored as an integer or as a floating-point number, and both are accepted.
    // Another type, such as an error, becomes -1, which equals no expected value, and the message
    // then shows the type.
    const double value = result.type == XLS_VALUE_INTEGER ? result.integer
                         : result.type == XLS_VALUE_NUMBER ? result.number
                                                            : -1;
    EXPECT_EQ(value, expected[column]) << "type " << result.type;
    cel_cell_cache_release(cell);
  }
}

TEST(XlxStructureEdit, SharedFormulasBecomeEachCellsOwn) {
  // B2 and B3 hold just the group's index, so their formulas have to be derived from the text in
  // B1.
  Edited book(Book({"<row r=\"1\">" + Cell("B1", "<f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f>") +
                    "</row><row r=\"2\">" + Cell("B2", "<f t=\"shared\" si=\"0\"/>") + "</row><row r=\"3\">" +
                    Cell("B3", "<f t=\"shared\" si=\"0\"/>") + "</row>"}));
  ASSERT_EQ(book.rc, NO_ERROR);
  ASSERT_EQ(book.Text(0, 1, 2), "=A3*2");
  // Inserting two rows before row 2 splits the group: B1 stays, B2 and B3 move to rows 4 and 5,
  // and their references move with them. This fails if the members still share one expression.
  ASSERT_EQ(xls_sheet_insertrows(book.Sheet(0), 1, 2, nullptr), NO_ERROR);
  EXPECT_EQ(book.Text(0, 1, 0), "=A1*2");
  EXPECT_EQ(book.Text(0, 1, 3), "=A4*2");
  EXPECT_EQ(book.Text(0, 1, 4), "=A5*2");
  // Deleting column A shifts the formulas from B to A and removes the cells they read, hence the
  // column index 0 in the check and #REF! in the text.
  ASSERT_EQ(xls_sheet_deletecols(book.Sheet(0), 0, 1, nullptr), NO_ERROR);
  EXPECT_EQ(book.Text(0, 0, 4), "=#REF!*2");
}

TEST(XlxStructureEdit, RefusalsComeBeforeAnyChange) {
  struct Case {
    const char* what;
    std::string data;   // cells of row 8 on
    std::string after;  // what follows the sheet's cells
    std::string names;
    Op op;
    uint32_t first, count;
    BrmResult expected;
  };
  // IU is column index 254, and two more columns would make it 256, past the last index 255.
  // D65536 already stands on the last row, so one row is too many. The merged range shows that a
  // range without any cells blocks the insertion too. The first case is refused because a cell's
  // formula uses a name.
  const Case cases[] = {
      {"a formula with a defined name", Cell("C8", "<f>SUM(Total)</f>"), "",
       "<definedNames><definedName name=\"Total\">Sheet1!$A$1:$A$3</definedName></definedNames>", kInsertRows, 0, 1,
       kRefErrCannotRewrite},
      {"a value on the last row", Cell("D65536", "<v>7</v>"), "", "", kInsertRows, 10, 1, kStructErrPushedOff},
      {"a value in the last column", Cell("IU8", "<v>7</v>"), "", "", kInsertColumns, 0, 2, kStructErrPushedOff},
      {"beyond the package's rows", "", "", "", kInsertRows, 1048575, 1, kStructErrPushedOff},
      {"a merged range reaching the last row", "", "<mergeCells><mergeCell ref=\"C65000:D65536\"/></mergeCells>", "",
       kInsertRows, 3, 1, kStructErrPushedOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The formula in B2 is the witness for "nothing changed". An insertion at index 0 that had
    // begun would have moved it away from B2 and rewritten A3, so the check after the refusal
    // would fail.
    Edited book(Book({"<row r=\"2\">" + Cell("B2", "<f>A3</f>") + "</row><row>" + c.data + "</row>"}, c.after,
                     c.names));
    ASSERT_EQ(book.rc, NO_ERROR);
    EXPECT_EQ(Apply(book.Sheet(0), c.op, c.first, c.count), c.expected);
    EXPECT_EQ(book.Text(0, 1, 1), "=A3");
  }
}

// An array formula over B2:C3 and one of a single cell at B6: an edit may change or move a whole
// array but not part of it (0x07371714, nothing changed); other cells stay editable.
TEST(XlxStructureEdit, EditsOfPartOfAnArrayAreRefused) {
  // Writes and clears take their position from first and count and do not look at op; kRows goes
  // through Apply and covers columns as well as rows.
  enum Kind { kWrite, kClear, kRows };
  struct Case {
    const char* what;
    Kind kind;
    Op op;
    uint32_t first, count;  // the position (column, row) for writes and clears
    BrmResult expected;
    uint32_t column, row;  // where the array's top-left cell then stands
    const char* text;
  };
  // The text expected wherever the array has not moved. The cells it reads, E2:F3, lie on the same
  // rows and to its right, so an edit that moves the array usually moves its references by the
  // same distance.
  const char* kArray = "{=E2:F3*2}";
  // Two rows inserted at index 1 push the whole array from B2 to B4, so it reads E4:F5. Inserted
  // at index 2 they would part its two rows, which is refused. Deleting rows 1 and 2 takes just
  // the first of its rows and is refused, while deleting rows 2 and 3 removes it whole and leaves
  // B2 empty.
  const Case cases[] = {
      {"a value into the master", kWrite, kInsertRows, 1, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"a value into a member", kWrite, kInsertRows, 2, 2, kCellErrArrayFormula, 1, 1, kArray},
      {"a member cleared", kClear, kInsertRows, 2, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"a value into a one-cell array", kWrite, kInsertRows, 1, 5, NO_ERROR, 1, 5, "(value)"},
      {"a one-cell array cleared", kClear, kInsertRows, 1, 5, NO_ERROR, 1, 5, "(value)"},
      {"a value elsewhere", kWrite, kInsertRows, 0, 7, NO_ERROR, 1, 1, kArray},
      {"rows inserted inside", kRows, kInsertRows, 2, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"rows inserted at its first row", kRows, kInsertRows, 1, 2, NO_ERROR, 1, 3, "{=E4:F5*2}"},
      {"its last row deleted", kRows, kDeleteRows, 2, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"rows above and its first deleted", kRows, kDeleteRows, 0, 2, kCellErrArrayFormula, 1, 1, kArray},
      {"a row above deleted", kRows, kDeleteRows, 0, 1, NO_ERROR, 1, 0, "{=E1:F2*2}"},
      {"all its rows deleted", kRows, kDeleteRows, 1, 2, NO_ERROR, 1, 1, "(empty)"},
      {"columns inserted inside", kRows, kInsertColumns, 2, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"columns inserted before", kRows, kInsertColumns, 0, 2, NO_ERROR, 3, 1, "{=G2:H3*2}"},
      {"its last column deleted", kRows, kDeleteColumns, 2, 1, kCellErrArrayFormula, 1, 1, kArray},
      {"a column before deleted", kRows, kDeleteColumns, 0, 1, NO_ERROR, 0, 1, "{=D2:E3*2}"},
      {"all its columns deleted", kRows, kDeleteColumns, 1, 2, NO_ERROR, 1, 1, "(empty)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The formula stands in B2 alone, with the range it fills; C2, B3 and C3 carry just their
    // values. They belong to the array through that range, and this is what the member cases test.
    Edited book(Book({"<row r=\"2\">" + Cell("B2", "<f t=\"array\" ref=\"B2:C3\">E2:F3*2</f><v>2</v>") +
                      Cell("C2", "<v>4</v>") + "</row><row r=\"3\">" + Cell("B3", "<v>6</v>") +
                      Cell("C3", "<v>8</v>") + "</row><row r=\"6\">" +
                      Cell("B6", "<f t=\"array\" ref=\"B6\">SUM(E2:E3*F2:F3)</f><v>0</v>") + "</row>"}));
    ASSERT_EQ(book.rc, NO_ERROR);
    BrmResult rc = NO_ERROR;
    if (c.kind == kWrite) {
      xls_write_cell_info write{};
      // The flag limits the write to the value; the structure is zeroed first, so the remaining
      // fields hold nothing.
      write.flags = kWriteValue;
      write.value.kind = XLS_KIND_CONSTANT;
      write.value.constant.type = XLS_VALUE_INTEGER;
      write.value.constant.integer = 9;
      rc = xls_write_cell(book.Sheet(0), c.first, c.count, &write, nullptr);
    } else if (c.kind == kClear) {
      rc = xls_clear_cell(book.Sheet(0), c.first, c.count, nullptr, false, true);
    } else {
      rc = Apply(book.Sheet(0), c.op, c.first, c.count);
    }
    EXPECT_EQ(rc, c.expected);
    EXPECT_EQ(book.Text(0, c.column, c.row), c.text);
    // The texts "(value)" and "(empty)" have no array left to look at. For the others the array is
    // two by two, so one column right and one row down is its opposite corner, a member without a
    // formula of its own in the file.
    if (c.text[0] != '{') continue;
    // Every cell of the range shows the whole array.
    EXPECT_EQ(book.Text(0, c.column + 1, c.row + 1), c.text);
  }
}

TEST(XlxStructureEdit, AnEmptyPlainCellIsPushedOffAFormattedOneRefuses) {
  // The cell exists in the file but has neither value nor style, so pushing it off the last row
  // loses nothing and the insertion goes through.
  Edited plain(Book({"<row r=\"65536\">" + Cell("A65536", "") + "</row>"}));
  ASSERT_EQ(plain.rc, NO_ERROR);
  EXPECT_EQ(xls_sheet_insertrows(plain.Sheet(0), 0, 1, nullptr), NO_ERROR);
  // The same empty cell with style 1, which differs from the default by its number format, counts
  // as content and stops the insertion.
  Edited formatted(WithStyles(Book({"<row r=\"65536\">" + Cell("A65536", "", " s=\"1\"") + "</row>"}),
                              "<styleSheet><fonts><font/></fonts><fills><fill/></fills><borders><border/></borders>"
                              "<cellXfs><xf/><xf numFmtId=\"10\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"));
  ASSERT_EQ(formatted.rc, NO_ERROR);
  EXPECT_EQ(xls_sheet_insertrows(formatted.Sheet(0), 0, 1, nullptr), kStructErrPushedOff);
}

TEST(XlxStructureEdit, WorkbooksWithChartPartsAreEdited) {
  Parts parts = Book({"<row>" + Cell("A1", "<v>1</v>") + "</row>"});
  // The 8 is the length of the closing tag, which is replaced by the new entry followed by the tag
  // again.
  parts["[Content_Types].xml"] =
      std::string(xlx_test::kContentTypes).replace(std::string(xlx_test::kContentTypes).rfind("</Types>"), 8,
                                                  "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\""
                                                  "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"
                                                  "\"/></Types>");
  parts["xl/charts/chart1.xml"] = "<chartSpace/>";
  Edited book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  // Charts follow the edits (every chart is parsed first); a part no drawing names is carried along.
  for (Op op : {kInsertRows, kInsertColumns, kDeleteRows, kDeleteColumns}) {
    EXPECT_EQ(Apply(book.Sheet(0), op, 0, 1), NO_ERROR);
  }
  EXPECT_EQ(book.Text(0, 0, 0), "(value)");
}

TEST(XlxStructureEdit, MergedRangesCommentsAndCellsMove) {
  // Relative to the insertion at row index 2, the first range spans it, the second starts on it
  // and the third lies below it.
  const std::string merged =
      "<mergeCells><mergeCell ref=\"A2:B4\"/><mergeCell ref=\"C3:D4\"/><mergeCell ref=\"E6:E7\"/></mergeCells>";
  Edited book(Book({"<row r=\"5\">" + Cell("A5", "<v>5</v>") + Cell("B5", "<v>6</v>") + "</row><row r=\"6\">" +
                    Cell("E6", "<v>1</v>") + "</row>"},
                   merged));
  ASSERT_EQ(book.rc, NO_ERROR);
  const uint16_t text[] = {'n', 'o', 't', 'e'};
  // The position is given as column, then row, so these are A5 and E6. The text has no terminating
  // zero, and its length is passed instead.
  ASSERT_EQ(xls_set_cell_comment(book.Sheet(0), 0, 4, text, 4), NO_ERROR);
  ASSERT_EQ(xls_set_cell_comment(book.Sheet(0), 4, 5, text, 4), NO_ERROR);
  // A5 moves to row index 6 with its comment, and E6:E7 goes from indexes 5-6 to 7-8. B5 moves as
  // well and is not checked.
  ASSERT_EQ(xls_sheet_insertrows(book.Sheet(0), 2, 2, nullptr), NO_ERROR);
  EXPECT_EQ(book.Text(0, 0, 6), "(value)");
  EXPECT_EQ(book.Text(0, 0, 4), "(empty)");
  xls_simple_array ranges{sizeof(cell_rect_t), 0, 0, 10, nullptr};
  ASSERT_EQ(xls_get_merged_cells(book.Sheet(0), &ranges), NO_ERROR);
  ASSERT_EQ(ranges.count, 3u);
  const auto* r = static_cast<const cell_rect_t*>(ranges.data);
  EXPECT_EQ(r[0].first_row, 1);  // rows 2-4 grow to rows 2-6
  EXPECT_EQ(r[0].last_row, 5);
  EXPECT_EQ(r[1].first_row, 4);  // rows 3-4 move to rows 5-6
  EXPECT_EQ(r[1].last_row, 5);
  // The array is freed before it is set up again for the second query, which would otherwise lose
  // the first block of memory.
  xls_simple_array_free(&ranges);
  bool has = false;
  ASSERT_EQ(cel_xls_cell_has_note(book.Sheet(0), 0, 6, &has), NO_ERROR);
  EXPECT_TRUE(has);
  // Deleting the rows of the last range removes it with the comment and the cell on them.
  ASSERT_EQ(xls_sheet_deleterows(book.Sheet(0), 7, 2, nullptr), NO_ERROR);
  ranges = xls_simple_array{sizeof(cell_rect_t), 0, 0, 10, nullptr};
  ASSERT_EQ(xls_get_merged_cells(book.Sheet(0), &ranges), NO_ERROR);
  EXPECT_EQ(ranges.count, 2u);
  xls_simple_array_free(&ranges);
  ASSERT_EQ(cel_xls_cell_has_note(book.Sheet(0), 4, 7, &has), NO_ERROR);
  EXPECT_FALSE(has);
  EXPECT_EQ(book.Cache(0)->comments.count, 1u);
  EXPECT_EQ(book.Text(0, 4, 7), "(empty)");
}

// A range a deletion shrinks to one cell goes; one row or column of several cells stays, and so
// does a range that held one cell before.
TEST(XlxStructureEdit, ADeletionLeavingOneMergedCellRemovesTheRange) {
  struct Case {
    const char* what;
    Op op;
    uint32_t first, count;
    const char* ranges;  // rows and columns left, 0-based
  };
  // In the first case rows 3 to 5 go: A2:A4 shrinks to A2 and is dropped, C2:D4 shrinks to C2:D2
  // and stays, F7 moves to row index 3 and H9:I9 to 5. In the last case column D goes, and C2:D4
  // stays as three rows of one column.
  const Case cases[] = {
      {"rows below the first", kDeleteRows, 2, 3, "1-1:2-3 3-3:5-5 5-5:7-8"},
      {"rows from the first", kDeleteRows, 1, 2, "1-1:2-3 4-4:5-5 6-6:7-8"},
      {"a column right of the first", kDeleteColumns, 8, 1, "1-3:0-0 1-3:2-3 6-6:5-5"},
      {"a column from the first", kDeleteColumns, 7, 1, "1-3:0-0 1-3:2-3 6-6:5-5"},
      {"one column of three rows left", kDeleteColumns, 3, 1, "1-3:0-0 1-3:2-2 6-6:4-4 8-8:6-7"},
  };
  const std::string merged = "<mergeCells><mergeCell ref=\"A2:A4\"/><mergeCell ref=\"C2:D4\"/>"
                             "<mergeCell ref=\"F7\"/><mergeCell ref=\"H9:I9\"/></mergeCells>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edited book(Book({""}, merged));
    ASSERT_EQ(book.rc, NO_ERROR);
    ASSERT_EQ(Apply(book.Sheet(0), c.op, c.first, c.count), NO_ERROR);
    xls_simple_array ranges{sizeof(cell_rect_t), 0, 0, 10, nullptr};
    ASSERT_EQ(xls_get_merged_cells(book.Sheet(0), &ranges), NO_ERROR);
    std::string text;
    for (uint32_t k = 0; k < ranges.count; ++k) {
      const cell_rect_t& r = static_cast<const cell_rect_t*>(ranges.data)[k];
      // Each range is written as first-last row, a colon and first-last column, in the order the
      // model returns them, so the comparison also checks that order.
      text += (k ? " " : "") + std::to_string(r.first_row) + "-" + std::to_string(r.last_row) + ":" +
              std::to_string(r.first_column) + "-" + std::to_string(r.last_column);
    }
    xls_simple_array_free(&ranges);
    EXPECT_EQ(text, c.ranges);
  }
}

TEST(XlxStructureEdit, FrozenRowsFollowInsertionsAndKeepOneOnDeletion) {
  // Three frozen rows are the indexes 0 to 2, and the scrolled part starts at row 4.
  const std::string view =
      "<sheetViews><sheetView><pane ySplit=\"3\" topLeftCell=\"A4\" state=\"frozen\"/></sheetView></sheetViews>";
  Edited book(Book({""}, "", "", view));
  ASSERT_EQ(book.rc, NO_ERROR);
  ASSERT_EQ(book.Cache(0)->pane.y, 3);
  // Index 1 lies inside the frozen rows, so they grow to four and the first scrolled row moves to
  // index 4 with them.
  ASSERT_EQ(xls_sheet_insertrows(book.Sheet(0), 1, 1, nullptr), NO_ERROR);
  EXPECT_EQ(book.Cache(0)->pane.y, 4);
  EXPECT_EQ(book.Cache(0)->pane.top_row, 4);
  // Index 4 is now the first row below the split. A row inserted there belongs to the scrolled
  // part, and the split stays at 4.
  ASSERT_EQ(xls_sheet_insertrows(book.Sheet(0), 4, 1, nullptr), NO_ERROR);
  EXPECT_EQ(book.Cache(0)->pane.y, 4);
  // The deletion covers all four frozen rows, yet the split stops at one instead of vanishing.
  ASSERT_EQ(xls_sheet_deleterows(book.Sheet(0), 0, 10, nullptr), NO_ERROR);
  EXPECT_EQ(book.Cache(0)->pane.y, 1);
}

TEST(XlxStructureEdit, ColumnsInsertedAfterAHiddenOneAreShownWithItsWidth) {
  // The file counts columns from one and the model from zero, so min = 2 appears below as first =
  // 1.
  const std::string columns = "<cols><col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\" hidden=\"1\"/></cols>";
  Edited book(Book({""}, "", "", columns));
  ASSERT_EQ(book.rc, NO_ERROR);
  // The new columns at indexes 2 and 3 take the width of column 1 on their left but not its hidden
  // flag. They therefore need an entry of their own instead of extending the hidden one.
  ASSERT_EQ(xls_sheet_insertcols(book.Sheet(0), 2, 2, nullptr), NO_ERROR);
  // A reference to the live table, so it also shows the state after the deletion below. The two
  // entry pointers belong to the state before it, which is why the last checks fetch the slot
  // again.
  const xls_array& table = book.Cache(0)->columns;
  ASSERT_EQ(table.count, 2u);
  const auto* hidden = static_cast<const cel_col_info_t*>(xls_array_slot(&table, 0));
  const auto* shown = static_cast<const cel_col_info_t*>(xls_array_slot(&table, 1));
  EXPECT_EQ(hidden->first, 1u);
  EXPECT_EQ(hidden->last, 1u);
  EXPECT_EQ(hidden->hidden, 1);
  EXPECT_EQ(shown->first, 2u);
  EXPECT_EQ(shown->last, 3u);
  EXPECT_EQ(shown->hidden, 0);
  EXPECT_EQ(shown->width, hidden->width);
  // Deleting indexes 0 to 2 removes the hidden column and the first of the two inserted ones. The
  // second moves from index 3 to 0, so one entry covering 0 to 0 remains.
  ASSERT_EQ(xls_sheet_deletecols(book.Sheet(0), 0, 3, nullptr), NO_ERROR);
  ASSERT_EQ(table.count, 1u);
  EXPECT_EQ(static_cast<const cel_col_info_t*>(xls_array_slot(&table, 0))->first, 0u);
  EXPECT_EQ(static_cast<const cel_col_info_t*>(xls_array_slot(&table, 0))->last, 0u);
}

TEST(XlxSheetDelete, ReferencesToTheSheetAreDeletedAndSheetRangesNarrowed) {
  // The sheet deleted below is the end of one sheet range, the start of another and the target of
  // a plain reference. Each range still has a sheet left and narrows to it; the plain reference
  // has none and becomes #REF!.
  Edited book(Book({"<row>" + Cell("B1", "<f>SUM(Sheet2:Sheet3!A1)</f>") + Cell("C1", "<f>Sheet2!A1+1</f>") +
                        Cell("D1", "<f>SUM(Sheet1:Sheet2!A1)</f>") + "</row>",
                    "<row>" + Cell("A1", "<v>3</v>") + "</row>", "<row>" + Cell("A1", "<v>5</v>") + "</row>"}));
  ASSERT_EQ(book.rc, NO_ERROR);
  // Taken before the deletion to show that the handle of a later sheet stays the same while its
  // index drops from 2 to 1.
  xls_sheet_t* third = book.Sheet(2);
  // The sheet to be deleted is made the active one, so the model has to choose another; here it is
  // the sheet that follows.
  ASSERT_EQ(xls_set_active_sheet(book.wb, book.Sheet(1)), NO_ERROR);
  ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(1), nullptr), NO_ERROR);
  ASSERT_EQ(cel_wb_sheet_count(book.wb), 2u);
  EXPECT_EQ(book.Sheet(1), third);
  EXPECT_EQ(xls_get_active_sheet(book.wb), third);
  EXPECT_EQ(book.Text(0, 1, 0), "=SUM('Sheet3'!A1)");
  EXPECT_EQ(book.Text(0, 2, 0), "=#REF!A1+1");
  EXPECT_EQ(book.Text(0, 3, 0), "=SUM('Sheet1'!A1)");
}

TEST(XlxSheetDelete, RefusesTheOnlySheetAndTheOnlyVisibleWorksheet) {
  Parts parts = Book({});
  // The 11 is the length of sheetId="2"; the same text is put back with the state attribute behind
  // it.
  parts["xl/workbook.xml"].replace(parts["xl/workbook.xml"].find("sheetId=\"2\""), 11,
                                   "sheetId=\"2\" state=\"hidden\"");
  parts["xl/workbook.xml"].replace(parts["xl/workbook.xml"].find("sheetId=\"3\""), 11,
                                   "sheetId=\"3\" state=\"veryHidden\"");
  Edited book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  EXPECT_EQ(xls_sheet_delete(book.wb, book.Sheet(0), nullptr), kStructErrOnlyVisible);
  // The very hidden sheet is refused too, although the visible one would remain.
  EXPECT_EQ(xls_sheet_delete(book.wb, book.Sheet(2), nullptr), kStructErrOnlyVisible);
  EXPECT_EQ(cel_wb_sheet_count(book.wb), 3u);
  // The state is set directly in the cached sheet to make Sheet2 visible. With two visible
  // worksheets both deletions that follow are accepted.
  book.Cache(1)->state = 0;
  ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(2), nullptr), NO_ERROR);
  ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(0), nullptr), NO_ERROR);
  // Sheet2 is now alone at index 0, and the refusal carries the code for the only sheet, not the
  // one for the only visible sheet.
  EXPECT_EQ(xls_sheet_delete(book.wb, book.Sheet(0), nullptr), kStructErrOnlySheet);
  EXPECT_EQ(Narrow(book.Cache(0)->name), "Sheet2");
  EXPECT_EQ(xls_get_active_sheet(book.wb), book.Sheet(0));
}

TEST(XlxStructureEdit, InsertedRowsKeepOnlyTheBorderLinesThatRunThrough) {
  // XF 1: a bottom line only; XF 2: left and right lines.
  Edited book(WithStyles(Book({"<row r=\"2\">" + Cell("A2", "", " s=\"1\"") + Cell("B2", "", " s=\"2\"") +
                               "</row><row r=\"3\">" + Cell("B3", "", " s=\"2\"") + "</row>"}),
                         "<styleSheet><fonts><font/></fonts><fills><fill/></fills><borders><border/>"
                         "<border><bottom style=\"thin\"/></border>"
                         "<border><left style=\"thin\"/><right style=\"thin\"/></border></borders>"
                         "<cellXfs><xf/><xf borderId=\"1\" applyBorder=\"1\"/><xf borderId=\"2\" applyBorder=\"1\"/>"
                         "</cellXfs></styleSheet>"));
  ASSERT_EQ(book.rc, NO_ERROR);
  // The new row lies between row 2 and the old row 3. A2's bottom line ends at row 2 and must not
  // be repeated, whereas the left and right lines of column B are found on both sides and have to
  // continue.
  ASSERT_EQ(xls_sheet_insertrows(book.Sheet(0), 2, 1, nullptr), NO_ERROR);
  cel_cache_xf_t xf{};
  const cel_cache_border_t* border = nullptr;
  // The pairs give the column and the number of lines expected in the new row: none in A, two in
  // B.
  for (auto [column, lines] : {std::pair<uint32_t, int>{0, 0}, {1, 2}}) {
    SCOPED_TRACE(column);
    xls_cell_t* cell = cel_cell_cache_find_cell(&book.Cache(0)->cells, column, 2, nullptr);
    // No cell in the new row means format 0, which has no border, so column A passes with or
    // without a cell there.
    const uint32_t index = cell != nullptr ? cell->xf : 0;
    cel_cell_cache_release(cell);
    ASSERT_EQ(cel_cache_xf_resolved(cel_cache_get(book.wb), index, &xf), NO_ERROR);
    ASSERT_EQ(cel_cache_xf_border(cel_cache_get(book.wb), xf, &border), NO_ERROR);
    int drawn = 0;
    // A style of zero is a side without a line, so this counts the sides that are drawn.
    for (uint32_t style : border->style) drawn += style != 0 ? 1 : 0;
    EXPECT_EQ(drawn, lines);
  }
}

TEST(XlxStructureEdit, FormulasIntoARectangleAreFound) {
  // D1 must not be found, because A1:A9 reaches beyond the rectangle, while A1:A2 in C1 fits it.
  // B1 of the second sheet reads A2 of its own sheet and is left out as well.
  Edited book(Book({"<row>" + Cell("A1", "<v>1</v>") + Cell("B1", "<f>A1+A2</f>") + Cell("C1", "<f>SUM(A1:A2)</f>") +
                        Cell("D1", "<f>SUM(A1:A9)</f>") + "</row>",
                    "<row>" + Cell("A1", "<f>Sheet1!A1</f>") + Cell("B1", "<f>A2</f>") + Cell("C1", "<f>Sheet1!A2</f>") +
                        "</row>"}));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_simple_array found{};
  // The fields are first row, first column, last row, last column.
  const cell_rect_t moved{0, 0, 1, 0};  // A1:A2 of the first sheet
  ASSERT_EQ(cel_find_references(book.wb, &found, book.Sheet(0), &moved, nullptr), NO_ERROR);
  std::vector<std::string> cells;
  for (uint32_t k = 0; k < found.count; ++k) {
    const auto& entry = static_cast<const cel_reference_entry_t*>(found.data)[k];
    cells.push_back(Narrow(xls_sheet_name(entry.sheet)) + "!" + std::to_string(entry.row) + "," +
                    std::to_string(entry.column));
  }
  xls_simple_array_free(&found);
  // Sheet2's A1 lies where the rectangle lies, but on another sheet: it is found.
  EXPECT_EQ(cells, (std::vector<std::string>{"Sheet1!0,1", "Sheet1!0,2", "Sheet2!0,0", "Sheet2!0,2"}));
}

TEST(XlxStructureEdit, RectanglesFollowEveryKindOfEdit) {
  struct Case {
    uint32_t kind, first, count;
    cell_rect_t rect, expected;
    bool changed, removed;
  };
  // Deleting indexes 2 to 4 from rows 3 to 9 leaves the old rows 5 to 9, which become 2 to 6. Rows
  // 3 to 4 vanish whole: then removed is set, changed stays false and the rectangle keeps its old
  // numbers, so a caller has to look at removed as well.
  const Case cases[] = {
      {XLS_EDIT_INSERT_ROWS, 2, 2, {1, 0, 3, 1}, {1, 0, 5, 1}, true, false},
      {XLS_EDIT_INSERT_ROWS, 2, 2, {2, 0, 3, 1}, {4, 0, 5, 1}, true, false},
      {XLS_EDIT_INSERT_ROWS, 5, 2, {2, 0, 3, 1}, {2, 0, 3, 1}, false, false},
      {XLS_EDIT_DELETE_ROWS, 2, 3, {3, 0, 4, 1}, {3, 0, 4, 1}, false, true},
      {XLS_EDIT_DELETE_ROWS, 2, 3, {0, 0, 3, 1}, {0, 0, 1, 1}, true, false},
      {XLS_EDIT_DELETE_ROWS, 2, 3, {3, 0, 9, 1}, {2, 0, 6, 1}, true, false},
      {XLS_EDIT_INSERT_COLUMNS, 1, 1, {0, 1, 0, 2}, {0, 2, 0, 3}, true, false},
      {XLS_EDIT_DELETE_COLUMNS, 0, 1, {0, 1, 0, 2}, {0, 0, 0, 1}, true, false},
  };
  for (const Case& c : cases) {
    insert_delete_info_t info{};
    info.kind = c.kind;
    info.first = c.first;
    info.count = c.count;
    // The call rewrites the rectangle in place, so it works on a copy and the case stays as
    // written.
    cell_rect_t rect = c.rect;
    bool changed = false, removed = false;
    ASSERT_EQ(insert_delete_update_range(&info, &rect, &changed, &removed), NO_ERROR);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(rect.first_row, c.expected.first_row);
    EXPECT_EQ(rect.last_row, c.expected.last_row);
    EXPECT_EQ(rect.first_column, c.expected.first_column);
    EXPECT_EQ(rect.last_column, c.expected.last_column);
  }
}

}  // namespace
