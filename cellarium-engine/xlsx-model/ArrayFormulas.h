// Array formulas of a cached sheet. The engine computes no arrays: each cell of one keeps the result
// it was saved with, and the writer saves the range as one group again. An array keeps one shape for
// all its cells, so an edit may change or move the whole range but never part of it.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/ArrayClear.h"
#include "platform/core/ResultCodes.h"

struct cel_sheet_cache_t;
struct xls_cell_t;
struct xls_locale;
struct xls_shared_expr;
struct xls_sheet_t;

// An array a clear removed whole, with the results its cells held: an undo that puts the same
// formula back over the same range shows them again, since they cannot be computed.
struct cel_cleared_array_t {
  xls_shared_expr* shared;
  cell_rect_t range;
  xls_basic_value_t* results;  // row-major over the range, owned
  uint32_t clear_number;       // the sheet's standing clears once the clear that took it was done; 0 once put back
};

// 0x07371714 when the cell is one of several cells of an array formula (changing it alone would
// leave the others showing a formula that no longer holds); 0 for any other cell, a one-cell array
// included.
BrmResult cel_array_check_cell_edit(cel_sheet_cache_t* sheet, const xls_cell_t* cell);

// 0x07371714 when the range meets a cell of an array formula of several cells, which a write there
// would leave out of its array; changes nothing.
BrmResult cel_array_check_range_edit(xls_sheet_t* sheet, const cell_rect_t& range);

// 0x07371714 when inserting (deleting) count rows or columns at first would cut through the range of
// an array formula of the sheet: insert inside it, or delete part of it but not all.
BrmResult cel_array_check_structure_edit(cel_sheet_cache_t* sheet, bool rows, bool inserting, uint32_t first,
                                         uint32_t count);

// The first step of clearing a range: every array formula wholly inside it is cleared (its results
// kept for an undo). An array the range covers only in part gives 0x07371714, a locked cell of a
// covered array 0x07371719, before anything changes.
BrmResult cel_array_clear_range(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale);

// The arrays the last clear not undone took, in the order it kept them.
BrmResult cel_array_last_cleared(xls_sheet_t* sheet, std::vector<xls_sheet_array_t>* out);

// Counts one clear undone: the arrays of the clear before it become the ones an undo finds, and what
// the undone clear kept is freed.
void cel_array_clear_undone(xls_sheet_t* sheet);

// Whether the array, one the last clear not undone took, has this formula (parsed at the range's
// top-left cell).
bool cel_array_was_cleared(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_packed_expr_t* formula);

// Puts an array the last clear not undone took back over its range, its cells referring to it again
// with the results they showed. 0x073700FF when the clear kept no such array.
BrmResult cel_array_restore(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_locale* locale);

// Frees the results kept for undoing clears.
void cel_array_forget_cleared(cel_sheet_cache_t* sheet);
