/*
 * Lets a cached workbook's cells move to a swap file and back. Pairs of callbacks turn pointers to
 * sheets, defined names, shared or array formulas and shared texts into indexes, and indexes back
 * into pointers. Both halves of a pair must count the model the same way, so an index holds only
 * while the lists behind it keep their order. Starting hands the callbacks over with the workbook
 * as context and registers the memory hook; stopping undoes this in reverse.
 */
#include "cellarium-engine/xlsx-model/CacheSwap.h"

#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/SheetList.h"

namespace {

cel_wb_cache_t* Model(void* context) { return cel_cache_get(static_cast<xls_file*>(context)); }

uint32_t SheetIndex(void* context, const xls_sheet_t* sheet) {
  auto* wb = static_cast<xls_file*>(context);
  const int32_t index = cel_sheet_index(wb, sheet);
  return index < 0 || static_cast<uint32_t>(index) >= cel_wb_sheet_count(wb) ? kSwapNoIndex
                                                                             : static_cast<uint32_t>(index);
}

xls_sheet_t* SheetAt(void* context, uint32_t index) {
  return cel_sheet_handle_of(cel_wb_sheet(static_cast<xls_file*>(context), index));
}

uint32_t NameIndex(void* context, const xls_expr_named_t* name) {
  const cel_wb_cache_t* model = Model(context);
  for (uint32_t k = 0; k < model->defined_names.count; ++k) {
    // Matches by the address of the record's member, so a copy with equal contents is not found.
    if (&cel_at<cel_cache_named_t>(&model->defined_names, k)->named == name) return k;
  }
  return kSwapNoIndex;
}

xls_expr_named_t* NameAt(void* context, uint32_t index) {
  const cel_wb_cache_t* model = Model(context);
  return index < model->defined_names.count ? &cel_at<cel_cache_named_t>(&model->defined_names, index)->named
                                            : nullptr;
}

// Shared formulas, then array formulas, of every sheet in order, counted as one list.
template <typename Visit>
bool EachFormulaList(const cel_wb_cache_t* model, Visit visit) {
  // The running base makes indexes unique across sheets: if the first sheet has 2 shared and 1
  // array formulas, the second sheet's shared formulas start at 3.
  uint32_t base = 0;
  for (uint32_t s = 0; s < model->sheets.count; ++s) {
    cel_sheet_cache_t* sheet = *cel_at<cel_sheet_cache_t*>(&model->sheets, s);
    for (xls_array* list : {&sheet->shared_formulas, &sheet->array_formulas}) {
      if (visit(list, base)) return true;
      base += list->count;
    }
  }
  return false;
}

uint32_t SharedIndex(void* context, const xls_shared_expr* shared) {
  uint32_t found = kSwapNoIndex;
  EachFormulaList(Model(context), [&](xls_array* list, uint32_t base) {
    for (uint32_t k = 0; k < list->count; ++k) {
      if (cel_at<xls_shared_expr>(list, k) == shared) {
        found = base + k;
        return true;
      }
    }
    return false;
  });
  return found;
}

xls_shared_expr* SharedAt(void* context, uint32_t index) {
  xls_shared_expr* found = nullptr;
  EachFormulaList(Model(context), [&](xls_array* list, uint32_t base) {
    // Testing against base first keeps the unsigned subtraction from wrapping. With lists of 2, 1
    // and 4 entries, index 4 passes over the first two and is entry 1 of the third.
    if (index < base || index - base >= list->count) return false;
    found = cel_at<xls_shared_expr>(list, index - base);
    return true;
  });
  return found;
}

uint32_t SharedTextIndex(void* context, const unsigned short* text) {
  const cel_wb_cache_t* model = Model(context);
  // Must come before the subtraction, which is defined only for pointers into the same array. The
  // result counts 16-bit units, not strings.
  if (!cel_cache_is_sst(static_cast<xls_file*>(context), text)) return kSwapNoIndex;
  return static_cast<uint32_t>(text - model->sst);
}

// Only the first unit of one of the pool's strings: anything else is a damaged page.
unsigned short* SharedTextAt(void* context, uint32_t index) {
  const cel_wb_cache_t* model = Model(context);
  if (model->sst == nullptr || index >= model->sst_length) return nullptr;
  // A string starts at 0 or just after a terminator. If the pool begins with "ab", index 3 is
  // accepted because unit 2 is zero, while index 1 is refused.
  if (index > 0 && model->sst[index - 1] != 0) return nullptr;
  return model->sst + index;
}

}  // namespace

BrmResult cel_cache_start_swapping(cel_wb_cache_t* model, xls_file* wb) {
  const swap_links links{wb, SheetIndex, SheetAt, NameIndex, NameAt, SharedIndex, SharedAt, SharedTextIndex, SharedTextAt};
  // The swap file comes first because the master is initialized with it, and the hook last because
  // it points to the master.
  BrmResult rc = swap_file_create(&model->pool, &model->pool.swap, &links, &model->swap);
  if (rc == NO_ERROR) rc = cel_cell_cache_master_init(&model->pool, model->swap, &model->cell_master);
  if (rc != NO_ERROR) {
    swap_file_destroy(&model->swap);
    return rc;
  }
  model->cell_master->workbook = wb;
  model->memory_hook = memory_event_global_t{model->cell_master, cel_cell_cache_master_malloc,
                                             cel_cell_cache_master_realloc};
  memory_event_global_set(&model->memory_hook);
  return NO_ERROR;
}

void cel_cache_stop_swapping(cel_wb_cache_t* model) {
  const memory_event_global_t* hook = memory_event_global();
  // The hook is process-wide, so one that carries another model's master stays registered.
  // Clearing comes before the master is destroyed, so that the hook never refers to a freed one.
  if (hook != nullptr && model->cell_master != nullptr && hook->master == model->cell_master) {
    memory_event_global_set(nullptr);
  }
  model->memory_hook = memory_event_global_t{};
  cel_cell_cache_master_destroy(&model->cell_master);
  swap_file_destroy(&model->swap);
}
