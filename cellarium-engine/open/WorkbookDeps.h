// The dependency tracking of a binary workbook: the tracker's cell table over the sheets' cell caches,
// the workbook's tracker, and its list of cells whose formulas the engine cannot track.
#pragma once

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/model/XlsModel.h"

// The tracker's view of the workbook's sheets and cell caches.
dep_store_t xls_dep_store(xls_file* wb);
// The workbook's tracker, created on first use; null when memory is short.
dep_global_t* xls_dep_global(xls_file* wb);
// Frees the tracker (the workbook may live on without one).
void xls_dep_destroy(xls_file* wb);

// Cells on cycles or with formulas that could not be read; while any exist the workbook is not tracked.
BrmResult xls_add_unsupported_cell(xls_file* wb, xls_sheet_t* sheet, int32_t row, int32_t column);
bool xls_unsupported_cells(const xls_file* wb);

// Reads one cell's value as the evaluator wants it (empty for a missing cell); context is the workbook.
BrmResult xls_dep_read_cell(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, xls_value_t* out);
