#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/model/CellPageOrder.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/tests/ModelTestSupport.h"
#include "cellarium-engine/model/tests/WalkingPageList.h"

namespace {

using model_test::BudgetMem;
using model_test::CellEq;
using model_test::HeapText;
using officina::test::MemStream;

xls_cell_t NumberCell(uint32_t row, uint32_t column, double v) {
  xls_cell_t cell{};
  cell.row = row;
  cell.column = column;
  xls_value_double(&cell.value, v);
  return cell;
}

xls_pool PoolWith(const brm_mem& mem) {
  xls_pool pool{};
  pool.mem = mem;
  return pool;
}

// A workbook with two sheets and two defined names, whose cells are paged through a swap file in
// memory under a small memory budget.
struct PagedBook {
  BudgetMem budget;
  MemStream swap_stream;
  xls_pool pool{};
  xls_file* wb = nullptr;
  swap_file_t* swap = nullptr;
  xls_shared_expr shared{};

  explicit PagedBook(size_t bytes) {
    budget.budget = bytes;
    pool = PoolWith(budget.Mem());
    wb = xls_file_create(&pool);
    swap_links links = xls_file_swap_links(wb);
    brm_io io = swap_stream.Io();
    EXPECT_EQ(NO_ERROR, swap_file_create(&wb->pool, &io, &links, &swap));
    wb->swap = swap;
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_init(&wb->pool, swap, &wb->cell_master));
    for (int i = 0; i < 2; ++i) {
      xls_sheet_t* sheet = nullptr;
      EXPECT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
      xls_defined_name_t name{};
      name.named.text = HeapText(i ? "Two" : "One");
      EXPECT_EQ(NO_ERROR, xls_array_push(&wb->name_info, reinterpret_cast<void**>(&wb->names), &name));
    }
    xls_shared_formula_t entry{};
    entry.shared = static_cast<xls_shared_expr*>(std::calloc(1, sizeof(xls_shared_expr)));
    EXPECT_EQ(NO_ERROR, xls_array_push(&wb->sheets[1]->shared_info,
                                       reinterpret_cast<void**>(&wb->sheets[1]->shared_formulas), &entry));
  }
  ~PagedBook() { xls_file_destroy(&wb); }
  cel_cell_cache_t* Cache(int i) { return &wb->sheets[i]->cells; }
};

// Values of every kind the swap file stores, drawn from the generator.
xls_value_t MakeValue(std::mt19937 rng, xls_file* wb) {
  xls_value_t v{};
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  switch (pick(10)) {
    case 0: xls_value_long(&v, static_cast<long>(rng()) - 100000); break;
    case 1: xls_value_double(&v, static_cast<double>(rng()) / 7.0); break;
    case 2: {
      std::string s(pick(40), 'a');
      for (char& c : s) c = static_cast<char>('a' + pick(26));
      xls_value_string(&v, s.empty() && pick(2) ? nullptr : HeapText(s));
      break;
    }
    case 3: xls_value_error(&v, BIFF_ERR_DIV0); break;
    case 4: xls_value_bool(&v, static_cast<unsigned char>(pick(2))); break;
    case 5: {
      xls_value_array(&v, 2, 3);
      xls_value_t e{};
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
          xls_value_long(&e, r * 10 + c);
          xls_value_array_set(&v, r, c, &e);
        }
      }
      break;
    }
    case 6: {
      // A function call with up to 15 arguments over constants, a reference to the other sheet and a name.
      int args = pick(16);
      uint16_t count = static_cast<uint16_t>(args + 1);
      auto* nodes = static_cast<xls_expr_t*>(std::calloc(count, sizeof(xls_expr_t)));
      for (int i = 0; i < args; ++i) {
        if (i % 3 == 0) {
          nodes[i].op = EXPR_OP_CELLREF;
          nodes[i].cellref = xls_cell_ref_t{wb->sheets[1], pick(100), pick(20), 1, 0};
        } else if (i % 3 == 1) {
          nodes[i].op = EXPR_OP_NAME;
          nodes[i].name.index = 2;
          nodes[i].name.named = &wb->names[1].named;
        } else {
          nodes[i].op = EXPR_OP_CONSTANT;
          xls_value_string(&nodes[i].constant, HeapText("k"));
        }
      }
      nodes[args].op = EXPR_OP_FUNC;
      nodes[args].func.number = 4;
      nodes[args].func.count = args;
      uint16_t* params = nodes[args].func.inline_params;
      if (args > EXPR_FUNC_INLINE_PARAMS) params = nodes[args].func.params = static_cast<uint16_t*>(std::malloc(2 * args));
      for (int i = 0; i < args; ++i) params[i] = static_cast<uint16_t>(i);
      xls_packed_expr_t packed{0, count, {nodes}};
      xls_basic_value_t cached{};
      cached.type = XLS_VALUE_NUMBER;
      cached.number = 2.5;
      xls_create_expr_value(&v, &packed, &cached);
      break;
    }
    case 7: {
      xls_range_ref_t range{{wb->sheets[0], 1, 2, 0, 0}, {XLS_SHEET_DELETED, 3, 4, 1, 1}};
      xls_value_range(&v, &range);
      break;
    }
    case 8: {
      xls_basic_value_t cached{};
      static const unsigned short kText[] = {'S', 'U', 'M', '(', 'A', '1', ')', 0};
      xls_create_unparsed_expr_value(&v, &cached, kText, 0);
      break;
    }
    default: {
      auto* nodes = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
      nodes[0].op = EXPR_OP_SHARED;
      nodes[0].shared = wb->sheets[1]->shared_formulas[0].shared;
      xls_packed_expr_t packed{0, 1, {nodes}};
      xls_create_expr_value(&v, &packed, nullptr);
      break;
    }
  }
  return v;
}

TEST(CellCache, ChunkSizesFollowAvailableMemory) {
  struct Case {
    uint64_t available;
    uint32_t plain;
    uint32_t paged;
  };
  for (const Case& c : {Case{15000000, 20, 18}, Case{100000, 1, 1}, Case{2000000, 7, 2}, Case{0, 1, 1},
                        Case{100000000, 20, 20},
                        Case{8ull << 30, 20, 20}, Case{(4ull << 30) + 100000, 20, 20}, Case{~0ull, 20, 20}}) {
    EXPECT_EQ(c.plain, cel_cell_cache_plain_chunking(c.available)) << c.available;
    EXPECT_EQ(c.paged, cel_cell_cache_paged_chunking(c.available)) << c.available;
  }
}

// A plain cache's cells lie in chunks of about four huge pages, each starting on a huge-page
// boundary, while the memory callbacks report plenty available; otherwise in chunks that follow the
// memory available. Either way the cells read back in order and destroying leaves nothing allocated.
TEST(CellCache, PlainCellsLieOnHugePagesOnlyWhileMemoryIsPlentiful) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  struct Case {
    uint64_t available;
    uint32_t huge_chunks;
    uint32_t per_chunk;
  };
  const uint32_t huge_per_chunk = cel_cell_cache_huge_chunking(sizeof(xls_cell_t), kPlainCacheStep) * kPlainCacheStep;
  EXPECT_GE(uint64_t{huge_per_chunk} * sizeof(xls_cell_t), 4 * kHugePage - sizeof(xls_cell_t) * kPlainCacheStep);
  EXPECT_LE(uint64_t{huge_per_chunk} * sizeof(xls_cell_t), 4 * kHugePage);
  for (const Case& c : {Case{uint64_t{8} << 30, 1, huge_per_chunk}, Case{uint64_t{512} << 20, 1, huge_per_chunk},
                        Case{(uint64_t{512} << 20) - 1, 0, 20 * kPlainCacheStep}, Case{2000000, 0, 7 * kPlainCacheStep}}) {
    BudgetMem budget;
    budget.available = c.available;
    xls_pool pool = PoolWith(budget.Mem());
    cel_cell_cache_t cache;
    ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &cache));
    EXPECT_EQ(c.huge_chunks, cache.array.huge_chunks) << c.available;
    ASSERT_EQ(c.per_chunk, xls_array_per_chunk(&cache.array)) << c.available;
    const uint32_t count = c.per_chunk + 10;  // into a second chunk
    for (uint32_t i = 0; i < count; ++i) {
      xls_cell_t cell = NumberCell(i / 4, i % 4, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&cache, i, &cell)) << i;
    }
    if (c.huge_chunks != 0) {
      for (uint32_t first : {0u, c.per_chunk}) {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(xls_array_slot(&cache.array, first)) % kHugePage) << first;
      }
    }
    BrmResult error = NO_ERROR;
    for (uint32_t i = 0; i < count; i += 997) {
      auto_cell_t cell(cel_cell_cache_access(&cache, i, &error));
      ASSERT_NE(nullptr, cell.get()) << i;
      EXPECT_EQ(static_cast<double>(i), cell->value.constant.number) << i;
      EXPECT_EQ(i / 4, cell->row) << i;
    }
    cel_cell_cache_destroy(&cache);
    EXPECT_EQ(0u, budget.live) << c.available;
  }
}

TEST(CellCache, FindBetweenTwoCellsGivesInsertPosition) {
  xls_pool pool = PoolWith(officina::test::SystemMem());
  cel_cell_cache_t cache;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &cache));
  xls_cell_t a = NumberCell(5, 1, 1), b = NumberCell(5, 3, 2);
  ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&cache, 0, &a));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&cache, 1, &b));
  BrmResult error = NO_ERROR;
  EXPECT_EQ(1u, cel_cell_cache_find_pos(&cache, 2, 5, &error));
  EXPECT_EQ(nullptr, cel_cell_cache_find_cell(&cache, 2, 5, &error));
  EXPECT_EQ(2u, cel_cell_cache_find_pos(&cache, 0, 6, &error));
  EXPECT_EQ(0u, cel_cell_cache_find_pos(&cache, 0xFFFFFFFF, 4, &error));  // unsigned order
  {
    auto_cell_t found(cel_cell_cache_find_cell(&cache, 3, 5, &error));
    ASSERT_NE(nullptr, found.get());
    EXPECT_EQ(2.0, found->value.constant.number);
    EXPECT_EQ(NO_ERROR, error);
  }
  cel_cell_cache_destroy(&cache);
}

// Searches start where the last one ended: from any start, in chunks of 500 (plain) or on pages
// (paged), the position and the found flag equal an ordered search of the same keys.
TEST(CellCache, FindFromAnyStartAgreesWithOrderedSearch) {
  xls_pool plain_pool = PoolWith(officina::test::SystemMem());
  plain_pool.mem.available = [](void*) -> uint64_t { return 0; };
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t plain;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&plain_pool, &plain));
  ASSERT_EQ(500u, xls_array_per_chunk(&plain.array));
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // (row, column), in cache order
  for (uint32_t i = 0; i < 4321; ++i) {
    keys.push_back({i / 3 * 2 + 1, i % 3 * 5 + 2});
    xls_cell_t cell = NumberCell(keys.back().first, keys.back().second, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain, i, &cell));
    cell = NumberCell(keys.back().first, keys.back().second, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(0), i, &cell));
  }
  std::mt19937 rng(77);
  for (int n = 0; n < 20000; ++n) {
    const uint32_t row = rng() % 2900, column = rng() % 18;
    const auto expected = std::lower_bound(keys.begin(), keys.end(), std::make_pair(row, column)) - keys.begin();
    const bool present = static_cast<size_t>(expected) < keys.size() && keys[expected] == std::make_pair(row, column);
    for (cel_cell_cache_t* cache : {&plain, book.Cache(0)}) {
      if (n % 3 == 0) cache->finger = rng() % 5000;
      BrmResult error = NO_ERROR;
      bool found = !present;
      EXPECT_EQ(static_cast<uint32_t>(expected), cel_cell_cache_find_pos(cache, column, row, &error, &found))
          << row << "," << column;
      EXPECT_EQ(present, found) << row << "," << column;
      EXPECT_EQ(NO_ERROR, error);
    }
  }
  for (uint32_t i = 0; i < keys.size(); ++i) {
    auto_cell_t cell(cel_cell_cache_access(book.Cache(0), i, nullptr));
    ASSERT_NE(nullptr, cell.get());
    EXPECT_EQ(2, cell->refs);  // the searches took no references
  }
  cel_cell_cache_destroy(&plain);
}

// A search for a key of the row the last search ended in looks along that row first. Rows without
// gaps, with gaps and of one cell, crossing chunks (plain, 500 cells), pages (paged, 2,000) and the
// stretches of a cache filled in order: from every cell of a row, every column of the row and the
// columns beside it, present or not, give the position and found flag of an ordered search.
TEST(CellCache, FindAlongTheRowOfTheLastSearchAgreesWithOrderedSearch) {
  xls_pool plain_pool = PoolWith(officina::test::SystemMem());
  plain_pool.mem.available = [](void*) -> uint64_t { return 0; };
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t plain;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&plain_pool, &plain));
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // (row, column), in cache order
  std::vector<uint32_t> row_start;
  for (uint32_t row = 0; keys.size() < 4500; ++row) {
    row_start.push_back(static_cast<uint32_t>(keys.size()));
    const uint32_t kind = row % 4;
    const uint32_t columns = kind == 0 ? 20 : kind == 1 ? 7 : kind == 2 ? 1 : 13;
    for (uint32_t c = 0; c < columns; ++c) keys.push_back({row, kind == 1 ? 3 * c + 1 : kind == 3 ? c + c / 4 : c});
  }
  row_start.push_back(static_cast<uint32_t>(keys.size()));
  cel_cell_cache_t* stretched = book.Cache(0);
  cel_cell_cache_t* handled = book.Cache(1);
  for (cel_cell_cache_t* cache : {&plain, stretched, handled}) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      xls_cell_t cell = NumberCell(keys[i].first, keys[i].second, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
    }
  }
  // A move in place gives the second paged cache handles.
  ASSERT_EQ(NO_ERROR, cel_cell_cache_move(handled, 0, keys[0].second, keys[0].first));
  ASSERT_EQ(1, stretched->stretched);
  ASSERT_EQ(0, handled->stretched);
  for (uint32_t row = 0; row + 1 < row_start.size(); ++row) {
    for (uint32_t start = row_start[row]; start < row_start[row + 1]; ++start) {
      for (uint32_t column = 0; column < 64; ++column) {
        const auto key = std::make_pair(row, column);
        const auto expected = std::lower_bound(keys.begin(), keys.end(), key) - keys.begin();
        const bool present = static_cast<size_t>(expected) < keys.size() && keys[expected] == key;
        for (cel_cell_cache_t* cache : {&plain, stretched, handled}) {
          cache->finger = start;
          BrmResult error = NO_ERROR;
          bool found = !present;
          ASSERT_EQ(static_cast<uint32_t>(expected), cel_cell_cache_find_pos(cache, column, row, &error, &found))
              << row << "," << column << " from " << start;
          ASSERT_EQ(present, found) << row << "," << column << " from " << start;
          ASSERT_EQ(NO_ERROR, error);
        }
      }
    }
  }
  cel_cell_cache_destroy(&plain);
}

// The rectangle walk hands out exactly the cells a filter over every key keeps, in cache order, for
// rectangles wide and narrow over a sparse sheet, from any finger, plain (chunks of 500), paged as
// filled in order (stretches) and paged with handles (pages out: the walk reads their keys only).
TEST(CellCache, EachInRectVisitsTheRectanglesCellsInOrder) {
  xls_pool plain_pool = PoolWith(officina::test::SystemMem());
  plain_pool.mem.available = [](void*) -> uint64_t { return 0; };
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t plain;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&plain_pool, &plain));
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // (row, column), in cache order
  std::mt19937 rng(5);
  for (uint32_t row = 3; keys.size() < 4500; row += 1 + rng() % 40) {
    for (uint32_t column : {0u, 1u, 7u, 200u, 255u, 16383u}) {
      if (rng() % 3 != 0) keys.push_back({row, column});
    }
  }
  for (uint32_t i = 0; i < keys.size(); ++i) {
    xls_cell_t cell = NumberCell(keys[i].first, keys[i].second, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain, i, &cell));
    cell = NumberCell(keys[i].first, keys[i].second, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(0), i, &cell));
  }
  // The second sheet's cells come last first, which gives its cache handles.
  for (uint32_t i = 0; i < keys.size(); ++i) {
    const uint32_t j = (i + keys.size() - 1) % keys.size();
    xls_cell_t cell = NumberCell(keys[j].first, keys[j].second, j);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(1), i == 0 ? 0 : i - 1, &cell));
  }
  ASSERT_EQ(1, book.Cache(0)->stretched);
  ASSERT_EQ(0, book.Cache(1)->stretched);
  const uint32_t last_row = keys.back().first;
  struct Rect {
    uint32_t first_row, first_column, last_row, last_column;
  };
  std::vector<Rect> rects = {
      {0, 0, 1048575, 16383},        // everything
      {0, 7, 1048575, 7},            // one column of a wide sheet
      {0, 2, 1048575, 6},            // columns between cells
      {0, 200, 1048575, 255},        // the right edge of a binary sheet
      {10, 0, 10, 16383},            // one row, maybe empty
      {last_row, 255, last_row, 16383},
      {last_row + 1, 0, 1048575, 16383},  // below every cell
      {500, 1, 400, 7},               // rows upside down: nothing
  };
  for (int n = 0; n < 300; ++n) {
    const uint32_t r1 = rng() % (last_row + 2), r2 = r1 + rng() % 3000;
    const uint32_t c1 = rng() % 300, c2 = c1 + rng() % 300;
    rects.push_back({r1, c1, r2, c2});
  }
  struct Seen {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    std::vector<uint32_t> positions;
  };
  const auto visit = [](void* argument, uint32_t position, uint32_t row, uint32_t column) -> BrmResult {
    static_cast<Seen*>(argument)->keys.push_back({row, column});
    static_cast<Seen*>(argument)->positions.push_back(position);
    return NO_ERROR;
  };
  for (const Rect& r : rects) {
    Seen expected;
    for (uint32_t i = 0; i < keys.size(); ++i) {
      if (keys[i].first >= r.first_row && keys[i].first <= r.last_row && keys[i].second >= r.first_column &&
          keys[i].second <= r.last_column) {
        expected.keys.push_back(keys[i]);
        expected.positions.push_back(i);
      }
    }
    for (cel_cell_cache_t* cache : {&plain, book.Cache(0), book.Cache(1)}) {
      ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
      cache->finger = rng() % 5000;
      Seen seen;
      EXPECT_EQ(NO_ERROR, cel_cell_cache_each_in_rect(cache, r.first_row, r.first_column, r.last_row, r.last_column,
                                                      visit, &seen));
      EXPECT_EQ(expected.keys, seen.keys) << r.first_row << "," << r.first_column << ":" << r.last_row << ","
                                          << r.last_column;
      EXPECT_EQ(expected.positions, seen.positions);
    }
    for (cel_cell_page_t* p = book.wb->cell_master->head; p != nullptr; p = p->next) EXPECT_EQ(1, p->out);
  }
  // A visit's failure ends the walk with its code.
  int visits = 0;
  EXPECT_EQ(generalErrMemoryError,
            cel_cell_cache_each_in_rect(
                &plain, 0, 0, 1048575, 16383,
                [](void* argument, uint32_t, uint32_t, uint32_t) -> BrmResult {
                  return ++*static_cast<int*>(argument) == 3 ? generalErrMemoryError : NO_ERROR;
                },
                &visits));
  EXPECT_EQ(3, visits);
  cel_cell_cache_destroy(&plain);
}

TEST(CellCache, IteratesBothWays) {
  xls_pool pool = PoolWith(officina::test::SystemMem());
  cel_cell_cache_t cache;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &cache));
  for (uint32_t i = 0; i < 3; ++i) {
    xls_cell_t cell = NumberCell(i, 0, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&cache, i, &cell));
  }
  cel_cell_cache_it_t it;
  cel_cell_cache_init_it(&cache, &it);
  xls_cell_t* last = cel_cell_cache_prior_cell(&it);
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(2u, last->row);
  cel_cell_cache_release(last);
  cel_cell_cache_init_it(&cache, &it);
  for (uint32_t i = 0; i < 3; ++i) {
    auto_cell_t cell(cel_cell_cache_next_cell(&it, nullptr));
    ASSERT_NE(nullptr, cell.get());
    EXPECT_EQ(i, cell->row);
  }
  EXPECT_EQ(nullptr, cel_cell_cache_next_cell(&it, nullptr));
  cel_cell_cache_destroy(&cache);
}

TEST(CellCache, PagedCacheStartsNewPageAfter2000Cells) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  for (uint32_t i = 0; i <= kCellPageSize; ++i) {
    xls_cell_t cell = NumberCell(i, 0, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
  cel_cell_cache_master_t* m = book.wb->cell_master;
  ASSERT_NE(m->head, m->tail);
  EXPECT_EQ(kCellPageSize, (m->head->count == 1 ? m->tail : m->head)->count);
  EXPECT_EQ(1u, m->current->count);
}

// The master's page list, followed through inserts, reads and page-outs under a tight budget, keeps
// the order and heats of the list that walks every warmed page forward: the pages go out in that order.
class PageListFollower {
 public:
  explicit PageListFollower(const cel_cell_cache_master_t* master) : master_(master) {}

  // Mirrors a warming of the page, appending it first when the master made it just now.
  void Warmed(const cel_cell_page_t* page) {
    auto known = index_.find(page);
    if (known == index_.end()) {
      known = index_.emplace(page, model_.size()).first;
      model_.push_back(std::make_unique<model_test::ModelPage>());
      list_.Append(model_.back().get());
    }
    list_.Warm(model_[known->second].get());
  }

  ::testing::AssertionResult Same() const {
    const cel_cell_page_t* p = master_->head;
    const model_test::ModelPage* q = list_.head;
    for (size_t at = 0; p != nullptr || q != nullptr; ++at, p = p->next, q = q->next) {
      if (p == nullptr || q == nullptr) return ::testing::AssertionFailure() << "lengths differ at " << at;
      auto known = index_.find(p);
      if (known == index_.end() || model_[known->second].get() != q ||
          cel_page_order_heat(master_, p) != q->heat) {
        return ::testing::AssertionFailure() << "lists part at " << at;
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  const cel_cell_cache_master_t* master_;
  std::map<const cel_cell_page_t*, size_t> index_;
  std::vector<std::unique_ptr<model_test::ModelPage>> model_;
  model_test::ModelList list_;
};

const cel_cell_page_t* PageAt(const cel_cell_cache_t* cache, uint32_t position) {
  return cel_cell_cache_page_at(cache, position);
}

TEST(CellCache, PageListKeepsTheWalkedOrderThroughReadsAndPageOuts) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  PageListFollower follower(book.wb->cell_master);
  std::mt19937 random(7);
  const uint32_t cells = 9 * kCellPageSize;
  for (uint32_t step = 0; step < cells; ++step) {
    if (step == 4 * kCellPageSize) book.budget.budget = book.budget.live + 3 * sizeof(xls_cell_t) * kCellPageSize;
    xls_cell_t cell = NumberCell(step, 0, step);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, step, &cell));
    follower.Warmed(PageAt(cache, step));
    ASSERT_TRUE(follower.Same()) << "insert " << step;
    for (int read = 0; read < 2; ++read) {
      // Reads favour a few early rows, as formulas over a header block do.
      const uint32_t span = random() % 3 == 0 ? std::min(step + 1, 50u) : step + 1;
      const uint32_t position = random() % span;
      BrmResult error = NO_ERROR;
      auto_cell_t got(cel_cell_cache_access(cache, position, &error));
      ASSERT_NE(nullptr, got.get()) << error;
      EXPECT_EQ(double(position), got->value.constant.number);
      follower.Warmed(PageAt(cache, position));
      ASSERT_TRUE(follower.Same()) << "read " << position << " at " << step;
    }
    if (step % 2500 == 2499) {
      ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
      ASSERT_TRUE(follower.Same()) << "page-out at " << step;
    }
  }
  EXPECT_GT(book.budget.refused, 0u);
}

// Handles name their page by its number in the master's table, which grows as pages are made: the
// cells of more pages than its first room read back from their own pages, before and after every
// page went to the swap file.
TEST(CellCache, HandlesFindTheirPagesThroughTheGrowingPageTable) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  const uint32_t cells = 40 * kCellPageSize + 3;
  for (uint32_t i = 0; i < cells; ++i) {
    xls_cell_t cell = NumberCell(i, 0, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
  const cel_cell_cache_master_t* master = book.wb->cell_master;
  ASSERT_EQ(41u, master->page_count);
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i = 0; i < cells; i += 499) {
      const cel_cell_page_t* page = cel_cell_cache_page_at(cache, i);
      EXPECT_EQ(page, master->pages[page->number]);
      EXPECT_EQ(page, cel_cell_cache_page_at(cache, i / kCellPageSize * kCellPageSize));
      auto_cell_t cell(cel_cell_cache_access(cache, i, nullptr));
      ASSERT_NE(nullptr, cell.get());
      EXPECT_EQ(double(i), cell->value.constant.number);
      EXPECT_EQ(i, cell->row);
    }
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  }
}

TEST(CellCache, HeldPageStaysAndOthersGoOut) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  for (uint32_t i = 0; i < 2 * kCellPageSize; ++i) {
    xls_cell_t cell = NumberCell(i, 0, i);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
  xls_cell_t* held = cel_cell_cache_access(cache, 0, nullptr);
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  const cel_cell_page_t* first = cel_cell_cache_page_at(cache, 0);
  const cel_cell_page_t* second = cel_cell_cache_page_at(cache, kCellPageSize);
  EXPECT_EQ(0, first->out);
  EXPECT_EQ(1, second->out);
  EXPECT_EQ(0.0, held->value.constant.number);
  cel_cell_cache_release(held);
  auto_cell_t back(cel_cell_cache_access(cache, kCellPageSize + 7, nullptr));
  ASSERT_NE(nullptr, back.get());
  EXPECT_EQ(double(kCellPageSize + 7), back->value.constant.number);
  EXPECT_EQ(0, second->out);
}

// Searching a paged cache with handles reads the keys from them: no page comes back until a cell is
// taken. A cache filled in order keeps only its stretches' first and last keys, so a search brings
// back the one page holding the key, and no other.
TEST(CellCache, SearchingAPagedCacheBringsBackAtMostThePageOfTheKey) {
  struct Case {
    bool in_order;
    int pages_back;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    PagedBook book(SIZE_MAX);
    cel_cell_cache_t* cache = book.Cache(0);
    for (uint32_t n = 0; n < 3 * kCellPageSize; ++n) {
      // Out of order: the last cell first, then the rest before it.
      const uint32_t i = c.in_order ? n : (n + 3 * kCellPageSize - 1) % (3 * kCellPageSize);
      xls_cell_t cell = NumberCell(i / 4, i % 4 * 2, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, c.in_order || n == 0 ? n : n - 1, &cell));
    }
    EXPECT_EQ(c.in_order, cache->stretched != 0);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    BrmResult error = NO_ERROR;
    EXPECT_EQ(4u * 1000 + 2, cel_cell_cache_find_pos(cache, 4, 1000, &error));
    EXPECT_EQ(4u * 1000 + 2, cel_cell_cache_find_pos(cache, 3, 1000, &error));
    EXPECT_EQ(3u * kCellPageSize, cel_cell_cache_find_pos(cache, 0, 5000, &error));
    EXPECT_EQ(NO_ERROR, error);
    int back = 0;
    for (cel_cell_page_t* p = book.wb->cell_master->head; p != nullptr; p = p->next) back += p->out ? 0 : 1;
    EXPECT_EQ(c.pages_back, back) << c.in_order;
    auto_cell_t found(cel_cell_cache_find_cell(cache, 4, 1000, &error));
    ASSERT_NE(nullptr, found.get());
    EXPECT_EQ(4.0 * 1000 + 2, found->value.constant.number);
  }
}

// What a cache holds, as a list of (row, column) keys in order and each cell's number.
using KeyList = std::vector<std::pair<uint32_t, uint32_t>>;

void ExpectCells(cel_cell_cache_t* cache, const KeyList& keys) {
  ASSERT_EQ(keys.size(), cel_cell_cache_count(cache));
  for (uint32_t i = 0; i < keys.size(); ++i) {
    BrmResult error = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cache, i, &error));
    ASSERT_NE(nullptr, cell.get()) << i;
    EXPECT_EQ(keys[i].first, cell->row) << i;
    EXPECT_EQ(keys[i].second, cell->column) << i;
    EXPECT_EQ(double(keys[i].first * 1000 + keys[i].second), cell->value.constant.number) << i;
    bool found = false;
    EXPECT_EQ(i, cel_cell_cache_find_pos(cache, keys[i].second, keys[i].first, &error, &found));
    EXPECT_TRUE(found) << i;
    EXPECT_EQ(NO_ERROR, error);
  }
}

xls_cell_t KeyedCell(std::pair<uint32_t, uint32_t> key) {
  return NumberCell(key.first, key.second, key.first * 1000 + key.second);
}

// Cells appended in order lie in stretches, also when another sheet's cells come between them on the
// same pages. The first insert out of order, move or removal gives the cache a handle for every cell,
// with its pages in memory or out, and every cell reads back as before the change and after it.
TEST(CellCache, CellsAppendedInOrderTakeHandlesAtTheFirstOtherChange) {
  enum Change { kInsertBefore, kInsertInside, kMove, kRemove };
  for (const Change change : {kInsertBefore, kInsertInside, kMove, kRemove}) {
    for (const bool out : {false, true}) {
      SCOPED_TRACE(testing::Message() << change << " " << out);
      PagedBook book(SIZE_MAX);
      KeyList keys[2];
      // Sheet one takes 2,500 cells, sheet two 1,000 behind them, then sheet one 2,700 more.
      for (const auto& [sheet, count] : {std::pair{0, 2500}, std::pair{1, 1000}, std::pair{0, 2700}}) {
        for (int n = 0; n < count; ++n) {
          const uint32_t i = static_cast<uint32_t>(keys[sheet].size());
          keys[sheet].push_back({i / 3 + 1, i % 3 * 700});
          xls_cell_t cell = KeyedCell(keys[sheet].back());
          ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(sheet), i, &cell));
        }
      }
      cel_cell_cache_t* cache = book.Cache(0);
      ASSERT_EQ(1, cache->stretched);
      EXPECT_EQ(0u, cache->array.count);
      // Pages one and two hold sheet one's first 2,500 cells, page two sheet two's 1,000 after them,
      // pages two to four sheet one's next 2,700: five stretches.
      EXPECT_EQ(5u, cache->stretches.count);
      ExpectCells(cache, keys[0]);
      if (out) ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
      if (change == kInsertBefore || change == kInsertInside) {
        const auto key = change == kInsertBefore ? std::pair<uint32_t, uint32_t>{0, 5} : std::pair<uint32_t, uint32_t>{900, 1};
        const auto at = std::lower_bound(keys[0].begin(), keys[0].end(), key);
        xls_cell_t cell = KeyedCell(key);
        ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, static_cast<uint32_t>(at - keys[0].begin()), &cell));
        keys[0].insert(at, key);
      } else if (change == kMove) {
        ASSERT_EQ(NO_ERROR, cel_cell_cache_move(cache, 3001, 701, 1001));
        keys[0][3001] = {1001, 701};
        // The number stays the cell's: the moved cell keeps its old value.
        auto_cell_t moved(cel_cell_cache_access(cache, 3001, nullptr));
        ASSERT_NE(nullptr, moved.get());
        xls_value_double(&moved->value, 1001 * 1000 + 701);
        xls_cell_touch(moved.get());
      } else {
        ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(cache, 4000));
        keys[0].erase(keys[0].begin() + 4000);
      }
      EXPECT_EQ(0, cache->stretched);
      EXPECT_EQ(0u, cache->stretches.count);
      ExpectCells(cache, keys[0]);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
      ExpectCells(cache, keys[0]);
      EXPECT_EQ(1, book.Cache(1)->stretched);
      ExpectCells(book.Cache(1), keys[1]);
    }
  }
}

// Two sheets filled cell by cell in turn would make a stretch of each cell: past the first few
// stretches such a cache takes handles, and its cells read back as inserted.
TEST(CellCache, CellsOfTwoSheetsInTurnTakeHandles) {
  PagedBook book(SIZE_MAX);
  KeyList keys;
  for (uint32_t i = 0; i < 100; ++i) {
    keys.push_back({i, 3});
    for (int sheet = 0; sheet < 2; ++sheet) {
      xls_cell_t cell = KeyedCell(keys.back());
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(sheet), i, &cell));
    }
  }
  for (int sheet = 0; sheet < 2; ++sheet) {
    EXPECT_EQ(0, book.Cache(sheet)->stretched);
    ExpectCells(book.Cache(sheet), keys);
  }
}

// Handles that cannot be had leave the cache stretched, every cell where it was, and the change
// undone; with memory back, the change succeeds.
TEST(CellCache, HandlesRefusedLeaveTheStretchesAsTheyWere) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  KeyList keys;
  for (uint32_t i = 0; i < 3 * kCellPageSize; ++i) {
    keys.push_back({i + 1, 2});
    xls_cell_t cell = KeyedCell(keys.back());
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
  // Less than the cells take: paging every page out leaves no room for the handles.
  book.budget.budget = book.budget.live - 3 * sizeof(xls_cell_t) * kCellPageSize;
  xls_cell_t cell = KeyedCell({0, 0});
  EXPECT_EQ(generalErrMemoryError, cel_cell_cache_insert(cache, 0, &cell));
  EXPECT_EQ(generalErrMemoryError, cel_cell_cache_remove(cache, 5));
  EXPECT_EQ(generalErrMemoryError, cel_cell_cache_move(cache, 5, 3, 6));
  EXPECT_EQ(1, cache->stretched);
  EXPECT_EQ(0u, cache->array.count);
  book.budget.budget = SIZE_MAX;
  ExpectCells(cache, keys);
  ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, 0, &cell));
  keys.insert(keys.begin(), {0, 0});
  EXPECT_EQ(0, cache->stretched);
  ExpectCells(cache, keys);
}

TEST(CellCache, RemovingAPagedOutCellBringsItsPageBackFirst) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  for (uint32_t i = 0; i < 10; ++i) {
    xls_cell_t cell{};
    cell.row = i;
    xls_value_string(&cell.value, HeapText("text"));
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
  }
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(cache, 4));
  EXPECT_EQ(9u, cel_cell_cache_count(cache));
  // The page changed: it is written again before it leaves, and the removed cell stays gone.
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  BrmResult error = NO_ERROR;
  EXPECT_EQ(nullptr, cel_cell_cache_find_cell(cache, 0, 4, &error));
  auto_cell_t five(cel_cell_cache_find_cell(cache, 0, 5, &error));
  ASSERT_NE(nullptr, five.get());
  static const unsigned short kText[] = {'t', 'e', 'x', 't', 0};
  EXPECT_TRUE(model_test::TextEq(kText, five->value.constant.text));
  EXPECT_EQ(NO_ERROR, error);
}

TEST(CellCache, SwapReadFailureReachesTheCaller) {
  PagedBook book(SIZE_MAX);
  cel_cell_cache_t* cache = book.Cache(0);
  xls_cell_t cell = NumberCell(1, 1, 1);
  ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, 0, &cell));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
  book.swap_stream.bytes.resize(6);  // the page record is cut short
  BrmResult error = NO_ERROR;
  EXPECT_EQ(nullptr, cel_cell_cache_access(cache, 0, &error));
  EXPECT_NE(NO_ERROR, error);
}

// Two sheets, each as a plain cache and as a paged cache under a budget of one and a half pages:
// every read of the paged caches equals the plain one, while pages go to the swap file and back.
TEST(CellCache, PagedUnderTinyBudgetReadsLikePlain) {
  PagedBook book(SIZE_MAX);
  // Room for the handle arrays and one and a half of the three pages beside the workbook and its swap
  // buffers.
  book.budget.budget = book.budget.live + 120000 + sizeof(xls_cell_t) * kCellPageSize * 3 / 2;
  xls_pool plain_pool = PoolWith(officina::test::SystemMem());
  cel_cell_cache_t plain[2];
  for (auto& c : plain) ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&plain_pool, &c));
  std::map<std::pair<uint32_t, uint32_t>, int> keys[2];
  std::mt19937 rng(1234);
  auto expect_same = [&](xls_cell_t* p, xls_cell_t* q) {
    ASSERT_EQ(p == nullptr, q == nullptr);
    if (p != nullptr) ASSERT_TRUE(CellEq(*p, *q)) << p->row << "," << p->column;
    cel_cell_cache_release(p);
    cel_cell_cache_release(q);
  };
  // As a reader fills them: in file order, 3,000 cells a sheet.
  for (int s = 0; s < 2; ++s) {
    for (uint32_t i = 0; i < 3000; ++i) {
      std::mt19937 value_rng(rng());
      xls_cell_t cell{};
      cell.row = i / 2;
      cell.column = (i % 2) * 2;
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain[s], i, &cell));
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(book.Cache(s), i, &cell));
      keys[s][{cell.row, cell.column}] = 1;
    }
  }
  for (int op = 0; op < 500; ++op) {
    int s = static_cast<int>(rng() % 2);
    cel_cell_cache_t* paged = book.Cache(s);
    uint32_t row = rng() % 1600, column = rng() % 4;
    BrmResult e1 = NO_ERROR, e2 = NO_ERROR;
    uint32_t p1 = cel_cell_cache_find_pos(&plain[s], column, row, &e1);
    uint32_t p2 = cel_cell_cache_find_pos(paged, column, row, &e2);
    ASSERT_EQ(NO_ERROR, e2);
    ASSERT_EQ(p1, p2);
    int action = static_cast<int>(rng() % 10);
    bool present = keys[s].count({row, column}) != 0;
    if (action < 6 && !present) {
      std::mt19937 value_rng(rng());
      xls_cell_t cell{};
      cell.row = row;
      cell.column = column;
      cell.xf = static_cast<uint16_t>(rng() % 50);
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain[s], p1, &cell));
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(paged, p2, &cell)) << op;
      keys[s][{row, column}] = 1;
      // A third of the new cells link to the other sheet: their links go through each cache's table.
      xls_sheet_t* link_sheet = rng() % 3 ? book.wb->sheets[s] : book.wb->sheets[1 - s];
      const uint32_t link_position = rng() % 100;
      for (cel_cell_cache_t* cache : {&plain[s], paged}) {
        auto_cell_t placed(cel_cell_cache_access(cache, p1, &e2));
        ASSERT_NE(nullptr, placed.get());
        ASSERT_EQ(NO_ERROR, cel_cell_link_set(cache, book.wb->sheets[s], placed.get(), link_sheet, link_position));
        xls_cell_touch(placed.get());
      }
    } else if (action < 8 && present) {
      ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(&plain[s], p1));
      ASSERT_EQ(NO_ERROR, cel_cell_cache_remove(paged, p2));
      keys[s].erase({row, column});
    } else if (action == 8 && present) {
      // Change a cell's value in both; the paged one must be written again before it leaves.
      std::mt19937 value_rng(rng());
      auto_cell_t a(cel_cell_cache_access(&plain[s], p1, nullptr));
      auto_cell_t b(cel_cell_cache_access(paged, p2, &e2));
      ASSERT_NE(nullptr, b.get());
      xls_free_value(&a->value);
      xls_free_value(&b->value);
      a->value = MakeValue(value_rng, book.wb);
      b->value = MakeValue(value_rng, book.wb);
      xls_cell_touch(b.get());
    } else {
      expect_same(cel_cell_cache_find_cell(&plain[s], column, row, &e1),
                  cel_cell_cache_find_cell(paged, column, row, &e2));
      ASSERT_EQ(NO_ERROR, e2);
    }
    if (op % 250 == 249) {
      ASSERT_EQ(keys[s].size(), cel_cell_cache_count(paged));
      cel_cell_cache_it_t a, b;
      cel_cell_cache_init_it(&plain[s], &a);
      cel_cell_cache_init_it(paged, &b);
      auto key = keys[s].begin();
      for (;;) {
        xls_cell_t* x = cel_cell_cache_next_cell(&a, nullptr);
        xls_cell_t* y = cel_cell_cache_next_cell(&b, &e2);
        if (x != nullptr) {
          ASSERT_EQ(key->first.first, x->row);
          ASSERT_EQ(key->first.second, x->column);
          ++key;
        }
        expect_same(x, y);
        if (x == nullptr) break;
      }
    }
  }
  EXPECT_GT(book.budget.refused, 0u);
  EXPECT_GT(book.swap_stream.writes, 0);
  EXPECT_GT(book.swap_stream.reads, 0);
  EXPECT_LE(book.budget.live, book.budget.budget);
  for (auto& c : plain) cel_cell_cache_destroy(&c);
}

// What a walk over every cell saw, against a plain cache with the same cells; every few cells the
// visit sends every page it may out, as a visit's allocations under a small pool do.
struct WalkCheck {
  cel_cell_cache_t* plain;
  cel_cell_cache_master_t* master;
  uint32_t next = 0;
  uint32_t stop_at = UINT32_MAX;
  bool mismatch = false;

  static BrmResult Visit(void* argument, uint32_t position, xls_cell_t* cell) {
    auto* check = static_cast<WalkCheck*>(argument);
    auto_cell_t expected(cel_cell_cache_access(check->plain, position, nullptr));
    if (position != check->next++ || cell->refs < 2 || expected.get() == nullptr || !CellEq(*expected.get(), *cell)) {
      check->mismatch = true;
    }
    if (position == check->stop_at) return generalErrCanceled;
    if (check->master != nullptr && position % 700 == 699) {
      return cel_cell_cache_master_page_out_all(check->master);
    }
    return NO_ERROR;
  }
};

// A paged cache's cells, as stretches from a file read and as handles after an insert out of order,
// under a pool of one and a half pages: the walk visits each cell once, in order, held, the same as
// the plain cache's, brings back the pages sent out behind and ahead of it, and leaves none held.
TEST(CellCache, EachCellWalksAPagedCacheInOrderWhilePagesGoOut) {
  for (bool handled : {false, true}) {
    SCOPED_TRACE(handled ? "handles" : "stretches");
    PagedBook book(SIZE_MAX);
    book.budget.budget = book.budget.live + 120000 + sizeof(xls_cell_t) * kCellPageSize * 3 / 2;
    xls_pool plain_pool = PoolWith(officina::test::SystemMem());
    cel_cell_cache_t plain;
    ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&plain_pool, &plain));
    cel_cell_cache_t* paged = book.Cache(0);
    std::mt19937 rng(77);
    const uint32_t kCells = 5000;
    for (uint32_t i = 0; i < kCells; ++i) {
      std::mt19937 value_rng(rng());
      xls_cell_t cell{};
      cell.row = handled ? i / 3 * 2 + 2 : i / 3;
      cell.column = i % 3;
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain, i, &cell));
    }
    // The paged cells are the plain ones' copies, made from the same draws.
    std::mt19937 replay(77);
    for (uint32_t i = 0; i < kCells; ++i) {
      std::mt19937 value_rng(replay());
      xls_cell_t cell{};
      cell.row = handled ? i / 3 * 2 + 2 : i / 3;
      cell.column = i % 3;
      cell.value = MakeValue(value_rng, book.wb);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(paged, i, &cell));
    }
    if (handled) {
      // A cell before the first gives the cache handles for good.
      xls_cell_t first = NumberCell(0, 0, 1.5);
      xls_cell_t copy = NumberCell(0, 0, 1.5);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain, 0, &first));
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(paged, 0, &copy));
      ASSERT_FALSE(paged->stretched);
    } else {
      ASSERT_TRUE(paged->stretched);
    }
    const uint32_t count = cel_cell_cache_count(paged);
    ASSERT_EQ(cel_cell_cache_count(&plain), count);
    const int reads_before = book.swap_stream.reads;
    WalkCheck check{&plain, book.wb->cell_master};
    ASSERT_EQ(NO_ERROR, cel_cell_cache_each_cell(paged, WalkCheck::Visit, &check));
    EXPECT_FALSE(check.mismatch);
    EXPECT_EQ(count, check.next);
    EXPECT_GT(book.swap_stream.reads, reads_before);
    // No cell is left held: every page goes out.
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    for (uint32_t position = 0; position < count; position += 500) {
      EXPECT_TRUE(cel_cell_cache_page_at(paged, position)->out) << position;
    }
    // A failing visit stops the walk there with its code.
    WalkCheck stopping{&plain, book.wb->cell_master};
    stopping.stop_at = 2345;
    EXPECT_EQ(generalErrCanceled, cel_cell_cache_each_cell(paged, WalkCheck::Visit, &stopping));
    EXPECT_EQ(2346u, stopping.next);
    EXPECT_FALSE(stopping.mismatch);
    // A page that cannot be read back ends the walk with the read's failure.
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    book.swap_stream.bytes.resize(6);
    WalkCheck failing{&plain, book.wb->cell_master};
    EXPECT_NE(NO_ERROR, cel_cell_cache_each_cell(paged, WalkCheck::Visit, &failing));
    EXPECT_EQ(0u, failing.next);
    EXPECT_LE(book.budget.live, book.budget.budget);
    cel_cell_cache_destroy(&plain);
  }
}

// A plain cache is walked in place: every cell once, in order, held for its visit.
TEST(CellCache, EachCellWalksAPlainCacheAcrossItsChunks) {
  xls_pool pool = PoolWith(officina::test::SystemMem());
  cel_cell_cache_t plain, copy;
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &plain));
  ASSERT_EQ(NO_ERROR, cel_cell_cache_init(&pool, &copy));
  for (uint32_t i = 0; i < 3000; ++i) {
    xls_cell_t a = NumberCell(i / 4, i % 4, i * 0.5);
    xls_cell_t b = NumberCell(i / 4, i % 4, i * 0.5);
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&plain, i, &a));
    ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(&copy, i, &b));
  }
  WalkCheck check{&copy, nullptr};
  check.stop_at = 2999;  // the last cell's visit fails: its code comes back
  EXPECT_EQ(generalErrCanceled, cel_cell_cache_each_cell(&plain, WalkCheck::Visit, &check));
  EXPECT_FALSE(check.mismatch);
  EXPECT_EQ(3000u, check.next);
  cel_cell_cache_destroy(&plain);
  cel_cell_cache_destroy(&copy);
}

}  // namespace
