#include "cellarium-engine/model/CellLinks.h"

namespace {

// An entry of the side table; a free one has no sheet and names the next free entry plus one.
struct FarLink {
  xls_sheet_t* sheet;
  uint32_t position;
};

constexpr uint32_t kFarLinkStep = 64;

FarLink* FarEntry(const cel_cell_cache_t* cache, uint32_t index) {
  if (cache->far_links.element_size != sizeof(FarLink)) return nullptr;
  return static_cast<FarLink*>(xls_array_access(&cache->far_links, index));
}

// The cell's entry when it has one. A free entry belongs to the free chain, never to a cell: a
// damaged cell naming one neither reads nor takes nor gives it back.
FarLink* OwnEntry(const cel_cell_cache_t* cache, const xls_cell_t* cell) {
  if ((cell->flags & XLS_CELL_LINK_FAR) == 0) return nullptr;
  FarLink* entry = FarEntry(cache, cell->dep_position);
  return entry != nullptr && entry->sheet != nullptr ? entry : nullptr;
}

// A free entry of the table, made when none is; its number in *index.
BrmResult TakeEntry(cel_cell_cache_t* cache, uint32_t* index) {
  if (cache->far_free != 0) {
    *index = cache->far_free - 1;
    FarLink* entry = FarEntry(cache, *index);
    if (entry == nullptr) return generalErrUnknownError;
    cache->far_free = entry->position;
    return NO_ERROR;
  }
  xls_array* table = &cache->far_links;
  if (table->element_size == 0) {
    table->memory = cache->array.memory;
    table->element_size = sizeof(FarLink);
    table->step = kFarLinkStep;
  }
  const FarLink fresh{nullptr, 0};
  *index = table->count;
  return cel_cell_cache_array_insert(cache, table, table->count, &fresh);
}

void GiveEntry(cel_cell_cache_t* cache, FarLink* entry, uint32_t index) {
  *entry = FarLink{nullptr, cache->far_free};
  cache->far_free = index + 1;
}

}  // namespace

void cel_cell_link_get_far(const cel_cell_cache_t* cache, const xls_cell_t* cell, xls_sheet_t** sheet,
                           uint32_t* position) {
  const FarLink* entry = OwnEntry(cache, cell);
  // An entry that is not there reads as no link.
  *sheet = entry != nullptr ? entry->sheet : nullptr;
  *position = entry != nullptr ? entry->position : 0;
}

bool cel_cell_link_far_in_use(const cel_cell_cache_t* cache, const xls_cell_t* cell) {
  return cache != nullptr && cell != nullptr && OwnEntry(cache, cell) != nullptr;
}

BrmResult cel_cell_link_set_any(cel_cell_cache_t* cache, xls_sheet_t* home, xls_cell_t* cell, xls_sheet_t* sheet,
                                uint32_t position) {
  if (cache == nullptr || cell == nullptr) return generalErrNULLPointer;
  const auto kept = static_cast<uint8_t>(cell->flags & ~XLS_CELL_LINK_BITS);
  if (sheet == nullptr || sheet == home) {
    cel_cell_link_drop(cache, cell);
    cell->flags = static_cast<uint8_t>(kept | (sheet != nullptr ? XLS_CELL_LINK_HOME : 0));
    cell->dep_position = position;
    return NO_ERROR;
  }
  FarLink* entry = OwnEntry(cache, cell);
  uint32_t index = cell->dep_position;
  if (entry == nullptr) {
    const BrmResult rc = TakeEntry(cache, &index);
    if (rc != NO_ERROR) return rc;
    entry = FarEntry(cache, index);
  }
  *entry = FarLink{sheet, position};
  cell->flags = static_cast<uint8_t>(kept | XLS_CELL_LINK_FAR);
  cell->dep_position = index;
  return NO_ERROR;
}

void cel_cell_link_drop(cel_cell_cache_t* cache, xls_cell_t* cell) {
  FarLink* entry = OwnEntry(cache, cell);
  if (entry != nullptr) GiveEntry(cache, entry, cell->dep_position);
  cell->flags = static_cast<uint8_t>(cell->flags & ~XLS_CELL_LINK_BITS);
  cell->dep_position = 0;
}

uint32_t cel_cell_link_far_count(const cel_cell_cache_t* cache) {
  uint32_t free_entries = 0;
  for (uint32_t next = cache->far_free; next != 0 && free_entries <= cache->far_links.count; ++free_entries) {
    const FarLink* entry = FarEntry(cache, next - 1);
    next = entry != nullptr ? entry->position : 0;
  }
  return cache->far_links.count - free_entries;
}
