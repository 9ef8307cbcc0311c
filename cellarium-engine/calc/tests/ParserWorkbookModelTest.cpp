/*
 * Builds a two-sheet workbook with one defined name, wraps it in the lookups the formula parser
 * takes, and checks that names in a formula resolve to the workbook's own objects. The wrapper is
 * made once sheets and names are in place, and the workbook is destroyed last because the parsed
 * references point into it.
 */
#include <gtest/gtest.h>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/tests/ModelTestSupport.h"

namespace {

TEST(ParserWorkbookModel, SheetsAndNamesOfAnOpenWorkbook) {
  model_test::BudgetMem mem;
  xls_pool pool{};
  pool.mem = mem.Mem();
  xls_file* wb = xls_file_create(&pool);
  ASSERT_NE(wb, nullptr);
  const char* sheet_names[] = {"Data", "Sum mary"};
  for (const char* name : sheet_names) {
    xls_sheet_t* sheet = nullptr;
    ASSERT_EQ(xls_file_add_sheet(wb, &sheet), 0u);
    sheet->name = model_test::HeapText(name);
  }
  xls_defined_name_t name{};
  name.named.text = model_test::HeapText("Rate");
  ASSERT_EQ(xls_array_push(&wb->name_info, reinterpret_cast<void**>(&wb->names), &name), 0u);

  const xls_parser_workbook book = xls_parser_workbook_of(wb);
  // Both sheet names and the defined name differ in case from the stored ones. The product binds
  // tighter than the sum, so the root is the addition, with the product on its left and the name
  // on its right.
  auto text = calc_test::Wide("data!A1*'SUM MARY'!B2:C3+rate");
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  ASSERT_EQ(xls_parser(text.data(), nullptr, &book, wb->sheets[0], 0, 0, &error, &packed), 0u);
  ASSERT_EQ(error.code, 0u);
  const xls_expr_t* root = expr_root_expr(&packed);
  ASSERT_EQ(root->op, EXPR_OP_ADD);
  const xls_expr_t* product = expr_binary_left(&packed, root);
  EXPECT_EQ(expr_cellref(expr_binary_left(&packed, product))->sheet, wb->sheets[0]);
  const xls_value_t* range = expr_constant(const_cast<xls_expr_t*>(expr_binary_right(&packed, product)));
  ASSERT_EQ(range->kind, XLS_KIND_RANGE);
  EXPECT_EQ(range->range->first.sheet, wb->sheets[1]);
  const xls_expr_t* rate = expr_binary_right(&packed, root);
  ASSERT_EQ(rate->op, EXPR_OP_NAME);
  // Name indexes count from 1, so names[0] has index 1.
  EXPECT_EQ(rate->name.index, 1);
  EXPECT_EQ(rate->name.named, &wb->names[0].named);
  expr_free(&packed, 1);

  auto unknown = calc_test::Wide("Other!A1");
  // A sheet that is not found is reported in error.code, while the call itself still returns 0.
  ASSERT_EQ(xls_parser(unknown.data(), nullptr, &book, wb->sheets[0], 0, 0, &error, &packed), 0u);
  EXPECT_NE(error.code, 0u);
  xls_file_destroy(&wb);
}

}  // namespace
