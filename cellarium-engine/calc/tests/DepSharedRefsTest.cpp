#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "cellarium-engine/calc/DepSharedRefs.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"

namespace {

using eval_test::Sheet;
using eval_test::TreeBuilder;

// Shared formulas and cells naming them, freed together.
class SharedCells {
 public:
  SharedCells() = default;
  SharedCells(const SharedCells&) = delete;
  SharedCells& operator=(const SharedCells&) = delete;
  ~SharedCells() {
    for (xls_value_t& cell : cells_) xls_free_value(&cell);
    for (xls_shared_expr& shared : shared_) expr_free(&shared.expr, 1);
  }
  // A cell of a new shared formula built by make (an array formula when array).
  const xls_packed_expr_t* Make(const std::function<void(TreeBuilder*)>& make, bool array = false) {
    TreeBuilder tree;
    make(&tree);
    shared_.emplace_back();
    shared_.back().flags = array ? XLS_SHARED_IS_ARRAY : 0;
    tree.Pack(&shared_.back().expr);
    return Refer(&shared_.back());
  }
  // One more cell of the same shared formula.
  const xls_packed_expr_t* Refer(xls_shared_expr* shared) {
    cells_.emplace_back();
    const xls_basic_value_t result{};
    EXPECT_EQ(NO_ERROR, expr_refer_to_shared(&cells_.back(), shared, &result));
    return &cells_.back().formula.expr;
  }
  xls_shared_expr* Last() { return &shared_.back(); }

 private:
  std::deque<xls_shared_expr> shared_;
  std::deque<xls_value_t> cells_;
};

// The reference nodes remembered, as ops in walk order; "none" when the formula takes the whole walk.
std::vector<int> RememberedOps(dep_shared_refs* refs, const xls_packed_expr_t* formula) {
  const dep_shared_refs::Entry* entry = refs->Find(formula);
  if (entry == nullptr) return {-1};
  std::vector<int> ops;
  for (uint32_t k = 0; k < entry->count; ++k) ops.push_back(static_cast<int>(entry->packed->nodes[entry->refs[k]].op));
  return ops;
}

TEST(DepSharedRefs, RemembersOnlySharedFormulasOfPlainReferences) {
  SharedCells cells;
  dep_shared_refs refs;
  constexpr int kRef = EXPR_OP_CELLREF, kRange = EXPR_OP_CONSTANT, kNone = -1;
  const auto refs_of = [&](int count) {
    return [count](TreeBuilder* t) {
      uint16_t node = t->RelRef(0, -1);
      for (int i = 1; i < count; ++i) node = t->Binary(EXPR_OP_ADD, node, t->RelRef(-i, 0));
    };
  };
  struct Case {
    const char* what;
    std::function<void(TreeBuilder*)> make;
    bool array;
    std::vector<int> ops;
  } cases[] = {
      {"two cells and a number",
       [](TreeBuilder* t) { t->Binary(EXPR_OP_ADD, t->Binary(EXPR_OP_MUL, t->RelRef(0, -2), t->Number(2)), t->RelRef(0, -1)); },
       false, {kRef, kRef}},
      {"a range, a cell on another sheet, one on a deleted sheet",
       [](TreeBuilder* t) {
         t->Func(4, {t->Area(0, 0, 3, 1), t->Ref(1, 1, Sheet(1)), t->Ref(2, 2, XLS_SHEET_DELETED)});
       },
       false, {kRange, kRef, kRef}},
      {"a text constant only", [](TreeBuilder* t) { t->Text("x"); }, false, {}},
      {"six references", refs_of(6), false, {kRef, kRef, kRef, kRef, kRef, kRef}},
      {"seven references", refs_of(7), false, {kNone}},
      {"a name", [](TreeBuilder* t) { t->Binary(EXPR_OP_ADD, t->RelRef(0, -1), t->Name(nullptr)); }, false, {kNone}},
      {"an array formula", refs_of(2), true, {kNone}},
  };
  for (const Case& c : cases) {
    const xls_packed_expr_t* formula = cells.Make(c.make, c.array);
    EXPECT_EQ(c.ops, RememberedOps(&refs, formula)) << c.what;
    EXPECT_EQ(c.ops, RememberedOps(&refs, cells.Refer(cells.Last()))) << c.what << ", second cell";
  }
}

// Two shared formulas down one column, row by row in turn, with a formula of its own between:
// each cell gets its own shared formula's references; the formula of its own is not remembered.
TEST(DepSharedRefs, AlternatingSharedFormulasEachKeepTheirOwn) {
  SharedCells cells;
  dep_shared_refs refs;
  const xls_packed_expr_t* even = cells.Make([](TreeBuilder* t) { t->RelRef(0, -1); });
  xls_shared_expr* even_shared = cells.Last();
  const xls_packed_expr_t* odd = cells.Make([](TreeBuilder* t) { t->Binary(EXPR_OP_ADD, t->RelRef(-1, 0), t->Area(0, 0, 1, 1)); });
  xls_shared_expr* odd_shared = cells.Last();
  TreeBuilder own_tree;
  own_tree.Binary(EXPR_OP_ADD, own_tree.Ref(0, 0), own_tree.Ref(1, 1));
  xls_packed_expr_t own{};
  own_tree.Pack(&own);
  for (int row = 0; row < 6; ++row) {
    const bool is_even = row % 2 == 0;
    const xls_packed_expr_t* cell = row < 2 ? (is_even ? even : odd) : cells.Refer(is_even ? even_shared : odd_shared);
    const dep_shared_refs::Entry* entry = refs.Find(cell);
    ASSERT_NE(entry, nullptr) << row;
    EXPECT_EQ(entry->shared, is_even ? even_shared : odd_shared) << row;
    EXPECT_EQ(entry->count, is_even ? 1 : 2) << row;
    EXPECT_EQ(refs.Find(&own), nullptr) << row;
  }
  EXPECT_EQ(refs.Find(nullptr), nullptr);
  expr_free(&own, 1);
}

// More shared formulas than the memory holds: each cell still gets its own formula's references,
// twice over, whatever others it displaced.
TEST(DepSharedRefs, ManySharedFormulasNeverAnswerForOneAnother) {
  SharedCells cells;
  dep_shared_refs refs;
  constexpr int kFormulas = 700;
  std::vector<xls_shared_expr*> shared;
  for (int i = 0; i < kFormulas; ++i) {
    const int count = 1 + i % 3;
    cells.Make([count](TreeBuilder* t) {
      uint16_t node = t->RelRef(0, -1);
      for (int k = 1; k < count; ++k) node = t->Binary(EXPR_OP_ADD, node, t->RelRef(-k, 0));
    });
    shared.push_back(cells.Last());
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kFormulas; ++i) {
      const dep_shared_refs::Entry* entry = refs.Find(cells.Refer(shared[static_cast<size_t>(i)]));
      ASSERT_NE(entry, nullptr) << i;
      EXPECT_EQ(entry->shared, shared[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(entry->count, 1 + i % 3) << i;
    }
  }
}

}  // namespace
