// What both workbook formats keep of an array formula that a clear took whole. The engine computes no
// arrays, so the results its cells showed are kept with it: an undo that puts the same formula back
// over the same range shows them again.
#pragma once

#include <cstddef>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "platform/core/ResultCodes.h"

struct cel_cell_cache_t;
struct xls_packed_expr_t;
struct xls_shared_expr;
struct xls_sheet_t;

size_t xls_range_area(const cell_rect_t& range);
bool xls_rect_meets(const cell_rect_t& a, const cell_rect_t& b);
bool xls_rect_within(const cell_rect_t& inner, const cell_rect_t& outer);

// Calls visit(column, row, index) for each position of a range, row by row; the first failure stops.
template <typename Visit>
BrmResult xls_each_position(const cell_rect_t& range, Visit visit) {
  size_t index = 0;
  for (int32_t row = range.first_row; row <= range.last_row; ++row) {
    for (int32_t column = range.first_column; column <= range.last_column; ++column, ++index) {
      const BrmResult rc = visit(uint32_t(column), uint32_t(row), index);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

// Whether every position of the range holds a cell referring to the array. A damaged file may give an
// array a range far larger than its cells, which a clear would keep whole and its undo fill whole; the
// count walks only the cells there are.
bool xls_array_fills_range(cel_cell_cache_t* cells, const xls_shared_expr* shared, const cell_rect_t& range);

// The stored results of the range's cells that refer to the array, row-major over the range (empty
// where a cell is missing or refers to something else); the caller owns them.
BrmResult xls_array_results_keep(cel_cell_cache_t* cells, const xls_shared_expr* shared, const cell_rect_t& range,
                                 xls_basic_value_t** results);
void xls_array_results_free(xls_basic_value_t* results, const cell_rect_t& range);

// Whether two formulas read alike at the range's top-left cell: how a restore finds the clear it
// takes back (the formula comes back parsed from its text).
bool xls_array_formulas_alike(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* a,
                              const xls_packed_expr_t* b);
