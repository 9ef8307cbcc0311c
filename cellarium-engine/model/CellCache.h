// The cells of one worksheet, sorted by row and then column (both unsigned). A plain cache keeps the
// cells in its chunked array; a paged cache keeps handles {page, slot} there, and the cells live in
// pages of 2,000 owned by the workbook's master, which writes cold pages to the swap file when memory
// runs short and reads them back on the next access. A paged cache filled in order, as reading a file
// fills it, keeps stretches instead of handles until its first other change (see cel_cell_stretch_t).
//
// Every call that returns a cell takes a reference on it; the caller drops it with
// cel_cell_cache_release when done (or holds it in an auto_cell_t).
#pragma once

#include <cstdint>

#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsCell.h"
#include "cellarium-engine/util/XlsArray.h"

constexpr uint32_t kCellPageSize = 2000;
constexpr uint32_t kCellMasterBuiltInPages = 100;
constexpr uint32_t kPlainCacheStep = 500;
constexpr uint32_t kPagedCacheStep = 1000;

struct cel_cell_page_t {
  uint8_t out;      // 1 while the cells are only in the swap file
  uint8_t heat;
  uint16_t count;   // slots handed out
  uint32_t swap_position;
  xls_cell_t* cells;  // kCellPageSize cells, null while out
  cel_cell_page_t* next;
  cel_cell_page_t* previous;
  uint8_t built_in;  // one of the master's own nodes
  uint8_t stale;     // a cell was removed since the page was last written
  uint8_t ordered;   // within the list's ascending prefix (see CellPageOrder.h)
  uint64_t aged;     // the master's ageing count when heat was last brought up to date
  struct cel_cell_run_t* run;  // the run holding the cells, or null for a block of their own
  uint32_t number;  // where the master's page table holds it, which the handles name
};

struct cel_cell_cache_master_t {
  const xls_pool* pool;
  struct xls_file* workbook;  // whose shared strings the cells' texts may point into; may be null
  swap_file_t* swap;
  cel_cell_page_t built_in[kCellMasterBuiltInPages];
  uint16_t built_in_used;
  cel_cell_page_t* head;  // coldest
  cel_cell_page_t* tail;
  cel_cell_page_t* current;  // where new cells go
  cel_cell_page_t* ordered_end;  // last page of the list's ascending prefix
  cel_cell_page_t* last_of_heat[256];  // last page of each heat within that prefix, or null
  uint64_t heats_listed[4];  // bit h set while last_of_heat[h] names a page
  uint64_t ageings;  // how often every page's heat was quartered
  // The page warmed last and the heat up to which warming it again leaves it where it stands; its
  // entries in the prefix still name it with heat warm_from until another change of the list.
  cel_cell_page_t* warm_page;
  uint8_t warm_from;
  uint8_t warm_limit;
  struct cel_cell_run_t* run;  // where new pages are carved from (see CellPageRuns.h), or null
  uint32_t pages_made;
  // Every page by its number, for the handles: a number takes a third less room than an address in
  // each of a large sheet's million handles. Pages live as long as the master.
  cel_cell_page_t** pages;
  uint32_t page_count;
  uint32_t page_room;
};

// The key rides in the handle's spare bytes so that searching a paged cache never reads a page back;
// whatever moves a paged cell to another row or column updates its handle too.
constexpr uint16_t kHandleColumnUnknown = 0xFFFF;  // a column too large for the handle: ask the page

struct cel_cell_handle_t {
  uint32_t page;  // the page's number in the master's table
  uint16_t slot;
  uint16_t column;
  uint32_t row;
};

// A large sheet holds one handle per cell.
static_assert(sizeof(cel_cell_handle_t) == 12, "cel_cell_handle_t has padding");

// Cells appended in order to a paged cache lie in consecutive slots of a page, so a stretch of them
// needs one entry instead of a handle each: a large sheet read from a file then costs no memory
// beyond its cells. The stretch keeps the keys of its first and last cells, which lets searches pick
// the stretch and append after the last cell without reading a page back. The first insert out of
// order, move or removal gives the cache handles for good.
struct cel_cell_stretch_t {
  uint32_t first;  // position of its first cell
  uint32_t page;   // the page's number in the master's table
  uint16_t slot;   // slot of its first cell
  uint16_t count;
  uint32_t first_row;
  uint32_t first_column;
  uint32_t last_row;
  uint32_t last_column;
};

static_assert(sizeof(cel_cell_stretch_t) == 28, "cel_cell_stretch_t has padding");

struct cel_cell_cache_t {
  cel_cell_cache_master_t* master;  // null for a plain cache
  xls_array array;  // cells of a plain cache; handles of a paged one, empty while it is stretched
  // Where the last search ended. Formulas and readers look up cells near each other, so the next
  // search starts there; any value gives the same answer, only slower.
  uint32_t finger;
  // Links from cells of this sheet to cells of other sheets (CellLinks.h), which few cells have.
  // The entries stay while their cells are paged out; a freed one is reused.
  uint32_t far_free;  // first freed entry plus one, or 0 when none is free
  xls_array far_links;
  // A paged cache filled in order so far: its stretches (a flat array of cel_cell_stretch_t), the
  // cells they hold, and the stretch the last lookup of a position found, where the next lookup,
  // usually of the same or the following position, starts.
  uint8_t stretched;
  uint32_t stretch_cells;
  uint32_t stretch_finger;
  xls_array stretches;
};

struct cel_cell_cache_it_t {
  cel_cell_cache_t* cache;
  int64_t position;  // -1 before the first cell
};

// Steps per chunk for the available memory; exposed for the tests.
uint32_t cel_cell_cache_plain_chunking(uint64_t available);
uint32_t cel_cell_cache_paged_chunking(uint64_t available);
// Chunking of a cache whose elements (cells, or a paged cache's handles) lie on huge pages: steps of
// element_size * step bytes making chunks of about four huge pages.
uint32_t cel_cell_cache_huge_chunking(uint32_t element_size, uint32_t step);

BrmResult cel_cell_cache_init(const xls_pool* pool, cel_cell_cache_t* cache);
BrmResult cel_cell_cache_init(const xls_pool* pool, cel_cell_cache_master_t* master, cel_cell_cache_t* cache);
inline uint32_t cel_cell_cache_count(const cel_cell_cache_t* cache) {
  if (cache == nullptr) return 0;
  return cache->stretched ? cache->stretch_cells : cache->array.count;
}
uint32_t cel_cell_cache_find_pos(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error);
// The same, and whether the cell at the position is the one asked for (found may be null).
uint32_t cel_cell_cache_find_pos(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error,
                                 bool* found);
inline xls_cell_t* cel_cell_cache_access(cel_cell_cache_t* cache, uint32_t position, BrmResult* error);
// The paged half of access: brings the cell's page in and warms it.
xls_cell_t* cel_cell_cache_access_paged(cel_cell_cache_t* cache, uint32_t position, BrmResult* error);
xls_cell_t* cel_cell_cache_find_cell(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error);
// Hands the position, row and column of every cell of the rectangle (rows first_row..last_row,
// columns first_column..last_column) to visit, in cache order. The walk reads keys, never cells, where
// the handles hold them, and jumps over the cells outside the columns by searching onwards from where
// it stands, so rows without cells there cost nothing. visit must not add or remove cells; the walk
// stops at its first failure or the first page that cannot be read, and returns that code.
typedef BrmResult (*cel_cell_rect_visit_t)(void* argument, uint32_t position, uint32_t row, uint32_t column);
BrmResult cel_cell_cache_each_in_rect(cel_cell_cache_t* cache, uint32_t first_row, uint32_t first_column,
                                      uint32_t last_row, uint32_t last_column, cel_cell_rect_visit_t visit,
                                      void* argument);
inline void cel_cell_cache_release(xls_cell_t* cell);
// Hands every cell to visit in position order, holding it for that call only. A plain cache is walked
// chunk by chunk in place; a paged one page by page, each page brought in and warmed once as the walk
// arrives at it (and again should the visits have sent it out), not once per cell as access does.
// visit must not add, remove or move cells; the walk stops at its first failure, a page that cannot
// be read or a cell whose link is unsound, and returns that code.
typedef BrmResult (*cel_cell_visit_t)(void* argument, uint32_t position, xls_cell_t* cell);
BrmResult cel_cell_cache_each_cell(cel_cell_cache_t* cache, cel_cell_visit_t visit, void* argument);
void cel_cell_cache_init_it(cel_cell_cache_t* cache, cel_cell_cache_it_t* it);
xls_cell_t* cel_cell_cache_next_cell(cel_cell_cache_it_t* it, BrmResult* error);
xls_cell_t* cel_cell_cache_prior_cell(cel_cell_cache_it_t* it);
// Inserts into an array that grows through the pool (the cache's own handles, or a list of its
// sheet), writing the cache's cell pages out while the pool refuses and a page is left to write.
BrmResult cel_cell_cache_array_insert(cel_cell_cache_t* cache, xls_array* array, uint32_t position, const void* item);
// Inserts a copy of the cell (which then owns the value) at a position that keeps the order.
BrmResult cel_cell_cache_insert(cel_cell_cache_t* cache, uint32_t position, const xls_cell_t* cell);
// Gives the cell at the position a new row and column (touched); the caller keeps the cache's order.
BrmResult cel_cell_cache_move(cel_cell_cache_t* cache, uint32_t position, uint32_t column, uint32_t row);
// Brings a paged-out cell back first, then frees its value and removes it.
BrmResult cel_cell_cache_remove(cel_cell_cache_t* cache, uint32_t position);
void cel_cell_cache_destroy(cel_cell_cache_t* cache);
BrmResult cel_swap_cells(cel_cell_cache_t* cache, uint32_t position, void* first, void* second);

BrmResult cel_cell_cache_master_init(const xls_pool* pool, swap_file_t* swap, cel_cell_cache_master_t** out);
void cel_cell_cache_master_destroy(cel_cell_cache_master_t** master);
// Allocate or reallocate through the callbacks, paging cells out until the request succeeds or no
// page is left to write.
void* cel_cell_cache_master_malloc(cel_cell_cache_master_t* master, const brm_mem* mem, size_t size);
void* cel_cell_cache_master_realloc(cel_cell_cache_master_t* master, const brm_mem* mem, void* block, size_t size);
// Writes every page nobody holds to the swap file and frees it; returns the first failure.
BrmResult cel_cell_cache_master_page_out_all(cel_cell_cache_master_t* master);

// The process-wide hook a failing allocation may use to get memory by paging cells out.
struct memory_event_global_t {
  cel_cell_cache_master_t* master;
  void* (*malloc)(cel_cell_cache_master_t* master, const brm_mem* mem, size_t size);
  void* (*realloc)(cel_cell_cache_master_t* master, const brm_mem* mem, void* block, size_t size);
};
void memory_event_global_set(const memory_event_global_t* hook);  // null clears it
const memory_event_global_t* memory_event_global();

// Takes a reference on a cell of a plain cache that the caller reached by walking its chunks.
inline xls_cell_t* cel_cell_cache_hold(xls_cell_t* cell) {
  if (cell->refs < 0xFF) ++cell->refs;
  return cell;
}

// Access and release run for every cell a caller reads: the plain mode stays inline.
inline xls_cell_t* cel_cell_cache_access(cel_cell_cache_t* cache, uint32_t position, BrmResult* error) {
  if (cache == nullptr || position >= cel_cell_cache_count(cache)) return nullptr;
  if (cache->master != nullptr) return cel_cell_cache_access_paged(cache, position, error);
  return cel_cell_cache_hold(static_cast<xls_cell_t*>(xls_array_slot(&cache->array, position)));
}

inline void cel_cell_cache_release(xls_cell_t* cell) {
  if (cell != nullptr && cell->refs > 1) --cell->refs;
}

// The page holding the cell at a position of a paged cache (which the caller has checked).
cel_cell_page_t* cel_cell_cache_page_at(const cel_cell_cache_t* cache, uint32_t position);

// Holds a reference for a scope.
class auto_cell_t {
 public:
  explicit auto_cell_t(xls_cell_t* cell = nullptr) : cell_(cell) {}
  ~auto_cell_t() { cel_cell_cache_release(cell_); }
  auto_cell_t(const auto_cell_t&) = delete;
  auto_cell_t& operator=(const auto_cell_t&) = delete;
  // Takes over another reference, dropping the one held.
  void reset(xls_cell_t* cell) {
    cel_cell_cache_release(cell_);
    cell_ = cell;
  }
  xls_cell_t* get() const { return cell_; }
  xls_cell_t* operator->() const { return cell_; }

 private:
  xls_cell_t* cell_;
};
