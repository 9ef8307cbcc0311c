// Inserting and deleting rows and columns of a sheet of a cached workbook, and the update pass that a
// sheet deletion shares: row and column tables, defined names, frozen panes, used area, cells and
// formulas of every sheet, comments and merged ranges follow the edit, and the dependency data is
// built anew. Everything that can refuse the edit is asked before anything changes.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/FormulaReferences.h"

// Everything an update pass would refuse, asked before it runs: 0x073700FF for a formula it would
// rewrite that holds a name (or a shared formula in a name).
BrmResult cel_sheet_check_update(const insert_delete_info_t* info);

// The update pass of one edit (kind 0 to 4). info->old_sheets must list the workbook's sheets in
// order (for kind 0 as they were, the deleted one included). Kinds 1-4 end with the dependency data
// rebuilt; for kind 0 the caller does that once the sheet is gone.
BrmResult cel_sheet_update_references(insert_delete_info_t* info, const xls_locale* locale);

// Builds the dependency data anew and recalculates every formula, after cells moved under it.
BrmResult cel_wb_rebuild_dependencies(xls_file* wb, const xls_locale* locale);

struct cel_sheet_cache_t;
// The XF of a new cell beside a source cell next to inserted rows (columns): the source's, without
// each border line that the position beyond the inserted band (at beyond_column, beyond_row) does
// not continue with the same line style and the same kind of colour.
BrmResult cel_inserted_cell_xf(cel_sheet_cache_t* sheet, uint16_t source_xf, uint32_t beyond_column,
                               uint32_t beyond_row, uint16_t* out);

// Applies an edit of kind 1-4 to a rectangle: changed when it moved or changed size, removed when it
// lay wholly in deleted rows (columns).
BrmResult insert_delete_update_range(const insert_delete_info_t* info, cell_rect_t* rect, bool* changed,
                                     bool* removed);
