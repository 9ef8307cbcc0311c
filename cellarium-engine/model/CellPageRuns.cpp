#include "cellarium-engine/model/CellPageRuns.h"

#include <cstring>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr uintptr_t kRunHugePages = 9;  // nine hold 168 pages of 2,000 cells of 56 bytes

size_t PageBytes() { return sizeof(xls_cell_t) * kCellPageSize; }

size_t RunBytes() { return kRunHugePages * kHugePage; }

// The block holds the run's record, then enough room to start the cells on a huge-page boundary.
size_t BlockBytes() { return sizeof(cel_cell_run_t) + kHugePage + RunBytes(); }

// A new run from the callbacks, or null: without paging anything out, since a page of its own does
// as well when memory is short. A block that reads as zeros is asked for first: fresh from the kernel
// it is neither written nor touched before its pages are filled.
cel_cell_run_t* NewRun(const xls_pool* pool) {
  if (!xls_pool_memory_plentiful(pool)) return nullptr;
  auto* block = static_cast<unsigned char*>(xls_pool_alloc_zeroed(pool, BlockBytes()));
  const bool zeroed = block != nullptr;
  if (!zeroed) block = static_cast<unsigned char*>(xls_pool_alloc(pool, BlockBytes()));
  if (block == nullptr) return nullptr;
  auto* run = reinterpret_cast<cel_cell_run_t*>(block);
  const uintptr_t first = reinterpret_cast<uintptr_t>(block + sizeof(cel_cell_run_t));
  run->cells = reinterpret_cast<xls_cell_t*>((first + kHugePage - 1) & ~(kHugePage - 1));
  run->carved = 0;
  run->live = 0;
  run->zeroed = zeroed;
  cel_os_advise_huge_pages(run->cells, RunBytes());
  return run;
}

void FreeRun(const xls_pool* pool, cel_cell_run_t* run) { xls_pool_free(pool, run); }

// The master's run with a page left, making one when the current run is full; null when none can be made.
cel_cell_run_t* RunWithRoom(cel_cell_cache_master_t* m) {
  if (m->run != nullptr && m->run->carved < cel_cell_run_pages()) return m->run;
  cel_cell_run_t* run = NewRun(m->pool);
  if (run == nullptr) return nullptr;
  if (m->run != nullptr && m->run->live == 0) FreeRun(m->pool, m->run);
  m->run = run;
  return run;
}

}  // namespace

uint32_t cel_cell_run_pages() { return static_cast<uint32_t>(RunBytes() / PageBytes()); }

BrmResult cel_cell_page_cells_new(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (m == nullptr || p == nullptr) return generalErrNULLPointer;
  cel_cell_run_t* run = m->pages_made >= kCellLonePages ? RunWithRoom(m) : nullptr;
  if (run != nullptr) {
    p->cells = run->cells + size_t{run->carved} * kCellPageSize;
    p->run = run;
    ++run->carved;
    ++run->live;
  } else {
    p->cells = static_cast<xls_cell_t*>(cel_cell_cache_master_malloc(m, &m->pool->mem, PageBytes()));
    if (p->cells == nullptr) return generalErrMemoryError;
  }
  // A run's pages are carved once each, so a zeroed run's pages have never been written.
  if (run == nullptr || !run->zeroed) std::memset(p->cells, 0, PageBytes());
  ++m->pages_made;
  return NO_ERROR;
}

void cel_cell_page_cells_free(cel_cell_cache_master_t* m, cel_cell_page_t* p, bool release) {
  if (m == nullptr || p == nullptr || p->cells == nullptr) return;
  cel_cell_run_t* run = p->run;
  if (run == nullptr) {
    xls_pool_free(m->pool, p->cells);
  } else if (--run->live == 0 && run != m->run) {
    FreeRun(m->pool, run);
  } else if (release) {
    cel_os_release_pages(p->cells, PageBytes());
  }
  p->cells = nullptr;
  p->run = nullptr;
}

void cel_cell_runs_end(cel_cell_cache_master_t* m) {
  if (m == nullptr || m->run == nullptr || m->run->live != 0) return;
  FreeRun(m->pool, m->run);
  m->run = nullptr;
}
