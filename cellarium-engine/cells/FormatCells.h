// Format changes from the user interface applied to a cell, a whole row or a whole column: the
// changed XF is found or created and shared, and cells that need a format of their own get one.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/CellFormats.h"

struct xls_sheet_apos {
  uint32_t sheet;  // index in the workbook
  uint32_t row;
  uint32_t column;
};

BrmResult xls_format_cell(xls_file* wb, const xls_sheet_apos* position, const xls_format_cell_p* change);
BrmResult xls_format_row(xls_sheet_t* sheet, uint32_t row, const xls_format_cell_p* change);
BrmResult xls_format_column(xls_sheet_t* sheet, uint32_t column, const xls_format_cell_p* change);
