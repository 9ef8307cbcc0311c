#include <gtest/gtest.h>

#include <cstdint>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/CellPageRuns.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/tests/ModelTestSupport.h"

namespace {

constexpr uint64_t kMB = uint64_t{1} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// A workbook of one sheet whose cells are paged through a swap file in memory; its memory callbacks
// report the given memory as available.
struct RunBook {
  model_test::BudgetMem budget;
  officina::test::MemStream swap_stream;
  xls_pool pool{};
  xls_file* wb = nullptr;

  explicit RunBook(uint64_t available) {
    budget.available = available;
    pool.mem = budget.Mem();
    wb = xls_file_create(&pool);
    swap_links links = xls_file_swap_links(wb);
    brm_io io = swap_stream.Io();
    EXPECT_EQ(NO_ERROR, swap_file_create(&wb->pool, &io, &links, &wb->swap));
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_init(&wb->pool, wb->swap, &wb->cell_master));
    xls_sheet_t* sheet = nullptr;
    EXPECT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
  }
  ~RunBook() { xls_file_destroy(&wb); }
  cel_cell_cache_t* Cache() { return &wb->sheets[0]->cells; }
};

const cel_cell_page_t* PageOf(const cel_cell_cache_t* cache, uint32_t position) {
  return cel_cell_cache_page_at(cache, position);
}

TEST(CellPageRuns, LargeWorkbooksTakeRunsOnHugePageBoundariesWhileMemoryIsPlentiful) {
  struct Case {
    const char* what;
    uint64_t available;
    bool runs;
  };
  const Case cases[] = {
      {"plentiful memory", 1024 * kMB, true},
      {"short of memory: every page alone", 256 * kMB, false},
  };
  const uint32_t per_run = cel_cell_run_pages();
  ASSERT_GE(per_run, 100u);
  const uint32_t pages = kCellLonePages + per_run + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunBook book(c.available);
    cel_cell_cache_t* cache = book.Cache();
    for (uint32_t i = 0; i < pages * kCellPageSize; ++i) {
      xls_cell_t cell{};
      cell.row = i;
      xls_value_double(&cell.value, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
    }
    for (uint32_t k = 0; k < pages; ++k) {
      const cel_cell_page_t* page = PageOf(cache, k * kCellPageSize);
      const bool in_run = c.runs && k >= kCellLonePages;
      ASSERT_EQ(in_run, page->run != nullptr) << "page " << k;
      if (!in_run) continue;
      // A run's pages lie one after the other from its first, which starts a huge page.
      const uint32_t first = kCellLonePages + (k - kCellLonePages) / per_run * per_run;
      const cel_cell_page_t* first_page = PageOf(cache, first * kCellPageSize);
      EXPECT_EQ(first_page->run, page->run) << "page " << k;
      EXPECT_EQ(first_page->cells + size_t{k - first} * kCellPageSize, page->cells) << "page " << k;
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(page->run->cells) % kHugePage);
    }
    if (c.runs) {
      EXPECT_NE(PageOf(cache, kCellLonePages * kCellPageSize)->run, PageOf(cache, (pages - 1) * kCellPageSize)->run);
    }
    // Paged out and read back, every cell is as it was; the full run went back to the callbacks.
    const size_t before = book.budget.live;
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    EXPECT_LT(book.budget.live + (c.runs ? 18 * kMB : 0), before);
    for (uint32_t i = 0; i < pages * kCellPageSize; i += 997) {
      BrmResult error = NO_ERROR;
      auto_cell_t cell(cel_cell_cache_access(cache, i, &error));
      ASSERT_NE(nullptr, cell.get()) << error;
      EXPECT_EQ(double(i), cell->value.constant.number);
      EXPECT_EQ(nullptr, PageOf(cache, i)->run) << "a page read back has a block of its own";
    }
    xls_file_destroy(&book.wb);
    EXPECT_EQ(0u, book.budget.live) << "the workbook's runs and pages are all given back";
  }
}

}  // namespace
