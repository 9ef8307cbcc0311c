// The cells of one sheet in a structure edit: cells that leave the sheet, formulas that follow their
// references, cells that move, and the empty formatted cells that new rows and columns inherit from
// their neighbours.
#pragma once

#include <cstdint>

#include "cellarium-engine/structure/StructureEdit.h"

struct cel_cell_cache_t;

// What the cell step asks of a workbook's formats: the XF of a new cell beside a source cell (see
// xls_inserted_cell_xf), and the XF a position shows without a cell of its own.
struct xls_structure_formats {
  BrmResult (*inserted_xf)(xls_sheet_t* sheet, uint16_t source_xf, uint32_t beyond_column, uint32_t beyond_row,
                           uint16_t* out);
  uint16_t (*default_xf)(xls_sheet_t* sheet, uint32_t column, uint32_t row);
};

// Updates the sheet's formulas that reach the edited sheet; on the edited sheet also removes, moves
// and adds cells. A binary sheet's own cells and formats.
BrmResult xls_structure_sheet_cells(xls_structure_edit* edit, xls_sheet_t* sheet);
// The same over any sheet handle, its cells and its workbook's formats.
BrmResult xls_structure_cells(xls_structure_edit* edit, xls_sheet_t* sheet, cel_cell_cache_t* cells,
                              const xls_structure_formats& formats);
// The XF of a new cell beside a source cell: the source's, without each border line the cell beyond
// the insertion (at beyond_column, beyond_row) does not share on that side.
BrmResult xls_inserted_cell_xf(xls_sheet_t* sheet, uint16_t source_xf, uint32_t beyond_column, uint32_t beyond_row,
                               uint16_t* out);
// Rewrites the series formulas (AI records) of the chart substream at chart_position that reach the
// edited sheet; sheet owns the chart.
BrmResult xls_chart_records_update_references(xls_structure_edit* edit, xls_sheet_t* sheet, uint32_t chart_position);
// The same for a chart sheet's own chart or each chart embedded in a worksheet.
BrmResult xls_structure_sheet_charts(xls_structure_edit* edit, xls_sheet_t* sheet);
