#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

using eval_test::Show;
using eval_test::TreeBuilder;

// A workbook of two sheets whose cells are put straight into the cell caches.
class Workbook {
 public:
  Workbook() {
    xls_pool pool{};
    cel_os_get_mem(&pool.mem);
    wb = xls_file_create(&pool);
    EXPECT_NE(wb, nullptr);
    for (auto*& sheet : sheets) {
      EXPECT_EQ(xls_file_add_sheet(wb, &sheet), NO_ERROR);
    }
  }
  ~Workbook() {
    xls_dep_destroy(wb);
    xls_file_destroy(&wb);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Appends a cell (cells are added in row, then column order) and widens the used area.
  void Put(int sheet, uint32_t row, uint32_t column, const xls_value_t& value) {
    xls_sheet_t* s = sheets[sheet];
    xls_cell_t cell{};
    cell.row = row;
    cell.column = column;
    cell.value = value;
    ASSERT_EQ(cel_cell_cache_insert(&s->cells, cel_cell_cache_count(&s->cells), &cell), NO_ERROR);
    if (s->first_row < 0) {
      s->first_row = static_cast<int32_t>(row);
      s->first_column = static_cast<int32_t>(column);
    }
    s->first_column = std::min<int32_t>(s->first_column, static_cast<int32_t>(column));
    s->last_row_plus_one = std::max<int32_t>(s->last_row_plus_one, static_cast<int32_t>(row) + 1);
    s->last_column_plus_one = std::max<int32_t>(s->last_column_plus_one, static_cast<int32_t>(column) + 1);
  }
  void PutNumber(int sheet, uint32_t row, uint32_t column, double v) {
    xls_value_t value{};
    xls_value_double(&value, v);
    Put(sheet, row, column, value);
  }
  void PutFormula(int sheet, uint32_t row, uint32_t column, TreeBuilder* tree, double cached) {
    xls_packed_expr_t packed{};
    tree->Pack(&packed);
    xls_basic_value_t result{};
    result.type = XLS_VALUE_NUMBER;
    result.number = cached;
    xls_value_t value{};
    xls_create_expr_value(&value, &packed, &result);
    Put(sheet, row, column, value);
  }
  std::string Shown(int sheet, int32_t row, int32_t column) {
    xls_value_t value{};
    EXPECT_EQ(xls_dep_read_cell(wb, sheets[sheet], row, column, &value), NO_ERROR);
    std::string out = Show(value);
    xls_free_value(&value);
    return out;
  }
  xls_cell_t* Cell(int sheet, int32_t row, int32_t column) {
    BrmResult rc = NO_ERROR;
    return cel_cell_cache_find_cell(&sheets[sheet]->cells, static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                                    &rc);
  }

  xls_file* wb = nullptr;
  xls_sheet_t* sheets[2]{};
};

TEST(WorkbookDeps, ChainOverTheCellCachesRecalculatesAcrossSheets) {
  Workbook book;
  book.PutNumber(0, 0, 0, 2);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, 0), tree.Number(3));  // Sheet0!B1 = A1*3
  book.PutFormula(0, 0, 1, &tree, 6);
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, 1, book.sheets[0]), tree.Number(1));  // Sheet1!A1 = Sheet0!B1+1
  book.PutFormula(1, 0, 0, &tree, 7);
  tree.Binary(EXPR_OP_ADD, tree.Area(0, 0, 0, 1, book.sheets[0], book.sheets[1]), tree.Number(0));
  book.PutFormula(1, 5, 0, &tree, 0);  // a 3-D range: its cells are precedents on both sheets

  ASSERT_EQ(xls_dep_create(book.wb), NO_ERROR);
  dep_global_t* global = xls_dep_global(book.wb);
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  EXPECT_FALSE(xls_has_unsupported_cells(book.wb));
  ASSERT_EQ(dep_recalc_all_expressions(global, nullptr), NO_ERROR);
  EXPECT_EQ(book.Shown(0, 0, 1), "6");
  EXPECT_EQ(book.Shown(1, 0, 0), "7");
  {
    xls_cell_t* a1 = book.Cell(0, 0, 0);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->dep_sheet, book.sheets[0]);  // first parent: B1
    EXPECT_TRUE(xls_cell_is_dirty(a1));
    xls_value_double(&a1->value, 5);
    cel_cell_cache_release(a1);
  }
  ASSERT_EQ(dep_recalc(global, book.sheets[0], 0, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(book.Shown(0, 0, 1), "15");
  EXPECT_EQ(book.Shown(1, 0, 0), "16");
}

TEST(WorkbookDeps, CyclesAreListedAsUnsupportedCells) {
  Workbook book;
  TreeBuilder tree;
  tree.Ref(0, 1);
  book.PutFormula(0, 0, 0, &tree, 1);
  tree.Ref(0, 0);
  book.PutFormula(0, 0, 1, &tree, 2);
  ASSERT_EQ(xls_dep_create(book.wb), NO_ERROR);
  dep_global_t* global = xls_dep_global(book.wb);
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  EXPECT_TRUE(xls_has_unsupported_cells(book.wb));
  EXPECT_EQ(book.wb->unsupported_info.count, 2u);
  EXPECT_EQ(global->head_sheet, nullptr);
  EXPECT_EQ(book.Shown(0, 0, 0), "1");
}

}  // namespace
