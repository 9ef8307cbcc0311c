#include <gtest/gtest.h>

#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/open/WorkbookDeps.h"

namespace {

using eval_test::TreeBuilder;
using officina::test::CellsWorkbook;

// A workbook with its dependency tracker, written through the cell operations.
class CellFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = CellsWorkbook::Empty();
    ASSERT_EQ(xls_dep_create(book_->wb()), 0u);
  }
  void TearDown() override { xls_dep_destroy(book_->wb()); }
  xls_sheet_t* sheet() { return book_->sheet(0); }

  BrmResult WriteNumber(uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    return xls_write_cell(sheet(), column, row, &info, nullptr);
  }
  // The formula takes the tree built so far.
  BrmResult WriteFormula(uint32_t column, uint32_t row, TreeBuilder* tree, uint8_t flags = 0) {
    xls_write_cell_info info{};
    info.flags = static_cast<uint8_t>(kWriteValue | flags);
    xls_packed_expr_t packed{};
    tree->Pack(&packed);
    xls_create_expr_value(&info.value, &packed, nullptr);
    const BrmResult rc = xls_write_cell(sheet(), column, row, &info, nullptr);
    xls_free_value(&info.value);
    return rc;
  }
  // The number a cell holds or last computed.
  double Number(uint32_t column, uint32_t row) {
    auto_value_t value{};
    EXPECT_EQ(xls_get_cell_value(sheet(), column, row, &value), 0u);
    double number = -999;
    if (value.cell != nullptr) {
      const xls_value_t& v = value.cell->value;
      const xls_basic_value_t& basic = v.kind == XLS_KIND_FORMULA ? v.formula.cached : v.constant;
      number = basic.type == XLS_VALUE_NUMBER ? basic.number : basic.type == XLS_VALUE_INTEGER ? basic.integer : -998;
    }
    auto_value_release(&value);
    return number;
  }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(CellFormulas, DependentsFollowAWrite) {
  ASSERT_EQ(WriteNumber(0, 0, 4), 0u);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, 0), tree.Number(2));
  ASSERT_EQ(WriteFormula(1, 0, &tree), 0u);
  EXPECT_EQ(Number(1, 0), 8);
  ASSERT_EQ(WriteNumber(0, 0, 5), 0u);
  EXPECT_EQ(Number(1, 0), 10);
  // A formula over a cell written later.
  tree.Binary(EXPR_OP_ADD, tree.Ref(3, 0), tree.Ref(0, 1));
  ASSERT_EQ(WriteFormula(2, 0, &tree), 0u);
  EXPECT_EQ(Number(2, 0), 10);
  ASSERT_EQ(WriteNumber(0, 3, 1.5), 0u);
  EXPECT_EQ(Number(2, 0), 11.5);
  // Replacing the formula with a number links the cell as a precedent again.
  ASSERT_EQ(WriteNumber(1, 0, 100), 0u);
  EXPECT_EQ(Number(2, 0), 101.5);
  ASSERT_EQ(xls_clear_cell(sheet(), 0, 3, nullptr, false, true), 0u);
  EXPECT_EQ(Number(2, 0), 100);
}

TEST_F(CellFormulas, ACircularFormulaIsRefused) {
  ASSERT_EQ(WriteNumber(0, 0, 1), 0u);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, 0), tree.Number(1));
  EXPECT_EQ(WriteFormula(0, 0, &tree), kCellErrCircular);
  EXPECT_EQ(Number(0, 0), 1);
  // Through another cell.
  tree.Ref(0, 0);
  ASSERT_EQ(WriteFormula(1, 0, &tree), 0u);
  tree.Ref(0, 1);
  EXPECT_EQ(WriteFormula(0, 0, &tree), kCellErrCircular);
  EXPECT_EQ(Number(0, 0), 1);
  EXPECT_EQ(Number(1, 0), 1);
}

TEST_F(CellFormulas, RelativeReferencesAndAreasOutsideTheSheet) {
  ASSERT_EQ(WriteNumber(0, 5, 3), 0u);
  TreeBuilder tree;
  tree.RelRef(-1, 0);  // one row up, from row 0
  ASSERT_EQ(WriteFormula(0, 0, &tree), 0u);
  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(sheet(), 0, 0, &value), 0u);
  EXPECT_EQ(value.cell->value.formula.expr.nodes[0].op, EXPR_OP_DELETED_AREA);
  EXPECT_EQ(value.cell->value.formula.expr.nodes[0].deleted.cell, 1);
  auto_value_release(&value);
  // Copied one row down with the move flag: the same reference now points at the cell above.
  tree.RelRef(-1, 0);
  xls_write_cell_info info{};
  info.flags = kWriteValue | kWriteMoveReferences;
  info.row_delta = 5;
  xls_packed_expr_t packed{};
  tree.Pack(&packed);
  xls_create_expr_value(&info.value, &packed, nullptr);
  ASSERT_EQ(xls_write_cell(sheet(), 0, 1, &info, nullptr), 0u);  // -1 + 5 = 4 rows down from row 1
  EXPECT_EQ(Number(0, 1), 3);
  // An area reaching beyond the first column from column 0.
  xls_range_ref_t range{};
  range.first = xls_cell_ref_t{nullptr, 1, -1, 1, 1};
  range.second = xls_cell_ref_t{nullptr, 2, 0, 1, 1};
  const uint16_t area = tree.Add(EXPR_OP_CONSTANT);
  ASSERT_EQ(expr_set_area_family(tree.Node(area), &range), 0u);
  ASSERT_EQ(WriteFormula(0, 9, &tree), 0u);
  ASSERT_EQ(xls_get_cell_value(sheet(), 0, 9, &value), 0u);
  EXPECT_EQ(value.cell->value.formula.expr.nodes[0].op, EXPR_OP_DELETED_AREA);
  auto_value_release(&value);
}

}  // namespace
