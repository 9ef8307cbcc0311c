#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/CellLinks.h"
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
    xls_sheet_t* parent_sheet = nullptr;
    uint32_t parent = 0;
    cel_cell_link_get(&book.sheets[0]->cells, book.sheets[0], a1, &parent_sheet, &parent);
    EXPECT_EQ(parent_sheet, book.sheets[0]);  // first parent: B1
    EXPECT_EQ(parent, 1u);
    EXPECT_TRUE(xls_cell_is_dirty(a1));
    xls_value_double(&a1->value, 5);
    cel_cell_cache_release(a1);
  }
  ASSERT_EQ(dep_recalc(global, book.sheets[0], 0, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(book.Shown(0, 0, 1), "15");
  EXPECT_EQ(book.Shown(1, 0, 0), "16");
}

// Ranges wide and narrow over a sparse sheet: the precedents collected are exactly the stored cells
// inside each range, and an edit recalculates the formulas whose ranges hold the cell and no other.
TEST(WorkbookDeps, RangesOverASparseSheetCollectTheirCellsOnly) {
  constexpr int32_t kSum = 4;
  Workbook book;
  std::vector<std::pair<int32_t, int32_t>> stored;  // (row, column) of Sheet0, in cache order
  for (int32_t row : {0, 9, 300, 4000, 65535}) {
    for (int32_t column : {0, 1, 3, 200, 255}) {
      if ((row + column) % 3 != 2) {
        stored.push_back({row, column});
        book.PutNumber(0, static_cast<uint32_t>(row), static_cast<uint32_t>(column), 1);
      }
    }
  }
  struct Case {
    const char* what;
    cell_rect_t rect;
    bool both_sheets;  // Sheet0:Sheet1, whose formulas lie outside every range
  };
  const Case cases[] = {
      {"B1:D65536, columns of a wide sheet", {0, 1, 65535, 3}, false},
      {"A1:IV65536, the whole sheet", {0, 0, 65535, 255}, false},
      {"A10:IV10, one row", {9, 0, 9, 255}, false},
      {"E1:GR65536, no cell", {0, 4, 65535, 199}, false},
      {"A2:IV9, rows between cells", {1, 0, 8, 255}, false},
      {"GS301:IV65536, the right edge below a row", {300, 200, 65535, 255}, false},
      {"Sheet0:Sheet1!B1:D65536", {0, 1, 65535, 3}, true},
  };
  TreeBuilder tree;
  int32_t formula_row = 0;
  for (const Case& c : cases) {
    const cell_rect_t& r = c.rect;
    tree.Func(kSum, {tree.Area(r.first_row, r.first_column, r.last_row, r.last_column, book.sheets[0],
                               c.both_sheets ? book.sheets[1] : book.sheets[0])});
    book.PutFormula(1, static_cast<uint32_t>(formula_row++), 10, &tree, -1);
  }
  ASSERT_EQ(xls_dep_create(book.wb), NO_ERROR);
  dep_global_t* global = xls_dep_global(book.wb);
  ASSERT_NE(global, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const cell_rect_t& r = cases[i].rect;
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (const auto& cell : stored) {
      if (cell.first >= r.first_row && cell.first <= r.last_row && cell.second >= r.first_column &&
          cell.second <= r.last_column) {
        expected.push_back(cell);
      }
    }
    xls_cell_t* formula = book.Cell(1, static_cast<int32_t>(i), 10);
    ASSERT_NE(formula, nullptr);
    const cell_t base{static_cast<int32_t>(i), 10};
    ASSERT_EQ(dep_collect_precedents(global, &formula->value.formula.expr, book.sheets[1], base), NO_ERROR);
    cel_cell_cache_release(formula);
    std::vector<std::pair<int32_t, int32_t>> collected;
    const auto* entries = static_cast<const xls_cell_ptr*>(global->scratch.data);
    for (uint32_t e = 0; e < global->scratch.count; ++e) {
      EXPECT_EQ(entries[e].sheet, book.sheets[0]) << cases[i].what;
      int found = 0;
      EXPECT_EQ(entries[e].position, global->store.find(book.wb, book.sheets[0], entries[e].row,
                                                        entries[e].column, &found));
      EXPECT_EQ(found, 1);
      collected.push_back({entries[e].row, entries[e].column});
    }
    EXPECT_EQ(collected, expected) << cases[i].what;
  }
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  ASSERT_EQ(dep_recalc_all_expressions(global, nullptr), NO_ERROR);
  const char* const sums[] = {"9", "20", "4", "0", "0", "4", "9"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(book.Shown(1, static_cast<int32_t>(i), 10), sums[i]) << cases[i].what;
  }
  // D301 lies in the column ranges and the whole sheet only.
  ASSERT_EQ(book.Shown(0, 300, 3), "1");
  int found = 0;
  const uint32_t d301 = global->store.find(book.wb, book.sheets[0], 300, 3, &found);
  {
    xls_cell_t* cell = book.Cell(0, 300, 3);
    ASSERT_NE(cell, nullptr);
    xls_value_double(&cell->value, 11);
    cel_cell_cache_release(cell);
  }
  ASSERT_EQ(dep_recalc(global, book.sheets[0], d301, nullptr, nullptr), NO_ERROR);
  const char* const after[] = {"19", "30", "4", "0", "0", "4", "19"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(book.Shown(1, static_cast<int32_t>(i), 10), after[i]) << cases[i].what;
  }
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

// The store's basic read gives each cell's own copy: texts are duplicated, numbers, errors and
// formula results taken as they stand, and missing cells or sheets that are not the workbook's read
// as missing. Arithmetic over the cells computes from those reads.
TEST(WorkbookDeps, BasicReadsGiveCopiesOfEachKindOfCell) {
  Workbook book;
  xls_value_t text{};
  xls_value_string(&text, calc_test::HeapWide("2"));
  book.Put(0, 0, 0, text);
  xls_value_t error{};
  xls_value_error(&error, BIFF_ERR_NA);
  book.Put(0, 0, 1, error);
  book.PutNumber(0, 0, 2, 4.5);
  TreeBuilder tree;
  tree.Binary(EXPR_OP_ADD, tree.Ref(0, 0), tree.Ref(0, 2));  // D1 = A1+C1
  book.PutFormula(0, 0, 3, &tree, 0);
  tree.Binary(EXPR_OP_MUL, tree.Ref(0, 1), tree.Number(2));  // E1 = B1*2
  book.PutFormula(0, 0, 4, &tree, 0);
  ASSERT_EQ(xls_dep_create(book.wb), NO_ERROR);
  dep_global_t* global = xls_dep_global(book.wb);
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  ASSERT_EQ(dep_recalc_all_expressions(global, nullptr), NO_ERROR);
  EXPECT_EQ(book.Shown(0, 0, 3), "6.5");
  EXPECT_EQ(book.Shown(0, 0, 4), "err42");

  const dep_store_t store = xls_dep_store(book.wb);
  struct Case {
    xls_sheet_t* sheet;
    int32_t row;
    int32_t column;
    uint32_t kind;
    const char* shown;
  };
  const Case cases[] = {
      {book.sheets[0], 0, 0, XLS_RECALC_CONSTANT, "'2'"},  {book.sheets[0], 0, 1, XLS_RECALC_CONSTANT, "err42"},
      {book.sheets[0], 0, 2, XLS_RECALC_CONSTANT, "4.5"},  {book.sheets[0], 0, 3, XLS_RECALC_FORMULA, "6.5"},
      {book.sheets[0], 0, 5, XLS_RECALC_MISSING, "empty"}, {book.sheets[0], -1, 0, XLS_RECALC_MISSING, "empty"},
      {XLS_SHEET_DELETED, 0, 0, XLS_RECALC_MISSING, "empty"},
  };
  for (const Case& c : cases) {
    xls_basic_value_t basic{};
    uint32_t kind = 99;
    ASSERT_EQ(store.read_basic(store.context, c.sheet, c.row, c.column, nullptr, &basic, &kind), NO_ERROR);
    EXPECT_EQ(kind, c.kind) << c.row << "," << c.column;
    xls_value_t shown{};
    shown.constant = basic;
    EXPECT_EQ(Show(shown), c.shown) << c.row << "," << c.column;
    xls_free_basic_value(&basic);  // the cell keeps its own text
  }
  EXPECT_EQ(book.Shown(0, 0, 0), "'2'");
}

// A read may start from a cell near the one wanted (the formula's own): wherever that cell is said
// to lie, on a full or a sparse row, on another row or sheet, or at a stale position, the read gives
// what a search gives.
TEST(WorkbookDeps, ReadsFromANearCellGiveWhatASearchGives) {
  Workbook book;
  const std::vector<std::vector<uint32_t>> rows = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 3, 7}, {2, 3, 4, 5}, {9}};
  for (uint32_t row = 0; row < rows.size(); ++row) {
    for (uint32_t column : rows[row]) {
      book.PutNumber(0, row, column, row * 100.0 + column);
    }
  }
  book.PutNumber(1, 0, 0, -1);
  const dep_store_t store = xls_dep_store(book.wb);
  const auto read = [&](int32_t row, int32_t column, const xls_recalc_near_t* near) {
    xls_basic_value_t basic{};
    uint32_t kind = 99;
    EXPECT_EQ(store.read_basic(store.context, book.sheets[0], row, column, near, &basic, &kind), NO_ERROR);
    xls_value_t shown{};
    shown.constant = basic;
    return Show(shown) + "/" + std::to_string(kind);
  };
  const uint32_t count = cel_cell_cache_count(&book.sheets[0]->cells);
  int compared = 0;
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column <= 10; ++column) {
      const std::string searched = read(row, column, nullptr);
      for (int32_t near_column = 0; near_column <= 10; ++near_column) {
        for (uint32_t position = 0; position < count + 2; ++position) {
          for (xls_sheet_t* sheet : book.sheets) {
            const xls_recalc_near_t near{sheet, cell_t{row, near_column}, position};
            ASSERT_EQ(read(row, column, &near), searched) << row << "," << column << " from " << near_column << "@"
                                                          << position;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 4 * 11 * 11 * static_cast<int>(count + 2) * 2);
  EXPECT_EQ(read(1, 3, nullptr), "103/1");
}

}  // namespace
