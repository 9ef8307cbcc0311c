#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

// A store without memory for one more link: every step that stores links gives the store's code,
// whichever link is refused, and holds no cell afterwards.
TEST(Dependencies, ALinkTheStoreCannotKeepGivesItsCode) {
  int64_t links_stored = 0;
  {
    SheetStore store;
    BuildChainSheet(&store);
    Tracker tracker(&store);
    ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
    links_stored = -1 - store.links_left;
  }
  ASSERT_GT(links_stored, 3);
  for (int64_t refused = 0; refused < links_stored; ++refused) {
    SheetStore store;
    BuildChainSheet(&store);
    Tracker tracker(&store);
    store.links_left = refused;
    EXPECT_EQ(dep_init_master(&tracker.global), generalErrMemoryError) << refused;
  }
  SheetStore store;
  BuildChainSheet(&store);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, C), tree.Ref(0, A));
  const uint32_t e1 = store.PutFormula(0, 0, 4, &tree, 0);
  const struct {
    const char* step;
    std::function<BrmResult()> run;
  } steps[] = {
      {"insert", [&] { return dep_insert_expression_into_list(&tracker.global, Sheet(0), e1); }},
      {"remove", [&] { return dep_remove_expression_from_list(&tracker.global, Sheet(0), store.PositionOf(0, 0, B)); }},
      {"first parent", [&] { return dep_link_cell_to_first_parent_expr(&tracker.global, Sheet(0), 0); }},
      {"shift", [&] { return dep_shift_indices(&tracker.global, Sheet(0), 0, 1); }},
  };
  for (const auto& step : steps) {
    store.links_left = 0;
    EXPECT_EQ(step.run(), generalErrMemoryError) << step.step;
    EXPECT_TRUE(store.AllReleased()) << step.step;
  }
  store.links_left = -1;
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

bool KeepConstants(void*, const xls_packed_expr_t* formula) {
  return formula->count == 1 && formula->nodes[0].op == EXPR_OP_CONSTANT;
}

TEST(Dependencies, RecalcAllCanKeepStoredResults) {
  SheetStore store;
  BuildChainSheet(&store);  // D1 = 5 is stored as 5
  xls_value_double(&store.CellAt(0, store.PositionOf(0, 0, A)).value, 10);
  store.CellAt(0, store.PositionOf(0, 0, D)).value.formula.cached.number = 99;
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  ASSERT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr, KeepConstants, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 0, B), "11");
  EXPECT_EQ(store.Shown(0, 0, C), "22");
  EXPECT_EQ(store.Shown(0, 0, D), "99");
}

bool KeepUncomputable(void*, const xls_packed_expr_t* formula) {
  return xls_expr_keeps_stored_result(formula);
}

// The open's keep test answers for references into other workbooks; the recalculation relies on it
// and computes everything else.
TEST(Dependencies, RecalcAllTrustsTheKeepTestForOtherWorkbooks) {
  SheetStore store;
  BuildChainSheet(&store);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Add(EXPR_OP_REF3D_UNRESOLVED), tree.Ref(0, A));
  store.PutFormula(0, 1, A, &tree, 42);
  Tracker tracker(&store);
  ASSERT_EQ(dep_init_master(&tracker.global), NO_ERROR);
  ASSERT_EQ(dep_recalc_all_expressions(&tracker.global, nullptr, KeepUncomputable, nullptr), NO_ERROR);
  EXPECT_EQ(store.Shown(0, 1, A), "42");
  EXPECT_EQ(store.Shown(0, 0, B), "2");
  EXPECT_EQ(store.Shown(0, 0, C), "4");
  EXPECT_EQ(store.Shown(0, 0, D), "5");
}

}  // namespace

namespace {

using dep_test::SheetStore;
using eval_test::Sheet;
using eval_test::TreeBuilder;

bool IsChainFormula(const dep_test::Cell& cell) {
  return cell.value.kind == XLS_KIND_FORMULA && cell.value.formula.expr.flags == 0;
}

bool Placed(const dep_link_t& link) {
  return link.sheet != nullptr || link.position == -1;
}

// The chain build as a plain model: clear every link; count each formula's referrers; place the
// formulas whose count is 0 at the head in passes over every cell, forward and backward in turn;
// list the rest as unsupported; then walk the chain and give each non-formula precedent without a
// parent the formula that refers to it.
void ModelBuild(SheetStore* store, dep_global_t* global, int sheets) {
  const auto each_cell = [&](bool backward, const std::function<void(int, uint32_t, dep_test::Cell&)>& fn) {
    for (int s = 0; s < sheets; ++s) {
      const uint32_t count = store->Table().cell_count(store, Sheet(s));
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = backward ? count - 1 - i : i;
        fn(s, p, store->CellAt(s, p));
      }
    }
  };
  const auto precedents = [&](int s, dep_test::Cell& cell) {
    EXPECT_EQ(NO_ERROR, dep_collect_precedents(global, &cell.value.formula.expr, Sheet(s), {cell.row, cell.column}));
    const auto* entries = static_cast<const xls_cell_ptr*>(global->scratch.data);
    std::vector<std::pair<int, uint32_t>> out;
    for (uint32_t i = 0; i < global->scratch.count; ++i) {
      out.push_back({store->SheetIndex(entries[i].sheet), entries[i].position});
    }
    return out;
  };
  each_cell(false, [](int, uint32_t, dep_test::Cell& cell) { cell.link = dep_link_t{nullptr, 0}; });
  each_cell(false, [&](int s, uint32_t, dep_test::Cell& cell) {
    if (!IsChainFormula(cell)) return;
    const cell_t at{cell.row, cell.column};
    if (dep_expr_refers_to_cell(global, &cell.value.formula.expr, Sheet(s), at, Sheet(s), at, true)) {
      store->unsupported.push_back(SheetStore::Name(s, cell.row, cell.column));
    }
    for (const auto& [ps, pp] : precedents(s, cell)) {
      dep_test::Cell& p = store->CellAt(ps, pp);
      if (IsChainFormula(p) && !Placed(p.link)) ++p.link.position;
    }
  });
  dep_link_t head{nullptr, -1};
  bool placed = true;
  for (int pass = 1; placed; ++pass) {
    placed = false;
    each_cell(pass % 2 == 0, [&](int s, uint32_t position, dep_test::Cell& cell) {
      if (!IsChainFormula(cell) || Placed(cell.link) || cell.link.position > 0) return;
      cell.link = head;
      head = dep_link_t{Sheet(s), static_cast<int32_t>(position)};
      placed = true;
      for (const auto& [ps, pp] : precedents(s, cell)) {
        dep_test::Cell& p = store->CellAt(ps, pp);
        if (IsChainFormula(p) && !Placed(p.link)) --p.link.position;
      }
    });
  }
  each_cell(false, [&](int s, uint32_t, dep_test::Cell& cell) {
    if (!IsChainFormula(cell) || Placed(cell.link)) return;
    cell.link = dep_link_t{nullptr, 0};
    store->unsupported.push_back(SheetStore::Name(s, cell.row, cell.column));
  });
  for (dep_link_t link = head; link.sheet != nullptr;) {
    const int s = store->SheetIndex(link.sheet);
    dep_test::Cell& formula = store->CellAt(s, static_cast<uint32_t>(link.position));
    for (const auto& [ps, pp] : precedents(s, formula)) {
      dep_test::Cell& p = store->CellAt(ps, pp);
      if (!IsChainFormula(p) && p.link.sheet == nullptr) p.link = link;
    }
    link = formula.link;
  }
  global->head_sheet = head.sheet;
  global->head_position = head.position;
  dep_clear_cell_list(global);
}

// Every cell's link, the head and the unsupported list.
std::string Snapshot(SheetStore* store, const dep_global_t& global, int sheets) {
  std::string out = std::to_string(store->SheetIndex(global.head_sheet)) + "/" + std::to_string(global.head_position);
  for (int s = 0; s < sheets; ++s) {
    for (uint32_t i = 0; i < store->Table().cell_count(store, Sheet(s)); ++i) {
      const dep_test::Cell& cell = store->CellAt(s, i);
      out += " " + SheetStore::Name(s, cell.row, cell.column) + ">" + std::to_string(store->SheetIndex(cell.link.sheet)) +
             "/" + std::to_string(cell.link.position);
    }
  }
  for (const std::string& name : store->unsupported) out += " !" + name;
  return out;
}

// A shared formula a random workbook's cells point at, freed after them.
struct SharedFormula {
  SharedFormula() = default;
  SharedFormula(const SharedFormula&) = delete;
  SharedFormula& operator=(const SharedFormula&) = delete;
  ~SharedFormula() { expr_free(&shared.expr, 1); }
  xls_shared_expr shared{};
  bool made = false;
};

// A reference of a shared formula: relative to the cell (falling off the sheet near its edges),
// absolute, a range, on the other sheet or on a deleted one.
uint16_t RandomSharedRef(std::mt19937* rng, TreeBuilder* tree, int32_t rows, int32_t columns) {
  const auto pick = [&](int32_t n) { return static_cast<int32_t>((*rng)() % static_cast<uint32_t>(n)); };
  switch ((*rng)() % 6) {
    case 0: return tree->RelRef(pick(5) - 3, pick(5) - 3);
    case 1: return tree->RelRef(-pick(rows + 1), 0);
    case 2: return tree->Area(pick(rows + 1), pick(columns + 1), pick(rows + 1) + 2, pick(columns + 1) + 1);
    case 3: return tree->Ref(pick(rows + 1), pick(columns + 1), Sheet(pick(2)));
    case 4: return tree->Ref(pick(rows + 1), pick(columns + 1), XLS_SHEET_DELETED);
    default: return tree->Func(kRow, {tree->RelRef(-1, 0)});
  }
}

// Random sheets of numbers and formulas over cells, areas and ROW() (at most rows x columns of
// cells a sheet): the chain, every link and the unsupported list come out as the plain model builds
// them, cycles and deep chains included.
// With shared, every formula column holds two shared formulas (relative references among theirs,
// and references to a deleted sheet) that alternate row by row, and one formula in five is a formula
// of its own.
void ExpectRandomChainsMatchThePlainModel(uint32_t seed, int rounds, uint32_t most_rows, uint32_t most_columns,
                                          bool shared = false) {
  constexpr int kSheets = 2;
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    std::deque<SharedFormula> shared_formulas;  // outlives the store's cells
    SheetStore store(kSheets);
    const int32_t rows = 1 + static_cast<int32_t>(rng() % most_rows),
                  columns = 1 + static_cast<int32_t>(rng() % most_columns);
    for (int s = 0; s < kSheets; ++s) {
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
          const uint32_t kind = rng() % 10;
          if (kind < 3) continue;
          if (kind < 5) {
            store.PutNumber(s, r, c, r * 10 + c);
            continue;
          }
          TreeBuilder tree;
          const auto ref = [&]() -> uint16_t {
            xls_sheet_t* other = rng() % 4 == 0 ? Sheet(static_cast<int>(rng() % kSheets)) : nullptr;
            const int32_t rr = static_cast<int32_t>(rng() % (rows + 1)), cc = static_cast<int32_t>(rng() % (columns + 1));
            switch (rng() % 4) {
              case 0: return tree.Area(rr, cc, rr + static_cast<int32_t>(rng() % 3), cc + 1, other, other);
              case 1: return tree.Func(kRow, {tree.Ref(rr, cc, other)});
              default: return tree.Ref(rr, cc, other);
            }
          };
          const bool own = !shared || rng() % 5 == 0;
          uint16_t node = ref();
          for (uint32_t n = rng() % 3; n > 0; --n) node = tree.Binary(EXPR_OP_ADD, node, ref());
          if (own) {
            store.PutFormula(s, r, c, &tree, 0);
            continue;
          }
          const size_t slot = static_cast<size_t>(((s * columns) + c) * 2 + r % 2);
          while (shared_formulas.size() <= slot) shared_formulas.emplace_back();
          SharedFormula& formula = shared_formulas[slot];
          if (!formula.made) {
            TreeBuilder relative;
            uint16_t top = RandomSharedRef(&rng, &relative, rows, columns);
            for (uint32_t n = rng() % 3; n > 0; --n) {
              top = relative.Binary(EXPR_OP_ADD, top, RandomSharedRef(&rng, &relative, rows, columns));
            }
            relative.Pack(&formula.shared.expr);
            formula.made = true;
          }
          store.PutShared(s, r, c, &formula.shared);
        }
      }
    }
    Tracker tracker(&store);
    ModelBuild(&store, &tracker.global, kSheets);
    const std::string expected = Snapshot(&store, tracker.global, kSheets);
    store.unsupported.clear();
    ASSERT_EQ(NO_ERROR, dep_init_master(&tracker.global));
    ASSERT_EQ(expected, Snapshot(&store, tracker.global, kSheets)) << "round " << round;
  }
}

TEST(Dependencies, ChainBuildMatchesThePlainModel) {
  ExpectRandomChainsMatchThePlainModel(2024, 300, 6, 5);
}

// Sheets of hundreds of cells: formulas refer to cells far above them, beyond the cells the build
// has just passed, as well as to cells near them, missing or not, and to cells after them.
TEST(Dependencies, ChainBuildOverLongSheetsMatchesThePlainModel) {
  ExpectRandomChainsMatchThePlainModel(7, 12, 120, 6);
}

// Shared formulas read like those of a file: the build remembers each one's references, and the
// cells of two of them alternating down a column, with formulas of their own among them, must come
// out as the whole walk over every cell's tree says.
TEST(Dependencies, ChainBuildOverSharedFormulasMatchesThePlainModel) {
  ExpectRandomChainsMatchThePlainModel(31, 150, 6, 5, true);
  ExpectRandomChainsMatchThePlainModel(5, 8, 120, 6, true);
}

// Rows of A, B, C = A*2+B and, from the second row on, D = C of the row above + B, every fifth row
// without B: the build places each formula's precedents, to its left and in the row above, present
// or missing, without asking the store; only references to cells long passed or after the formula
// ask it. The chain and links are those of the plain model.
TEST(Dependencies, PrecedentsJustPassedAreNotSearchedFor) {
  constexpr int32_t kRows = 200;
  SheetStore store(1);
  for (int32_t r = 0; r < kRows; ++r) {
    store.PutNumber(0, r, A, r);
    if (r % 5 != 0) store.PutNumber(0, r, B, 1);
    TreeBuilder tree;
    tree.Binary(EXPR_OP_ADD, tree.Binary(EXPR_OP_MUL, tree.Ref(r, A), tree.Number(2)), tree.Ref(r, B));
    store.PutFormula(0, r, C, &tree, 0);
    if (r == 0) continue;
    tree.Binary(EXPR_OP_ADD, tree.Ref(r - 1, C), tree.Ref(r, B));  // D = C of the row above + B
    store.PutFormula(0, r, D, &tree, 0);
  }
  Tracker tracker(&store);
  ModelBuild(&store, &tracker.global, 1);
  const std::string expected = Snapshot(&store, tracker.global, 1);
  store.unsupported.clear();
  store.finds = 0;
  ASSERT_EQ(NO_ERROR, dep_init_master(&tracker.global));
  EXPECT_EQ(expected, Snapshot(&store, tracker.global, 1));
  EXPECT_EQ(store.finds, 0);

  // A reference to a cell long passed, and one to a cell after the formula, are searched for.
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, A), tree.Ref(kRows - 1, C));
  store.PutFormula(0, kRows - 2, D + 1, &tree, 0);
  ModelBuild(&store, &tracker.global, 1);
  const std::string again = Snapshot(&store, tracker.global, 1);
  store.unsupported.clear();
  store.finds = 0;
  ASSERT_EQ(NO_ERROR, dep_init_master(&tracker.global));
  EXPECT_EQ(again, Snapshot(&store, tracker.global, 1));
  EXPECT_EQ(store.finds, 2);
}

}  // namespace
