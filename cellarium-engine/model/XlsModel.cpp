/*
 * Builds and tears down the binary workbook: its tables, its sheets with their cell caches, and
 * the optional paging of cells to a swap file. Swapping must start before the first sheet is
 * added, because each sheet's cache is tied to the cell master, or not, when the sheet is made.
 * From then on the workbook's pool allocates through that master, while saved_mem keeps the
 * caller's own callbacks. The swap links turn the pointers in cells into table indexes and back.
 * Destruction runs in a fixed order, cells before the tables they point into.
 */
#include "cellarium-engine/model/XlsModel.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/io/IoStack.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsExternalBooks.h"
#include "cellarium-engine/model/XlsSharedStrings.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/xlsx-model/SheetList.h"

// Not an owner; xls_file_destroy clears it when it names the workbook being freed.
xls_file* g_current_wb = nullptr;

namespace {

// T must be the type the table stores, a pointer type for sheets: xls_array_push sees the table
// only as void** and needs element_size before the first push.
template <typename T>
void InitInfo(xls_array_info* info) {
  std::memset(info, 0, sizeof(*info));
  info->element_size = sizeof(T);
}

}  // namespace

// Leaves wb->sheets untouched, so the caller has to drop the entry or the whole table. The cells
// go first, while the shared formulas they can point at still exist.
void xls_sheet_release(xls_file* wb, xls_sheet_t* sheet) {
  if (wb == nullptr || sheet == nullptr) return;
  cel_cell_cache_destroy(&sheet->cells);
  std::free(sheet->name);
  // Selection ranges and the sheet itself go back to the pool, the other blocks to std::free; the
  // two must not be mixed.
  for (biff_selection& s : sheet->selections) xls_pool_free(&wb->pool, s.ranges);
  for (uint32_t i = 0; i < sheet->shared_info.count; ++i) {
    xls_shared_expr* shared = sheet->shared_formulas[i].shared;
    if (shared != nullptr) expr_free(&shared->expr, 1);
    std::free(shared);
    xls_shared_formula_t& f = sheet->shared_formulas[i];
    std::free(f.as_read);
    // The range is taken from f, so this has to come before shared_formulas is freed.
    xls_array_results_free(f.cleared_results, xls_shared_formula_range(f));
  }
  std::free(sheet->shared_formulas);
  std::free(sheet->charts);
  std::free(sheet->shapes);
  xls_pool_free(&wb->pool, sheet);
}

namespace {

// Leaves freed pointers such as fonts, and their counts, as they were, so it may run only when the
// workbook itself is about to go.
void FreeTables(xls_file* wb) {
  for (uint32_t i = 0; i < wb->font_info.count; ++i) std::free(wb->fonts[i].name);
  std::free(wb->fonts);
  for (uint32_t i = 0; i < wb->format_info.count; ++i) std::free(wb->formats[i].format);
  std::free(wb->formats);
  std::free(wb->xfs);
  for (uint32_t i = 0; i < wb->style_info.count; ++i) std::free(wb->styles[i].name);
  std::free(wb->styles);
  xls_sst_free(wb);
  std::free(wb->sst_seek);
  std::free(wb->sst_stream_index);
  std::free(wb->extern_sheets);
  xls_external_books_free(wb);
  for (uint32_t i = 0; i < wb->name_info.count; ++i) {
    std::free(wb->names[i].named.text);
    expr_free(&wb->names[i].named.expr, 1);
  }
  std::free(wb->names);
  std::free(wb->unsupported_cells);
  std::free(wb->token_scratch.data);
  expr_d_destroy(&wb->formula_scratch);
}

// Swap-file translation: sheets by index, names by 0-based index in the names table, shared
// formulas by their running index over all sheets.
uint32_t SheetIndex(void* context, const xls_sheet_t* sheet) {
  // The -1 of a sheet not in the list becomes kSwapNoIndex.
  int32_t i = xls_sheet_index(static_cast<xls_file*>(context), sheet);
  return i < 0 ? kSwapNoIndex : static_cast<uint32_t>(i);
}

xls_sheet_t* SheetAt(void* context, uint32_t index) {
  auto* wb = static_cast<xls_file*>(context);
  return index < wb->sheet_info.count ? wb->sheets[index] : nullptr;
}

uint32_t NameIndex(void* context, const xls_expr_named_t* name) {
  auto* wb = static_cast<xls_file*>(context);
  for (uint32_t i = 0; i < wb->name_info.count; ++i) {
    // A name lies inside its table element, so its address identifies it; an address taken before
    // the table was moved no longer matches.
    if (&wb->names[i].named == name) return i;
  }
  return kSwapNoIndex;
}

xls_expr_named_t* NameAt(void* context, uint32_t index) {
  auto* wb = static_cast<xls_file*>(context);
  return index < wb->name_info.count ? &wb->names[index].named : nullptr;
}

xls_shared_expr* SharedAt(void* context, uint32_t index);

// Pages are written in cell order, and neighbouring formula cells share the same shared formula or
// the next one: the last answer is tried first before the search over every sheet.
uint32_t SharedIndex(void* context, const xls_shared_expr* shared) {
  auto* wb = static_cast<xls_file*>(context);
  for (uint32_t guess : {wb->swap_shared_hint, wb->swap_shared_hint + 1}) {
    // A stale hint does no harm, because the guess is checked against the table. The null test is
    // needed since SharedAt answers null past the end, which a null argument would match.
    if (shared != nullptr && SharedAt(wb, guess) == shared) return wb->swap_shared_hint = guess;
  }
  // With 3 shared formulas on the first sheet and 2 on the second, the last one is 3 + 1 = 4.
  // Entries marked removed are counted as well, here and in SharedAt, or the two would disagree.
  uint32_t base = 0;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    const xls_sheet_t* sheet = wb->sheets[s];
    for (uint32_t i = 0; i < sheet->shared_info.count; ++i) {
      if (sheet->shared_formulas[i].shared == shared) return wb->swap_shared_hint = base + i;
    }
    base += sheet->shared_info.count;
  }
  return kSwapNoIndex;
}

xls_shared_expr* SharedAt(void* context, uint32_t index) {
  auto* wb = static_cast<xls_file*>(context);
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    // Undoes the running index: 4 is not below the first sheet's 3, so 4 - 3 = 1 picks the second
    // formula of the next sheet.
    if (index < sheet->shared_info.count) return sheet->shared_formulas[index].shared;
    index -= sheet->shared_info.count;
  }
  return nullptr;
}

uint32_t SharedTextIndex(void* context, const unsigned short* text) {
  auto* wb = static_cast<xls_file*>(context);
  if (!xls_sst_contains(wb, text)) return kSwapNoIndex;
  // The index is the text's offset in 16-bit units from sst_text, not the number of the string. An
  // offset that reaches kSwapNoIndex cannot be told from a failure and is refused.
  const size_t index = static_cast<size_t>(text - wb->sst_text);
  return index < kSwapNoIndex ? static_cast<uint32_t>(index) : kSwapNoIndex;
}

// Only the first unit of one of the table's strings: anything else is a damaged page.
unsigned short* SharedTextAt(void* context, uint32_t index) {
  auto* wb = static_cast<xls_file*>(context);
  if (wb->sst_text == nullptr || index >= wb->sst_text_units) return nullptr;
  // A string starts at unit 0 or right after the zero that ends the one before. With "ab" and "cd"
  // stored in a row, index 3 passes and index 4, the "d", does not.
  if (index > 0 && wb->sst_text[index - 1] != 0) return nullptr;
  return wb->sst_text + index;
}

// With swapping the pool's callbacks go through the master, which pages cold cells out when the
// caller's own allocator refuses a request.
void* PagingAlloc(void* context, size_t size) {
  auto* wb = static_cast<xls_file*>(context);
  // The master gets saved_mem, not pool.mem, which by now leads back to this function.
  return cel_cell_cache_master_malloc(wb->cell_master, &wb->saved_mem, size);
}

void* PagingRealloc(void* context, void* block, size_t size) {
  auto* wb = static_cast<xls_file*>(context);
  return cel_cell_cache_master_realloc(wb->cell_master, &wb->saved_mem, block, size);
}

// Without paging: its one caller takes a plain allocation, which pages, when this one is refused.
void* PagingAllocZeroed(void* context, size_t size) {
  const brm_mem& mem = static_cast<xls_file*>(context)->saved_mem;
  return mem.alloc_zeroed != nullptr ? mem.alloc_zeroed(mem.context, size) : nullptr;
}

void PagingFree(void* context, void* block) {
  // Freeing needs no paging, so it goes straight to the caller's callback; blocks allocated before
  // swapping began are released the same way.
  const brm_mem& mem = static_cast<xls_file*>(context)->saved_mem;
  if (block != nullptr && mem.free != nullptr) mem.free(mem.context, block);
}

uint64_t PagingAvailable(void* context) {
  const brm_mem& mem = static_cast<xls_file*>(context)->saved_mem;
  return mem.available != nullptr ? mem.available(mem.context) : 0;
}

// The hook goes first so that nothing pages into a master being freed.
void StopSwapping(xls_file* wb) {
  const memory_event_global_t* hook = memory_event_global();
  if (hook != nullptr && wb->cell_master != nullptr && hook->master == wb->cell_master) memory_event_global_set(nullptr);
  wb->memory_hook = memory_event_global_t{};
  // The master was set up over the swap file, so it goes before the file does.
  cel_cell_cache_master_destroy(&wb->cell_master);
  swap_file_destroy(&wb->swap);
  // The paging callbacks need the master, so the pool returns to the caller's own; without
  // swapping this puts back the same ones.
  wb->pool.mem = wb->saved_mem;
}

void WipePassword(xls_file* wb) {
  if (wb->password == nullptr) return;
  size_t n = 0;
  while (wb->password[n] != 0) ++n;
  // The block is freed right afterwards, so plain stores could be optimised away as never read;
  // volatile keeps them.
  volatile uint16_t* p = wb->password;
  for (size_t i = 0; i < n; ++i) p[i] = 0;
  xls_pool_free(&wb->pool, wb->password);  // the opener copied it through the pool
  wb->password = nullptr;
}

}  // namespace

xls_file* xls_file_create(const xls_pool* pool) {
  if (pool == nullptr) return nullptr;
  auto* wb = static_cast<xls_file*>(xls_pool_alloc(pool, sizeof(xls_file)));
  if (wb == nullptr) return nullptr;
  // Zero in the first word is also what makes xls_is_xlx take this for a binary workbook.
  std::memset(wb, 0, sizeof(*wb));
  wb->pool = *pool;
  // A second copy of the callbacks, which stays as it is when swapping replaces pool.mem.
  wb->saved_mem = pool->mem;
  // Means no internal SUPBOOK yet, as 0 is a valid ordinal; xls_file_add_sheet_ref assigns one
  // when it first needs it.
  wb->internal_supbook = 0xFFFF;
  InitInfo<xls_font_t>(&wb->font_info);
  InitInfo<xls_number_format_t>(&wb->format_info);
  InitInfo<biff_xf>(&wb->xf_info);
  InitInfo<xls_style_t>(&wb->style_info);
  InitInfo<xls_sheet_t*>(&wb->sheet_info);
  InitInfo<xls_extern_sheet_t>(&wb->extern_info);
  InitInfo<xls_external_book_t>(&wb->external_book_info);
  InitInfo<xls_defined_name_t>(&wb->name_info);
  InitInfo<uint16_t>(&wb->token_scratch);
  expr_node_blocks_init(&wb->formula_blocks, &wb->pool);
  return wb;
}

void xls_file_destroy(xls_file** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  xls_file* wb = *handle;
  {
    // The cells' texts that lie in the shared-string table stay with the table.
    current_wb_scope current(wb);
    WipePassword(wb);
    xls_dep_destroy(wb);
    for (uint32_t i = 0; i < wb->sheet_info.count; ++i) xls_sheet_release(wb, wb->sheets[i]);
    std::free(wb->sheets);
    // The master owns the paged cells' values; they go while the tables they may share texts with live.
    StopSwapping(wb);
    FreeTables(wb);
    // Last of the formulas' memory: every formula whose nodes lie in the blocks is gone by now.
    expr_node_blocks_free(&wb->formula_blocks);
    if (wb->owns_stack) cel_io_stack_discard(&wb->stream);
    wb->stream = nullptr;
    // From the inside out: the stream, the storage, then the compound file.
    if (wb->workbook_stream != nullptr) ole_close_stream(static_cast<ole_stream*>(wb->workbook_stream));
    if (wb->root_storage != nullptr) ole_close_storage(static_cast<ole_storage*>(wb->root_storage));
    if (wb->compound_file != nullptr) ole_close(static_cast<ole_file*>(wb->compound_file));
  }
  if (g_current_wb == wb) g_current_wb = nullptr;
  wb->pool.mem = wb->saved_mem;
  // The pool is a member of the block being freed, so the call works from a copy on the stack.
  xls_pool pool = wb->pool;
  xls_pool_free(&pool, wb);
  *handle = nullptr;
}

BrmResult xls_file_start_swapping(xls_file* wb) {
  if (wb == nullptr) return generalErrNULLPointer;
  // Swapping starts once, and not after a sheet exists: nothing here would move that sheet's cache
  // over to the master.
  if (wb->cell_master != nullptr || wb->sheet_info.count != 0) return generalErrUnknownError;
  const swap_links links = xls_file_swap_links(wb);
  BrmResult rc = swap_file_create(&wb->pool, &wb->pool.swap, &links, &wb->swap);
  if (rc == NO_ERROR) rc = cel_cell_cache_master_init(&wb->pool, wb->swap, &wb->cell_master);
  // The pool and the global hook are still unchanged at this point, so dropping the swap file
  // undoes everything.
  if (rc != NO_ERROR) {
    swap_file_destroy(&wb->swap);
    return rc;
  }
  wb->cell_master->workbook = wb;
  wb->pool.mem = brm_mem{PagingAlloc, PagingFree, PagingRealloc, PagingAvailable, wb, PagingAllocZeroed};
  wb->memory_hook = memory_event_global_t{wb->cell_master, cel_cell_cache_master_malloc, cel_cell_cache_master_realloc};
  // The hook is part of wb and there is one for the whole process; it must be taken down before wb
  // is freed, and StopSwapping does so only if it still names this master.
  memory_event_global_set(&wb->memory_hook);
  return NO_ERROR;
}

BrmResult xls_file_add_sheet(xls_file* wb, xls_sheet_t** out) {
  if (wb == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  auto* sheet = static_cast<xls_sheet_t*>(xls_pool_alloc(&wb->pool, sizeof(xls_sheet_t)));
  if (sheet == nullptr) return generalErrMemoryError;
  std::memset(sheet, 0, sizeof(*sheet));
  sheet->workbook = wb;
  // An empty sheet has no first row or column, and 0 would be a real one.
  sheet->first_row = -1;
  sheet->first_column = -1;
  sheet->default_column_width = 8 * 256;
  sheet->default_row_height = 255;
  InitInfo<xls_shared_formula_t>(&sheet->shared_info);
  InitInfo<uint32_t>(&sheet->chart_info);
  InitInfo<cel_shape_info_t>(&sheet->shape_info);
  if (wb->cell_master != nullptr) cel_cell_cache_init(&wb->pool, wb->cell_master, &sheet->cells);
  else cel_cell_cache_init(&wb->pool, &sheet->cells);
  // The table holds pointers, so a sheet keeps its address when the table grows; cells and
  // EXTERNSHEET entries rely on that.
  BrmResult rc = xls_array_push(&wb->sheet_info, reinterpret_cast<void**>(&wb->sheets), &sheet);
  if (rc != NO_ERROR) {
    xls_pool_free(&wb->pool, sheet);
    return rc;
  }
  *out = sheet;
  return NO_ERROR;
}

int32_t xls_sheet_index_searched(const xls_file* wb, const xls_sheet_t* sheet) {
  if (wb == nullptr || sheet == nullptr) return -1;
  if (xls_is_xlx(wb)) {
    // The public answer for a sheet not in the list is -1, as for a binary workbook.
    auto* any = const_cast<xls_file*>(wb);
    const int32_t index = cel_sheet_index(any, sheet);
    // The cast folds two tests into one: -1 becomes 4294967295, which no sheet count exceeds.
    return static_cast<uint32_t>(index) < xls_sheet_count(any) ? index : -1;
  }
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    if (wb->sheets[i] == sheet) {
      // Written although wb is const, so a lookup is not a pure read of the workbook.
      wb->sheet_found_last = i;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

swap_links xls_file_swap_links(xls_file* wb) {
  // The order must follow the fields of swap_links, and each pair must stay inverse, or a page
  // would come back with cells pointing at the wrong objects.
  return swap_links{wb, SheetIndex, SheetAt, NameIndex, NameAt, SharedIndex, SharedAt, SharedTextIndex, SharedTextAt};
}
