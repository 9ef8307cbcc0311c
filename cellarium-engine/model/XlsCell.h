// One cell of a worksheet as the cell cache keeps it.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"

// Flag bits of xls_cell_t.
constexpr uint8_t XLS_CELL_SST_RICH = 0x01;    // the shared string carries formatting runs or phonetic data
constexpr uint8_t XLS_CELL_OWN_VALUE = 0x02;   // the value is the cell's own, not a shared string
constexpr uint8_t XLS_CELL_TRACKED = 0x04;     // tracked by the paging allocator; set by every change
constexpr uint8_t XLS_CELL_SWAP_CURRENT = 0x08;  // the copy in the swap file is current
// What dep_position holds (see CellLinks.h): with neither bit, the link names no sheet and
// dep_position is the tracker's own number; with LINK_HOME, a position in the cell's own sheet;
// with LINK_FAR, the entry of the cache's table of links to other sheets.
constexpr uint8_t XLS_CELL_LINK_HOME = 0x10;
constexpr uint8_t XLS_CELL_LINK_FAR = 0x20;
constexpr uint8_t XLS_CELL_LINK_BITS = XLS_CELL_LINK_HOME | XLS_CELL_LINK_FAR;

struct xls_cell_t {
  uint32_t column;
  uint32_t row;
  uint16_t xf;
  uint8_t flags;
  uint8_t refs;        // references taken; in paged mode 1 = resident and not held, 0 = empty slot
  // The dependency link, read and written through CellLinks.h: most links stay within the cell's
  // own sheet, so the cell names no sheet itself and the few that leave it live in a side table.
  uint32_t dep_position;
  xls_value_t value;
};

// Over a million cells make up most of a large workbook's memory: no padding between the fields.
static_assert(sizeof(xls_cell_t) == 16 + sizeof(xls_value_t), "xls_cell_t has padding");

// A tracked cell whose swap copy is stale must be written before its page leaves memory.
inline bool xls_cell_is_dirty(const xls_cell_t* cell) {
  return (cell->flags & (XLS_CELL_TRACKED | XLS_CELL_SWAP_CURRENT)) == XLS_CELL_TRACKED;
}

// Records a change of value, XF index or dependency link.
inline void xls_cell_touch(xls_cell_t* cell) {
  cell->flags = static_cast<uint8_t>((cell->flags | XLS_CELL_TRACKED) & ~XLS_CELL_SWAP_CURRENT);
}
