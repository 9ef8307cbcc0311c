// Formula to input text: the printed form of trees the parser builds and of trees read from real
// workbooks' tokens, checked by parsing the text back and writing the tokens again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/calc/tests/FormulaRecordScan.h"
#include "cellarium-engine/calc/tests/FormulaTokenHarness.h"
#include "cellarium-engine/calc/tests/FormulaTestLocales.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/save/tests/SavedFormulas.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "testsupport/GermanLocale.h"
#include "testsupport/TestSupport.h"

namespace {

using calc_test::FakeBook;
using calc_test::FormulaKind;
using calc_test::PackedTree;
using calc_test::ScannedFormula;

using calc_test::Utf16;
using calc_test::Utf8;

// text without the leading '=' parsed at (row, column) of sheet.
BrmResult Parse(const FakeBook& book, const std::string& text, const xls_locale* locale, xls_sheet_t* sheet,
                int32_t row, int32_t column, xls_packed_expr_t* packed, xls_parser_error_t* error) {
  const std::vector<uint16_t> wide = Utf16(text);
  const xls_parser_workbook view = book.ParserView();
  // The parser takes the column before the row, the reverse of this helper and of
  // xls_expr_to_input_str.
  return xls_parser(wide.data(), locale, &view, sheet, column, row, error, packed);
}

// A failed print comes back as its code in angle brackets, so a comparison fails with the code in
// its message. The text is allocated by the printer and freed here once it has been copied.
std::string Print(const xls_packed_expr_t* packed, const xls_locale* locale, xls_sheet_t* sheet = nullptr,
                  int32_t row = 0, int32_t column = 0) {
  uint16_t* text = nullptr;
  const BrmResult rc = xls_expr_to_input_str(sheet, row, column, packed, &text, locale);
  if (rc != NO_ERROR) return "<" + std::to_string(rc) + ">";
  std::string out = Utf8(text);
  std::free(text);
  return out;
}

class FormulaInputText : public ::testing::Test {
 protected:
  // The sheet names cover a plain word, a space, an apostrophe and a double quote. Names are
  // indexed from 1 in the order they are added, and tests compare against those indexes, so a new
  // name belongs at the end.
  FormulaInputText() {
    book_.AddSheet("Sheet1");
    book_.AddSheet("My Sheet");
    book_.AddSheet("It's");
    book_.AddSheet("Q\"4");
    book_.AddName("Rate");                      // 1: the workbook's
    book_.AddName("Rate", book_.SheetAt(1));    // 2: My Sheet's own, of the same text
    book_.AddName("Prices", book_.SheetAt(2));  // 3: It's own
    book_.AddName("Prices");                    // 4: the workbook's, after the sheet's
  }

  // Parses text (no '=') and prints the tree at the same cell.
  std::string RoundText(const std::string& text, const xls_locale* locale = nullptr, int32_t row = 0,
                        int32_t column = 0) {
    // Parsing and printing use the same cell and locale, so relative references resolve back to
    // what was typed.
    PackedTree tree;
    xls_parser_error_t error{};
    EXPECT_EQ(Parse(book_, text, locale, book_.SheetAt(0), row, column, &tree.expr, &error), NO_ERROR) << text;
    // A syntax error is reported through error.code, apart from the return value, so both are
    // checked.
    EXPECT_EQ(error.code, 0u) << text;
    return Print(&tree.expr, locale, book_.SheetAt(0), row, column);
  }

  FakeBook book_;
};

// Parentheses are dropped only where the bare text parses to the same tree. Subtraction groups
// from the left, so 1-(2-3) keeps them and (1-2)-3 does not; the power operator groups from the
// right, so 2^(3^2) loses them and (2^3)^2 does not. Unary minus binds tighter than the power, so
// -A1^2 and -(A1^2) are different trees.
TEST_F(FormulaInputText, ParenthesesOnlyWherePrecedenceNeedsThem) {
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"((1+2)*3)", "=(1+2)*3"}, {"1+(2*3)", "=1+2*3"},     {"2^(3^2)", "=2^3^2"},   {"(2^3)^2", "=(2^3)^2"},
      {"1-(2-3)", "=1-(2-3)"},   {"(1-2)-3", "=1-2-3"},     {"-A1^2", "=-A1^2"},     {"-(A1^2)", "=-(A1^2)"},
      {"(1+2)%", "=(1+2)%"},     {"50%", "=50%"},           {"1&2=3", "=1&2=3"},     {"1&(2=3)", "=1&(2=3)"},
      {"(A1:B2 B1:C3)", "=A1:B2 B1:C3"}, {"A:A ('My Sheet'!1:1)", "=A:A ('My Sheet'!1:1)"}, {"SUM((1+2),3)", "=SUM(1+2,3)"}, {"IF(A1,,2)", "=IF(A1,,2)"},
      {"+A1", "=+A1"},           {"Rate*2", "=Rate*2"},     {"TRUE", "=TRUE"},       {"#N/A", "=#N/A"},
      {"0.5+1E+20", "=0.5+1e+20"}, {"PI()", "=PI()"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundText(c.typed), c.printed) << c.typed;
}

// Corners typed in reverse come back in order, rows and columns sorted separately, and each
// coordinate keeps its own dollar sign: $B3:A$1 has columns $B and A and rows 3 and $1, which
// gives A$1:$B3. The last case is the bottom right cell, row 65535 and column 255 counted from
// zero.
TEST_F(FormulaInputText, ReferencesResolveAgainstTheCell) {
  const struct {
    const char* typed;
    int32_t row;
    int32_t column;
    const char* printed;
  } cases[] = {
      {"A:A", 0, 0, "=A:A"},
      {"5:5", 0, 0, "=5:5"},
      {"$A:$A", 3, 3, "=$A:$A"},
      {"$3:5", 9, 9, "=$3:5"},
      {"A1:A1", 0, 0, "=A1"},
      {"B3:A1", 0, 0, "=A1:B3"},
      {"$B3:A$1", 7, 2, "=A$1:$B3"},
      {"C5+$C$5", 40, 200, "=C5+$C$5"},
      {"'My Sheet'!A1", 0, 0, "='My Sheet'!A1"},
      {"Sheet1!A1:B2", 0, 0, "='Sheet1'!A1:B2"},
      {"'It''s'!B2", 0, 0, "='It''s'!B2"},
      {"'Q\"4'!B2", 0, 0, "='Q\"4'!B2"},
      {"'Sheet1:It''s'!A1:B2", 0, 0, "='Sheet1:It''s'!A1:B2"},
      {"#REF!A1", 0, 0, "=#REF!A1"},
      {"IV65536", 65535, 255, "=IV65536"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundText(c.typed, nullptr, c.row, c.column), c.printed) << c.typed;
}

// Names as arguments of functions beside relative references, of the workbook and of sheets, some
// sharing their text: typed on a sheet, each prints as typed there (another sheet's name with that
// sheet) and, printed and parsed again in English and in German, names the same name.
TEST_F(FormulaInputText, NamesOfEveryScopeBesideRelativeReferences) {
  xls_locale german{};
  ASSERT_EQ(xls_init_locale_formats(&german, ofc_locale_germany), NO_ERROR);
  ASSERT_EQ(calc_test::RenameFunctions(&german), NO_ERROR);
  const struct {
    size_t sheet;
    const char* typed;
    const char* printed;
    uint16_t name;  // the index of the first name in the tree
  } cases[] = {
      {0, "IF($A9=\"\",\"\",VLOOKUP($A9,Rate,F$8+2,FALSE))", "=IF($A9=\"\",\"\",VLOOKUP($A9,Rate,F$8+2,FALSE))", 1},
      {1, "IF($A9=\"\",\"\",VLOOKUP($A9,Rate,F$8+2,FALSE))", "=IF($A9=\"\",\"\",VLOOKUP($A9,Rate,F$8+2,FALSE))", 2},
      {0, "VLOOKUP(A9,'My Sheet'!Rate,F$8+2,FALSE)", "=VLOOKUP(A9,'My Sheet'!Rate,F$8+2,FALSE)", 2},
      {3, "VLOOKUP(A9,'my sheet'!RATE,2)", "=VLOOKUP(A9,'My Sheet'!Rate,2)", 2},
      {2, "SUM(Prices,B2:C3)-A1", "=SUM(Prices,B2:C3)-A1", 3},
      {0, "SUM(Prices,B2:C3)-A1", "=SUM(Prices,B2:C3)-A1", 4},
      {1, "INDEX('It''s'!Prices,ROW(B7),C$1)", "=INDEX('It''s'!Prices,ROW(B7),C$1)", 3},
      {3, "SUMIF(A:A,$B2,Prices)+Rate*C3", "=SUMIF(A:A,$B2,Prices)+Rate*C3", 4},
      {2, "HLOOKUP(B$1,Rate,$A2,0)&Prices", "=HLOOKUP(B$1,Rate,$A2,0)&Prices", 1},
  };
  for (const auto& c : cases) {
    xls_sheet_t* sheet = book_.SheetAt(c.sheet);
    PackedTree tree;
    xls_parser_error_t error{};
    // Row 8 and column 6 counted from zero are cell G9, so $A9 lies on the formula's own row and
    // F$8 one column to its left. The same cell has to be used for every parse, print and write
    // below, or the relative parts would shift.
    ASSERT_EQ(Parse(book_, c.typed, nullptr, sheet, 8, 6, &tree.expr, &error), NO_ERROR) << c.typed;
    ASSERT_EQ(error.code, 0u) << c.typed;
    // The index is checked on the tree itself, since two names of the same text could print alike
    // while the wrong one was chosen.
    const xls_expr_t* first = nullptr;
    for (uint32_t i = 0; i < tree.expr.count && first == nullptr; ++i) {
      if (tree.expr.nodes[i].op == EXPR_OP_NAME) first = &tree.expr.nodes[i];
    }
    ASSERT_NE(first, nullptr) << c.typed;
    EXPECT_EQ(first->name.index, c.name) << c.typed;
    EXPECT_EQ(Print(&tree.expr, nullptr, sheet, 8, 6), c.printed) << c.typed;
    std::vector<uint8_t> tokens;
    uint32_t length = 0;
    // These tokens of the first tree are the reference that both reparsed texts have to reproduce.
    ASSERT_EQ(calc_test::WriteTokens(book_, sheet, 8, 6, &tree.expr, XLS_WRITE_CELL, 0, &tokens, &length), NO_ERROR);
    // The casts give the list one element type, which a bare nullptr beside a pointer would not
    // allow.
    for (const xls_locale* locale : {static_cast<const xls_locale*>(nullptr), static_cast<const xls_locale*>(&german)}) {
      const std::string text = Print(&tree.expr, locale, sheet, 8, 6);
      PackedTree again;
      // The parser takes the text without its leading equals sign, hence the substr(1).
      ASSERT_EQ(Parse(book_, text.substr(1), locale, sheet, 8, 6, &again.expr, &error), NO_ERROR) << text;
      ASSERT_EQ(error.code, 0u) << text;
      std::vector<uint8_t> rewritten;
      ASSERT_EQ(calc_test::WriteTokens(book_, sheet, 8, 6, &again.expr, XLS_WRITE_CELL, 0, &rewritten, &length), NO_ERROR);
      EXPECT_EQ(rewritten, tokens) << text;
    }
  }
  xls_free_locale_strings(&german);
}

TEST_F(FormulaInputText, TextsComeBackUnchanged) {
  // Apostrophes stay single inside double quotes; double quotes and backslashes take a backslash.
  const char* texts[] = {"\"it's\"", "\"a\\\"b\"", "\"back\\\\slash\"", "\"''\"", "\"\"", "\"caf\xC3\xA9\""};
  for (const char* text : texts) EXPECT_EQ(RoundText(text), std::string("=") + text) << text;
}

TEST_F(FormulaInputText, LocaleSeparatorsAndNames) {
  xls_locale comma{};
  ASSERT_EQ(xls_init_locale_formats(&comma, ofc_locale_germany), NO_ERROR);
  // With a comma as the decimal mark the semicolon separates arguments, so this is a sum of the
  // two numbers 1.5 and 2. Without a locale the same sum is written with a point and a comma, as
  // on the next line.
  EXPECT_EQ(RoundText("SUM(1,5;2)", &comma), "=SUM(1,5;2)");
  EXPECT_EQ(RoundText("SUM(1.5,2)"), "=SUM(1.5,2)");
  ASSERT_EQ(calc_test::RenameFunctions(&comma), NO_ERROR);
  // Function names are translated in both directions: the parser has to recognise SUMME and WENN,
  // and the printer has to give them back.
  EXPECT_EQ(RoundText("SUMME(1;2)+WENN(1;2;3)", &comma), "=SUMME(1;2)+WENN(1;2;3)");
  xls_free_locale_strings(&comma);
}

TEST_F(FormulaInputText, ArrayFormulaCellsShowTheWholeFormulaAtItsAnchor) {
  PackedTree inner;
  xls_parser_error_t error{};
  // Parsed at row 4, column 2, which is C5, so the relative references are held as seen from
  // there.
  ASSERT_EQ(Parse(book_, "SUM(A1:B2*C1:D2)", nullptr, nullptr, 4, 2, &inner.expr, &error), NO_ERROR);
  xls_shared_expr shared{};
  shared.flags = XLS_SHARED_IS_ARRAY;
  // Only the struct is copied. The nodes stay with inner, which therefore has to outlive shared
  // and the cell that refers to it.
  shared.expr = inner.expr;
  shared.array_anchor = {4, 2};
  xls_packed_expr_t cell{};
  cell.count = 1;
  // A cell of a shared or array formula is a single node that refers to the common expression.
  cell.nodes = expr_create_shared_expr(&shared);
  ASSERT_NE(cell.nodes, nullptr);
  // Printed at D7, the text still shows the references as seen from the anchor C5, inside the
  // braces that mark an array formula.
  EXPECT_EQ(Print(&cell, nullptr, nullptr, 6, 3), "{=SUM(A1:B2*C1:D2)}");
  shared.flags = 0;  // a shared formula resolves at the cell that uses it
  // D7 lies two rows below and one column right of C5, so A1:B2 becomes B3:C4 and C1:D2 becomes
  // D3:E4.
  EXPECT_EQ(Print(&cell, nullptr, nullptr, 6, 3), "=SUM(B3:C4*D3:E4)");
  // cell is a plain struct with no owner for its node, so the node is freed by hand; the shared
  // expression it refers to is on the stack.
  std::free(cell.nodes);
}

// Column letters count in base 26 without a zero digit, so the width changes after 26 columns and
// again after 26 + 676 = 702: index 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA. IV is 9 * 26 + 22
// = 256, which is index 255.
TEST_F(FormulaInputText, ColumnLetters) {
  const struct {
    uint32_t column;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {255, "IV"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& c : cases) {
    ucs2_str_builder b;
    ASSERT_EQ(ucs2_str_builder_init(&b), NO_ERROR);
    ASSERT_EQ(xls_expr_render_colname(&b, c.column), NO_ERROR);
    uint16_t* text = ucs2_str_builder_str(&b);
    EXPECT_EQ(Utf8(text), c.letters);
    // The text taken from the builder is a separate allocation, so it needs its own free besides
    // the builder's destroy.
    std::free(text);
    ucs2_str_builder_destroy(&b);
  }
}

// A null tree and a tree without nodes are refused with the same code, and the output pointer
// stays null, so a caller has nothing to free after a failure.
TEST_F(FormulaInputText, MissingArguments) {
  uint16_t* text = nullptr;
  EXPECT_EQ(xls_expr_to_input_str(nullptr, 0, 0, nullptr, &text, nullptr), generalErrNULLPointer);
  xls_packed_expr_t empty{};
  EXPECT_EQ(xls_expr_to_input_str(nullptr, 0, 0, &empty, &text, nullptr), generalErrNULLPointer);
  EXPECT_EQ(text, nullptr);
}

// ---- Corpus round trip ---------------------------------------------------------------------------

uint32_t ContextOf(FormulaKind kind, bool name) {
  // Tested first, because the formula of a defined name is written in the name context whatever
  // kind it was scanned as.
  if (name) return XLS_WRITE_NAME_OR_CHART;
  return kind == FormulaKind::kShared ? XLS_WRITE_SHARED : (kind == FormulaKind::kArray ? XLS_WRITE_ARRAY : XLS_WRITE_CELL);
}

// Why a tree cannot come back from its text by design, or null.
const char* ByDesign(const xls_packed_expr_t* packed, const FakeBook& book) {
  // Nodes are searched in storage order and the first reason found is returned. Array and shared
  // nodes hold a tree of their own, which is searched by recursion; the null test covers a node
  // whose inner tree is absent.
  for (uint32_t i = 0; packed != nullptr && i < packed->count; ++i) {
    const xls_expr_t& node = packed->nodes[i];
    switch (node.op) {
      case EXPR_OP_REF3D_UNRESOLVED: return "reference into another workbook (the parser takes none)";
      case EXPR_OP_DELETED_AREA:
      case EXPR_OP_DELETED_AREA_3D: return "deleted reference prints #REF!";
      case EXPR_OP_EXTERN_NAME: return "name of another workbook or add-in";
      case EXPR_OP_ARRAY: {
        const char* inner = ByDesign(expr_array(&node), book);
        if (inner != nullptr) return inner;
        break;
      }
      case EXPR_OP_SHARED: {
        const char* inner = ByDesign(expr_shared_expr(&node), book);
        if (inner != nullptr) return inner;
        break;
      }
      case EXPR_OP_FUNC: {
        // A function without a table row, or with a negative minimum of arguments, has no form
        // that the parser would accept as a call.
        const expr_func_row_t* row = expr_func_row(node.func.number);
        if (row == nullptr || row->min_args < 0) return "function that formulas cannot call by name";
        break;
      }
      case EXPR_OP_NAME:
        // The pointers are tested from the outside in, so a name with no record or no text is
        // reported here and never read.
        if (node.name.named == nullptr || node.name.named->text == nullptr || node.name.named->text[0] == '#') {
          return "built-in or missing defined name";
        }
        break;
      case EXPR_OP_CELLREF:
        if (node.cellref.sheet == XLS_SHEET_DELETED) return "reference to a deleted sheet";
        break;
      case EXPR_OP_RANGE: {
        // Only the topmost node of each operand is looked at, since that decides whether the
        // operand is a name or a function call.
        const uint32_t left = expr_binary_left(packed, &node)->op;
        const uint32_t right = expr_binary_right(packed, &node)->op;
        if (left == EXPR_OP_NAME || left == EXPR_OP_FUNC || right == EXPR_OP_NAME || right == EXPR_OP_FUNC) {
          return "range operator on a name or function result (the parser takes references only)";
        }
        break;
      }
      case EXPR_OP_CONSTANT:
        if (node.constant.kind == XLS_KIND_CONSTANT && node.constant.constant.type == XLS_VALUE_ARRAY) {
          return "array constant (the parser takes none)";
        }
        if (node.constant.kind == XLS_KIND_CONSTANT && node.constant.constant.type == XLS_VALUE_NUMBER) {
          const double v = node.constant.constant.number;
          // A constant -5 prints as -5, which the parser reads as a minus applied to 5, giving
          // different tokens for the same value.
          if (v < 0) return "negative constant comes back as a negation";
          // A real 3.0 prints as 3 and is parsed as an integer. Above 2147483647 a whole number no
          // longer fits an integer and is read back as a real, so it gets no excuse here.
          if (v == static_cast<double>(static_cast<int64_t>(v)) && v <= 2147483647.0) {
            return "whole number stored as a real comes back as an integer";
          }
        }
        if (node.constant.kind == XLS_KIND_RANGE) {
          const xls_range_ref_t& r = *node.constant.range;
          // Either corner is enough, since the sheets of a range across sheets can be deleted
          // separately.
          if (r.first.sheet == XLS_SHEET_DELETED || r.second.sheet == XLS_SHEET_DELETED) {
            return "reference to a deleted sheet";
          }
          // Both the position and the relative flags have to agree. A1:A1 prints as A1, while
          // $A$1:A1 has corners that differ in their flags and is still expected to come back as a
          // range.
          if (r.first.row == r.second.row && r.first.column == r.second.column &&
              r.first.row_relative == r.second.row_relative && r.first.column_relative == r.second.column_relative) {
            return "one-cell range prints as its cell";
          }
        }
        break;
      default:
        break;
    }
  }
  return nullptr;
}

// The formula texts of a workbook's cells, "sheet row column text" a line, as the fixture lists them.
std::string FormulaTexts(save_test::Book* book, const std::string& expected) {
  // Only the three numbers of each line are read from the listing; the text after them is ignored
  // and produced anew from the workbook. The result has the listing's layout, so the two can be
  // compared as whole strings.
  std::istringstream lines(expected);
  std::string line, out;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    uint32_t sheet = 0, row = 0, column = 0;
    fields >> sheet >> row >> column;
    // Keeps this workbook the current one while its cell is read and printed.
    current_wb_scope scope(book->wb);
    auto_value_t value{};
    // Stays in place when the cell cannot be read or holds no formula, so the comparison fails on
    // that line and does not lose it.
    std::string text = "(none)";
    if (xls_get_cell_value(book->Sheet(sheet), column, row, &value) == NO_ERROR && value.cell != nullptr &&
        value.cell->value.kind == XLS_KIND_FORMULA) {
      text = Print(&value.cell->value.formula.expr, nullptr, book->Sheet(sheet), static_cast<int32_t>(row),
                   static_cast<int32_t>(column));
    }
    // Released only after printing, because the formula is reached through value.cell.
    auto_value_release(&value);
    out += std::to_string(sheet) + "\t" + std::to_string(row) + "\t" + std::to_string(column) + "\t" + text + "\n";
  }
  return out;
}

// A fixture of make_external_links_fixture.py opened: its expected texts, the formulas' texts, and the
// same after a save and a reopen, which must keep the links.
struct OtherWorkbookFixture {
  std::string expected;
  std::string opened;
  std::string saved;
  std::vector<uint8_t> bytes;  // the saved file
  // Kept open after construction, since the tests change its link tables and print the formulas
  // again.
  save_test::Book reopened;

  // The checks here are EXPECT and not ASSERT, because a fatal assertion returns from its function
  // and cannot be used in a constructor.
  explicit OtherWorkbookFixture(const std::string& stem) {
    const std::string dir = officina::test::SourceDir() + "/cellarium-engine/calc/tests/fixtures/";
    std::vector<uint8_t> listing;
    EXPECT_TRUE(officina::test::ReadFileBytes(dir + stem + "_expected.tsv", &listing));
    expected.assign(listing.begin(), listing.end());
    // Lives only for the constructor: the saved bytes are all that carries over to the reopened
    // workbook, so nothing in memory can stand in for something the save dropped.
    save_test::Book book;
    EXPECT_EQ(book.Open(dir + stem + ".xls"), NO_ERROR);
    opened = FormulaTexts(&book, expected);
    EXPECT_EQ(book.Save(false, &bytes), NO_ERROR);
    EXPECT_EQ(reopened.OpenBytes(bytes), NO_ERROR);
    saved = FormulaTexts(&reopened, expected);
  }
};

// A reference into another workbook shows as a formula names it, [1]Sheet1!A1, numbered in the order
// of the workbook's links: the texts openpyxl reads from LibreOffice's .xlsx copy of the workbook
// (fixtures/make_external_links_fixture.py). The save keeps the links and so the same texts.
TEST(FormulaInputTextOtherWorkbooks, ReferencesShowTheWorkbookTheyLinkTo) {
  OtherWorkbookFixture fixture("external_links");
  // Guards against an empty or shortened listing, with which the comparisons below would pass
  // having compared little or nothing.
  ASSERT_EQ(std::count(fixture.expected.begin(), fixture.expected.end(), '\n'), 5);
  EXPECT_EQ(fixture.opened, fixture.expected);
  EXPECT_EQ(fixture.saved, fixture.expected);
  save_test::Book& reopened = fixture.reopened;
  // Entries naming sheets their workbook's link does not list show #REF! in the reference's place.
  for (uint32_t i = 0; i < reopened.wb->extern_info.count; ++i) {
    // Entries for the workbook's own sheets are left alone; only links to other workbooks get a
    // sheet index beyond their list.
    if (reopened.wb->extern_sheets[i].supbook != reopened.wb->internal_supbook) {
      reopened.wb->extern_sheets[i].last_index = 9;
    }
  }
  // Only the reference gives way to #REF!; the calls and operators around it stay as they were.
  EXPECT_EQ(FormulaTexts(&reopened, fixture.expected),
            "0\t0\t0\t=#REF!\n0\t1\t0\t=SUM(#REF!)\n0\t2\t0\t=#REF!+1\n0\t3\t0\t=SUM(#REF!)*2\n0\t4\t0\t=#REF!\n");
}

// A name defined in another workbook shows as a formula names it, [1]!Rate (the same oracle), and
// the save keeps it; a sheet's own name shows the sheet, one the workbook does not list #NAME?.
TEST(FormulaInputTextOtherWorkbooks, NamesShowTheWorkbookTheyLinkTo) {
  OtherWorkbookFixture fixture("external_names");
  ASSERT_EQ(std::count(fixture.expected.begin(), fixture.expected.end(), '\n'), 5);
  EXPECT_EQ(fixture.opened, fixture.expected);
  EXPECT_EQ(fixture.saved, fixture.expected);
  xls_file* wb = fixture.reopened.wb;
  EXPECT_FALSE(xls_has_unsupported_cells(wb));  // the formulas are read, keeping their results
  // LibreOffice reads the saved names as it wrote them, with the results kept.
  const std::string path = officina::test::MakeTempDir() + "/external_names.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, fixture.bytes));
  const std::string office = save_test::OfficeFormulaCells({path});
  // No output means there is nothing to compare with, and the test goes on with the checks that
  // need only this library.
  if (!office.empty()) {
    EXPECT_EQ(save_test::OfficeLines(office, "external_names.xlsx"),
              std::vector<std::string>({"A1 =[1]!Rate | 4", "A2 =SUM([1]!Prices) | 55", "A3 =[1]!Rate*2+1 | 9",
                                        "A4 =[2]!Stock_Level+[1]Sheet1!A1 | 6",
                                        "A5 =MAX([2]!Stock_Level,[1]!Rate) | 5"}));
  }
  // The entries are changed through fixed indexes below, so the counts have to hold first; a fatal
  // assertion stops the test before it writes outside the arrays.
  ASSERT_EQ(wb->external_book_info.count, 2u);
  ASSERT_EQ(wb->external_books[0].name_count, 2u);
  ASSERT_EQ(wb->external_books[1].name_count, 1u);
  wb->external_books[0].names[0].sheet = 1;  // Rate of Sheet1
  std::free(wb->external_books[1].names[0].text);  // Stock_Level unreadable
  // Cleared along with the free, so that neither the printer nor the closing of the workbook uses
  // the old pointer.
  wb->external_books[1].names[0].text = nullptr;
  // Both changes show wherever the names are used: Rate gains its sheet in three formulas,
  // Stock_Level becomes #NAME? in two, and Prices, left alone, prints as before.
  EXPECT_EQ(FormulaTexts(&fixture.reopened, fixture.expected),
            "0\t0\t0\t=[1]Sheet1!Rate\n0\t1\t0\t=SUM([1]!Prices)\n0\t2\t0\t=[1]Sheet1!Rate*2+1\n"
            "0\t3\t0\t=#NAME?+[1]Sheet1!A1\n0\t4\t0\t=MAX(#NAME?,[1]Sheet1!Rate)\n");
}

// The tokens the workbook writes for a formula at a cell; a cell of a shared formula as the formula
// written there on its own.
std::vector<uint8_t> OpenedTokens(xls_file* wb, xls_sheet_t* sheet, uint32_t row, uint32_t column,
                                  const xls_packed_expr_t* packed) {
  // Declared outside the branch because packed may point at it until the tokens are written.
  PackedTree standalone;
  const xls_expr_t* root = expr_root_expr(packed);
  if (root != nullptr && root->op == EXPR_OP_SHARED) {
    // An empty result stands for a failure, here and below; the caller treats it as a difference.
    if (expr_break_shared_formula(packed, &standalone.expr) != NO_ERROR) return {};
    packed = &standalone.expr;
  }
  const xls_formula_links links = xls_file_formula_links(wb);
  const uint32_t capacity = 8224;
  uint8_t* buffer = calc_test::ZeroedWriteBuffer(capacity);
  uint32_t token_length = 0, total = 0;
  if (expr_write_formula(&links, buffer, capacity, &token_length, &total, sheet, static_cast<int32_t>(row),
                         static_cast<int32_t>(column), packed, XLS_WRITE_CELL, 0) != NO_ERROR) {
    return {};
  }
  std::vector<uint8_t> tokens(buffer, buffer + std::min(total, capacity));
  // At most capacity bytes are copied, then the vector takes the full length, so formulas of
  // different lengths never compare equal. With a total of 9000, 8224 bytes are copied and 776
  // zeros follow.
  tokens.resize(total);
  return tokens;
}

// Every formula cell of an opened workbook printed at its cell and parsed back through the workbook
// itself: "sheet!cell text" for each whose tokens come back otherwise; count is the formulas tried.
std::vector<std::string> OpenedFormulasThatDiffer(xls_file* wb, const xls_locale* locale, size_t* count) {
  current_wb_scope scope(wb);
  // The parser looks up sheets and names in the opened workbook itself, where the other corpus
  // tests rebuild them in a FakeBook.
  const xls_parser_workbook view = xls_parser_workbook_of(wb);
  std::vector<std::string> differ;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    xls_orange used{};
    xls_sheet_dimensions(sheet, &used);
    // Both bounds are inclusive: last_row and last_column are themselves visited.
    for (uint32_t row = used.first_row; row <= used.last_row; ++row) {
      for (uint32_t column = used.first_column; column <= used.last_column; ++column) {
        auto_value_t value{};
        // A formula cell whose expression has no nodes is passed over and not counted, since there
        // is nothing to print.
        if (xls_get_cell_value(sheet, column, row, &value) == NO_ERROR && value.cell != nullptr &&
            value.cell->value.kind == XLS_KIND_FORMULA && value.cell->value.formula.expr.count != 0) {
          const xls_packed_expr_t* read = &value.cell->value.formula.expr;
          ++*count;
          const std::string text = Print(read, locale, sheet, static_cast<int32_t>(row), static_cast<int32_t>(column));
          const std::vector<uint16_t> wide = Utf16(text.substr(1));
          PackedTree again;
          xls_parser_error_t error{};
          const bool parsed = xls_parser(wide.data(), locale, &view, sheet, static_cast<int32_t>(column),
                                         static_cast<int32_t>(row), &error, &again.expr) == NO_ERROR &&
                              error.code == 0;
          const std::vector<uint8_t> tokens = OpenedTokens(wb, sheet, row, column, read);
          // The test for empty tokens is needed because two failed writes would otherwise compare
          // equal and pass as a match.
          if (!parsed || tokens.empty() || OpenedTokens(wb, sheet, row, column, &again.expr) != tokens) {
            differ.push_back(std::to_string(s) + "!" + std::to_string(row) + "," + std::to_string(column) + " " + text);
          }
        }
        // Has to come after the last use of read, which points into the cell held by value.
        auto_value_release(&value);
      }
    }
  }
  return differ;
}

// A workbook whose sheet holds a name of the same text as one of the workbook's, which the formulas
// of other sheets use beside relative references: each formula, in English and in German, comes
// back from its text as it was read.
TEST(FormulaInputTextCorpus, NamesSharingTheirTextAcrossScopesComeBack) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  save_test::Book book;
  ASSERT_EQ(book.Open(corpus + "/spreadsheet/15228.xls"), NO_ERROR);
  xls_locale german{};
  ASSERT_EQ(xls_init_locale_formats(&german, ofc_locale_germany), NO_ERROR);
  ASSERT_EQ(calc_test::RenameFunctions(&german), NO_ERROR);
  for (const xls_locale* locale : {static_cast<const xls_locale*>(nullptr), static_cast<const xls_locale*>(&german)}) {
    size_t count = 0;
    const std::vector<std::string> differ = OpenedFormulasThatDiffer(book.wb, locale, &count);
    // Shows that the formulas were really visited; an empty walk would also leave no differences.
    EXPECT_GT(count, 2000u);
    // Ten differing formulas are listed at most; the line below reports how many there were in
    // all.
    for (size_t i = 0; i < differ.size() && i < 10; ++i) ADD_FAILURE() << differ[i];
    EXPECT_TRUE(differ.empty()) << differ.size() << " of " << count << (locale != nullptr ? " in German" : "");
  }
  xls_free_locale_strings(&german);
}

// Each formula read ends in exactly one of the other three, so read equals same plus the by_design
// counts plus the size of unexplained.
struct RoundTripTally {
  size_t read = 0;
  size_t same = 0;
  std::map<std::string, size_t> by_design;
  std::vector<std::string> unexplained;
};

// One workbook stream: every formula printed at its cell, parsed back and written again.
struct Variant {
  const char* label;
  // Borrowed from the caller, and null for no locale; it has to outlive the run.
  const xls_locale* locale;
  RoundTripTally tally;
};

void RoundTripBook(const std::vector<uint8_t>& stream, const std::string& file, std::vector<Variant>* variants) {
  calc_test::ScannedBook scan = calc_test::ScanWorkbookStream(stream);
  FakeBook book;
  // Sheets come first, because names, shared formulas and the formulas themselves refer to them by
  // index. The whole book has to be in place before any token is read.
  for (const std::string& name : scan.sheets) book.AddSheet(name);
  auto sheet_of = [&](int index) {
    // An index outside the sheets that were found gives a null sheet, not an access past the end.
    return index >= 0 && static_cast<size_t>(index) < book.SheetCount() ? book.SheetAt(static_cast<size_t>(index))
                                                                         : nullptr;
  };
  // Added in the order scanned, since a name's index is its place in that order.
  for (const calc_test::ScannedName& name : scan.names) book.AddName(name.text, sheet_of(name.sheet));
  for (const auto& entry : scan.externs) book.AddExtern(entry);
  calc_test::TokenReading reading;
  // First pass, shared and array formulas only: the cells that use them hold just a reference,
  // which can be resolved once the book knows the formula.
  for (const ScannedFormula& f : scan.formulas) {
    if (f.kind == FormulaKind::kCell) continue;
    PackedTree tree;
    const biff_formula cell = calc_test::FormulaAt(f.row, f.column);
    // A shared formula is read without a cell, because its relative references belong to whichever
    // cell uses it. An array formula is read at its own cell.
    if (reading.Read(book, sheet_of(f.sheet), f.bytes, f.token_length, f.kind == FormulaKind::kShared ? nullptr : &cell,
                     &tree.expr) != NO_ERROR) {
      continue;
    }
    book.AddShared(sheet_of(f.sheet), f.row, f.column, f.kind == FormulaKind::kArray, tree.expr);
    // The book holds the nodes from here on, so tree lets go of them before it is destroyed.
    tree.expr = {};
  }
  auto one = [&](const ScannedFormula& f, bool name) {
    xls_sheet_t* sheet = sheet_of(f.sheet);
    const biff_formula cell = calc_test::FormulaAt(f.row, f.column);
    // Formulas of names and shared formulas have no single cell to resolve against.
    const bool no_cell = name || f.kind == FormulaKind::kShared;
    PackedTree tree;
    // A formula whose tokens cannot be read is left out before it is counted, so the tallies cover
    // only trees that exist.
    if (reading.Read(book, sheet, f.bytes, f.token_length, no_cell ? nullptr : &cell, &tree.expr) != NO_ERROR) return;
    // A cell of a shared formula prints the formula at the cell: compared with the formula written
    // there on its own. A cell of an array formula prints the array formula, checked by its record.
    const xls_expr_t* root = expr_root_expr(&tree.expr);
    PackedTree standalone;
    if (root != nullptr && root->op == EXPR_OP_SHARED) {
      if (root->shared == nullptr || (root->shared->flags & XLS_SHARED_IS_ARRAY) != 0) return;
      if (expr_break_shared_formula(&tree.expr, &standalone.expr) != NO_ERROR) return;
    }
    // The tree as read is what gets printed; source is what the result is compared with and
    // searched for reasons. They differ only for cells of a shared formula.
    const xls_packed_expr_t* source = standalone.expr.count != 0 ? &standalone.expr : &tree.expr;
    std::vector<uint8_t> written;
    uint32_t length = 0;
    const uint32_t context = ContextOf(f.kind, name);
    // Written once for all variants, because the tokens do not depend on the locale.
    if (calc_test::WriteTokens(book, sheet, f.row, f.column, source, context, 0, &written, &length) != NO_ERROR) {
      return;
    }
    for (Variant& variant : *variants) {
      RoundTripTally* tally = &variant.tally;
      const xls_locale* locale = variant.locale;
      ++tally->read;
      const std::string text = Print(&tree.expr, locale, sheet, f.row, f.column);
      // An array formula loses its braces and equals sign, others only the equals sign: {=SUM(A1)}
      // has 10 characters, so 7 are taken from position 2, giving SUM(A1).
      const std::string formula =
          text.size() >= 2 && text[0] == '{' ? text.substr(2, text.size() - 3) : text.substr(1);
      PackedTree again;
      xls_parser_error_t error{};
      const BrmResult rc = Parse(book, formula, locale, sheet, f.row, f.column, &again.expr, &error);
      std::vector<uint8_t> rewritten;
      uint32_t again_length = 0;
      const bool parsed = rc == NO_ERROR && error.code == 0;
      // Rewritten in the same context as the reference, since a different one could change the
      // tokens of an equal tree.
      if (parsed && calc_test::WriteTokens(book, sheet, f.row, f.column, &again.expr, context, 0, &rewritten,
                                           &again_length) == NO_ERROR &&
          rewritten == written) {
        ++tally->same;
        continue;
      }
      // Asked only after a mismatch, so a tree of a listed kind that does come back still counts
      // as the same.
      const char* reason = ByDesign(source, book);
      if (reason != nullptr) {
        ++tally->by_design[reason];
      } else {
        tally->unexplained.push_back(file + ": " + text + (parsed ? " (tokens differ)" : " (parse error " +
                                                                      std::to_string(error.code) + ")"));
      }
    }
  };
  for (const ScannedFormula& f : scan.formulas) one(f, false);
  for (const ScannedFormula& f : scan.name_formulas) one(f, true);
}

// Either books is filled, as pairs of file name and stream, or skip says why it is not.
struct CorpusStreams {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> books;
  std::string skip;
};

const CorpusStreams& Corpus() {
  // Built on the first call and kept for the process, so the script runs once however many tests
  // use the corpus.
  static CorpusStreams corpus = [] {
    CorpusStreams c;
    const std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
    if (files.empty()) {
      c.skip = "shared corpus folder absent";
      return c;
    }
    if (!officina::test::PythonHasModules({"olefile"})) {
      c.skip = "python3-olefile missing";
      return c;
    }
    const std::string dir = officina::test::MakeTempDir();
    // The script gets the output folder first, then the workbooks.
    std::vector<std::string> args{dir};
    args.insert(args.end(), files.begin(), files.end());
    std::string listing;
    if (officina::test::RunPython(
            officina::test::SourceDir() + "/cellarium-engine/calc/tests/extract_workbook_streams.py", args, &listing) != 0) {
      c.skip = "stream extraction failed";
      return c;
    }
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
      // A listing line is an index, a tab and the workbook's name: for 12, a tab and a.xls, the
      // stream is read from 12.bin and reported as a.xls.
      const std::string index = line.substr(0, line.find('\t'));
      std::vector<uint8_t> stream;
      // A stream that cannot be read back is left out, and the other workbooks still run.
      if (officina::test::ReadFileBytes(dir + "/" + index + ".bin", &stream)) {
        c.books.emplace_back(line.substr(line.find('\t') + 1), std::move(stream));
      }
    }
    return c;
  }();
  return corpus;
}

// stride n: every n-th workbook only.
void RunCorpus(std::vector<Variant> variants, size_t stride = 1) {
  const CorpusStreams& corpus = Corpus();
  // Returns from this function only, so a caller still reaches the line after it, where it frees
  // its locale.
  if (!corpus.skip.empty()) GTEST_SKIP() << corpus.skip;
  // With a stride of 4 the workbooks at 0, 4, 8 and so on are run.
  for (size_t i = 0; i < corpus.books.size(); i += stride) {
    RoundTripBook(corpus.books[i].second, corpus.books[i].first, &variants);
  }
  for (const Variant& v : variants) {
    const RoundTripTally& tally = v.tally;
    std::string reasons;
    for (const auto& [reason, count] : tally.by_design) reasons += "; " + reason + ": " + std::to_string(count);
    std::printf("%s: %zu formulas read, %zu came back with equal tokens%s; %zu unexplained\n", v.label, tally.read,
                tally.same, reasons.c_str(), tally.unexplained.size());
    // The listing stops at twenty formulas; the printed summary has the full number.
    for (size_t i = 0; i < tally.unexplained.size() && i < 20; ++i) ADD_FAILURE() << tally.unexplained[i];
    EXPECT_TRUE(tally.unexplained.empty()) << v.label;
    // Without a minimum, a scan that found no formulas would pass with nothing unexplained.
    EXPECT_GT(tally.same, 1000u) << v.label;
  }
}

// No locale, and a comma-decimal locale whose localisation renames functions, in one pass.
TEST(FormulaInputTextCorpus, PrintedFormulasParseBackToTheSameTokens) {
  xls_locale german{};
  ASSERT_EQ(xls_init_locale_formats(&german, ofc_locale_germany), NO_ERROR);
  ASSERT_EQ(calc_test::RenameFunctions(&german), NO_ERROR);
  // Both variants share the pass, so each stream is scanned and its reference tokens are written
  // once. The variants keep a pointer to german, whose strings are freed only after the run.
  RunCorpus({{"no locale", nullptr, {}}, {"German engine locale with renamed functions", &german, {}}});
  xls_free_locale_strings(&german);
}

TEST(FormulaInputTextCorpus, SameUnderGermanProcessLocale) {
  // Holds the process locale for the length of the test. There is no engine locale here, so 0.5
  // has to print and parse with a point; going through the process locale would give 0,5, where
  // the comma separates arguments.
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << german.why();
  // Only numbers can tell the process locale; a quarter of the workbooks hold thousands of them.
  RunCorpus({{"German process locale, every fourth workbook", nullptr, {}}}, 4);
}

}  // namespace
