// The cells of a sheet of a cached workbook: reading a cell for display and editing, writing a value
// or formula, clearing, the shared and array formulas a position belongs to, and walking every cell
// for bulk updates. Cells live in the sheet's cell cache, sorted by row, then column; each one taken
// from the cache carries a reference that is dropped on every path.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

// Twins of the workbook store's cell operations.
BrmResult cel_read_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_read_cell_info* info,
                        const xls_locale* locale);
// The formats of a cell XF index, as a read of a cell of that XF gives them.
BrmResult cel_read_xf(xls_sheet_t* sheet, uint16_t xf_index, xls_read_cell_info* info, const xls_locale* locale);
BrmResult cel_write_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_write_cell_info* info,
                         const xls_locale* locale);
BrmResult cel_clear_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale,
                         bool clear_format, bool recalculate);
// Clears the value of a cell of an array formula whose whole range is being cleared
// (cel_array_clear_range has checked that), recalculating what depends on it.
BrmResult cel_clear_cell_of_whole_array(xls_sheet_t* sheet, uint32_t column, uint32_t row,
                                        const xls_locale* locale);
bool cel_cell_locked(xls_sheet_t* sheet, uint32_t column, uint32_t row);

// The cell at the position (or null) into the handle, dropping the handle's previous cell.
BrmResult cel_sheet_find_cell(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, auto_cell_t* handle);
// Stores a value (moved in; null stores an empty value) into the cell, creating it where needed.
BrmResult cel_sheet_set_cell_value(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, xls_value_t* value,
                                   uint32_t* position, auto_cell_t* handle);
// Gives the cell an XF index, creating an empty cell (and telling the dependency data) where needed.
BrmResult cel_sheet_give_cell_xf(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, uint16_t xf);
// The shared formula whose range holds the position, else the array formula, else null.
xls_shared_expr* cel_find_shared_expr_or_array(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row);
// 1-based position in the sheet's shared formulas of the one the cell refers to; 0 for none.
BrmResult cel_cache_get_cell_shared_expr_idx(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row,
                                             uint32_t* index);
BrmResult cel_break_shared_formula_block(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row);

// What the callback of a walk asks for next.
enum cel_loop_op_t : uint32_t { kLoopNext = 0, kLoopNextToo = 1, kLoopRemove = 2 };
typedef BrmResult (*cel_cell_loop_fn)(void* context, xls_cell_t* cell, uint32_t* operation);
// Calls the callback for every cell of the sheet in cache order; the first failure stops the walk.
BrmResult cell_cache_loop_update(cel_sheet_cache_t* sheet, void* context, cel_cell_loop_fn callback);
