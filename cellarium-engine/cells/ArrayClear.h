// Taking array formulas off a range whole and putting them back, the same steps for both kinds of
// workbook; each kind answers for where its arrays live, how they are kept and how a cell is written.
// An array keeps one shape for all its cells, so a clear takes the arrays wholly inside its range and
// refuses, before anything changes, one it covers only in part.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "platform/core/ResultCodes.h"

struct cel_cell_cache_t;
struct xls_shared_expr;
struct xls_write_cell_info;

// An array formula of a sheet whose cells refer to it.
struct xls_sheet_array_t {
  xls_shared_expr* shared;
  cell_rect_t range;
  uint32_t place;  // where its kind of workbook holds it (the binary sheet's entry)
};

// One kind of workbook's part in clearing arrays and putting them back.
class xls_array_side {
 public:
  virtual ~xls_array_side() = default;
  virtual cel_cell_cache_t* cells() = 0;
  // Every array formula of the sheet.
  virtual BrmResult arrays(std::vector<xls_sheet_array_t>* out) = 0;
  // Whether the sheet's cells may change at all, asked once the clear meets an array.
  virtual BrmResult check_editable() = 0;
  virtual bool locked(uint32_t column, uint32_t row) = 0;
  // Keeps the array taken with its cells' results (moved in on success) for an undo.
  virtual BrmResult keep(const xls_sheet_array_t& array, xls_basic_value_t* results) = 0;
  // Empties a cell of an array being taken whole.
  virtual BrmResult clear_cell(uint32_t column, uint32_t row) = 0;
  virtual BrmResult write_cell(uint32_t column, uint32_t row, xls_write_cell_info* write) = 0;
};

// Takes every array formula wholly inside the range off it, keeping its results. 0x07371714 for an
// array the range covers in part (or one whose range holds positions without its cells), 0x07371719
// for a locked cell of a covered one, both before anything changes.
BrmResult xls_clear_covered_arrays(xls_array_side* side, const cell_rect_t& range);

// Makes the range's cells refer to the array again with the results a clear kept (row-major over the
// range, each moved into its cell); null results leave the cells without one.
BrmResult xls_put_array_back(xls_array_side* side, xls_shared_expr* shared, const cell_rect_t& range,
                             xls_basic_value_t* results);
