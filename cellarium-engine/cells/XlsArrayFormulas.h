// Array formulas of a worksheet of a binary workbook, as its ARRAY records gave them: the edits that
// take or put back a whole array. The engine computes no arrays, so a clear keeps the results its
// cells showed with the array's entry, and the undo gives them back.
#pragma once

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;
struct xls_packed_expr_t;
struct xls_sheet_t;

// 0x07371714 when the range meets a cell of an array formula; changes nothing.
BrmResult xls_binary_arrays_check_range(xls_sheet_t* sheet, const cell_rect_t& range);

// Clears every array formula wholly inside the range, keeping its cells' results with its entry. An
// array the range covers in part gives 0x07371714, a locked cell of a covered array 0x07371719,
// before anything changes.
BrmResult xls_binary_arrays_clear_range(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale);

// Whether the last clear not undone took an array whose top-left cell is this one; *range is its range.
bool xls_binary_array_cleared_at(xls_sheet_t* sheet, uint32_t column, uint32_t row, cell_rect_t* range);

// Counts one clear undone: the arrays of the clear before it become the ones an undo finds.
void xls_binary_arrays_clear_undone(xls_sheet_t* sheet);

// Whether the last clear not undone took an array of this formula (parsed at the range's top-left
// cell) off exactly this range and no undo has put it back yet.
bool xls_binary_array_was_cleared(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* formula);

// Puts the array that clear took back over the range, its cells referring to it again with the
// results they showed; the formula (moved in) is freed. 0x073700FF when no such clear is kept.
BrmResult xls_binary_array_restore(xls_sheet_t* sheet, const cell_rect_t& range, xls_value_t* formula,
                                   const xls_locale* locale);
