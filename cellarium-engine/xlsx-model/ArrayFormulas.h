// Array formulas of a cached sheet. The engine computes no arrays: each cell of one keeps the result
// it was saved with, and the writer saves the range as one group again. An array keeps one shape for
// all its cells, so an edit may change or move the whole range but never part of it.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct cel_sheet_cache_t;
struct xls_cell_t;

// 0x07371714 when the cell is one of several cells of an array formula (changing it alone would
// leave the others showing a formula that no longer holds); 0 for any other cell, a one-cell array
// included.
BrmResult cel_array_check_cell_edit(cel_sheet_cache_t* sheet, const xls_cell_t* cell);

// 0x07371714 when inserting (deleting) count rows or columns at first would cut through the range of
// an array formula of the sheet: insert inside it, or delete part of it but not all.
BrmResult cel_array_check_structure_edit(cel_sheet_cache_t* sheet, bool rows, bool inserting, uint32_t first,
                                         uint32_t count);
