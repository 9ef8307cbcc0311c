// Where a cell page's cells live. A large workbook's pages are carved from runs: one block of the
// memory callbacks holding the cells of many pages from a huge-page boundary on, advised for huge
// pages, since filling fresh memory costs a fault for every 4 KB otherwise and those faults are most
// of the cost of reading a large sheet. The first pages of a workbook, pages read back from the swap
// file, and every page while memory is short have a block of their own, so that small workbooks keep
// their size and paging a page out near a budget gives its memory back to the callbacks at once.
// A page of a run that is paged out gives its memory back to the system; the run's block goes back to
// the callbacks once none of its pages is in use.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/CellCache.h"

struct cel_cell_run_t {
  xls_cell_t* cells;  // the first page's cells, on a huge-page boundary
  uint32_t carved;    // pages handed out
  uint32_t live;      // pages handed out whose cells are still in use
  bool zeroed;        // the allocator handed the block out reading as zeros: pages carved need no clearing
};

// Pages a run holds, and how many pages of a workbook come alone before runs are used.
uint32_t cel_cell_run_pages();
constexpr uint32_t kCellLonePages = 8;

// Gives a new page of the master its zeroed cells (p->cells, and p->run when they are in a run).
BrmResult cel_cell_page_cells_new(cel_cell_cache_master_t* m, cel_cell_page_t* p);
// Frees a page's cells, of a run or a block of their own; p->cells and p->run become null. A page
// paged out gives the memory of its cells in a run back to the system at once (release); a closing
// workbook leaves that to freeing the whole run, which is cheaper than splitting its huge pages.
void cel_cell_page_cells_free(cel_cell_cache_master_t* m, cel_cell_page_t* p, bool release);
// Frees the master's current run once every page has freed its cells.
void cel_cell_runs_end(cel_cell_cache_master_t* m);
