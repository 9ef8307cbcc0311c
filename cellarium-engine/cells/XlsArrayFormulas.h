// Array formulas of a worksheet of a binary workbook, as its ARRAY records gave them: the edits that
// take or put back a whole array. The engine computes no arrays, so a clear keeps the results its
// cells showed with the array's entry, and the undo gives them back.
#pragma once

#include <vector>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/ArrayClear.h"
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

// The arrays the last clear not undone took (kept with their entries), in the order of the entries.
BrmResult xls_binary_arrays_last_cleared(xls_sheet_t* sheet, std::vector<xls_sheet_array_t>* out);

// Counts one clear undone: the arrays of the clear before it become the ones an undo finds, and
// whatever the undone clear kept that its undo did not put back is freed.
void xls_binary_arrays_clear_undone(xls_sheet_t* sheet);

// Whether the array, one the last clear not undone took, has this formula (parsed at the range's
// top-left cell).
bool xls_binary_array_was_cleared(xls_sheet_t* sheet, const xls_sheet_array_t& array,
                                  const xls_packed_expr_t* formula);

// Puts an array the last clear not undone took back over its range, its cells referring to it again
// with the results they showed. 0x073700FF when the clear kept no such array.
BrmResult xls_binary_array_restore(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_locale* locale);
