#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
// report the given memory as available, or are the ones given.
struct RunBook {
  model_test::BudgetMem budget;
  officina::test::MemStream swap_stream;
  xls_pool pool{};
  xls_file* wb = nullptr;

  explicit RunBook(uint64_t available) {
    budget.available = available;
    Open(budget.Mem());
  }
  explicit RunBook(const brm_mem& mem) { Open(mem); }
  ~RunBook() { xls_file_destroy(&wb); }
  cel_cell_cache_t* Cache() { return &wb->sheets[0]->cells; }

 private:
  void Open(const brm_mem& mem) {
    pool.mem = mem;
    wb = xls_file_create(&pool);
    swap_links links = xls_file_swap_links(wb);
    brm_io io = swap_stream.Io();
    EXPECT_EQ(NO_ERROR, swap_file_create(&wb->pool, &io, &links, &wb->swap));
    EXPECT_EQ(NO_ERROR, cel_cell_cache_master_init(&wb->pool, wb->swap, &wb->cell_master));
    xls_sheet_t* sheet = nullptr;
    EXPECT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
  }
};

// Plentiful memory whose plain blocks come full of rubbish, so that a page left uncleared shows; a
// block that reads as zeros is offered, refused or not offered at all.
struct RubbishMem {
  enum Zeroed { kOffered, kRefused, kAbsent };
  size_t zeroed_asked = 0;

  static void* Alloc(void*, size_t n) {
    void* block = std::malloc(n);
    if (block != nullptr) std::memset(block, 0xA5, n);
    return block;
  }
  static void* Realloc(void*, void* block, size_t n) { return std::realloc(block, n); }
  static void Free(void*, void* block) { std::free(block); }
  static uint64_t Available(void*) { return uint64_t{1} << 30; }
  static void* Calloc(void* c, size_t n) {
    ++static_cast<RubbishMem*>(c)->zeroed_asked;
    return std::calloc(1, n);
  }
  static void* Refuse(void* c, size_t) {
    ++static_cast<RubbishMem*>(c)->zeroed_asked;
    return nullptr;
  }
  brm_mem Mem(Zeroed zeroed) {
    return brm_mem{Alloc, Free, Realloc, Available, this, zeroed == kOffered ? Calloc : zeroed == kRefused ? Refuse : nullptr};
  }
};

// Whether every byte of a page from a slot on is zero.
bool ZeroFrom(const cel_cell_page_t* page, uint32_t slot) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(page->cells + slot);
  const auto* end = reinterpret_cast<const unsigned char*>(page->cells + kCellPageSize);
  for (; bytes < end; ++bytes) {
    if (*bytes != 0) return false;
  }
  return true;
}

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

TEST(CellPageRuns, EveryNewPageReadsAsZerosWhicheverWayItsMemoryCame) {
  struct Case {
    const char* what;
    RubbishMem::Zeroed zeroed;
    bool run_zeroed;  // the run's block came zeroed from the callbacks, so its pages were not cleared
  };
  const Case cases[] = {
      {"zeroed blocks offered", RubbishMem::kOffered, true},
      {"zeroed blocks refused: a plain block, cleared page by page", RubbishMem::kRefused, false},
      {"no zeroed blocks: a plain block, cleared page by page", RubbishMem::kAbsent, false},
  };
  const uint32_t pages = kCellLonePages + 3;
  const uint32_t tail = 5;  // cells of the last page
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RubbishMem mem;
    RunBook book(mem.Mem(c.zeroed));
    cel_cell_cache_t* cache = book.Cache();
    const uint32_t cells = (pages - 1) * kCellPageSize + tail;
    for (uint32_t i = 0; i < cells; ++i) {
      xls_cell_t cell{};
      cell.row = i;
      xls_value_double(&cell.value, i);
      ASSERT_EQ(NO_ERROR, cel_cell_cache_insert(cache, i, &cell));
      if (i % kCellPageSize != 0) continue;
      // A page just begun reads as zeros past its first cell.
      const cel_cell_page_t* page = PageOf(cache, i);
      ASSERT_TRUE(ZeroFrom(page, 1)) << "page " << i / kCellPageSize;
      ASSERT_EQ(i / kCellPageSize >= kCellLonePages, page->run != nullptr) << "page " << i / kCellPageSize;
      if (page->run != nullptr) EXPECT_EQ(c.run_zeroed, page->run->zeroed);
    }
    EXPECT_EQ(c.zeroed == RubbishMem::kAbsent ? 0u : 1u, mem.zeroed_asked);
    // A page read back from the swap file comes from a plain block: its empty slots are cleared too.
    ASSERT_EQ(NO_ERROR, cel_cell_cache_master_page_out_all(book.wb->cell_master));
    BrmResult error = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cache, cells - 1, &error));
    ASSERT_NE(nullptr, cell.get()) << error;
    EXPECT_EQ(double(cells - 1), cell->value.constant.number);
    EXPECT_EQ(nullptr, PageOf(cache, cells - 1)->run) << "read back into a block of its own";
    EXPECT_TRUE(ZeroFrom(PageOf(cache, cells - 1), tail));
  }
}

}  // namespace
