#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

using eval_test::Show;
using eval_test::TreeBuilder;

// A workbook of two sheets whose cells are put straight into the cell caches; paged, its cells live
// in pages that a swap file in memory takes when they are written out.
class Workbook {
 public:
  explicit Workbook(bool paged = false) {
    xls_pool pool{};
    cel_os_get_mem(&pool.mem);
    wb = xls_file_create(&pool);
    EXPECT_NE(wb, nullptr);
    if (paged) {
      const swap_links links = xls_file_swap_links(wb);
      brm_io io = swap_stream_.Io();
      EXPECT_EQ(swap_file_create(&wb->pool, &io, &links, &wb->swap), NO_ERROR);
      EXPECT_EQ(cel_cell_cache_master_init(&wb->pool, wb->swap, &wb->cell_master), NO_ERROR);
    }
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

 private:
  officina::test::MemStream swap_stream_;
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

// A cell named by its sheet's index and its position.
using CellName = std::pair<int32_t, uint32_t>;

// Checks the chain against what the formulas refer to, as the tracker's walk over references finds
// it cell by cell: every formula lies in the chain after the formulas it refers to, and every other
// cell is linked to the first formula of the chain that refers to it, or to none.
void ExpectSoundChain(Workbook* book, dep_global_t* global) {
  const dep_store_t& store = global->store;
  const auto index_of = [&](xls_sheet_t* sheet) { return sheet == book->sheets[0] ? 0 : sheet == book->sheets[1] ? 1 : -1; };
  std::vector<CellName> chain;
  std::map<CellName, size_t> place;
  for (dep_link_t link{global->head_sheet, global->head_position}; link.sheet != nullptr;) {
    const CellName name{index_of(link.sheet), static_cast<uint32_t>(link.position)};
    ASSERT_TRUE(place.emplace(name, chain.size()).second) << "a formula twice in the chain";
    chain.push_back(name);
    dep_cell_t cell{};
    ASSERT_EQ(store.access(store.context, link.sheet, name.second, &cell), NO_ERROR);
    link = cell.link;
    store.release(store.context, &cell);
  }
  std::map<CellName, CellName> first_parent;
  for (const CellName& formula : chain) {
    dep_cell_t cell{};
    ASSERT_EQ(store.access(store.context, book->sheets[formula.first], formula.second, &cell), NO_ERROR);
    ASSERT_EQ(dep_collect_precedents(global, &cell.value->formula.expr, cell.sheet, cell_t{cell.row, cell.column}),
              NO_ERROR);
    store.release(store.context, &cell);
    const auto* entries = static_cast<const xls_cell_ptr*>(global->scratch.data);
    const std::vector<xls_cell_ptr> precedents(entries, entries + global->scratch.count);
    for (const xls_cell_ptr& p : precedents) {
      const CellName name{index_of(p.sheet), p.position};
      const auto found = place.find(name);
      if (found != place.end()) {
        EXPECT_LT(found->second, place[formula]) << "a formula before its precedent";
      } else {
        first_parent.emplace(name, formula);
      }
    }
  }
  dep_clear_cell_list(global);
  for (int32_t s = 0; s < 2; ++s) {
    for (uint32_t i = 0; i < store.cell_count(store.context, book->sheets[s]); ++i) {
      dep_cell_t cell{};
      ASSERT_EQ(store.access(store.context, book->sheets[s], i, &cell), NO_ERROR);
      const bool formula = cell.value->kind == XLS_KIND_FORMULA;
      const dep_link_t link = cell.link;
      store.release(store.context, &cell);
      if (formula) {
        EXPECT_EQ(place.count(CellName{s, i}), 1u) << "a formula out of the chain";
        continue;
      }
      const auto parent = first_parent.find(CellName{s, i});
      const CellName expected = parent == first_parent.end() ? CellName{-1, 0} : parent->second;
      EXPECT_EQ(CellName(index_of(link.sheet), static_cast<uint32_t>(link.position)), expected)
          << "sheet " << s << " position " << i;
    }
  }
}

// Rows of A, B (missing every seventh row) and C = A*2+B on the first sheet, D = C of the row above +
// the second sheet's A (which only even rows hold), and now and then E = A1 + C of the row below; the
// second sheet's B refers back. Built after every page was written out, and built again after a cell
// is inserted near the top (every later position moves, the old links are still stored) and the
// pages were written out once more: the chain stays sound.
TEST(WorkbookDeps, ChainOverPagedCellsIsSoundAfterThePagesWentOut) {
  constexpr uint32_t kRows = 3000;
  constexpr uint32_t A = 0, B = 1, C = 2, D = 3, E = 4;
  Workbook book(true);
  ASSERT_NE(book.wb->cell_master, nullptr);
  TreeBuilder tree;
  for (uint32_t r = 0; r < kRows; ++r) {
    const auto row = static_cast<int32_t>(r);
    book.PutNumber(0, r, A, r);
    if (r % 7 != 3) book.PutNumber(0, r, B, 1);
    tree.Binary(EXPR_OP_ADD, tree.Binary(EXPR_OP_MUL, tree.Ref(row, A), tree.Number(2)), tree.Ref(row, B));
    book.PutFormula(0, r, C, &tree, 0);
    if (r > 0) {
      tree.Binary(EXPR_OP_ADD, tree.Ref(row - 1, C), tree.Ref(row, A, book.sheets[1]));
      book.PutFormula(0, r, D, &tree, 0);
    }
    if (r % 100 == 50) {
      tree.Binary(EXPR_OP_ADD, tree.Ref(0, A), tree.Ref(row + 1, C));
      book.PutFormula(0, r, E, &tree, 0);
    }
  }
  for (uint32_t r = 0; r < kRows; ++r) {
    if (r % 2 == 0) book.PutNumber(1, r, A, r);
    if (r % 3 == 0) {
      tree.Ref(static_cast<int32_t>(r), C, book.sheets[0]);
      book.PutFormula(1, r, B, &tree, 0);
    }
  }
  ASSERT_EQ(xls_dep_create(book.wb), NO_ERROR);
  dep_global_t* global = xls_dep_global(book.wb);
  ASSERT_NE(global, nullptr);
  for (const int32_t past : {-1, 2}) {  // no sheet at these indexes: no cell either
    dep_cell_t cell{};
    EXPECT_EQ(global->store.access_at(book.wb, past, 0, &cell), generalErrUnknownError) << past;
    EXPECT_EQ(global->store.store_link_at(book.wb, past, 0, dep_link_t{nullptr, 0}), generalErrUnknownError) << past;
  }
  ASSERT_EQ(cel_cell_cache_master_page_out_all(book.wb->cell_master), NO_ERROR);
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  EXPECT_FALSE(xls_has_unsupported_cells(book.wb));
  ExpectSoundChain(&book, global);

  int found = 0;
  const uint32_t at = global->store.find(book.wb, book.sheets[0], 0, E, &found);
  ASSERT_EQ(found, 0);
  xls_cell_t extra{};
  extra.row = 0;
  extra.column = E;
  xls_value_double(&extra.value, 9);
  ASSERT_EQ(cel_cell_cache_insert(&book.sheets[0]->cells, at, &extra), NO_ERROR);
  ASSERT_EQ(cel_cell_cache_master_page_out_all(book.wb->cell_master), NO_ERROR);
  ASSERT_EQ(dep_init_master(global), NO_ERROR);
  ExpectSoundChain(&book, global);
  ASSERT_EQ(dep_recalc_all_expressions(global, nullptr), NO_ERROR);
  EXPECT_EQ(book.Shown(0, 10, C), "20");   // B11 is missing
  EXPECT_EQ(book.Shown(0, 11, C), "23");
  EXPECT_EQ(book.Shown(0, 50, E), "103");  // A1 + C52 = 0 + 51*2+1
}

}  // namespace
