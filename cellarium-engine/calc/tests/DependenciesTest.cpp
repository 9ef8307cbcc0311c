#include <gtest/gtest.h>

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/calc/tests/DepTestStore.h"

namespace {

using dep_test::SheetStore;
using eval_test::Sheet;
using eval_test::TreeBuilder;

constexpr int32_t kRow = 8;
constexpr int A = 0, B = 1, C = 2, D = 3;

// A tracker over a store, torn down with it.
struct Tracker {
  explicit Tracker(SheetStore* store) : store(store) {
    const dep_store_t table = store->Table();
    dep_init_globals(&table, &global);
  }
  ~Tracker() {
    EXPECT_TRUE(store->AllReleased());
    dep_destroy_globals(&global);
  }
  SheetStore* store;
  dep_global_t global{};
};

// A1 = 1, B1 = A1+1, C1 = B1*2, D1 = 5.
void BuildChainSheet(SheetStore* store) {
  store->PutNumber(0, 0, A, 1);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, A), tree.Number(1));
  store->PutFormula(0, 0, B, &tree, 2);
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, B), tree.Number(2));
  store->PutFormula(0, 0, C, &tree, 4);
  tree.Number(5);
  store->PutFormula(0, 0, D, &tree, 5);
}

TEST(Dependencies, ChangeRecalculatesOnlyDependentsInChainOrder) {
  SheetStore store;
  BuildChainSheet(&store);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:B1 0:D1 0:C1");
  EXPECT_TRUE(store.unsupported.empty());
  // A1's first parent is B1.
  EXPECT_EQ(store.CellAt(0, store.PositionOf(0, 0, A)).link.position, static_cast<int32_t>(store.PositionOf(0, 0, B)));
  xls_value_double(&store.CellAt(0, store.PositionOf(0, 0, A)).value, 3);
  store.ResetCounters();
  ASSERT_EQ(dep_recalc(&tracker.global, Sheet(0), store.PositionOf(0, 0, A), nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, B), "4");
  EXPECT_EQ(store.Shown(0, 0, C), "8");
  EXPECT_EQ(store.Evaluations(0, 0, B), 1);
  EXPECT_EQ(store.Evaluations(0, 0, C), 1);
  EXPECT_EQ(store.Evaluations(0, 0, D), 0);  // in between in the chain, but no dependent
}

TEST(Dependencies, CycleAtOpenStaysOutOfTheChainWithCachedValues) {
  SheetStore store;
  TreeBuilder tree;
  tree.Ref(0, B);
  store.PutFormula(0, 0, A, &tree, 11);
  tree.Ref(0, A);
  store.PutFormula(0, 0, B, &tree, 22);
  tree.Binary(EXPR_OP_ADD, tree.Number(1), tree.Number(1));
  store.PutFormula(0, 0, C, &tree, 0);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:C1");
  EXPECT_EQ(store.unsupported, (std::vector<std::string>{"0:A1", "0:B1"}));
  ASSERT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, A), "11");
  EXPECT_EQ(store.Shown(0, 0, B), "22");
  EXPECT_EQ(store.Shown(0, 0, C), "2");
  // Removing a formula the chain never held.
  EXPECT_EQ(dep_remove_expression_from_list(&tracker.global, Sheet(0), store.PositionOf(0, 0, A)),
            kDepErrUnsupportedCell);
}

TEST(Dependencies, SelfReferenceAndTheIgnoreForCircularRule) {
  SheetStore store;
  TreeBuilder tree;
  tree.Func(kRow, {tree.Ref(0, A)});
  store.PutFormula(0, 0, A, &tree, 1);
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, B), tree.Number(1));
  store.PutFormula(0, 0, B, &tree, 5);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  EXPECT_EQ(store.unsupported, (std::vector<std::string>{"0:B1"}));
  // Both are in the chain; B1 is evaluated from its own cached value.
  EXPECT_EQ(store.Chain(tracker.global).size(), std::string("0:A1 0:B1").size());
  ASSERT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, B), "6");

  int circular = -1;
  int reorder = -1;
  const xls_value_t& row_formula = store.CellAt(0, store.PositionOf(0, 0, A)).value;
  ASSERT_EQ(dep_check_for_circle(&tracker.global, Sheet(0), 0, A, &row_formula, &circular, &reorder), NO_ERROR);
  EXPECT_EQ(circular, 0);
  const xls_value_t& self_formula = store.CellAt(0, store.PositionOf(0, 0, B)).value;
  ASSERT_EQ(dep_check_for_circle(&tracker.global, Sheet(0), 0, B, &self_formula, &circular, &reorder), NO_ERROR);
  EXPECT_EQ(circular, 1);
}

TEST(Dependencies, CircleThroughTheChain) {
  SheetStore store;
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, B), tree.Number(1));  // C1 = B1+1, B1 a number for now
  store.PutNumber(0, 0, B, 1);
  store.PutFormula(0, 0, C, &tree, 2);
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, C), tree.Number(2));  // D1 = C1*2
  store.PutFormula(0, 0, D, &tree, 4);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  struct Case {
    int32_t refers_to;
    int circular;
  };
  for (const Case& c : {Case{D, 1}, Case{C, 1}, Case{A, 0}}) {
    TreeBuilder candidate;
    candidate.Ref(0, c.refers_to);
    xls_value_t formula{};
    xls_packed_expr_t packed{};
    candidate.Pack(&packed);
    xls_create_expr_value(&formula, &packed, nullptr);
    int circular = -1;
    int reorder = -1;
    ASSERT_EQ(dep_check_for_circle(&tracker.global, Sheet(0), 0, B, &formula, &circular, &reorder), NO_ERROR);
    EXPECT_EQ(circular, c.circular) << c.refers_to;
    EXPECT_EQ(reorder, 0);
    xls_free_value(&formula);
  }
}

TEST(Dependencies, ReorderThenRebuildEvaluatesInOrder) {
  SheetStore store;
  store.PutNumber(0, 0, A, 1);
  store.PutNumber(0, 0, B, 7);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, A), tree.Number(3));  // C1 = A1*3
  store.PutFormula(0, 0, C, &tree, 3);
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, B), tree.Number(2));  // D1 = B1*2
  store.PutFormula(0, 0, D, &tree, 14);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  ASSERT_EQ(store.Chain(tracker.global), "0:D1 0:C1");
  // B1 = C1+1: D1 depends on B1 but lies before C1.
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, C), tree.Number(1));
  xls_value_t formula{};
  xls_packed_expr_t packed{};
  tree.Pack(&packed);
  xls_create_expr_value(&formula, &packed, nullptr);
  int circular = -1;
  int reorder = -1;
  ASSERT_EQ(dep_check_for_circle(&tracker.global, Sheet(0), 0, B, &formula, &circular, &reorder), NO_ERROR);
  EXPECT_EQ(circular, 0);
  EXPECT_EQ(reorder, 1);
  dep_test::Cell& b1 = store.CellAt(0, store.PositionOf(0, 0, B));
  xls_free_value(&b1.value);
  b1.value = formula;
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:C1 0:B1 0:D1");
  xls_value_double(&store.CellAt(0, store.PositionOf(0, 0, A)).value, 2);
  ASSERT_EQ(dep_recalc(&tracker.global, Sheet(0), store.PositionOf(0, 0, A), nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, C), "6");
  EXPECT_EQ(store.Shown(0, 0, B), "7");
  EXPECT_EQ(store.Shown(0, 0, D), "14");
}

TEST(Dependencies, NewCellIsConnectedToItsFirstParent) {
  SheetStore store;
  TreeBuilder tree;
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, A, Sheet(1)), tree.Number(10));  // Sheet0!B1 = Sheet1!A1*10
  store.PutFormula(0, 0, B, &tree, 0);
  store.PutNumber(1, 0, C, 1);
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, C), tree.Number(1));  // Sheet1!D1 = C1+1
  store.PutFormula(1, 0, D, &tree, 2);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  // A new first cell of Sheet1 moves the others up by one.
  store.Insert(1, 0, A);
  ASSERT_EQ(dep_shift_indices(&tracker.global, Sheet(1), 0, +1), NO_ERROR);
  xls_value_double(&store.CellAt(1, 0).value, 3);
  ASSERT_EQ(dep_link_cell_to_first_parent_expr(&tracker.global, Sheet(1), 0), NO_ERROR);
  EXPECT_EQ(store.CellAt(1, 0).link.sheet, Sheet(0));
  ASSERT_EQ(dep_recalc(&tracker.global, Sheet(1), 0, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, B), "30");
  // The shifted formula and number are still found through the chain.
  xls_value_double(&store.CellAt(1, store.PositionOf(1, 0, C)).value, 5);
  ASSERT_EQ(dep_recalc(&tracker.global, Sheet(1), store.PositionOf(1, 0, C), nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(1, 0, D), "6");
}

TEST(Dependencies, InsertAndRemoveFormulas) {
  SheetStore store;
  BuildChainSheet(&store);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  // E1 = C1+A1 goes after C1, the last chain formula it refers to.
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, C), tree.Ref(0, A));
  const uint32_t e1 = store.PutFormula(0, 0, 4, &tree, 0);
  ASSERT_EQ(dep_insert_expression_into_list(&tracker.global, Sheet(0), e1), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:B1 0:D1 0:C1 0:E1");
  // Taking B1 out relinks A1 to E1, its next parent.
  ASSERT_EQ(dep_remove_expression_from_list(&tracker.global, Sheet(0), store.PositionOf(0, 0, B)), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:D1 0:C1 0:E1");
  EXPECT_EQ(store.CellAt(0, store.PositionOf(0, 0, A)).link.position, static_cast<int32_t>(e1));
  // A formula without chain precedents goes to the head.
  tree.Number(9);
  const uint32_t f1 = store.PutFormula(0, 0, 5, &tree, 0);
  ASSERT_EQ(dep_insert_expression_into_list(&tracker.global, Sheet(0), f1), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:F1 0:D1 0:C1 0:E1");
}

TEST(Dependencies, WholeColumnCollectsOnlyExistingCells) {
  SheetStore store;
  for (int32_t row = 0; row < 5; ++row) {
    store.PutNumber(0, row * 100, A, row);
    store.PutNumber(0, row * 100, C, row);
  }
  TreeBuilder tree;
  tree.Area(0, A, 65535, A);
  const uint32_t f = store.PutFormula(0, 7, B, &tree, 0);
  Tracker tracker(&store);
  ASSERT_EQ(dep_collect_precedents(&tracker.global, &store.CellAt(0, f).value.formula.expr, Sheet(0), {7, B}),
            NO_ERROR);
  EXPECT_EQ(tracker.global.scratch.count, 5u);
  // Across sheets: every existing cell of the rectangle on each sheet.
  store.PutNumber(1, 3, A, 1);
  tree.Area(0, A, 10, A, Sheet(0), Sheet(1));
  const uint32_t g = store.PutFormula(1, 9, D, &tree, 0);
  ASSERT_EQ(dep_collect_precedents(&tracker.global, &store.CellAt(1, g).value.formula.expr, Sheet(1), {9, D}),
            NO_ERROR);
  EXPECT_EQ(tracker.global.scratch.count, 2u);
  dep_clear_cell_list(&tracker.global);
}

TEST(Dependencies, DeletingASheetRelinksTheOthers) {
  SheetStore store;
  store.PutNumber(0, 0, A, 1);
  TreeBuilder tree;
  tree.Ref(0, A, Sheet(0));
  store.PutFormula(1, 0, A, &tree, 1);  // Sheet1!A1 = Sheet0!A1
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, A), tree.Number(1));
  store.PutFormula(0, 0, B, &tree, 2);  // Sheet0!B1 = A1+1
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  ASSERT_EQ(dep_delete_sheet(&tracker.global, Sheet(1)), NO_ERROR);
  EXPECT_EQ(store.Chain(tracker.global), "0:B1");
  EXPECT_EQ(store.CellAt(0, store.PositionOf(0, 0, A)).link.sheet, Sheet(0));
}

TEST(Dependencies, InconsistentChainsGiveResultCodes) {
  SheetStore store;
  BuildChainSheet(&store);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  tracker.global.head_position = 99;  // a position without cell
  EXPECT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr), generalErrUnknownError);
  // A chain that loops back on itself.
  tracker.global.head_position = static_cast<int32_t>(store.PositionOf(0, 0, B));
  dep_test::Cell& c1 = store.CellAt(0, store.PositionOf(0, 0, C));
  c1.link = dep_link_t{Sheet(0), tracker.global.head_position};
  EXPECT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr), generalErrUnknownError);
  // A number in the chain.
  c1.link = dep_link_t{Sheet(0), static_cast<int32_t>(store.PositionOf(0, 0, A))};
  EXPECT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr), generalErrUnknownError);
}

}  // namespace

namespace {

bool KeepConstants(const xls_packed_expr_t* formula) {
  return formula->count == 1 && formula->nodes[0].op == EXPR_OP_CONSTANT;
}

TEST(Dependencies, RecalcAllCanKeepStoredResults) {
  SheetStore store;
  BuildChainSheet(&store);  // D1 = 5 is stored as 5
  xls_value_double(&store.CellAt(0, store.PositionOf(0, 0, A)).value, 10);
  store.CellAt(0, store.PositionOf(0, 0, D)).value.formula.cached.number = 99;
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  ASSERT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr, KeepConstants), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, B), "11");
  EXPECT_EQ(store.Shown(0, 0, C), "22");
  EXPECT_EQ(store.Shown(0, 0, D), "99");
}

}  // namespace
