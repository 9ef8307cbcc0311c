/*
 * Checks the formula token reader and writer on byte sequences assembled by small builders.
 * Reading tests pass the bytes through one TokenReading per test, against a small fake workbook,
 * and compare the printed tree or the result code. Because that reader keeps its stack and scratch
 * builder, leftovers of one read would reach the next. Writing tests mostly read a tree first,
 * write it in a given context and compare bytes. Trees own their memory: PackedTree frees them,
 * and a tree handed to the book as a shared formula must be cleared in its PackedTree afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaRecordTokens.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/tests/FormulaTokenHarness.h"

namespace {

using calc_test::FakeBook;
using calc_test::FormulaAt;
using calc_test::PackedTree;
using calc_test::TokenReading;
using calc_test::WriteTokens;
using Bytes = std::vector<uint8_t>;

// The two bits work separately: 0x80 alone makes the row relative ($C3), 0x40 alone the column
// (D$4).
constexpr uint8_t kRelBoth = 0xC0;  // high byte of a column word: row and column relative

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Three bytes, low byte first: 700 becomes 1E BC 02. Jump distances in the tests count on this
// size.
Bytes Int(uint16_t v) { return {0x1E, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// One byte per character after a length byte and a zero flag byte, so at most 255 characters; "x"
// takes four bytes.
Bytes Str(const std::string& s) {
  Bytes out{0x17, static_cast<uint8_t>(s.size()), 0};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
// Five bytes. The default code 0x44 is the value class, which the writer gives a reference in a
// cell formula; 0x24 is the reference class.
Bytes Ref(uint16_t row, uint8_t column, uint8_t flags = kRelBoth, uint8_t code = 0x44) {
  return {code, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), column, flags};
}
// Nine bytes with both corners fully relative; the rows come before the columns.
Bytes Area(uint16_t r1, uint16_t r2, uint8_t c1, uint8_t c2, uint8_t code = 0x25) {
  return {code, static_cast<uint8_t>(r1), static_cast<uint8_t>(r1 >> 8), static_cast<uint8_t>(r2),
          static_cast<uint8_t>(r2 >> 8), c1, kRelBoth, c2, kRelBoth};
}
// Four bytes. The flags choose the meaning: 0x02 if, 0x04 choose, 0x08 goto, 0x10 sum; data is a
// distance or, for choose, the number of choices.
Bytes Attr(uint8_t flags, uint16_t data) { return {0x19, flags, static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8)}; }
// Four bytes: the argument count, then the function number. The tests use 1 for IF, 4 for SUM and
// 100 for CHOOSE.
Bytes FuncVar(uint8_t count, uint16_t number) { return {0x42, count, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)}; }

class FormulaTokens : public ::testing::Test {
 protected:
  // Tokens refer to these entries by position, so the order matters: 0 is Sheet1, 1 is Sheet2, 2
  // spans both, 3 is the workbook level and 4 is another workbook. The tests use 9 for an entry
  // beyond the table. Rate gets name index 1, as names count from 1.
  FormulaTokens() {
    sheet1_ = book_.AddSheet("Sheet1");
    sheet2_ = book_.AddSheet("Sheet2");
    book_.AddExtern({true, 0, 0});
    book_.AddExtern({true, 1, 1});
    book_.AddExtern({true, 0, 1});
    book_.AddExtern({true, 0xFFFE, 0xFFFE});
    book_.AddExtern({false, 0, 0});
    book_.AddName("Rate");
  }

  // Reads tokens as the formula of the cell (row, column) and prints the tree against that cell.
  std::string ReadText(const Bytes& bytes, int32_t row = 4, int32_t column = 3, BrmResult* rc_out = nullptr) {
    PackedTree tree;
    const biff_formula cell = FormulaAt(row, column);
    const BrmResult rc = reading_.Read(book_, bytes, &cell, &tree.expr);
    if (rc_out != nullptr) *rc_out = rc;
    // A failed read becomes text too, so a comparison that fails shows the result code.
    if (rc != NO_ERROR) return "rc=" + std::to_string(rc);
    return book_.Printer({row, column}).Print(&tree.expr);
  }

  // Cells of shared formulas point at nodes held here, so the book must outlive the trees; these
  // are locals of the tests and go first.
  FakeBook book_;
  TokenReading reading_;
  xls_sheet_t* sheet1_ = nullptr;
  xls_sheet_t* sheet2_ = nullptr;
};

TEST_F(FormulaTokens, IfWithItsJumpsReadsAsThreeArgumentCall) {
  // A1, if(7), 1, goto(10), 2, goto(3), IF: both gotos land on the function token.
  const Bytes tokens = Cat({Ref(0, 0), Attr(0x02, 7), Int(1), Attr(0x08, 10), Int(2), Attr(0x08, 3), FuncVar(3, 1)});
  // Distances count from the end of the attribute. if(7) skips Int(1) and its goto, 3 + 4 bytes. A
  // goto holds one less than it skips: 3 + 4 + 4 - 1 = 10 and 4 - 1 = 3.
  EXPECT_EQ(ReadText(tokens), "IF(A1,1,2)");
}

TEST_F(FormulaTokens, ChooseWithItsTableReadsAsThreeArgumentCall) {
  // The jump table has one word more than there are choices, so six bytes for two. The first goto
  // skips "y", the second goto and CHOOSE: 4 + 4 + 4 - 1 = 11.
  const Bytes tokens = Cat({Ref(0, 0), Attr(0x04, 2), {0x0A, 0, 0x0E, 0, 0x16, 0}, Str("x"), Attr(0x08, 11),
                            Str("y"), Attr(0x08, 3), FuncVar(3, 100)});
  EXPECT_EQ(ReadText(tokens), "CHOOSE(A1,\"x\",\"y\")");
}

TEST_F(FormulaTokens, IfInsideAChoiceKeepsEveryChoice) {
  // CHOOSE(1,IF(A1,5,6),7): the IF's gotos land on the IF, the choice's on the CHOOSE.
  const Bytes tokens = Cat({Int(1), Attr(0x04, 2), {0, 0, 0, 0, 0, 0}, Ref(0, 0), Attr(0x02, 7), Int(5),
                            Attr(0x08, 10), Int(6), Attr(0x08, 3), FuncVar(3, 1), Attr(0x08, 10), Int(7),
                            Attr(0x08, 3), FuncVar(3, 100)});
  // The table is all zeros here, so the expected text must come out without correct offsets in it.
  // The first choice's goto skips Int(7), the last goto and CHOOSE: 3 + 4 + 4 - 1 = 10.
  EXPECT_EQ(ReadText(tokens), "CHOOSE(1,IF(A1,5,6),7)");
}

TEST_F(FormulaTokens, NestedIfInTheTrueBranch) {
  const Bytes inner = Cat({Ref(0, 1), Attr(0x02, 7), Int(1), Attr(0x08, 10), Int(2), Attr(0x08, 3), FuncVar(3, 1)});
  // The window covers the true branch and the goto that closes it: 27 + 4 = 31 bytes.
  const uint16_t window = static_cast<uint16_t>(inner.size() + 4);
  const Bytes tokens = Cat({Ref(0, 0), Attr(0x02, window), inner, Attr(0x08, 10), Int(3), Attr(0x08, 3), FuncVar(3, 1)});
  EXPECT_EQ(ReadText(tokens), "IF(A1,IF(B1,1,2),3)");
}

TEST_F(FormulaTokens, EmptyIfWindowGivesEmptyText) {
  // With a window of 0 there is neither a true branch nor a goto, yet the call takes three
  // arguments; the reader has to supply the empty text as the second.
  EXPECT_EQ(ReadText(Cat({Ref(0, 0), Attr(0x02, 0), Int(2), FuncVar(3, 1)})), "IF(A1,\"\",2)");
}

TEST_F(FormulaTokens, SumAttributeIsSumOfOneArgument) {
  // The attribute is the whole call: no function token follows it.
  EXPECT_EQ(ReadText(Cat({Area(0, 2, 0, 0), Attr(0x10, 0)})), "SUM(A1:A3)");
}

TEST_F(FormulaTokens, OperatorsConstantsAndReferences) {
  struct Case {
    Bytes tokens;
    const char* text;
  };
  // Parentheses (0x15), spaces and the volatile mark leave no trace in the tree, so the first two
  // cases print alike. A cell token over two sheets reads as a range, which is why entry 2 prints
  // both corners. An entry beyond the table reads as #REF!.
  const Case cases[] = {
      {Cat({Int(1), Int(2), {0x03}, Int(3), {0x05}}), "(1+2)*3"},
      {Cat({Int(1), Int(2), {0x15, 0x03}, Int(3), {0x05}}), "(1+2)*3"},
      {Cat({Ref(0, 0), {0x13, 0x14}}), "-A1%"},
      {Cat({Ref(0, 0), Ref(1, 1, 0x00), {0x0E}}), "A1<>$B$2"},
      {Cat({Ref(2, 2, 0x80), Ref(3, 3, 0x40), {0x0C}}), "$C3>=D$4"},
      {Cat({Str("a\"b"), Str("c"), {0x08}}), "\"a\"\"b\"&\"c\""},
      {Cat({{0x1F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, {0x1C, 0x07}, {0x06}}), "0.5/#DIV/0!"},
      {Cat({{0x1D, 1}, {0x16}, {0x12}, {0x0B}}), "TRUE=+"},
      {Cat({{0x2A, 0, 0, 0, 0}, {0x2B, 0, 0, 0, 0, 0, 0, 0, 0}, {0x11}}), "#REF!:#REF!"},
      {Cat({Area(0, 2, 0, 1), Area(1, 3, 1, 2), {0x0F}}), "A1:B3 B2:C4"},
      {Cat({{0x3A, 1, 0, 0, 0, 0, 0}}), "Sheet2!$A$1"},
      {Cat({{0x3A, 2, 0, 0, 0, 0, 0}}), "Sheet1:Sheet2!$A$1:$A$1"},
      {Cat({{0x3A, 9, 0, 0, 0, 0, 0}}), "#REF!"},
      {Cat({{0x3B, 1, 0, 0, 0, 2, 0, 0, kRelBoth, 1, kRelBoth}}), "Sheet2!A1:B3"},
      {Cat({{0x3B, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0}}), "#REF!"},
      {Cat({{0x3D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}), "#REF!"},
      {Cat({{0x3C, 1, 0, 0, 0, 0, 0}, Int(1), {0x03}}), "#REF!+1"},
      {Cat({{0x43, 1, 0, 0, 0}, Int(2), {0x05}}), "Rate*2"},
      {Cat({{0x39, 3, 0, 1, 0, 0, 0}}), "Rate"},
      {Cat({{0x29, 5, 0}, Area(0, 1, 0, 0), Attr(0x40, 0x0100), Attr(0x01, 0), FuncVar(1, 4)}), "SUM(A1:A2)"},
      {Cat({{0x41, 0x13, 0x00}}), "PI()"},
      {Cat({Ref(0, 0), {0x41, 0x18, 0x00}}), "ABS(A1)"},
      {Cat({Int(1), {0x99, 0x03}}), "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.tokens), c.text) << c.text;
  }
}

TEST_F(FormulaTokens, RelativeReferencesWrapAroundTheSheet) {
  // B1 read in A1's formula... and a relative row above row 1 from a shared formula.
  const Bytes tokens = Ref(0, 0xFF);  // column IV, relative, read in the formula of D5
  EXPECT_EQ(ReadText(tokens), "IV1");
  PackedTree tree;
  // Without a cell the token keeps its offsets, here -1 and -1. From A1 they wrap to the last of
  // 65536 rows and 256 columns; from C6 they give B5.
  ASSERT_EQ(reading_.Read(book_, {0x4C, 0xFF, 0xFF, 0xFF, kRelBoth}, nullptr, &tree.expr), NO_ERROR);
  EXPECT_EQ(book_.Printer({0, 0}).Print(&tree.expr), "IV65536");
  EXPECT_EQ(book_.Printer({5, 2}).Print(&tree.expr), "B5");
}

TEST_F(FormulaTokens, SharedFormulaGivesReferencesRelativeToEachCell) {
  // A shared formula over B2:B4: one row up, one column left, times 2.
  PackedTree shared;
  ASSERT_EQ(reading_.Read(book_, Cat({{0x4C, 0xFF, 0xFF, 0xFF, kRelBoth}, Int(2), {0x05}}), nullptr, &shared.expr),
            NO_ERROR);
  // The sheet is null because the reads below also pass a null sheet, and the lookup compares the
  // two.
  xls_shared_expr* anchor = book_.AddShared(nullptr, 1, 1, false, shared.expr);
  // The book owns the tree now, so the local one must not free it.
  shared.expr = {};
  for (int32_t row = 1; row <= 3; ++row) {
    PackedTree tree;
    const biff_formula cell = FormulaAt(row, 1);
    int unsupported = -1;
    // The token names the anchor B2, not the reading cell, so all three rows send the same five
    // bytes.
    ASSERT_EQ(reading_.Read(book_, nullptr, {0x01, 1, 0, 1, 0}, 5, &cell, &tree.expr, &unsupported), NO_ERROR);
    EXPECT_EQ(unsupported, 0);
    ASSERT_EQ(tree.expr.count, 1);
    EXPECT_EQ(tree.expr.nodes[0].shared, anchor);
    EXPECT_EQ(book_.Printer({row, 1}).Print(&tree.expr), "A" + std::to_string(row) + "*2");
    // The cells point at the shared formula's one node instead of taking a node each.
    EXPECT_EQ(tree.expr.nodes, &anchor->cell_node);
    // This marks the node as belonging to the shared formula: each pass ends by freeing its tree,
    // and the node must survive that.
    EXPECT_NE(tree.expr.flags & EXPR_PACKED_GROUP_NODE, 0);
  }
  // A cell's own copy, as editing it makes, is a whole tree that the copy owns.
  PackedTree cell;
  const biff_formula at = FormulaAt(2, 1);
  int unsupported = -1;
  ASSERT_EQ(reading_.Read(book_, nullptr, {0x01, 1, 0, 1, 0}, 5, &at, &cell.expr, &unsupported), NO_ERROR);
  PackedTree own;
  // The copy follows the reference: it gets the three nodes of the shared tree (reference, 2,
  // multiplication) instead of the cell's single one.
  ASSERT_EQ(expr_copy(&own.expr, &cell.expr), NO_ERROR);
  EXPECT_EQ(own.expr.flags & EXPR_PACKED_NODES_NOT_OWNED, 0);
  EXPECT_EQ(own.expr.count, anchor->expr.count);
  EXPECT_NE(own.expr.nodes, anchor->expr.nodes);
  EXPECT_EQ(book_.Printer({2, 1}).Print(&own.expr), "A2*2");
  EXPECT_EQ(anchor->cell_node.op, EXPR_OP_SHARED);  // freeing the cells left the node alone
}

// A cell of an array formula refers to it and is not flagged: the array keeps its stored results.
TEST_F(FormulaTokens, ArrayFormulaReferenceReadsAsTheArray) {
  PackedTree body;
  const biff_formula anchor = FormulaAt(0, 5);
  // Unlike a shared formula, the body of an array formula is read with its anchor cell, here F1.
  ASSERT_EQ(reading_.Read(book_, Cat({Area(0, 2, 0, 0), Attr(0x10, 0)}), &anchor, &body.expr), NO_ERROR);
  book_.AddShared(sheet1_, 0, 5, true, body.expr);
  body.expr = {};
  PackedTree tree;
  const biff_formula cell = FormulaAt(0, 5);
  int unsupported = -1;
  ASSERT_EQ(reading_.Read(book_, sheet1_, {0x01, 0, 0, 5, 0}, 5, &cell, &tree.expr, &unsupported), NO_ERROR);
  EXPECT_EQ(unsupported, 0);
  ASSERT_EQ(tree.expr.count, 1);
  // Must hold before the next line, since shared is meaningful only for this operator.
  ASSERT_EQ(tree.expr.nodes[0].op, uint32_t{EXPR_OP_SHARED});
  EXPECT_EQ(tree.expr.nodes[0].shared->flags & XLS_SHARED_IS_ARRAY, XLS_SHARED_IS_ARRAY);
  EXPECT_EQ(book_.Printer({0, 5}).Print(&tree.expr), "SUM(A1:A3)");
}

TEST_F(FormulaTokens, WhatTheEngineCannotRepresent) {
  // These must be told apart from damaged tokens, which give generalErrUnknownError. The union
  // stands on an empty stack, yet it has to be refused for what it is, not for its missing
  // operands.
  const Bytes cases[] = {
      {0x02, 0, 0, 0, 0},                 // a data table
      {0x10},                             // union
      Cat({Int(1), FuncVar(1, 255)}),     // add-in call
      Cat({Int(1), FuncVar(1, 380)}),     // beyond the table
      {0x43, 2, 0, 0, 0},                 // name that does not resolve
      {0x43, 0, 0, 0, 0},                 // name index 0
      {0x39, 0, 0, 1, 0, 0, 0},           // external name not on the workbook level
      {0x01, 9, 0, 9, 0},                 // no shared formula there
      Cat({Int(1), Attr(0x20, 0)}),       // unknown attribute
  };
  for (const Bytes& tokens : cases) {
    BrmResult rc = 0;
    ReadText(tokens, 4, 3, &rc);
    EXPECT_EQ(rc, kExprErrUnsupportedFormula) << testing::PrintToString(tokens);
  }
}

TEST_F(FormulaTokens, FunctionWithoutEvaluatorIsFlagged) {
  int32_t number = -1;
  // Finds a function in the table instead of naming one, so the test survives a function gaining
  // its evaluator. A fixed count of zero arguments makes a bare three-byte token a complete
  // formula.
  for (int32_t i = 0; i < EXPR_FUNC_COUNT && number < 0; ++i) {
    const expr_func_row_t& row = expr_func_desc[i];
    if (row.handler == nullptr && i != EXPR_FUNC_EXTENSION_NUMBER && (row.flags & EXPR_FUNC_FIXED_ARGS) != 0 &&
        row.count == 0) {
      number = i;
    }
  }
  ASSERT_GE(number, 0);
  PackedTree tree;
  int unsupported = 0;
  const Bytes tokens{0x21, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
  // The read succeeds and gives a tree; only the flag tells that the function cannot be evaluated.
  ASSERT_EQ(reading_.Read(book_, nullptr, tokens, 3, nullptr, &tree.expr, &unsupported), NO_ERROR);
  EXPECT_EQ(unsupported, 1);
}

TEST_F(FormulaTokens, DamagedTokensGiveUnknownErrorAndLeaveNothing) {
  struct Case {
    Bytes bytes;
    uint32_t token_length;
    const char* why;
  };
  // Each case breaks one rule. In the one about operands from before the branch, the one-byte
  // window holds just the addition, which would take the 1 and 2 pushed before the window began.
  // The oversized array claims 256 columns by 65536 rows with 40 bytes behind it.
  const Case cases[] = {
      {{0x03}, 1, "operator on an empty stack"},
      {Cat({Int(1), {0x03}}), 4, "operator with one operand"},
      {{0x13}, 1, "unary operator on an empty stack"},
      {Cat({Attr(0x10, 0)}), 4, "sum of nothing"},
      {Cat({Int(1), FuncVar(2, 4)}), 7, "function with more arguments than operands"},
      {{0x1F, 0, 0, 0}, 4, "number cut short"},
      {{0x1E, 1}, 2, "integer cut short"},
      {{0x24, 0, 0, 0}, 4, "reference cut short"},
      {{0x3B, 1, 0, 0, 0, 0, 0, 0, 0}, 9, "3-D area cut short"},
      {{0x17, 5, 0, 'a', 'b'}, 5, "text longer than the tokens"},
      {{0x17, 2, 1, 'a', 0, 'b'}, 6, "wide text cut short"},
      {{0x17, 1, 0x08, 0x10, 0x00, 'a'}, 6, "text runs beyond the tokens"},
      {{0x19, 0x08}, 2, "attribute cut short"},
      {Cat({Int(1), Attr(0x02, 40), Int(2)}), 11, "true branch longer than the tokens"},
      {Cat({Ref(0, 0), Attr(0x02, 7), Int(1), Attr(0x08, 200), Int(2), Attr(0x08, 3), FuncVar(3, 1)}), 27,
       "goto beyond the tokens"},
      {Cat({Ref(0, 0), Attr(0x02, 7), Int(1), Attr(0x08, 0), Int(2), Attr(0x08, 3), FuncVar(3, 1)}), 27,
       "goto back into itself"},
      {Cat({Ref(0, 0), Attr(0x02, 4), Attr(0x08, 10), Int(2), Attr(0x08, 3), FuncVar(3, 1)}), 24,
       "true branch without a node"},
      {Cat({Int(1), Int(2), Attr(0x02, 1), {0x03}, Int(5)}), 14, "true branch using operands from before it"},
      {Cat({Int(1), Attr(0x04, 5), {0, 0}}), 9, "choose table beyond the tokens"},
      {Cat({{0x20, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF}, Bytes(40, 0x01)}), 8, "array larger than its data"},
      {Cat({{0x20, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00}}), 8, "array size cut short"},
      {Cat({{0x20, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x00, 0x00}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0}, {0x03, 1, 2, 3, 4}}), 8,
       "array item of unknown type"},
      {Cat({{0x20, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00}, {0x02, 9, 0, 0, 'a'}}), 8, "array text cut short"},
      {{0x1E, 1, 0}, 4, "token length beyond the record"},
  };
  for (const Case& c : cases) {
    PackedTree tree;
    const biff_formula cell = FormulaAt(4, 3);
    // The same reader serves all cases, so the counts checked below must return to zero after each
    // failure, or the next case would start with foreign operands or nodes.
    EXPECT_EQ(reading_.Read(book_, nullptr, c.bytes, c.token_length, &cell, &tree.expr), generalErrUnknownError)
        << c.why;
    EXPECT_EQ(tree.expr.count, 0) << c.why;
    EXPECT_EQ(reading_.stack().count, 0u) << c.why;
    EXPECT_EQ(reading_.scratch().info.count, 0u) << c.why;
  }
}

TEST_F(FormulaTokens, EveryCutOfAValidFormulaIsReadSafely) {
  const Bytes tokens = Cat({Ref(0, 0), Attr(0x02, 8), Str("a"), Attr(0x08, 15), {0x20, 0, 0, 0, 0, 0, 0, 0},
                            Attr(0x08, 3), FuncVar(3, 1), {0x3B, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0}, Attr(0x10, 0), {0x03}});
  // Extra data for the array token: two columns and one row (both stored less one), the number 1,
  // then the wide text hi.
  const Bytes extra = {0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x02, 2, 0, 1, 'h', 0, 'i', 0};
  const Bytes whole = Cat({tokens, extra});
  for (uint32_t cut = 0; cut <= whole.size(); ++cut) {
    // A vector of exactly cut bytes, so that a memory checker can notice a read beyond the cut.
    const Bytes bytes(whole.begin(), whole.begin() + cut);
    // The first length treats all the bytes as tokens, even those of the extra data; the second
    // ends the tokens where they belong. The two differ only once the cut is past the tokens.
    for (uint32_t length : {cut, std::min<uint32_t>(cut, static_cast<uint32_t>(tokens.size()))}) {
      PackedTree tree;
      const biff_formula cell = FormulaAt(4, 3);
      const BrmResult rc = reading_.Read(book_, nullptr, bytes, length, &cell, &tree.expr);
      EXPECT_TRUE(rc == NO_ERROR || rc == generalErrUnknownError) << cut << " " << rc;
    }
  }
  PackedTree tree;
  const biff_formula cell = FormulaAt(4, 3);
  ASSERT_EQ(reading_.Read(book_, nullptr, whole, static_cast<uint32_t>(tokens.size()), &cell, &tree.expr), NO_ERROR);
  EXPECT_EQ(book_.Printer({4, 3}).Print(&tree.expr), "IF(A1,\"a\",{1,\"hi\"})+SUM(Sheet2!$A$1:$B$3)");
}

TEST_F(FormulaTokens, OperandStackAndScratchBuilderAreKeptBetweenReads) {
  // Entries the workbook left on the stack are neither used nor lost.
  const uint16_t kept[] = {7, 8};
  // Stands for entries that belong to the reader's owner; both must still be there at the end.
  for (uint16_t k : kept) xls_array_push(&reading_.stack(), &reading_.stack().data, &k);
  {
    PackedTree tree;
    // By count alone the addition would find two operands, 7 and 8. It must fail, because they
    // were there before this read began.
    EXPECT_EQ(reading_.Read(book_, {0x03}, nullptr, &tree.expr), generalErrUnknownError);
  }
  {
    PackedTree tree;
    ASSERT_EQ(reading_.Read(book_, Cat({Int(1), Int(2), {0x03}}), nullptr, &tree.expr), NO_ERROR);
    EXPECT_EQ(tree.expr.count, 3);
  }
  EXPECT_EQ(reading_.stack().count, 2u);
  // A small tree is copied out, so the builder keeps its block and only its count goes back to
  // zero.
  EXPECT_EQ(reading_.scratch().info.capacity, kExprScratchNodes);
  EXPECT_EQ(reading_.scratch().info.count, 0u);

  // A formula of 300 nodes or more takes the builder's block with it.
  Bytes many = Int(1);
  for (int i = 0; i < 200; ++i) many = Cat({many, Int(1), {0x03}});
  PackedTree big;
  ASSERT_EQ(reading_.Read(book_, many, nullptr, &big.expr), NO_ERROR);
  // The first integer and 200 pairs of integer and addition: 1 + 2 * 200 = 401 nodes.
  EXPECT_EQ(big.expr.count, 401);
  // The block now belongs to the tree, so the builder must have let go of it; the next read has to
  // allocate a new one.
  EXPECT_EQ(reading_.scratch().info.data, nullptr);
  PackedTree next;
  ASSERT_EQ(reading_.Read(book_, Int(5), nullptr, &next.expr), NO_ERROR);
  EXPECT_EQ(reading_.scratch().info.capacity, kExprScratchNodes);
}

// Writing.

class FormulaTokenWriting : public FormulaTokens {
 protected:
  // Reads tokens in the formula of D5 and writes them back in the context.
  Bytes RoundTrip(const Bytes& tokens, uint32_t context = XLS_WRITE_CELL, int chart = 0, const biff_formula* at = nullptr) {
    PackedTree tree;
    const biff_formula d5 = FormulaAt(4, 3);
    // A shared formula is read without a cell so that its references stay offsets; a caller can
    // override the choice with at.
    const biff_formula* cell = at != nullptr ? at : (context == XLS_WRITE_SHARED ? nullptr : &d5);
    EXPECT_EQ(reading_.Read(book_, tokens, cell, &tree.expr), NO_ERROR);
    Bytes out;
    uint32_t token_length = 0;
    // Written at D5, the cell it was read for, so relative references come back to the same
    // positions.
    EXPECT_EQ(WriteTokens(book_, sheet1_, 4, 3, &tree.expr, context, chart, &out, &token_length), NO_ERROR);
    // Holds only for formulas without extra data, so formulas with array constants cannot use this
    // helper.
    EXPECT_EQ(token_length, out.size());
    return out;
  }
};

TEST_F(FormulaTokenWriting, ParenthesesFollowPrecedence) {
  // The input has no parenthesis token; the writer adds 0x15 after the addition because the tree
  // needs it.
  EXPECT_EQ(RoundTrip(Cat({Int(1), Int(2), {0x03}, Int(3), {0x05}})), Cat({Int(1), Int(2), {0x03, 0x15}, Int(3), {0x05}}));
  EXPECT_EQ(RoundTrip(Cat({Int(1), Int(2), Int(3), {0x05, 0x03}})), Cat({Int(1), Int(2), Int(3), {0x05, 0x03}}));
  // For 1-(2-3) the right operand has the same precedence, so it needs parentheses, unlike the
  // product in the case above.
  EXPECT_EQ(RoundTrip(Cat({Int(1), Int(2), Int(3), {0x04, 0x04}})), Cat({Int(1), Int(2), Int(3), {0x04, 0x15, 0x04}}));
  EXPECT_EQ(RoundTrip(Cat({Int(1), Int(2), {0x03, 0x13}})), Cat({Int(1), Int(2), {0x03, 0x15, 0x13}}));
}

TEST_F(FormulaTokenWriting, IntegersBecomeIntOrNum) {
  EXPECT_EQ(RoundTrip(Int(700)), Int(700));
  PackedTree tree;
  // The tree is built by hand because the integer token holds 16 bits, at most 65535, and so
  // cannot bring in 70000.
  dynamic_expr_t builder;
  expr_d_init(&builder, 0);
  uint16_t index = 0;
  ASSERT_EQ(expr_d_create(&builder, EXPR_OP_CONSTANT, &index), NO_ERROR);
  expr_set_ptg_int(expr_d_from_idx(&builder, index), 70000);
  ASSERT_EQ(expr_d_to_packed_expr(&tree.expr, &builder), NO_ERROR);
  Bytes out;
  uint32_t length = 0;
  ASSERT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &length), NO_ERROR);
  // 70000 as a double, 0x40F1170000000000, low byte first.
  const Bytes num{0x1F, 0, 0, 0, 0, 0, 0x17, 0xF1, 0x40};
  EXPECT_EQ(out, num);
}

TEST_F(FormulaTokenWriting, TokenClassesByContext) {
  // =A1+1 in a cell: the reference is asked for a value.
  EXPECT_EQ(RoundTrip(Cat({Ref(0, 0, kRelBoth, 0x24), Int(1), {0x03}})), Cat({Ref(0, 0), Int(1), {0x03}}));
  // SUM(A1:A3): reference argument, value-class function.
  EXPECT_EQ(RoundTrip(Cat({Area(0, 2, 0, 0), Attr(0x10, 0)})), Cat({Area(0, 2, 0, 0, 0x25), FuncVar(1, 4)}));
  // A reference alone in a name or series keeps the reference class; in an array formula it is an array.
  EXPECT_EQ(RoundTrip(Ref(0, 0), XLS_WRITE_NAME_OR_CHART), Ref(0, 0, kRelBoth, 0x24));
  EXPECT_EQ(RoundTrip(Ref(0, 0), XLS_WRITE_ARRAY), Ref(0, 0, kRelBoth, 0x44));
  EXPECT_EQ(RoundTrip(Cat({Area(0, 2, 0, 0), Int(2), {0x05}}), XLS_WRITE_ARRAY),
            Cat({Area(0, 2, 0, 0, 0x45), Int(2), {0x05}}));
  // A direct argument of SUM keeps the reference class 0x25, as above. Here the areas are operands
  // of the multiplication, so they get 0x45 just as they do without the SUM.
  EXPECT_EQ(RoundTrip(Cat({Area(0, 2, 0, 0), Area(0, 2, 1, 1), {0x05}, Attr(0x10, 0)}), XLS_WRITE_ARRAY),
            Cat({Area(0, 2, 0, 0, 0x45), Area(0, 2, 1, 1, 0x45), {0x05}, FuncVar(1, 4)}));
  // ABS has a fixed count: ptgFunc, and a missing argument is filled in.
  EXPECT_EQ(RoundTrip(Cat({Ref(0, 0), {0x41, 0x18, 0x00}})), Cat({Ref(0, 0), {0x41, 0x18, 0x00}}));
}

TEST_F(FormulaTokenWriting, SharedContextWritesOffsets) {
  const Bytes tokens = Cat({{0x4C, 0xFF, 0xFF, 0xFF, kRelBoth}, {0x2D, 0, 0, 2, 0, 1, kRelBoth, 1, kRelBoth}, Attr(0x10, 0), {0x03}});
  const Bytes written = RoundTrip(tokens, XLS_WRITE_SHARED);
  // The offsets and the classes come back unchanged; only the sum attribute is replaced by a SUM
  // call with one argument.
  EXPECT_EQ(written, Cat({{0x4C, 0xFF, 0xFF, 0xFF, kRelBoth}, {0x2D, 0, 0, 2, 0, 1, kRelBoth, 1, kRelBoth}, FuncVar(1, 4), {0x03}}));
  PackedTree first;
  PackedTree second;
  ASSERT_EQ(reading_.Read(book_, tokens, nullptr, &first.expr), NO_ERROR);
  ASSERT_EQ(reading_.Read(book_, written, nullptr, &second.expr), NO_ERROR);
  // Two base cells, because trees with different offsets could print alike from a single one.
  for (cell_t base : {cell_t{4, 3}, cell_t{100, 7}}) {
    EXPECT_EQ(book_.Printer(base).Print(&first.expr), book_.Printer(base).Print(&second.expr));
  }
  // From D5, one up and one left is C4; zero to two rows down and one column right is E5:E7.
  EXPECT_EQ(book_.Printer({4, 3}).Print(&second.expr), "C4+SUM(E5:E7)");
}

TEST_F(FormulaTokenWriting, CellContextWritesAbsolutePositions) {
  // Relative to D5: one row up and two columns left is B4.
  const biff_formula d5 = FormulaAt(4, 3);
  // 0x4C holds offsets and 0x44 positions, so the writer has to resolve them: row 4 - 1 = 3,
  // column 3 - 2 = 1. The relative flags stay set.
  const Bytes written = RoundTrip({0x4C, 0xFF, 0xFF, 0xFE, kRelBoth}, XLS_WRITE_CELL, 0, &d5);
  EXPECT_EQ(written, Ref(3, 1));
}

TEST_F(FormulaTokenWriting, OneCellThreeDAreaIsAReferenceExceptInCharts) {
  const Bytes area{0x3B, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // Sheet2!$A$1:$A$1
  EXPECT_EQ(RoundTrip(area), Bytes({0x5A, 1, 0, 0, 0, 0, 0}));
  // The chart flag keeps the area form, even though both corners are the same cell.
  EXPECT_EQ(RoundTrip(area, XLS_WRITE_NAME_OR_CHART, 1), Bytes({0x3B, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A larger area stays an area; only its class changes, from 0x3B to 0x5B.
  EXPECT_EQ(RoundTrip({0x3B, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0}), Bytes({0x5B, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0}));
  EXPECT_EQ(RoundTrip({0x3A, 9, 0, 5, 0, 6, 0}), Bytes({0x5A, 9, 0, 5, 0, 6, 0}));
}

// What the workbook cannot resolve goes back as it was read: other programs show a reference into
// another workbook by its link and a deleted reference as #REF!, where an error constant in its place
// would lose the link or, as a function's argument, be dropped.
TEST_F(FormulaTokenWriting, OtherWorkbooksAndDeletedReferencesAreWrittenBack) {
  struct Case {
    Bytes tokens;
    uint32_t context;
    Bytes written;
  };
  // Entry 9, beyond the table, is handled in two ways: a live reference keeps the number, while a
  // deleted one is written as the error constant 1C 17, #REF!.
  const Case cases[] = {
      // An area and a cell of another workbook (entry 4), relative flags and all.
      {{0x3B, 4, 0, 1, 0, 0xFF, 0xFF, 3, 0xC0, 8, 0xC0}, XLS_WRITE_CELL, {0x5B, 4, 0, 1, 0, 0xFF, 0xFF, 3, 0xC0, 8, 0xC0}},
      {{0x3B, 4, 0, 1, 0, 2, 0, 3, 0, 3, 0}, XLS_WRITE_NAME_OR_CHART, {0x3B, 4, 0, 1, 0, 2, 0, 3, 0, 3, 0}},
      {{0x3A, 4, 0, 29, 0, 6, 0xC0}, XLS_WRITE_CELL, {0x5A, 4, 0, 29, 0, 6, 0xC0}},
      // An entry beyond the table keeps its number too.
      {{0x3B, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0}, XLS_WRITE_CELL, {0x5B, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0}},
      // Deleted references: the cell and the area token, their unused fields cleared.
      {{0x2B, 1, 2, 3, 4, 5, 6, 7, 8}, XLS_WRITE_CELL, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x2A, 1, 2, 3, 4}, XLS_WRITE_CELL, {0x4A, 0, 0, 0, 0}},
      {{0x2A, 1, 2, 3, 4}, XLS_WRITE_NAME_OR_CHART, {0x2A, 0, 0, 0, 0}},
      // A deleted cell of a named sheet keeps its entry, in the class of its place.
      {{0x3C, 1, 0, 1, 2, 3, 4}, XLS_WRITE_CELL, {0x5C, 1, 0, 0, 0, 0, 0}},
      {{0x3C, 1, 0, 1, 2, 3, 4}, XLS_WRITE_NAME_OR_CHART, {0x3C, 1, 0, 0, 0, 0, 0}},
      {{0x3C, 9, 0, 1, 2, 3, 4}, XLS_WRITE_CELL, {0x1C, 0x17}},
      {{0x5C, 1, 0, 0, 0, 0, 0, 0x41, 0x05, 0x01}, XLS_WRITE_CELL, {0x5C, 1, 0, 0, 0, 0, 0, 0x41, 0x05, 0x01}},
      // So does a deleted area of a named sheet: value class where a value is asked for, reference
      // class as SUM's argument and in a name.
      {{0x3D, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, XLS_WRITE_CELL, {0x5D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x3D, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, XLS_WRITE_NAME_OR_CHART, {0x3D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x5D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x05, 0x01},
       XLS_WRITE_CELL,
       {0x5D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x05, 0x01}},
      {{0x3D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x01, 0x04, 0x00},
       XLS_WRITE_CELL,
       {0x3D, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x01, 0x04, 0x00}},
      {{0x3D, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8}, XLS_WRITE_CELL, {0x1C, 0x17}},
      // A name of another workbook (entry 4) keeps its entry and index.
      {{0x39, 4, 0, 1, 0, 0, 0}, XLS_WRITE_CELL, {0x59, 4, 0, 1, 0, 0, 0}},
      {{0x39, 4, 0, 7, 0, 0, 0, 0x42, 0x01, 0x04, 0x00}, XLS_WRITE_CELL, {0x39, 4, 0, 7, 0, 0, 0, 0x42, 0x01, 0x04, 0x00}},
      // ERROR.TYPE(#REF!) of a deleted cell keeps its argument.
      {{0x4A, 0, 0, 0xDF, 0xA3, 0x41, 0x05, 0x01}, XLS_WRITE_CELL, {0x4A, 0, 0, 0, 0, 0x41, 0x05, 0x01}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(c.tokens, c.context), c.written) << ::testing::PrintToString(c.tokens);
  }
}

TEST_F(FormulaTokenWriting, NamesErrorsTextsAndArrays) {
  EXPECT_EQ(RoundTrip({0x23, 1, 0, 0, 0}), Bytes({0x43, 1, 0, 0, 0}));
  EXPECT_EQ(RoundTrip({0x39, 3, 0, 1, 0, 0, 0}), Bytes({0x59, 3, 0, 1, 0, 0, 0}));
  // 0x2010 does not fit in one byte, so the text stays wide.
  EXPECT_EQ(RoundTrip({0x17, 2, 1, 0x41, 0, 0x10, 0x20}), Bytes({0x17, 2, 1, 0x41, 0, 0x10, 0x20}));
  // Every character fits in one byte here, so the text is narrowed and its flag cleared. The
  // length counts characters and stays 2.
  EXPECT_EQ(RoundTrip({0x17, 2, 1, 0x41, 0, 0x42, 0}), Bytes({0x17, 2, 0, 0x41, 0x42}));
  const Bytes array = Cat({{0x60, 0, 0, 0, 0, 0, 0, 0}, Attr(0x10, 0), {0x01, 0x01, 0x00},
                           {0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x02, 1, 0, 0, 'a'},
                           {0x04, 1, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0}});
  PackedTree tree;
  // The first 12 bytes are tokens, 8 for the array and 4 for the sum attribute; the array's size
  // and items follow as extra data.
  ASSERT_EQ(reading_.Read(book_, nullptr, array, 12, nullptr, &tree.expr), NO_ERROR);
  EXPECT_EQ(book_.Printer({0, 0}).Print(&tree.expr), "SUM({1,\"a\";TRUE,#N/A})");
  Bytes out;
  uint32_t token_length = 0;
  ASSERT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &token_length), NO_ERROR);
  EXPECT_EQ(token_length, 12u);
  // The writer repeats the array's size, less one each way, inside the token. Text in an array is
  // written wide even when it would fit in single bytes, unlike a text token.
  EXPECT_EQ(out, Cat({{0x60, 1, 1, 0, 0, 0, 0, 0}, FuncVar(1, 4), {0x01, 0x01, 0x00},
                      {0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x02, 1, 0, 1, 'a', 0},
                      {0x04, 1, 0, 0, 0, 0, 0, 0, 0}, {0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(FormulaTokenWriting, ManyArgumentsKeepTheirOrder) {
  for (uint8_t count : {12, 13, 30}) {
    Bytes tokens;
    std::string text = "SUM(";
    for (uint8_t i = 0; i < count; ++i) {
      // Each argument's value is its position, so any swap changes both the text and the bytes.
      tokens = Cat({tokens, Int(i)});
      text += (i > 0 ? "," : "") + std::to_string(i);
    }
    tokens = Cat({tokens, FuncVar(count, 4)});
    EXPECT_EQ(ReadText(tokens), text + ")");
    EXPECT_EQ(RoundTrip(tokens), tokens);
  }
}

TEST_F(FormulaTokenWriting, SharedReferenceWritesItsAnchor) {
  PackedTree body;
  ASSERT_EQ(reading_.Read(book_, Int(1), nullptr, &body.expr), NO_ERROR);
  // The anchor is C8, while the cell read and written below is C10.
  book_.AddShared(sheet1_, 7, 2, false, body.expr);
  body.expr = {};
  const biff_formula cell = FormulaAt(9, 2);
  PackedTree tree;
  ASSERT_EQ(reading_.Read(book_, sheet1_, {0x01, 7, 0, 2, 0}, 5, &cell, &tree.expr), NO_ERROR);
  Bytes out;
  uint32_t length = 0;
  ASSERT_EQ(WriteTokens(book_, sheet1_, 9, 2, &tree.expr, XLS_WRITE_CELL, 0, &out, &length), NO_ERROR);
  // The token must hold the anchor's 7 and 2, not the cell's own row 9, or a later read would find
  // no shared formula.
  EXPECT_EQ(out, Bytes({0x01, 7, 0, 2, 0}));
}

TEST_F(FormulaTokenWriting, TooSmallABufferIsAnErrorNotAnOverrun) {
  PackedTree tree;
  ASSERT_EQ(reading_.Read(book_, Cat({Str("hello"), Str("world"), {0x08}}), nullptr, &tree.expr), NO_ERROR);
  // The fill byte makes any write past the stated capacity visible.
  std::vector<uint8_t> buffer(32, 0xEE);
  uint32_t token_length = 0;
  uint32_t total = 0;
  // Each text takes 3 + 5 bytes and the concatenation one, 17 in all, so a capacity of 10 ends
  // inside the second text. The call with 17 below shows that an exact fit is accepted.
  EXPECT_EQ(expr_write_formula(book_.links(), buffer.data(), 10, &token_length, &total, sheet1_, 0, 0, &tree.expr,
                               XLS_WRITE_CELL, 0),
            generalErrUnknownError);
  for (size_t i = 10; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
  EXPECT_EQ(expr_write_formula(book_.links(), buffer.data(), 17, &token_length, &total, sheet1_, 0, 0, &tree.expr,
                               XLS_WRITE_CELL, 0),
            NO_ERROR);
  EXPECT_EQ(token_length, 17u);
}

TEST_F(FormulaTokenWriting, MalformedTreesAreRefused) {
  PackedTree tree;
  ASSERT_EQ(reading_.Read(book_, Cat({Int(1), Int(2), {0x03}}), nullptr, &tree.expr), NO_ERROR);
  Bytes out;
  uint32_t length = 0;
  // Node 2 is the addition, as the tokens put it after its operands in nodes 0 and 1.
  tree.expr.nodes[2].binary.right = 9;  // no such node
  EXPECT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &length), generalErrNULLPointer);
  // A node that is its own operand must end in an error, not in an endless walk.
  tree.expr.nodes[2].binary.right = 2;  // itself
  EXPECT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &length), generalErrUnknownError);
  // With the link restored the same tree writes again, so the refusals came from the links alone.
  tree.expr.nodes[2].binary.right = 1;
  EXPECT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &length), NO_ERROR);
}

TEST_F(FormulaTokenWriting, DeepTreesAreWrittenWithoutRecursion) {
  Bytes tokens = Int(1);
  // 3000 negations nested in one another, deep enough to strain a writer that calls itself once
  // per level.
  tokens.insert(tokens.end(), 3000, 0x13);
  PackedTree tree;
  ASSERT_EQ(reading_.Read(book_, tokens, nullptr, &tree.expr), NO_ERROR);
  Bytes out;
  uint32_t length = 0;
  ASSERT_EQ(WriteTokens(book_, sheet1_, 0, 0, &tree.expr, XLS_WRITE_CELL, 0, &out, &length, 20000), NO_ERROR);
  // A negation inside a negation is put in parentheses; the outermost is not.
  Bytes expected = Int(1);
  // The expected length is 3 + 2 * 2999 + 1 = 6002 bytes.
  for (int i = 0; i < 2999; ++i) expected.insert(expected.end(), {0x13, 0x15});
  expected.push_back(0x13);
  EXPECT_TRUE(out == expected);
}

TEST(FormulaRecordTokens, TokenLengthIsCheckedAgainstTheBody) {
  // A FORMULA body: 22 bytes of fixed fields, with the token length at offset 20, then three token
  // bytes and one byte of extra data.
  std::vector<uint8_t> body(22, 0);
  body.insert(body.end(), {0x1E, 5, 0, 0xAA});
  body[20] = 3;
  const uint8_t* tokens = nullptr;
  uint32_t length = 0;
  uint32_t available = 0;
  ASSERT_EQ(expr_record_tokens(kBiffFormulaOpcode, body.data(), 26, &tokens, &length, &available), NO_ERROR);
  EXPECT_EQ(tokens, body.data() + 22);
  EXPECT_EQ(length, 3u);
  // Counts everything after the fixed fields, 26 - 22, so the extra data is included.
  EXPECT_EQ(available, 4u);
  // Five token bytes are claimed but only four remain.
  body[20] = 5;
  EXPECT_EQ(expr_record_tokens(kBiffFormulaOpcode, body.data(), 26, &tokens, &length, &available),
            generalErrUnknownError);
  // With 21 bytes the body ends inside the fixed fields, before the length word is complete.
  EXPECT_EQ(expr_record_tokens(kBiffFormulaOpcode, body.data(), 21, &tokens, &length, &available),
            generalErrUnknownError);
  EXPECT_EQ(expr_record_tokens(kBiffSharedFormulaOpcode, body.data(), 9, &tokens, &length, &available),
            generalErrUnknownError);
  // In an ARRAY record the length stands at offset 12 and the tokens start at 14, which leaves 26
  // - 14 = 12 bytes.
  body[12] = 2;
  ASSERT_EQ(expr_record_tokens(kBiffArrayOpcode, body.data(), 26, &tokens, &length, &available), NO_ERROR);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(available, 12u);
  // A record type that is not handled gives a parameter error, distinct from the code for a
  // damaged body.
  EXPECT_EQ(expr_record_tokens(0x0018, body.data(), 26, &tokens, &length, &available), generalErrInvalidParameter);
}

}  // namespace
