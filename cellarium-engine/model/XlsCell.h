// One cell of a worksheet as the cell cache keeps it.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"

// Flag bits of xls_cell_t.
constexpr uint8_t XLS_CELL_SST_RICH = 0x01;    // the shared string carries formatting runs or phonetic data
constexpr uint8_t XLS_CELL_OWN_VALUE = 0x02;   // the value is the cell's own, not a shared string
constexpr uint8_t XLS_CELL_TRACKED = 0x04;     // tracked by the paging allocator; set by every change
constexpr uint8_t XLS_CELL_SWAP_CURRENT = 0x08;  // the copy in the swap file is current

struct xls_cell_t {
  uint32_t column;
  uint32_t row;
  uint16_t xf;
  uint8_t flags;
  uint8_t refs;        // references taken; in paged mode 1 = resident and not held, 0 = empty slot
  uint32_t dep_position;   // dependency chain: position of the next cell in its sheet's cell cache
  xls_sheet_t* dep_sheet;  // and that sheet
  xls_value_t value;
};

// Over a million cells make up most of a large workbook's memory: no padding between the fields.
static_assert(sizeof(xls_cell_t) == 24 + sizeof(xls_value_t), "xls_cell_t has padding");

// A tracked cell whose swap copy is stale must be written before its page leaves memory.
inline bool xls_cell_is_dirty(const xls_cell_t* cell) {
  return (cell->flags & (XLS_CELL_TRACKED | XLS_CELL_SWAP_CURRENT)) == XLS_CELL_TRACKED;
}

// Records a change of value, XF index or dependency link.
inline void xls_cell_touch(xls_cell_t* cell) {
  cell->flags = static_cast<uint8_t>((cell->flags | XLS_CELL_TRACKED) & ~XLS_CELL_SWAP_CURRENT);
}
