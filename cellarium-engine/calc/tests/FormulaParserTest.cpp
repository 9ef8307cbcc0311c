/*
 * Feeds formula text to xls_parser and checks the packed expression tree, the error code and the
 * error span that come back. A small fake workbook answers the parser's questions about sheets and
 * names through callbacks and records the sheet pairs it is given. The fixture's Parse fills a
 * Result, which owns the tree until it goes out of scope; Print turns a tree back into text, and
 * RoundTrip joins the two and compares trees node by node. Cell positions are zero-based, and a
 * tree has to be printed for the same cell it was parsed for, because relative references are
 * stored as offsets.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/calc/tests/FormulaTextPrinter.h"
#include "testsupport/GermanLocale.h"
#include "cellarium-engine/util/Ucs2.h"

using calc_test::Wide;

namespace {

// A workbook of three sheets and one defined name, "Rate".
struct ParserBook {
  // No sheet object lives here. The rows only supply three distinct addresses that Sheet() casts
  // to handles, and this code compares those handles without reading through them.
  char sheets[3][8] = {};
  const char* names[3] = {"Sheet1", "Sheet2", "My Sheet"};
  // Pairs in the order Add received them, so a test can match them to the references from left to
  // right.
  std::vector<std::pair<xls_sheet_t*, xls_sheet_t*>> added;
  std::vector<unsigned short> rate_text = Wide("Rate");
  xls_expr_named_t rate{};

  // rate.text borrows the buffer of rate_text, so that vector must not be resized, and a copied
  // book would still point into the buffer of the book it was copied from.
  ParserBook() { rate.text = rate_text.data(); }

  xls_sheet_t* Sheet(int i) { return reinterpret_cast<xls_sheet_t*>(sheets[i]); }
  // Reverse of Sheet() for the printer. An unknown handle prints as "?", so a wrong sheet shows up
  // as a text mismatch.
  std::string Name(xls_sheet_t* sheet) {
    for (int i = 0; i < 3; ++i) {
      if (sheet == Sheet(i)) return names[i];
    }
    return sheet == XLS_SHEET_DELETED ? "#REF" : "?";
  }

  // The name comes with a length, so sizes are compared first; otherwise "Sheet1" could match the
  // start of a longer name. Case is ignored, which is why "sheet2!B2" prints back as "Sheet2!B2".
  // The -1 for an unknown name is what makes "Sheet9!A1" a parse error.
  static int32_t Index(void* context, const uint16_t* name, uint32_t length) {
    auto* book = static_cast<ParserBook*>(context);
    for (int32_t i = 0; i < 3; ++i) {
      const std::string s = book->names[i];
      if (s.size() != length) continue;
      bool same = true;
      for (uint32_t k = 0; k < length && same; ++k) same = std::tolower(s[k]) == std::tolower(name[k]);
      if (same) return i;
    }
    return -1;
  }
  // There is no range check: the index has to be one that Index returned, 0 to 2.
  static xls_sheet_t* At(void* context, int32_t index) { return static_cast<ParserBook*>(context)->Sheet(index); }
  static BrmResult Add(void* context, xls_sheet_t* first, xls_sheet_t* last) {
    static_cast<ParserBook*>(context)->added.emplace_back(first, last);
    return 0;
  }
  // The sheet argument is ignored, so "Rate" is found from any sheet. The index is written only on
  // a match; null means there is no such name.
  static xls_expr_named_t* Find(void* context, xls_sheet_t*, const uint16_t* text, uint16_t* index) {
    auto* book = static_cast<ParserBook*>(context);
    if (ucs2_cmpi(text, book->rate_text.data()) != 0) return nullptr;
    *index = 1;
    return &book->rate;
  }

  // The table carries this book as its context, so the book must outlive each parse that uses it.
  // The initialisers are positional and must follow the field order of xls_parser_workbook.
  xls_parser_workbook Interface() { return xls_parser_workbook{this, Index, At, Add, Find}; }
};

// Owns the nodes in packed and frees them in the destructor, after failed parses too. Pass it by
// pointer: a copy would free the same nodes a second time.
struct Result {
  BrmResult rc = 0;
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  ~Result() { expr_free(&packed, 1); }
};

class FormulaParserTest : public ::testing::Test {
 protected:
  // The wide text and the callback table last only for this call, but book_ lasts for the whole
  // test, so a name node may keep its pointer to book_.rate. A null locale selects the parser's
  // default separators.
  void Parse(const std::string& text, Result* out, const xls_locale* locale = nullptr, int32_t column = 0,
             int32_t row = 0) {
    auto w = Wide(text);
    xls_parser_workbook book = book_.Interface();
    out->rc = xls_parser(w.data(), locale, &book, nullptr, column, row, &out->error, &out->packed);
  }

  std::string Print(const xls_packed_expr_t* packed, int32_t column = 0, int32_t row = 0) {
    // cell_t takes the row first, while the parser and these helpers take the column first.
    calc_test::FormulaTextPrinter printer(cell_t{row, column}, [this](xls_sheet_t* s) { return book_.Name(s); });
    return printer.Print(packed);
  }

  // Parses, prints, parses the print again and checks both trees are the same.
  std::string RoundTrip(const std::string& text, int32_t column = 0, int32_t row = 0) {
    Result first;
    Parse(text, &first, nullptr, column, row);
    EXPECT_EQ(first.rc, 0u) << text;
    EXPECT_EQ(first.error.code, 0u) << text << " at " << first.error.start;
    const std::string printed = Print(&first.packed, column, row);
    Result second;
    Parse(printed, &second, nullptr, column, row);
    EXPECT_EQ(second.error.code, 0u) << printed;
    EXPECT_TRUE(SameTree(first.packed, second.packed)) << text << " printed as " << printed;
    return printed;
  }

  // Children are compared by their index in the node array, so two trees match only if their nodes
  // are also laid out in the same order. The op is checked first because it decides which member
  // of the node is meaningful.
  static bool SameNode(const xls_expr_t& a, const xls_expr_t& b) {
    if (a.op != b.op) return false;
    if (expr_is_binary_op(a.op)) return a.binary.left == b.binary.left && a.binary.right == b.binary.right;
    if (expr_is_unary_op(a.op)) return a.unary.operand == b.unary.operand;
    switch (a.op) {
      case EXPR_OP_FUNC: {
        if (a.func.number != b.func.number || a.func.count != b.func.count) return false;
        // Short parameter lists sit inside the node and longer ones in a separate array. The
        // counts are already known to be equal, so both sides take the same branch.
        const uint16_t* pa = a.func.count > EXPR_FUNC_INLINE_PARAMS ? a.func.params : a.func.inline_params;
        const uint16_t* pb = b.func.count > EXPR_FUNC_INLINE_PARAMS ? b.func.params : b.func.inline_params;
        return std::memcmp(pa, pb, sizeof(uint16_t) * static_cast<size_t>(a.func.count)) == 0;
      }
      case EXPR_OP_NAME:
        // Comparing the named pointers works because both parses look names up in the same book_.
        return a.name.index == b.name.index && a.name.named == b.name.named;
      case EXPR_OP_CELLREF:
        return std::memcmp(&a.cellref, &b.cellref, sizeof a.cellref) == 0;
      case EXPR_OP_CONSTANT:
        if (a.constant.kind != b.constant.kind) return false;
        // A range is held through a pointer, so its two corners are compared rather than the
        // pointers, which differ between two parses.
        if (a.constant.kind == XLS_KIND_RANGE) {
          return std::memcmp(&a.constant.range->first, &b.constant.range->first, sizeof(xls_cell_ref_t)) == 0 &&
                 std::memcmp(&a.constant.range->second, &b.constant.range->second, sizeof(xls_cell_ref_t)) == 0;
        }
        // The type is compared as well as the value, so an integer 1 and a floating-point 1 count
        // as different nodes.
        return xls_value_compare(&a.constant, &b.constant) == 0 &&
               a.constant.constant.type == b.constant.constant.type;
      // Ops without data, such as EXPR_OP_MISSING_ARG, are equal once their ops match. An op that
      // carries data needs its own case, or differences in that data go unnoticed.
      default:
        return true;
    }
  }

  // One pass over the arrays is enough because SameNode compares child indices. Two empty trees
  // are equal, which lets failed parses be compared too.
  static bool SameTree(const xls_packed_expr_t& a, const xls_packed_expr_t& b) {
    if (a.count != b.count) return false;
    for (uint16_t i = 0; i < a.count; ++i) {
      if (!SameNode(a.nodes[i], b.nodes[i])) return false;
    }
    return true;
  }

  ParserBook book_;
};

TEST_F(FormulaParserTest, ParsePrintParseGivesTheSameTree) {
  // The printed text is a normal form, not always the input: spaces around + go, names and errors
  // become upper case, and needless brackets are dropped. "A:C" becomes "A$1:C$65536", with
  // relative columns and fixed first and last rows; a cell on a span of sheets becomes a range,
  // "A1:A1".
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"1+2*3", "1+2*3"},
      {"(1+2)*3", "(1+2)*3"},
      {"2^3^2", "2^(3^2)"},
      {"-2^2", "-2^2"},
      {"-A1 B1", "-A1 B1"},
      {"A1 +B1", "A1+B1"},
      {"A1+ B1", "A1+B1"},
      {"1-2-3", "1-2-3"},
      {"1&\"a\"&B2", "1&\"a\"&B2"},
      {"A1<=B1", "A1<=B1"},
      {"A1<>B1", "A1<>B1"},
      {"1=2=3", "1=2=3"},
      {"5%", "5%"},
      {"-5%", "-5%"},
      {"+A1", "+A1"},
      {"SUM(A1:A3)", "SUM(A1:A3)"},
      {"sum(a1:a3)", "SUM(A1:A3)"},
      {"IF(A1,,2)", "IF(A1,,2)"},
      {"IF(A1,B1)", "IF(A1,B1)"},
      {"NOW()", "NOW()"},
      {"TRUE", "TRUE"},
      {"false", "FALSE"},
      {"Rate*2", "Rate*2"},
      {"99999999999", "99999999999"},
      {"1.5e-3", "0.0015"},
      {".5", "0.5"},
      {"#N/A", "#N/A"},
      {"#div/0!", "#DIV/0!"},
      {"$A$1+A$1+$A1", "$A$1+A$1+$A1"},
      {"A:C", "A$1:C$65536"},
      {"3:5", "$A3:$IV5"},
      {"Sheet2!B2", "Sheet2!B2"},
      {"sheet2!B2:C3", "Sheet2!B2:C3"},
      {"Sheet1:Sheet2!A1", "Sheet1:Sheet2!A1:A1"},
      {"'My Sheet'!A1", "'My Sheet'!A1"},
      {"SUM(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)", "SUM(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)"},
      {"A1 B1 C1", "A1 B1 C1"},
      {"ABS(-(1))", "ABS(-1)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundTrip(c.text), c.printed) << c.text;
  }
}

// Looks at nodes directly, since a round trip would still pass if parser and printer shared the
// same mistake. Power groups to the right: the right child of "2^3^2" is the power 3^2, so it
// means 2^9 and not 8^2.
TEST_F(FormulaParserTest, TreeShapes) {
  Result pow;
  Parse("2^3^2", &pow);
  const xls_expr_t* root = expr_root_expr(&pow.packed);
  ASSERT_EQ(root->op, EXPR_OP_POW);
  EXPECT_EQ(expr_binary_left(&pow.packed, root)->op, EXPR_OP_CONSTANT);
  EXPECT_EQ(expr_binary_right(&pow.packed, root)->op, EXPR_OP_POW);

  // Negation binds tighter than power, so the root is the power and the minus belongs to its left
  // operand: (-2)^2.
  Result neg;
  Parse("-2^2", &neg);
  root = expr_root_expr(&neg.packed);
  ASSERT_EQ(root->op, EXPR_OP_POW);
  EXPECT_EQ(expr_binary_left(&neg.packed, root)->op, EXPR_OP_NEGATE);

  // The range A1:A3 becomes a single constant node, so the whole formula takes two nodes: the
  // function and its argument.
  Result sum;
  Parse("SUM(A1:A3)", &sum);
  root = expr_root_expr(&sum.packed);
  ASSERT_EQ(root->op, EXPR_OP_FUNC);
  EXPECT_EQ(root->func.number, 4);
  ASSERT_EQ(expr_func_param_count(root), 1);
  const xls_expr_t* arg = expr_func_param(&sum.packed, root, 0);
  EXPECT_EQ(arg->op, EXPR_OP_CONSTANT);
  EXPECT_EQ(arg->constant.kind, XLS_KIND_RANGE);
  EXPECT_EQ(sum.packed.count, 2);

  // An omitted argument keeps its place as a node of its own, so the 2 remains the third
  // parameter.
  Result missing;
  Parse("IF(A1,,2)", &missing);
  root = expr_root_expr(&missing.packed);
  ASSERT_EQ(expr_func_param_count(root), 3);
  EXPECT_EQ(expr_func_param(&missing.packed, root, 1)->op, EXPR_OP_MISSING_ARG);

  Result none;
  Parse("NOW()", &none);
  EXPECT_EQ(none.packed.count, 1);
  EXPECT_EQ(expr_func_param_count(expr_root_expr(&none.packed)), 0);

  // 2147483647 is the largest signed 32-bit value and stays an integer; 99999999999 does not fit
  // and becomes a floating-point number.
  Result big;
  Parse("99999999999", &big);
  EXPECT_EQ(expr_root_expr(&big.packed)->constant.constant.type, XLS_VALUE_NUMBER);
  Result small;
  Parse("2147483647", &small);
  EXPECT_EQ(expr_root_expr(&small.packed)->constant.constant.type, XLS_VALUE_INTEGER);
}

TEST_F(FormulaParserTest, RelativeReferencesAreOffsetsFromTheCell) {
  Result r;
  // Column 2, row 3 is cell C4. A1 is row 0, column 0, so its offsets are 0-3 = -3 and 0-2 = -2.
  // $C$9 is absolute and keeps its zero-based position, row 8 and column 2.
  Parse("A1+$C$9", &r, nullptr, 2, 3);
  ASSERT_EQ(r.error.code, 0u);
  const xls_expr_t* root = expr_root_expr(&r.packed);
  const xls_cell_ref_t* a1 = expr_cellref(expr_binary_left(&r.packed, root));
  EXPECT_EQ(a1->row, -3);
  EXPECT_EQ(a1->column, -2);
  EXPECT_EQ(a1->row_relative, 1);
  const xls_cell_ref_t* c9 = expr_cellref(expr_binary_right(&r.packed, root));
  EXPECT_EQ(c9->row, 8);
  EXPECT_EQ(c9->column, 2);
  EXPECT_EQ(c9->row_relative, 0);
  EXPECT_EQ(RoundTrip("A1+$C$9+D5", 2, 3), "A1+$C$9+D5");
}

TEST_F(FormulaParserTest, SheetReferencesAreRegistered) {
  Result r;
  Parse("Sheet2!A1+Sheet1:Sheet2!B2", &r);
  ASSERT_EQ(r.error.code, 0u);
  ASSERT_EQ(book_.added.size(), 2u);
  EXPECT_EQ(book_.added[0].first, book_.Sheet(1));
  EXPECT_EQ(book_.added[1].first, book_.Sheet(0));
  EXPECT_EQ(book_.added[1].second, book_.Sheet(1));
  // A deleted sheet is not a syntax error: "#REF!" parses to a reference holding the
  // XLS_SHEET_DELETED marker.
  Result deleted;
  Parse("#REF!A1", &deleted);
  ASSERT_EQ(deleted.error.code, 0u);
  EXPECT_EQ(expr_cellref(expr_root_expr(&deleted.packed))->sheet, XLS_SHEET_DELETED);
}

TEST_F(FormulaParserTest, ErrorsAndTheirSpans) {
  // Spans are character offsets with the end excluded, and an empty span at the text's length
  // means the input ran out, as in "1+" at 2. The span can lie past the refused token: in "1+*2"
  // the asterisk is at offset 2, but the span is 3 to 4.
  const struct {
    const char* text;
    uint32_t code;
    int32_t start;
    int32_t end;
  } cases[] = {
      {"1+", 7, 2, 2},
      {"1+*2", 8, 3, 4},
      {"1)", 5, 1, 2},
      {"(1", 6, 2, 2},
      {"SUM(1", 6, 5, 5},
      {"\"abc", 1, 0, 4},
      {"()", 3, 0, 2},
      {"(1,2)", 4, 3, 5},
      {"{1}", 12, 3, 3},
      {"Sheet9!A1", 8, 7, 8},
      {"nosuchname", 7, 10, 10},
      {"NOSUCHFUNC(1)", 7, 13, 13},
      {"SUM()", 10, 5, 5},
      {"ISNA(1,2)", 11, 9, 9},
      {"1e999", 2, 1, 5},
      {"", 7, 0, 0},
      {"A1+\tB1", 8, 4, 5},
      {"{1,2}", 8, 3, 4},
      {"#FOO", 8, 0, 1},
      {"1 @", 7, 3, 3},
      {"A1:SUM(1)", 8, 3, 4},
      {"[Book]Sheet1!A1", 8, 1, 2},
  };
  for (const auto& c : cases) {
    Result r;
    Parse(c.text, &r);
    // A syntax error is reported through error.code while the call itself still returns 0, so
    // callers have to check both.
    EXPECT_EQ(r.rc, 0u) << c.text;
    EXPECT_EQ(r.error.code, c.code) << c.text;
    EXPECT_EQ(r.error.start, c.start) << c.text;
    EXPECT_EQ(r.error.end, c.end) << c.text;
    EXPECT_EQ(r.packed.count, 0) << c.text;
  }
  EXPECT_EQ(xls_parser_error_result(1), sdmErrEditMissingClosingQuote);
  EXPECT_EQ(xls_parser_error_result(12), sdmErrEditArrayNotSupported);
  EXPECT_EQ(xls_parser_error_result(13), sdmErrEditGeneralParserError);
}

// A reader parses formula after formula in one scratch builder: every tree and every error equals a
// parse of its own, through calls without arguments (removed nodes), syntax errors, and a formula too
// large for the scratch's room before and after smaller ones.
TEST_F(FormulaParserTest, AScratchKeptBetweenFormulasGivesTheSameTrees) {
  // Builds 1+A1+A2 up to A200: 201 operands joined by 200 additions.
  std::string large = "1";
  for (int i = 0; i < 200; ++i) large += "+A" + std::to_string(i + 1);
  const std::string texts[] = {"SUM(A1:A3)*2", "NOW()",   "1+",      "IF(A1,,2)",  large,   "Rate*2",
                               "\"abc",        "SUM()",   "NOW()+1", "Sheet2!B2",  large,   "-5%",
                               "(1+2)*3",      "ABS(-(1))"};
  dynamic_expr_t scratch{};
  xls_parser_workbook book = book_.Interface();
  // The second round starts with a scratch already used by every formula, where the first starts
  // from a zeroed one.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      Result alone;
      Parse(text, &alone, nullptr, 2, 3);
      Result kept;
      auto w = Wide(text);
      kept.rc = xls_parser(w.data(), nullptr, &book, nullptr, 2, 3, &kept.error, &kept.packed, &scratch, nullptr);
      EXPECT_EQ(kept.rc, alone.rc) << text;
      EXPECT_EQ(kept.error.code, alone.error.code) << text;
      EXPECT_EQ(kept.error.start, alone.error.start) << text;
      EXPECT_EQ(kept.error.end, alone.error.end) << text;
      EXPECT_TRUE(SameTree(kept.packed, alone.packed)) << text;
      EXPECT_EQ(scratch.info.count, 0u) << text;  // nothing left behind for the next formula
    }
  }
  expr_d_destroy(&scratch);
}

TEST_F(FormulaParserTest, CommaDecimalLocale) {
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), 0u);
  Result r;
  Parse("SUM(1;2)", &r, &locale);
  ASSERT_EQ(r.error.code, 0u);
  EXPECT_EQ(expr_func_param_count(expr_root_expr(&r.packed)), 2);
  Result decimal;
  // With the German formats the comma is the decimal sign and the semicolon separates arguments,
  // so "1,5;2" is two arguments, 1.5 and 2.
  Parse("SUM(1,5;2)", &decimal, &locale);
  ASSERT_EQ(decimal.error.code, 0u);
  const xls_expr_t* root = expr_root_expr(&decimal.packed);
  EXPECT_DOUBLE_EQ(expr_func_param(&decimal.packed, root, 0)->constant.constant.number, 1.5);
  Result no_list;
  Parse("(1,2)", &no_list);
  EXPECT_EQ(no_list.error.code, 4u);
  Result german_array;
  // Here "1,2" is one number, so this is a one-element array and gives code 12, just as "{1}"
  // does. Under the default locale the same text stops at the comma with code 8.
  Parse("{1,2}", &german_array, &locale);
  EXPECT_EQ(german_array.error.code, 12u);
}

TEST_F(FormulaParserTest, LocalisedFunctionNames) {
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), 0u);
  auto summe = Wide("SUMME");
  // Slot 4 is the function number of SUM. The locale borrows the buffer of summe, so the slot is
  // cleared before that buffer goes away. The local name replaces the English one, so "SUM" then
  // fails with code 7, like any unknown function.
  locale.function_names[4] = summe.data();
  Result local;
  Parse("summe(1)", &local, &locale);
  EXPECT_EQ(local.error.code, 0u);
  EXPECT_EQ(expr_root_expr(&local.packed)->func.number, 4);
  Result english;
  Parse("SUM(1)", &english, &locale);
  EXPECT_EQ(english.error.code, 7u);
  locale.function_names[4] = nullptr;
}

// Nesting must end in a parse error rather than run the stack out, for brackets and for prefix
// operators alike. The exact limit is left open: 200 brackets have to work and 5000 must be
// refused.
TEST_F(FormulaParserTest, DeepNestingFailsCleanly) {
  const std::string open(5000, '(');
  const std::string close(5000, ')');
  Result r;
  Parse(open + "1" + close, &r);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_NE(r.error.code, 0u);
  Result minus;
  Parse(std::string(5000, '-') + "1", &minus);
  EXPECT_NE(minus.error.code, 0u);
  Result fine;
  Parse(std::string(200, '(') + "1" + std::string(200, ')'), &fine);
  EXPECT_EQ(fine.error.code, 0u);
}

}  // namespace

namespace {

TEST(FormulaParserLocale, ProcessLocaleDoesNotChangeNumbers) {
  officina::test::GermanNumericLocale german;
  // Without the German locale in force the checks would pass and prove nothing, so the test is
  // skipped instead.
  if (!german.active()) GTEST_SKIP() << german.why();
  auto text = Wide("1.5+2.25e1");
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  // The workbook may be null here because the text names no sheet and no defined name. A
  // conversion that followed the process locale would expect a decimal comma and stop at the dot,
  // reading 1.5 as 1.
  ASSERT_EQ(xls_parser(text.data(), nullptr, nullptr, nullptr, 0, 0, &error, &packed), 0u);
  ASSERT_EQ(error.code, 0u);
  const xls_expr_t* root = expr_root_expr(&packed);
  EXPECT_DOUBLE_EQ(expr_binary_left(&packed, root)->constant.constant.number, 1.5);
  EXPECT_DOUBLE_EQ(expr_binary_right(&packed, root)->constant.constant.number, 22.5);
  expr_free(&packed, 1);
}

}  // namespace
