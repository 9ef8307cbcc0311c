// Names that use the next name twice, thirty levels deep (Level1 = Level2+Level2, ...), the last
// reading a cell relative to the formula's own: following every use would take 2^29 steps. Each
// name is computed, and its references collected, once per evaluation or walk; the steps are
// counted through the store's reads and lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/tests/DepTestStore.h"

namespace {

using dep_test::SheetStore;
using eval_test::CellStore;
using eval_test::Sheet;
using eval_test::Show;
using eval_test::TreeBuilder;

constexpr int kLevels = 30;
constexpr int32_t kSumFunction = 4;

// The names; the last reads the cell one row above the formula's.
class Diamond {
 public:
  Diamond() {
    for (int k = kLevels - 1; k >= 0; --k) {
      TreeBuilder tree;
      if (k == kLevels - 1) {
        tree.RelRef(-1, 0);
      } else {
        tree.Binary(EXPR_OP_ADD, tree.Name(&names_[k + 1]), tree.Name(&names_[k + 1]));
      }
      tree.Pack(&names_[k].expr);
    }
  }
  ~Diamond() {
    for (xls_expr_named_t& named : names_) expr_free(&named.expr, 1);
  }
  Diamond(const Diamond&) = delete;
  Diamond& operator=(const Diamond&) = delete;

  xls_expr_named_t* Level(int k) { return &names_[k - 1]; }

 private:
  xls_expr_named_t names_[kLevels] = {};
};

std::string Number(double v) {
  xls_value_t value{};
  xls_value_double(&value, v);
  return Show(value);
}

TEST(NameDiamonds, EvaluationComputesEachNameOncePerEvaluation) {
  Diamond diamond;
  CellStore store;
  store.PutNumber(Sheet(0), 3, 1, 5);
  store.PutNumber(Sheet(0), 6, 2, 7);
  const double twice29 = std::ldexp(1.0, 29);
  struct Case {
    const char* what;
    int32_t row, column;
    double expected;
    int reads;  // the leaf's cell is read once for each way the evaluation asks for its value
  };
  const Case cases[] = {
      {"=Level1 below 5", 4, 1, 5 * twice29, 1},
      {"=Level1 below 7", 7, 2, 7 * twice29, 1},
      {"=Level1 below nothing", 9, 9, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeBuilder tree;
    tree.Name(diamond.Level(1));
    xls_value_t* cell = store.PutFormula(Sheet(0), c.row, c.column, &tree);
    xls_recalc_env env = store.Env(Sheet(0), c.row, c.column);
    store.reads = 0;
    ASSERT_EQ(expr_recalc(&env, cell), NO_ERROR);
    EXPECT_EQ(Show(*cell), Number(c.expected));
    EXPECT_EQ(store.reads, c.reads);
    EXPECT_EQ(env.names, nullptr);
    EXPECT_EQ(env.name_depth, 0u);
  }
  // The same names asked for as a function's arguments (their emptiness kept) and as operands.
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Func(kSumFunction, {tree.Name(diamond.Level(1)), tree.Name(diamond.Level(29))}),
              tree.Name(diamond.Level(2)));
  xls_value_t* cell = store.PutFormula(Sheet(0), 4, 1, &tree);
  xls_recalc_env env = store.Env(Sheet(0), 4, 1);
  store.reads = 0;
  ASSERT_EQ(expr_recalc(&env, cell), NO_ERROR);
  EXPECT_EQ(Show(*cell), Number(5 * twice29 + 5 * 2 + 5 * twice29 / 2));
  EXPECT_LE(store.reads, 4);
}

TEST(NameDiamonds, WalksFollowEachNameOnce) {
  Diamond diamond;
  SheetStore store;
  store.PutNumber(0, 3, 1, 5);
  TreeBuilder tree;
  tree.Name(diamond.Level(1));
  const uint32_t f = store.PutFormula(0, 4, 1, &tree, 0);
  const xls_packed_expr_t* formula = &store.CellAt(0, f).value.formula.expr;
  const dep_store_t table = store.Table();
  dep_global_t global{};
  dep_init_globals(&table, &global);
  store.finds = 0;
  ASSERT_EQ(dep_collect_precedents(&global, formula, Sheet(0), {4, 1}), NO_ERROR);
  EXPECT_EQ(global.scratch.count, 1u);
  EXPECT_EQ(store.finds, 1);
  dep_clear_cell_list(&global);
  EXPECT_TRUE(dep_expr_refers_to_cell(&global, formula, Sheet(0), {4, 1}, Sheet(0), {3, 1}, true));
  EXPECT_FALSE(dep_expr_refers_to_cell(&global, formula, Sheet(0), {4, 1}, Sheet(0), {2, 1}, true));
  EXPECT_FALSE(xls_expr_keeps_stored_result(formula));
  EXPECT_FALSE(xls_expr_refers_to_other_workbook(formula));
  dep_destroy_globals(&global);
  EXPECT_TRUE(store.AllReleased());
}

}  // namespace
