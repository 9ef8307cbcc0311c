/*
 * Checks the formula evaluator by building small trees, storing them as cells and comparing the
 * result, shown as text, with a fixed string. Most tests fill a CellStore, build with TreeBuilder
 * and call Evaluate, which packs the tree into a cell and recalculates it; EvaluateAsArray takes
 * the same path but evaluates the root node in array mode. Others call the recalculation and range
 * functions directly to see return codes and stored results. In the expected strings err0 is
 * #NULL!, err7 #DIV/0!, err15 #VALUE!, err23 #REF!, err29 #NAME? and err42 #N/A. Rows and columns
 * count from 0, so row 2, column 3 is D3.
 */
#include <gtest/gtest.h>

#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"

namespace {

using eval_test::CellStore;
using eval_test::Sheet;
using eval_test::Show;
using eval_test::TreeBuilder;

// Function numbers as the function table knows them; Func writes them into the node unchanged.
constexpr int32_t kSum = 4;
constexpr int32_t kCombin = 276;  // a row without an evaluator
constexpr int32_t kIf = 1;

// Evaluates the tree built so far as the formula of (sheet 0, row, column) and returns its result.
std::string Evaluate(CellStore* store, TreeBuilder* tree, int32_t row = 9, int32_t column = 9) {
  // The formula replaces whatever the cell held and leaves the builder empty, so a tree can be
  // evaluated only once. The default position J10 lies outside the data the tests fill, which
  // keeps a formula from reading itself.
  xls_value_t* cell = store->PutFormula(Sheet(0), row, column, tree);
  xls_recalc_env env = store->Env(Sheet(0), row, column);
  EXPECT_EQ(expr_recalc(&env, cell), NO_ERROR);
  // Both counters must be back at 0 however the evaluation ended, with a value or with an error; a
  // level left open would eat into the depth allowed to the next formula run with the same
  // environment.
  EXPECT_EQ(env.depth, 0u);
  EXPECT_EQ(env.name_depth, 0u);
  return Show(*cell);
}

TEST(ExprEval, ArithmeticAndComparisonTable) {
  struct Case {
    uint32_t op;
    double left;
    double right;
    const char* expected;
  };
  const Case cases[] = {
      {EXPR_OP_ADD, 2, 3, "5"},      {EXPR_OP_SUB, 2, 3, "-1"},     {EXPR_OP_MUL, 2, 3, "6"},
      {EXPR_OP_DIV, 3, 2, "1.5"},    {EXPR_OP_DIV, 1, 0, "err7"},   {EXPR_OP_POW, 2, 10, "1024"},
      {EXPR_OP_EQ, 2, 2, "TRUE"},    {EXPR_OP_GT, 2, 3, "FALSE"},   {EXPR_OP_LT, 2, 3, "TRUE"},
      {EXPR_OP_GE, 3, 3, "TRUE"},    {EXPR_OP_LE, 4, 3, "FALSE"},   {EXPR_OP_NE, 4, 3, "TRUE"},
  };
  for (const Case& c : cases) {
    CellStore store;
    TreeBuilder tree;
    // C++ leaves open which of the two Number calls runs first, so node order may differ, but the
    // returned indexes keep left and right apart and the operator still comes last.
    tree.Binary(c.op, tree.Number(c.left), tree.Number(c.right));
    EXPECT_EQ(Evaluate(&store, &tree), c.expected) << "op " << c.op;
  }
}

TEST(ExprEval, ReferencesAcrossSheetsAndRelative) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 4);
  store.PutNumber(Sheet(1), 2, 3, 10);
  TreeBuilder tree;
  // A1 + Sheet2!D3 * (the cell one row up from the formula)
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, 0),
              tree.Binary(EXPR_OP_MUL, tree.Ref(2, 3, Sheet(1)), tree.RelRef(-1, 0)));
  // Filled after the tree is built, which is fine because cells are read only at recalculation.
  // The formula sits at row 5, column 2, so the relative reference finds this 0.5: 4 + 10 * 0.5 =
  // 9.
  store.PutNumber(Sheet(0), 4, 2, 0.5);
  EXPECT_EQ(Evaluate(&store, &tree, 5, 2), "9");
}

// A1 is never filled. What its emptiness turns into depends on who asks: integer 0 as a whole
// result, equal to "" in a comparison, and no characters at all when joined to text.
TEST(ExprEval, EmptyCellsAndKeepEmpty) {
  CellStore store;
  {
    TreeBuilder tree;
    tree.Ref(0, 0);
    EXPECT_EQ(Evaluate(&store, &tree), "i0");  // a reference to an empty cell is 0
  }
  {
    TreeBuilder tree;
    tree.Binary(EXPR_OP_EQ, tree.Ref(0, 0), tree.Text(""));
    EXPECT_EQ(Evaluate(&store, &tree), "TRUE");  // comparison keeps the emptiness
  }
  {
    TreeBuilder tree;
    tree.Binary(EXPR_OP_CONCAT, tree.Text("a"), tree.Ref(0, 0));
    EXPECT_EQ(Evaluate(&store, &tree), "'a'");
  }
}

TEST(ExprEval, ErrorsPropagateAndSkipTheRightOperand) {
  CellStore store;
  store.PutNumber(Sheet(0), 1, 1, 1);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Binary(EXPR_OP_DIV, tree.Number(1), tree.Number(0)), tree.Ref(1, 1));
  // The left side is 1/0, so B2 must not be read at all. The error alone would not prove that,
  // since it would win even if both sides were evaluated; the read counter does.
  const int before = store.reads;
  EXPECT_EQ(Evaluate(&store, &tree), "err7");
  EXPECT_EQ(store.reads, before);
  TreeBuilder tree2;
  // The mirror case: the left operand is a good number, so the right one is evaluated and its
  // error becomes the result, in a comparison as in arithmetic.
  tree2.Binary(EXPR_OP_LT, tree2.Ref(1, 1), tree2.Binary(EXPR_OP_DIV, tree2.Number(1), tree2.Number(0)));
  EXPECT_EQ(Evaluate(&store, &tree2), "err7");
}

// Binary operators take their operands left to right: a left error wins over a right one, and a
// left text that is no number ends arithmetic with #VALUE! before the right operand is looked at.
// Operands in A1:A7: 2, "abc", "3", TRUE, nothing, #DIV/0!, #N/A.
TEST(ExprEval, OperandsLeftToRightTruthTable) {
  // A5 is left out on purpose to act as the empty operand. In arithmetic TRUE counts as 1, nothing
  // as 0 and "3" as 3, so the first addition row reads 2+2, 2+"abc", 2+"3", 2+TRUE, 2+nothing and
  // the two errors.
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 2);
  store.PutText(Sheet(0), 1, 0, "abc");
  store.PutText(Sheet(0), 2, 0, "3");
  xls_value_bool(store.Put(Sheet(0), 3, 0), 1);
  xls_value_error(store.Put(Sheet(0), 5, 0), BIFF_ERR_DIV0);
  xls_value_error(store.Put(Sheet(0), 6, 0), BIFF_ERR_NA);
  struct Case {
    uint32_t op;
    // Results are joined by single spaces in the order A1 to A7, so a failure shows the whole row
    // at once.
    const char* by_left[7];  // one row per left operand: its results against the seven right operands
  };
  // Comparison does not turn text into numbers: any number sorts before any text and any text
  // before a boolean, so 2<"3" and "3"<"abc" are TRUE while "abc"<2 is FALSE. Unlike addition,
  // "abc"<#DIV/0! goes on to the right operand and gives err7, where "abc"+#DIV/0! stops at err15.
  // Dividing by the empty cell is a division by zero.
  const Case cases[] = {
      {EXPR_OP_ADD, {"4 err15 5 3 2 err7 err42", "err15 err15 err15 err15 err15 err15 err15",
                     "5 err15 6 4 3 err7 err42", "3 err15 4 2 1 err7 err42", "2 err15 3 1 0 err7 err42",
                     "err7 err7 err7 err7 err7 err7 err7", "err42 err42 err42 err42 err42 err42 err42"}},
      {EXPR_OP_DIV, {"1 err15 0.6666666666666666 2 err7 err7 err42", "err15 err15 err15 err15 err15 err15 err15",
                     "1.5 err15 1 3 err7 err7 err42", "0.5 err15 0.3333333333333333 1 err7 err7 err42",
                     "0 err15 0 0 err7 err7 err42", "err7 err7 err7 err7 err7 err7 err7",
                     "err42 err42 err42 err42 err42 err42 err42"}},
      {EXPR_OP_CONCAT, {"'22' '2abc' '23' '2TRUE' '2' err7 err42", "'abc2' 'abcabc' 'abc3' 'abcTRUE' 'abc' err7 err42",
                        "'32' '3abc' '33' '3TRUE' '3' err7 err42", "'TRUE2' 'TRUEabc' 'TRUE3' 'TRUETRUE' 'TRUE' err7 err42",
                        "'2' 'abc' '3' 'TRUE' '' err7 err42", "err7 err7 err7 err7 err7 err7 err7",
                        "err42 err42 err42 err42 err42 err42 err42"}},
      {EXPR_OP_LT, {"FALSE TRUE TRUE TRUE FALSE err7 err42", "FALSE FALSE FALSE TRUE FALSE err7 err42",
                    "FALSE TRUE FALSE TRUE FALSE err7 err42", "FALSE FALSE FALSE FALSE FALSE err7 err42",
                    "TRUE TRUE TRUE TRUE FALSE err7 err42", "err7 err7 err7 err7 err7 err7 err7",
                    "err42 err42 err42 err42 err42 err42 err42"}},
  };
  for (const Case& c : cases) {
    for (int32_t left = 0; left < 7; ++left) {
      std::string row;
      for (int32_t right = 0; right < 7; ++right) {
        TreeBuilder tree;
        // Single references rather than areas, so the position of the formula plays no part in the
        // outcome.
        tree.Binary(c.op, tree.Ref(left, 0), tree.Ref(right, 0));
        row += (right == 0 ? "" : " ") + Evaluate(&store, &tree);
      }
      EXPECT_EQ(row, c.by_left[left]) << "op " << c.op << ", left operand A" << left + 1;
    }
  }
}

TEST(ExprEval, UnaryOperatorsTable) {
  struct Case {
    uint32_t op;
    const char* text;  // null: the number 4
    const char* expected;
  };
  // Plus hands its operand on untouched, so "abc" stays text, while negation and percent need a
  // number: "50" becomes 0.5 and "abc" gives err15.
  const Case cases[] = {
      {EXPR_OP_NEGATE, "3", "-3"},     {EXPR_OP_NEGATE, "abc", "err15"}, {EXPR_OP_PLUS, "abc", "'abc'"},
      {EXPR_OP_PERCENT, "50", "0.5"},  {EXPR_OP_NEGATE, nullptr, "-4"},  {EXPR_OP_PERCENT, nullptr, "0.04"},
  };
  for (const Case& c : cases) {
    CellStore store;
    TreeBuilder tree;
    tree.Unary(c.op, c.text == nullptr ? tree.Number(4) : tree.Text(c.text));
    EXPECT_EQ(Evaluate(&store, &tree), c.expected);
  }
  CellStore store;
  TreeBuilder tree;
  // A left-out argument is not an empty value: negating it gives #VALUE!, not 0.
  tree.Unary(EXPR_OP_NEGATE, tree.Add(EXPR_OP_MISSING_ARG));
  EXPECT_EQ(Evaluate(&store, &tree), "err15");
}

// Evaluates the tree built so far as an array formula's at (sheet 0, row, column).
std::string EvaluateAsArray(CellStore* store, TreeBuilder* tree, int32_t row = 9, int32_t column = 9) {
  // The formula is stored only to get a packed tree at a position; evaluation then starts at the
  // root instead of going through expr_recalc, because the array flag has to be passed in. The
  // result goes to a local value and the cell's stored result is not used.
  xls_value_t* cell = store->PutFormula(Sheet(0), row, column, tree);
  xls_recalc_env env = store->Env(Sheet(0), row, column);
  const xls_packed_expr_t* packed = &cell->formula.expr;
  xls_value_t result{};
  // The root is the last node, so the tree must hold at least one.
  EXPECT_EQ(expr_eval_node(&env, packed, &packed->nodes[packed->count - 1], &result, EXPR_EVAL_ARRAY), NO_ERROR);
  // The text is made before the result is freed, since an array is still read while it is shown.
  const std::string shown = Show(result);
  xls_free_value(&result);
  return shown;
}

// Where one value is expected, a range gives the cell in the formula's row (one column) or column
// (one row); a range of which the formula sees no one cell gives #VALUE!. An array formula sees the
// whole range.
TEST(ExprEval, RangesWhereOneValueIsExpectedTable) {
  // One store serves all cases. Every formula cell lies outside the ranges it refers to, and none
  // of the leftover formulas falls inside a range that a later case reads.
  CellStore store;
  for (int32_t row = 0; row < 5; ++row) {
    store.PutNumber(Sheet(0), row, 0, row + 1);       // A1:A5 1..5
    store.PutNumber(Sheet(0), row, 1, 10 * (row + 1));  // B1:B5 10..50
    store.PutNumber(Sheet(1), row, 0, 100 + row);     // Sheet2!A1:A5 100..104
  }
  store.PutNumber(Sheet(0), 7, 2, 7);  // C8:E8 7, empty, 9
  store.PutNumber(Sheet(0), 7, 4, 9);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each case gets a
    // fresh builder and its last added node becomes the formula.
    uint16_t (*build)(TreeBuilder* t);
    int32_t row;
    int32_t column;
    const char* expected;
  };
  // Case names use sheet rows from 1 while the two position fields count from 0. "In row 3" is row
  // 2, where the range gives A3 = 3 and adding 1 makes 4; row 8 lies below A5 and gives err15.
  // A1:B5 is neither one row nor one column, so no position helps. C8:E8 is picked by column: D8
  // is empty and shows as i0.
  const Case cases[] = {
      {"=A1:A5+1 in row 3", [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Area(0, 0, 4, 0), t->Number(1)); },
       2, 5, "4"},
      {"=A1:A5+1 in row 9", [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Area(0, 0, 4, 0), t->Number(1)); },
       8, 5, "err15"},
      {"=A1:A5 in row 4", [](TreeBuilder* t) { return t->Area(0, 0, 4, 0); }, 3, 5, "4"},
      {"=A1:A5 in row 9", [](TreeBuilder* t) { return t->Area(0, 0, 4, 0); }, 8, 5, "err15"},
      {"=A1:B5 in row 2", [](TreeBuilder* t) { return t->Area(0, 0, 4, 1); }, 1, 5, "err15"},
      {"=C8:E8 in column D", [](TreeBuilder* t) { return t->Area(7, 2, 7, 4); }, 0, 3, "i0"},
      {"=C8:E8*2 in column E", [](TreeBuilder* t) { return t->Binary(EXPR_OP_MUL, t->Area(7, 2, 7, 4), t->Number(2)); },
       0, 4, "18"},
      {"=C8:E8 in column G", [](TreeBuilder* t) { return t->Area(7, 2, 7, 4); }, 0, 6, "err15"},
      {"=A1:A5*B1:B5 in row 2",
       [](TreeBuilder* t) { return t->Binary(EXPR_OP_MUL, t->Area(0, 0, 4, 0), t->Area(0, 1, 4, 1)); }, 1, 5, "40"},
      {"=-A1:A5 in row 5", [](TreeBuilder* t) { return t->Unary(EXPR_OP_NEGATE, t->Area(0, 0, 4, 0)); }, 4, 5, "-5"},
      {"=A1:A5=3 in row 3", [](TreeBuilder* t) { return t->Binary(EXPR_OP_EQ, t->Area(0, 0, 4, 0), t->Number(3)); },
       2, 5, "TRUE"},
      {"=A1:A5&\"x\" in row 1", [](TreeBuilder* t) { return t->Binary(EXPR_OP_CONCAT, t->Area(0, 0, 4, 0), t->Text("x")); },
       0, 5, "'1x'"},
      {"=Sheet2!A1:A5+1 in row 2",
       [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Area(0, 0, 4, 0, Sheet(1)), t->Number(1)); }, 1, 5, "102"},
      {"=Sheet1:Sheet2!A1:A5 in row 2", [](TreeBuilder* t) { return t->Area(0, 0, 4, 0, Sheet(0), Sheet(1)); }, 1, 5,
       "err15"},
      {"deleted sheet", [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Area(0, 0, 4, 0, XLS_SHEET_DELETED), t->Number(1)); },
       1, 5, "err23"},
      {"=SUM(A1:A5) takes the whole range",
       [](TreeBuilder* t) { return t->Func(kSum, {t->Area(0, 0, 4, 0)}); }, 8, 5, "15"},
  };
  for (const Case& c : cases) {
    // The position matters here, unlike in most other tests, so it is passed along with the tree.
    TreeBuilder tree;
    c.build(&tree);
    EXPECT_EQ(Evaluate(&store, &tree, c.row, c.column), c.expected) << c.name;
  }
}

TEST(ExprEval, ArrayFormulasSeeWholeRanges) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 1);
  store.PutNumber(Sheet(0), 1, 0, 2);
  {
    TreeBuilder tree;
    // A3 is inside the range but never filled; it takes part as 0, which gives the third element 0
    // + 1 = 1.
    tree.Binary(EXPR_OP_ADD, tree.Area(0, 0, 2, 0), tree.Number(1));
    EXPECT_EQ(EvaluateAsArray(&store, &tree), "{2,3,1}");
  }
  {
    TreeBuilder tree;
    // In array mode an area on another sheet ends in err23, although the ordinary evaluation of
    // =Sheet2!A1:A5+1 above picks one cell and succeeds.
    tree.Binary(EXPR_OP_ADD, tree.Area(0, 0, 1, 0, Sheet(1)), tree.Number(1));
    EXPECT_EQ(EvaluateAsArray(&store, &tree), "err23");
  }
}

// Names that hold ranges: =A+B takes the cells in the formula's row; INDEX(A+B,1,2) in an array
// formula sees the whole arrays.
TEST(ExprEval, NamesHoldingRanges) {
  constexpr int32_t kIndex = 29;
  CellStore store;
  for (int32_t c = 0; c < 3; ++c) {
    store.PutNumber(Sheet(0), 0, c, c + 1);        // A1:C1 1, 2, 3
    store.PutNumber(Sheet(0), 1, c, 10 * (c + 1));  // A2:C2 10, 20, 30
  }
  xls_expr_named_t first{};
  xls_expr_named_t second{};
  {
    TreeBuilder name_tree;
    name_tree.Area(0, 0, 0, 2);
    // Packing empties the builder, so the next Area starts the tree of the second name.
    name_tree.Pack(&first.expr);
    name_tree.Area(1, 0, 1, 2);
    name_tree.Pack(&second.expr);
  }
  {
    TreeBuilder tree;
    // Both names hold a single row, so the cell is picked by the formula's column: column 1 gives
    // B1 + B2 = 2 + 20 = 22. Column 7 lies beside both ranges and gives err15.
    tree.Binary(EXPR_OP_ADD, tree.Name(&first), tree.Name(&second));
    EXPECT_EQ(Evaluate(&store, &tree, 5, 1), "22");
    TreeBuilder outside;
    outside.Binary(EXPR_OP_ADD, outside.Name(&first), outside.Name(&second));
    EXPECT_EQ(Evaluate(&store, &outside, 5, 7), "err15");
  }
  {
    TreeBuilder tree;
    // At column 7 a single-cell pick would fail, as just shown. In array mode the sum is
    // {11,22,33} instead, and INDEX takes row 1, column 2 of it.
    tree.Func(kIndex, {tree.Binary(EXPR_OP_ADD, tree.Name(&first), tree.Name(&second)), tree.Number(1), tree.Number(2)});
    EXPECT_EQ(EvaluateAsArray(&store, &tree, 5, 7), "22");
  }
  // The trees belong to the names, not to the formulas that mention them, so they are freed here,
  // after the last evaluation that follows the names.
  expr_free(&first.expr, 1);
  expr_free(&second.expr, 1);
}

TEST(ExprEval, RangeAndIntersectionOperators) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 7);
  store.PutNumber(Sheet(0), 2, 2, 8);
  {
    TreeBuilder tree;
    // A1:B2 and D4:E5 share no cell.
    tree.Binary(EXPR_OP_INTERSECT, tree.Area(0, 0, 1, 1), tree.Area(3, 3, 4, 4));
    EXPECT_EQ(Evaluate(&store, &tree), "err0");  // #NULL!
  }
  {
    TreeBuilder tree;
    // A1:E5 and C3:G3 share C3:E3, a single row, so the formula in column 2 picks C3 = 8.
    tree.Binary(EXPR_OP_INTERSECT, tree.Area(0, 0, 4, 4), tree.Area(2, 2, 2, 6));
    EXPECT_EQ(Evaluate(&store, &tree, 9, 2), "8");
  }
  {
    TreeBuilder tree;
    // The operands come in the wrong order, A3:A4 before A1, yet the result spans A1:A4: in row 0
    // the formula picks A1 = 7, which A3:A4 alone would not contain.
    tree.Binary(EXPR_OP_RANGE, tree.Area(2, 0, 3, 0), tree.Area(0, 0, 0, 0));
    EXPECT_EQ(Evaluate(&store, &tree, 0, 9), "7");
  }
  {
    // =SUM(Sheet2!A1:Sheet2!A3): the range operator between two references that name their sheet.
    store.PutNumber(Sheet(1), 0, 0, 1);
    store.PutNumber(Sheet(1), 2, 0, 4);
    TreeBuilder tree;
    // A2 of that sheet is never filled and adds nothing, so the sum is 1 + 4 = 5.
    tree.Func(kSum, {tree.Binary(EXPR_OP_RANGE, tree.Ref(0, 0, Sheet(1)), tree.Ref(2, 0, Sheet(1)))});
    EXPECT_EQ(Evaluate(&store, &tree), "5");
  }
  {
    TreeBuilder tree;
    // From row 5, column 5 the relative end lands on row 2, column 2, which makes the range A1:C3
    // with 7 + 8 = 15. The formulas left by the earlier blocks lie outside it.
    tree.Func(kSum, {tree.Binary(EXPR_OP_RANGE, tree.Ref(0, 0), tree.RelRef(-3, -3))});
    EXPECT_EQ(Evaluate(&store, &tree, 5, 5), "15");
  }
  {
    TreeBuilder tree;
    // A number is no reference, so no range can be formed and the result is err23 rather than
    // #VALUE!.
    tree.Binary(EXPR_OP_RANGE, tree.Area(2, 2, 3, 3), tree.Number(1));
    EXPECT_EQ(Evaluate(&store, &tree), "err23");
  }
}

TEST(ExprEval, FunctionCalls) {
  CellStore store;
  {
    TreeBuilder tree;
    tree.Func(kSum, {tree.Number(1), tree.Number(2)});
    EXPECT_EQ(Evaluate(&store, &tree), "3");
  }
  {
    TreeBuilder tree;
    // The function is known to the table but has nothing to compute it; the outcome is an error
    // value in the cell, not a failed recalculation.
    tree.Func(kCombin, {tree.Number(4), tree.Number(2)});
    EXPECT_EQ(Evaluate(&store, &tree), "err" + std::to_string(BIFF_ERR_NO_EVALUATOR));  // no handler: #ERR!
  }
  {
    TreeBuilder tree;
    tree.Func(kIf, {tree.Number(1), tree.Number(2), tree.Number(3), tree.Number(4)});
    EXPECT_EQ(Evaluate(&store, &tree), "err15");  // more arguments than the table allows
  }
  {
    TreeBuilder tree;
    // A number outside the table ends the same way as a row without an evaluator. This is also the
    // one call built without arguments.
    tree.Func(9999, {});
    EXPECT_EQ(Evaluate(&store, &tree), "err" + std::to_string(BIFF_ERR_NO_EVALUATOR));
  }
}

TEST(ExprEval, NamesResolveAgainstTheCurrentCell) {
  CellStore store;
  store.PutNumber(Sheet(0), 3, 3, 21);
  xls_expr_named_t named{};
  {
    TreeBuilder name_tree;
    // The offset inside the name counts from the cell that uses the name: used at row 4, column 3
    // it reads row 3, column 3, so the result is 21 * 2 = 42.
    name_tree.Binary(EXPR_OP_MUL, name_tree.RelRef(-1, 0), name_tree.Number(2));
    name_tree.Pack(&named.expr);
  }
  TreeBuilder tree;
  tree.Name(&named);
  EXPECT_EQ(Evaluate(&store, &tree, 4, 3), "42");
  // A name whose tree was never filled gives #NAME?, the same error a name that refers to itself
  // ends in.
  xls_expr_named_t without{};
  TreeBuilder tree2;
  tree2.Name(&without);
  EXPECT_EQ(Evaluate(&store, &tree2), "err29");
  expr_free(&named.expr, 1);
}

TEST(ExprEval, SelfReferringNamesEndWithNameError) {
  CellStore store;
  // Direct: N = N + 1.
  xls_expr_named_t self{};
  {
    TreeBuilder name_tree;
    // The node takes the address of the name before the name has a tree; packing into that same
    // name closes the loop.
    name_tree.Binary(EXPR_OP_ADD, name_tree.Name(&self), name_tree.Number(1));
    name_tree.Pack(&self.expr);
  }
  TreeBuilder tree;
  tree.Name(&self);
  EXPECT_EQ(Evaluate(&store, &tree), "err29");
  // Through another name: P = -Q, Q = P.
  xls_expr_named_t p{};
  xls_expr_named_t q{};
  {
    TreeBuilder name_tree;
    // Q has no tree yet when P is built; only its address is needed. Once both are packed,
    // following either name leads back to it.
    name_tree.Unary(EXPR_OP_NEGATE, name_tree.Name(&q));
    name_tree.Pack(&p.expr);
    name_tree.Name(&p);
    name_tree.Pack(&q.expr);
  }
  TreeBuilder tree2;
  // The error arises inside the name and must pass through both the negation and the join to
  // become the result.
  tree2.Binary(EXPR_OP_CONCAT, tree2.Name(&p), tree2.Text("x"));
  EXPECT_EQ(Evaluate(&store, &tree2), "err29");
  // Each name's tree is freed once; the loop between P and Q lies only in the pointers.
  expr_free(&self.expr, 1);
  expr_free(&p.expr, 1);
  expr_free(&q.expr, 1);
}

TEST(ExprEval, DamagedTreesGiveErrorsNotCrashes) {
  CellStore store;
  {
    TreeBuilder tree;  // an operand that points forward at its own node
    const uint16_t one = tree.Number(1);
    const uint16_t add = tree.Add(EXPR_OP_ADD);
    // Written by hand because Binary adds its node itself and so cannot be given that node's own
    // index. Operands must lie before the node that uses them; here the addition has index 1 and
    // names 1 as its right operand.
    expr_set_ptg_binary_family(tree.Node(add), EXPR_OP_ADD, one, add);
    EXPECT_EQ(Evaluate(&store, &tree), "err15");
  }
  {
    TreeBuilder tree;  // deeper than the bound
    // A thousand nested negations, well past kExprEvalMaxDepth, which the shared formula table
    // further down puts at 512. The evaluator must stop at the bound with an error value, not
    // recurse to the bottom.
    uint16_t node = tree.Number(1);
    for (int i = 0; i < 1000; ++i) {
      node = tree.Unary(EXPR_OP_NEGATE, node);
    }
    EXPECT_EQ(Evaluate(&store, &tree), "err15");
  }
}

TEST(ExprEval, RecalcLeavesNonFormulasAndUnparsedTextAlone) {
  CellStore store;
  xls_recalc_env env = store.Env(Sheet(0), 0, 0);
  xls_value_t number{};
  xls_value_double(&number, 5);
  EXPECT_EQ(expr_recalc(&env, &number), NO_ERROR);
  EXPECT_EQ(Show(number), "5");
  // This formula carries its text but no tree, so there is nothing to compute: recalculation
  // succeeds and the stored 3 stays.
  xls_value_t unparsed{};
  xls_basic_value_t cached{};
  cached.type = XLS_VALUE_INTEGER;
  cached.integer = 3;
  const std::vector<unsigned short> text = calc_test::Wide("A1+1");
  ASSERT_EQ(xls_create_unparsed_expr_value(&unparsed, &cached, text.data(), 0), NO_ERROR);
  EXPECT_EQ(expr_recalc(&env, &unparsed), NO_ERROR);
  EXPECT_EQ(Show(unparsed), "i3");
  xls_free_value(&unparsed);
}

TEST(ExprEval, RangeResolutionAcrossSheets) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 1);
  store.PutNumber(Sheet(1), 0, 1, 2);
  store.PutNumber(Sheet(2), 0, 0, 3);
  xls_recalc_env env = store.Env(Sheet(0), 5, 5);
  // Three kinds of argument in one call: a range over three sheets, a plain integer and a range on
  // a deleted sheet.
  xls_value_t args[3]{};
  xls_range_ref_t range{};
  range.first = {Sheet(0), 0, 0, 0, 0};
  range.second = {Sheet(2), 0, 1, 0, 0};
  ASSERT_EQ(xls_value_range(&args[0], &range), NO_ERROR);
  xls_value_long(&args[1], 9);
  // The same local range is changed and used again, which the first argument does not notice; it
  // still resolves over all three sheets.
  range.first.sheet = XLS_SHEET_DELETED;
  ASSERT_EQ(xls_value_range(&args[2], &range), NO_ERROR);
  xls_value_t* out = nullptr;
  int count = 0;
  ASSERT_EQ(xls_expr_range_resolv(&env, args, 3, &out, &count), NO_ERROR);
  std::string shown;
  for (int i = 0; i < count; ++i) {
    shown += Show(out[i]) + " ";
  }
  // The range A1:B1 is listed sheet by sheet, with a place for every empty cell: "1 empty", "empty
  // 2", "3 empty". The integer passes through as one value, and the deleted sheet becomes one
  // error value instead of failing the call: 6 + 1 + 1 = 8 values.
  EXPECT_EQ(shown, "1 empty empty 2 3 empty i9 err23 ");
  xls_free_value_array(out, count);
  // Last sheet before the first: no sheets.
  range.first = {Sheet(2), 0, 0, 0, 0};
  range.second = {Sheet(0), 0, 0, 0, 0};
  // The slot is about to be overwritten, so the range it holds is freed first.
  xls_free_value(&args[0]);
  ASSERT_EQ(xls_value_range(&args[0], &range), NO_ERROR);
  ASSERT_EQ(xls_expr_range_resolv(&env, args, 1, &out, &count), NO_ERROR);
  EXPECT_EQ(count, 0);
  xls_free_value_array(out, count);
  for (auto& arg : args) {
    xls_free_value(&arg);
  }
}

TEST(ExprEval, ValueByRowAndColumnRunsAcrossSheets) {
  CellStore store;
  store.PutNumber(Sheet(1), 3, 1, 11);
  xls_recalc_env env = store.Env(Sheet(0), 0, 0);
  // Three rows by two columns, A3:B5, on each of two sheets.
  xls_range_ref_t range{};
  range.first = {Sheet(0), 2, 0, 0, 0};
  range.second = {Sheet(1), 4, 1, 0, 0};
  xls_value_t cell{};
  // Here the first index counts columns, running on from sheet to sheet, and the second counts
  // rows. Column 3 at a width of 2 is the second sheet's column 1, and row 1 from row 2 is row 3,
  // where the 11 lies.
  EXPECT_EQ(xls_get_value_from_range_by_row_col(&cell, &range, 3, 1, &env), NO_ERROR);
  EXPECT_EQ(Show(cell), "11");
  xls_free_value(&cell);
  // Two sheets of two columns allow 0 to 3 for the first index, so 4 is just past the end; the
  // last of these calls does the same for the rows with 3 of 3.
  EXPECT_EQ(xls_get_value_from_range_by_row_col(&cell, &range, 4, 0, &env), sdmErrValue);
  EXPECT_EQ(xls_get_value_from_range_by_row_col(&cell, &range, -1, 0, &env), sdmErrValue);
  EXPECT_EQ(xls_get_value_from_range_by_row_col(&cell, &range, 0, 3, &env), sdmErrValue);
  // A deleted end sheet is reported as a reference error even for indexes that would otherwise be
  // in range.
  range.second.sheet = XLS_SHEET_DELETED;
  EXPECT_EQ(xls_get_value_from_range_by_row_col(&cell, &range, 0, 0, &env), sdmErrRef);
}

}  // namespace

namespace {

// What another workbook holds is not here: its writer's result stands at every recalculation, while a
// reference to a deleted sheet of this workbook becomes #REF!.
TEST(ExprEval, ReferencesIntoOtherWorkbooksKeepTheStoredResult) {
  CellStore store;
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Add(EXPR_OP_REF3D_UNRESOLVED), tree.Number(1));
  xls_value_t* cell = store.PutFormula(Sheet(0), 0, 0, &tree);
  // The tree alone would yield no 42; the stored result is planted by hand so that its survival
  // shows the formula was left alone.
  cell->formula.cached.type = XLS_VALUE_NUMBER;
  cell->formula.cached.number = 42;
  xls_recalc_env env = store.Env(Sheet(0), 0, 0);
  ASSERT_EQ(expr_recalc(&env, cell), NO_ERROR);
  EXPECT_EQ(Show(*cell), "42");
  TreeBuilder deleted;
  // The contrast: this reference is to the same workbook, so the formula is computed and its
  // result is the error.
  deleted.Binary(EXPR_OP_ADD, deleted.Area(0, 0, 1, 0, XLS_SHEET_DELETED), deleted.Number(1));
  EXPECT_EQ(Evaluate(&store, &deleted), "err23");
}

}  // namespace

namespace {

// Arithmetic reads the basic value of a constant, a cell or nested arithmetic: every kind of cell
// content gives the number, error or text rule it gives as a whole value.
TEST(ExprEval, ArithmeticOperandKindsTable) {
  // Every content is read once as the left operand and once as the right, since both sides must
  // apply the same rule to it.
  struct Case {
    const char* name;
    void (*put)(CellStore* store);  // fills B2 (row 1, column 1) of sheet 0, or nothing
    const char* plus_one;           // B2+1
    const char* one_minus;          // 1-B2
  };
  const Case cases[] = {
      {"missing", [](CellStore*) {}, "1", "1"},
      {"number", [](CellStore* s) { s->PutNumber(Sheet(0), 1, 1, 2.5); }, "3.5", "-1.5"},
      {"numeric text", [](CellStore* s) { s->PutText(Sheet(0), 1, 1, "4"); }, "5", "-3"},
      {"plain text", [](CellStore* s) { s->PutText(Sheet(0), 1, 1, "abc"); }, "err15", "err15"},
      {"empty constant", [](CellStore* s) { s->Put(Sheet(0), 1, 1); }, "1", "1"},
      {"boolean", [](CellStore* s) { xls_value_bool(s->Put(Sheet(0), 1, 1), 1); }, "2", "0"},
      {"error", [](CellStore* s) { xls_value_error(s->Put(Sheet(0), 1, 1), BIFF_ERR_DIV0); }, "err7", "err7"},
      {"integer", [](CellStore* s) { xls_value_long(s->Put(Sheet(0), 1, 1), 7); }, "8", "-6"},
      {"formula with a result",
       [](CellStore* s) {
         TreeBuilder tree;
         tree.Number(0);
         // The cell's tree is the constant 0 while its stored result is 9. B2+1 giving 10 proves
         // that a referenced formula is read by its stored result and is not computed on the way.
         s->PutFormula(Sheet(0), 1, 1, &tree)->formula.cached = xls_basic_value_t{XLS_VALUE_NUMBER, {}};
         s->Find(Sheet(0), 1, 1)->formula.cached.number = 9;
       },
       "10", "-8"},
      {"formula with an error",
       [](CellStore* s) {
         TreeBuilder tree;
         tree.Number(0);
         xls_basic_value_t& cached = s->PutFormula(Sheet(0), 1, 1, &tree)->formula.cached;
         cached.type = XLS_VALUE_ERROR;
         cached.error = BIFF_ERR_NA;
       },
       "err42", "err42"},
      {"formula without a result",
       [](CellStore* s) {
         TreeBuilder tree;
         tree.Number(0);
         // Nothing was stored, so the cell counts as empty, even though computing its tree would
         // also give 0.
         s->PutFormula(Sheet(0), 1, 1, &tree);
       },
       "1", "1"},
      {"formula with a text result",
       [](CellStore* s) {
         TreeBuilder tree;
         tree.Number(0);
         xls_basic_value_t& cached = s->PutFormula(Sheet(0), 1, 1, &tree)->formula.cached;
         cached.type = XLS_VALUE_TEXT;
         // A text result is converted like a text cell: "2" gives 2 + 1 = 3 and 1 - 2 = -1.
         cached.text = calc_test::HeapWide("2");
       },
       "3", "-1"},
  };
  for (const Case& c : cases) {
    // A new store per case keeps the missing cell truly missing.
    CellStore store;
    c.put(&store);
    TreeBuilder plus;
    plus.Binary(EXPR_OP_ADD, plus.Ref(1, 1), plus.Number(1));
    EXPECT_EQ(Evaluate(&store, &plus), c.plus_one) << c.name;
    TreeBuilder minus;
    minus.Binary(EXPR_OP_SUB, minus.Number(1), minus.Ref(1, 1));
    EXPECT_EQ(Evaluate(&store, &minus), c.one_minus) << c.name;
  }
}

// Nested arithmetic, references to other sheets and to deleted ones, texts of the tree and array
// operands, in one formula each.
TEST(ExprEval, NestedArithmeticTable) {
  // The values to trace with: A1 = 3, C1 = 4, Sheet2!A1 = 10, A2 = 1 and A3 = 2. The formulas sit
  // at the default J10.
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 3);
  store.PutNumber(Sheet(0), 0, 2, 4);
  store.PutNumber(Sheet(1), 0, 0, 10);
  store.PutNumber(Sheet(0), 1, 0, 1);
  store.PutNumber(Sheet(0), 2, 0, 2);
  struct Case {
    const char* name;
    uint16_t (*build)(TreeBuilder* t);
    const char* expected;
  };
  const Case cases[] = {
      {"A1*2+C1",
       [](TreeBuilder* t) {
         return t->Binary(EXPR_OP_ADD, t->Binary(EXPR_OP_MUL, t->Ref(0, 0), t->Number(2)), t->Ref(0, 2));
       },
       "10"},
      {"(A1-C1)^2/Sheet2!A1",
       [](TreeBuilder* t) {
         // (3 - 4)^2 / 10 = 1 / 10; the negative difference has to reach the power as a number.
         return t->Binary(EXPR_OP_DIV,
                          t->Binary(EXPR_OP_POW, t->Binary(EXPR_OP_SUB, t->Ref(0, 0), t->Ref(0, 2)), t->Number(2)),
                          t->Ref(0, 0, Sheet(1)));
       },
       "0.1"},
      {"A1/(C1-4)+Sheet2!A1",
       [](TreeBuilder* t) {
         // C1 - 4 is 0, so the division gives err7, and the addition of a good number from another
         // sheet must not hide it.
         return t->Binary(EXPR_OP_ADD, t->Binary(EXPR_OP_DIV, t->Ref(0, 0), t->Binary(EXPR_OP_SUB, t->Ref(0, 2), t->Number(4))),
                          t->Ref(0, 0, Sheet(1)));
       },
       "err7"},
      {"deleted sheet", [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Ref(0, 0, XLS_SHEET_DELETED), t->Number(1)); },
       "err23"},
      {"text constant", [](TreeBuilder* t) { return t->Binary(EXPR_OP_MUL, t->Text("1.5"), t->Ref(0, 2)); }, "6"},
      {"empty constant", [](TreeBuilder* t) { return t->Binary(EXPR_OP_SUB, t->Empty(), t->Ref(0, 0)); }, "-3"},
      {"range beside no row of the formula", [](TreeBuilder* t) {
         // A2:A3 covers rows 1 and 2 and the formula is in row 9, so the left operand is already
         // #VALUE! whatever the sum on the right gives.
         return t->Binary(EXPR_OP_MUL, t->Area(1, 0, 2, 0), t->Binary(EXPR_OP_ADD, t->Ref(0, 0), t->Number(1)));
       },
       "err15"},
      {"negated cell", [](TreeBuilder* t) { return t->Binary(EXPR_OP_ADD, t->Unary(EXPR_OP_NEGATE, t->Ref(0, 0)), t->Ref(0, 2)); },
       "1"},
  };
  for (const Case& c : cases) {
    TreeBuilder tree;
    c.build(&tree);
    EXPECT_EQ(Evaluate(&store, &tree), c.expected) << c.name;
  }
}

// A chain of arithmetic deeper than the bound ends in #VALUE! however its operands are read.
TEST(ExprEval, DeepArithmeticEndsAtTheBound) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 1);
  TreeBuilder tree;
  uint16_t node = tree.Ref(0, 0);
  for (int i = 0; i < 1000; ++i) {
    // The chain grows through the left operand here and through the right one in the shallow tree
    // below, so both directions are followed.
    node = tree.Binary(EXPR_OP_ADD, node, tree.Number(1));
  }
  EXPECT_EQ(Evaluate(&store, &tree), "err15");
  TreeBuilder shallow;
  node = shallow.Ref(0, 0);
  for (int i = 0; i < 100; ++i) {
    node = shallow.Binary(EXPR_OP_ADD, shallow.Number(1), node);
  }
  // A hundred levels are well inside the bound: 1 from A1 plus 100 additions of 1.
  EXPECT_EQ(Evaluate(&store, &shallow), "101");
}

// A store that cannot read a cell ends the evaluation with its code, leaving the old result.
TEST(ExprEval, FailedReadInArithmeticEndsTheEvaluation) {
  CellStore store;
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Binary(EXPR_OP_MUL, tree.Ref(0, 0), tree.Number(2)), tree.Number(1));
  xls_value_t* cell = store.PutFormula(Sheet(0), 5, 5, &tree);
  cell->formula.cached.type = XLS_VALUE_NUMBER;
  cell->formula.cached.number = 77;
  xls_recalc_env env = store.Env(Sheet(0), 5, 5);
  // Replaces the store's reader with one that fails every time. It still sets out to empty, as
  // ReadCell does, before returning its code.
  env.read_cell = [](void*, xls_sheet_t*, int32_t, int32_t, xls_value_t* out) {
    xls_value_empty(out);
    return BrmResult{generalErrMemoryError};
  };
  // The failure comes back as the return code and not as an error value in the cell. The stored 77
  // must survive, and the depth must return to 0 although the evaluation broke off two operators
  // deep.
  EXPECT_EQ(expr_recalc(&env, cell), generalErrMemoryError);
  EXPECT_EQ(Show(*cell), "77");
  EXPECT_EQ(env.depth, 0u);
}

// A screened formula is one the caller found free of references into other workbooks: it is
// computed without looking again, while array formulas keep their stored results either way.
TEST(ExprEval, ScreenedRecalcComputesWithoutTheWorkbookCheck) {
  CellStore store;
  store.PutNumber(Sheet(0), 0, 0, 3);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, 0), tree.Number(1));
  xls_value_t* cell = store.PutFormula(Sheet(0), 1, 0, &tree);
  xls_recalc_env env = store.Env(Sheet(0), 1, 0);
  ASSERT_EQ(expr_recalc_screened(&env, cell), NO_ERROR);
  EXPECT_EQ(Show(*cell), "4");
  // Handed one that does refer into another workbook, the screened recalculation computes it.
  TreeBuilder other;
  other.Binary(EXPR_OP_ADD, other.Add(EXPR_OP_REF3D_UNRESOLVED), other.Number(1));
  xls_value_t* outside = store.PutFormula(Sheet(0), 2, 0, &other);
  outside->formula.cached = xls_basic_value_t{XLS_VALUE_NUMBER, {}};
  outside->formula.cached.number = 42;
  // The environment carries the position of the formula, so it is made anew for the cell at row 2.
  env = store.Env(Sheet(0), 2, 0);
  ASSERT_EQ(expr_recalc(&env, outside), NO_ERROR);
  EXPECT_EQ(Show(*outside), "42");
  // The same cell, two outcomes: expr_recalc keeps 42, while the screened call evaluates the
  // unresolved reference and overwrites the result with #REF!. Callers must therefore do the check
  // themselves first.
  ASSERT_EQ(expr_recalc_screened(&env, outside), NO_ERROR);
  EXPECT_EQ(Show(*outside), "err23");
  xls_value_t number{};
  xls_value_double(&number, 5);
  EXPECT_EQ(expr_recalc_screened(&env, &number), NO_ERROR);
  EXPECT_EQ(Show(number), "5");
  // A null environment is refused with a code even though the value is a plain number that needs
  // no computing.
  EXPECT_EQ(expr_recalc_screened(nullptr, &number), generalErrInvalidParameter);
}

// Cells of a shared formula compute its tree against their own positions, as the same tree held by
// the cell itself would, one level deeper: the node that points at the shared tree counts towards
// the depth bound.
TEST(ExprEval, SharedFormulaCellsComputeTheSharedTree) {
  struct Case {
    uint32_t additions;
    const char* own;
    const char* shared;
  };
  // A chain of n additions is n + 1 nodes deep, counting the reference at its end. With a bound of
  // 512, 511 additions on 5 just fit in the cell's own tree (516) but not behind the extra sharing
  // node; 510 fit both ways (515), and 512 fit neither.
  const Case cases[] = {
      {1, "6", "6"},
      {kExprEvalMaxDepth - 2, "515", "515"},
      {kExprEvalMaxDepth - 1, "516", "err15"},
      {kExprEvalMaxDepth, "err15", "err15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.additions);
    CellStore store;
    const auto build = [&c](TreeBuilder* tree) {
      // The reference is to the cell on the left, so one shared tree gives each row its own
      // answer: with one addition, B1:B3 of 5, 15 and 25 become 6, 16 and 26.
      uint16_t node = tree->RelRef(0, -1);
      for (uint32_t i = 0; i < c.additions; ++i) {
        node = tree->Binary(EXPR_OP_ADD, node, tree->Number(1));
      }
    };
    xls_shared_expr shared{};
    TreeBuilder shared_tree;
    build(&shared_tree);
    shared_tree.Pack(&shared.expr);
    for (int32_t row = 0; row < 3; ++row) {
      store.PutNumber(Sheet(0), row, 1, 5 + 10 * row);
      TreeBuilder own;
      build(&own);
      // Kept as text, because the next step replaces this cell's formula with the shared one at
      // the same position.
      const std::string own_result = Evaluate(&store, &own, row, 2);
      xls_value_t* cell = store.Put(Sheet(0), row, 2);
      ASSERT_EQ(expr_refer_to_shared(cell, &shared, nullptr), NO_ERROR);
      xls_recalc_env env = store.Env(Sheet(0), row, 2);
      ASSERT_EQ(expr_recalc(&env, cell), NO_ERROR);
      EXPECT_EQ(env.depth, 0u);
      const std::string shared_result = Show(*cell);
      // The table lists results for row 0 only; further rows are compared with their own-tree
      // result, except where the shared form is over the bound and the two are meant to differ.
      if (row == 0) {
        EXPECT_EQ(own_result, c.own);
        EXPECT_EQ(shared_result, c.shared);
      } else if (std::string(c.shared) != "err15") {
        EXPECT_EQ(shared_result, own_result);
      }
    }
    // A cell whose shared formula is gone reads as a broken reference.
    xls_value_t* orphan = store.Put(Sheet(0), 0, 4);
    ASSERT_EQ(expr_refer_to_shared(orphan, &shared, nullptr), NO_ERROR);
    // Node 0 of such a cell is the one that points at the shared formula; clearing the pointer
    // imitates its loss.
    orphan->formula.expr.nodes[0].shared = nullptr;
    xls_recalc_env env = store.Env(Sheet(0), 0, 4);
    ASSERT_EQ(expr_recalc(&env, orphan), NO_ERROR);
    EXPECT_EQ(Show(*orphan), "err23");
    expr_free(&shared.expr, 1);
  }
}

}  // namespace
