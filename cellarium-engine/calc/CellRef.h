// Cell positions and the cell and range references that formulas hold.
#pragma once

#include <cstdint>

struct xls_sheet_t;

// Marker values that a sheet pointer of a reference may hold besides a real sheet; null is the
// formula's own sheet.
inline xls_sheet_t* const XLS_SHEET_DELETED = reinterpret_cast<xls_sheet_t*>(uintptr_t{1});
inline xls_sheet_t* const XLS_SHEET_WORKBOOK = reinterpret_cast<xls_sheet_t*>(uintptr_t{2});

struct cell_t {
  int32_t row;
  int32_t column;
};

struct cell_rect_t {
  int32_t first_row;
  int32_t first_column;
  int32_t last_row;
  int32_t last_column;
};

// A packed position: rows 0 to 65,535, columns 0 to 255.
struct xls_apos {
  uint16_t row;
  uint8_t column;
};

struct xls_apos_sheet {
  xls_sheet_t* sheet;
  xls_apos pos;
};

// A relative row or column holds the offset from the formula's own cell.
struct xls_cell_ref_t {
  xls_sheet_t* sheet;
  int32_t row;
  int32_t column;
  uint8_t row_relative;
  uint8_t column_relative;
};

// For a range over several sheets the first corner names the first sheet and the second the last.
struct xls_range_ref_t {
  xls_cell_ref_t first;
  xls_cell_ref_t second;

  // The ordered absolute rectangle against a base cell, and the sheets it spans: the first corner's
  // sheet or the current sheet, then the second corner's sheet or the first sheet.
  void expr_range_abs_rect(xls_sheet_t* current_sheet, const cell_t& base, xls_sheet_t** first_sheet,
                           xls_sheet_t** last_sheet, cell_rect_t* rect) const;
};
