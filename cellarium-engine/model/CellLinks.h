// The dependency link each cell of a cell cache keeps: a sheet and a position in that sheet's cache.
// The cell holds only the position and two flag bits; a link to another sheet, which few cells
// have, keeps its sheet in the cache's side table, and the cell holds the entry's number instead.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/CellCache.h"

// The link of a cell whose link leaves its sheet.
void cel_cell_link_get_far(const cel_cell_cache_t* cache, const xls_cell_t* cell, xls_sheet_t** sheet,
                           uint32_t* position);

// The cell's link: sheet null when the link names none, with *position then the tracker's number.
// home is the sheet whose cache holds the cell. The dependency build reads every cell's link: the
// common kinds stay inline.
inline void cel_cell_link_get(const cel_cell_cache_t* cache, xls_sheet_t* home, const xls_cell_t* cell,
                              xls_sheet_t** sheet, uint32_t* position) {
  if ((cell->flags & XLS_CELL_LINK_FAR) != 0) {
    cel_cell_link_get_far(cache, cell, sheet, position);
    return;
  }
  *sheet = (cell->flags & XLS_CELL_LINK_HOME) != 0 ? home : nullptr;
  *position = cell->dep_position;
}

// Whether a cell's link to another sheet names an entry of the side table in use. A page read back
// from the swap file carries the cell's link bits and entry number as written; damage there could
// name an entry past the table or one given back, whose reading would tangle the dependency chains.
bool cel_cell_link_far_in_use(const cel_cell_cache_t* cache, const xls_cell_t* cell);

// Whether the cell's link can be read: every link but one naming a side-table entry not in use.
inline bool cel_cell_link_sound(const cel_cell_cache_t* cache, const xls_cell_t* cell) {
  return (cell->flags & XLS_CELL_LINK_FAR) == 0 || cel_cell_link_far_in_use(cache, cell);
}

// Stores any link, taking or giving back the cell's entry of the side table.
BrmResult cel_cell_link_set_any(cel_cell_cache_t* cache, xls_sheet_t* home, xls_cell_t* cell, xls_sheet_t* sheet,
                                uint32_t position);

// Stores a link in the cell of cache (whose sheet is home). generalErrMemoryError when a link to
// another sheet finds the side table unable to grow; the cell is then as it was. Links within the
// sheet, which the dependency build stores for most cells, stay inline.
inline BrmResult cel_cell_link_set(cel_cell_cache_t* cache, xls_sheet_t* home, xls_cell_t* cell, xls_sheet_t* sheet,
                                   uint32_t position) {
  if (cell == nullptr || (cell->flags & XLS_CELL_LINK_FAR) != 0 || (sheet != nullptr && sheet != home)) {
    return cel_cell_link_set_any(cache, home, cell, sheet, position);
  }
  const auto kind = static_cast<uint8_t>(sheet != nullptr ? XLS_CELL_LINK_HOME : 0);
  cell->flags = static_cast<uint8_t>((cell->flags & ~XLS_CELL_LINK_BITS) | kind);
  cell->dep_position = position;
  return NO_ERROR;
}

// Gives the side table's entry of a cell leaving the cache back; other cells are left alone.
void cel_cell_link_drop(cel_cell_cache_t* cache, xls_cell_t* cell);

// Entries of the side table in use, for the tests.
uint32_t cel_cell_link_far_count(const cel_cell_cache_t* cache);

// The cell now holds a value of its own: every flag but the link's starts afresh.
inline void xls_cell_own_value(xls_cell_t* cell) {
  cell->flags = static_cast<uint8_t>((cell->flags & XLS_CELL_LINK_BITS) | XLS_CELL_OWN_VALUE);
}
