// The dependency tracking of a binary workbook: the tracker's cell table over the sheets' cell caches
// and the workbook's tracker.
#pragma once

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/model/XlsModel.h"

// The tracker's view of the workbook's sheets and cell caches.
dep_store_t xls_dep_store(xls_file* wb);
// Gives the workbook its tracker (found later through xls_dep_global); generalErrMemoryError when
// memory is short.
BrmResult xls_dep_create(xls_file* wb);
// Builds the tracker's chain from scratch and recalculates every formula; a formula for which keeps
// answers true keeps its stored result; keeps answers true for every formula that refers into
// another workbook, as dep_recalc_all_expressions requires. Cells on cycles leave the workbook untracked. Nothing to do
// for a workbook without a tracker.
BrmResult xls_dep_rebuild(xls_file* wb, const xls_locale* locale, bool (*keeps)(const xls_packed_expr_t*));
// Frees the tracker (the workbook may live on without one).
void xls_dep_destroy(xls_file* wb);

// Reads one cell's value as the evaluator wants it (empty for a missing cell); context is the workbook.
BrmResult xls_dep_read_cell(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, xls_value_t* out);
