/*
 * Checks how cell writes and clears treat formulas held in common by several cells, and how the
 * same calls behave on an Office Open XML workbook. The fixture builds the shared formula by hand:
 * one entry in the sheet's list, and cells whose expression is a single node referring to it. The
 * tests then write or clear one cell and look at the expressions of the others. The last test
 * opens a small package and sends its handles through the same functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using officina::test::CellsWorkbook;

// Cells of a sheet pointing at one shared or array formula, kept by the sheet as a read workbook
// keeps them.
class SharedFormulas : public ::testing::Test {
 protected:
  void SetUp() override { book_ = CellsWorkbook::Empty(); }
  xls_sheet_t* sheet() { return book_->sheet(0); }

  // A shared formula (the constant 7) anchored at row 0, column 1 and used by the cells of column 1,
  // rows 0 to count - 1.
  xls_shared_expr* Share(uint8_t flags, uint32_t count) {
    auto* shared = static_cast<xls_shared_expr*>(std::calloc(1, sizeof(xls_shared_expr)));
    shared->flags = flags;
    shared->expr.count = 1;
    shared->expr.nodes = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
    shared->expr.nodes[0].op = EXPR_OP_CONSTANT;
    xls_value_double(&shared->expr.nodes[0].constant, 7);
    shared->shared_anchor = xls_apos{0, 1};
    shared->array_anchor = xls_apos{0, 1};
    // The entry covers rows 0 to count - 1 of column 1 only. A count of 0 would wrap the last row
    // to 65535, so callers pass at least 1.
    xls_shared_formula_t entry{0, static_cast<uint16_t>(count - 1), 1, 1, 0, shared, nullptr};
    EXPECT_EQ(xls_array_push(&sheet()->shared_info, reinterpret_cast<void**>(&sheet()->shared_formulas), &entry), 0u);
    for (uint32_t row = 0; row < count; ++row) {
      xls_cell_t cell{};
      cell.row = row;
      cell.column = 1;
      cell.xf = 15;
      cell.value.kind = XLS_KIND_FORMULA;
      cell.value.formula.expr.count = 1;
      // Every cell gets its own referring node, but all of these nodes lead to the one shared
      // formula.
      cell.value.formula.expr.nodes = expr_create_shared_expr(shared);
      // The current count as index appends the cell, so the cells go in by increasing row.
      EXPECT_EQ(cel_cell_cache_insert(&sheet()->cells, cel_cell_cache_count(&sheet()->cells), &cell), 0u);
      xls_update_sheet_dimensions(sheet(), 1, row);
    }
    return shared;
  }
  const xls_packed_expr_t& Expr(uint32_t row) {
    xls_cell_t* cell = cel_cell_cache_find_cell(&sheet()->cells, 1, row, nullptr);
    EXPECT_NE(cell, nullptr);
    cel_cell_cache_release(cell);
    return cell->value.formula.expr;
  }

  std::unique_ptr<CellsWorkbook> book_;
};

TEST_F(SharedFormulas, WritingOneCellGivesTheOthersTheirOwnCopy) {
  Share(0, 3);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1);
  ASSERT_EQ(xls_write_cell(sheet(), 1, 1, &info, nullptr), 0u);
  // Row 1 was overwritten. Rows 0 and 2 started with a referring node and must now hold the
  // constant 7 directly.
  for (uint32_t row : {0u, 2u}) {
    const xls_packed_expr_t& expr = Expr(row);
    ASSERT_EQ(expr.count, 1);
    EXPECT_EQ(expr.nodes[0].op, EXPR_OP_CONSTANT) << row;
    EXPECT_EQ(expr.nodes[0].constant.constant.number, 7);
  }
}

TEST_F(SharedFormulas, ArrayFormulaCellsRefuseWritesAndClears) {
  Share(XLS_SHARED_IS_ARRAY, 2);
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 1);
  EXPECT_EQ(xls_write_cell(sheet(), 1, 0, &info, nullptr), kCellErrArrayFormula);
  xls_free_value(&info.value);
  EXPECT_EQ(xls_clear_cell(sheet(), 1, 1, nullptr, false, false), kCellErrArrayFormula);
  // The refused calls must leave the formula whole: the cell still refers to it, where a plain
  // shared formula would have been split up.
  EXPECT_EQ(Expr(0).nodes[0].op, EXPR_OP_SHARED);
  // A format of its own is still allowed.
  info = xls_write_cell_info{};
  // With kWriteXf alone the content is not touched, so the array rule does not apply.
  info.flags = kWriteXf;
  info.xf = 16;
  EXPECT_EQ(xls_write_cell(sheet(), 1, 0, &info, nullptr), 0u);
}

TEST(Dispatch, HandlesOfTheOtherModelAreServedByIt) {
  // An Office Open XML workbook: the binary code never reads its handles, the cached model answers.
  open_test::Document document;
  document.file.bytes = xlx_test::Package(
      {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>4</v></c></row></sheetData></worksheet>"}});
  document.pool.document = document.file.Io(false);
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), 0u);
  xls_sheet_t* sheet = xls_sheet_handle(wb, 0);
  // Without this check the calls below could pass on a binary sheet and prove nothing about the
  // dispatch.
  ASSERT_TRUE(xls_is_xlx(sheet));
  xls_read_cell_info read{};
  read.flags = kReadCell;
  ASSERT_EQ(xls_read_cell(sheet, 0, 0, &read, nullptr), 0u);
  ASSERT_NE(read.cell, nullptr);
  EXPECT_EQ(xls_value_todouble(&read.cell->value), 4.0);
  cel_cell_cache_release(read.cell);
  xls_write_cell_info write{};
  write.flags = kWriteValue;
  xls_value_double(&write.value, 2);
  EXPECT_EQ(xls_write_cell(sheet, 1, 0, &write, nullptr), 0u);
  EXPECT_EQ(xls_clear_cell(sheet, 0, 0, nullptr, false, false), 0u);
  EXPECT_NE(xls_dep_global(wb), nullptr);
  // The array handed out must be the cached sheet's own cells, not a copy.
  EXPECT_EQ(xls_sheet_cell_info_array(sheet), &cel_sheet_cast(sheet)->cells);
  xls_format_cell_p change{};
  change.font_weight = 700;
  EXPECT_EQ(xls_format_row(sheet, 0, &change), 0u);
  EXPECT_EQ(cel_file_format(wb), 1);
  xls_open_release(&wb);
}

}  // namespace
