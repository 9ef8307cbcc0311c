// The formulas of conditional formats, data validations and tables' columns name cells relative to
// the first cell of their element's ranges. When inserted and deleted rows and columns move those
// ranges, or sheets are deleted, the formulas follow as the cells' formulas do: parsed at the first
// cell the ranges had when read, with sheets named as the package named them then (a sheet deleted
// since by a stand-in), rewritten by the model's own reference rewriting through each edit of their
// sheet in order, then through the edits of every other sheet and the sheet deletions in the order
// made, and printed at the first cell of the moved ranges with the sheets' names of now. A formula
// the model cannot parse, or whose first cell lies beyond the model's grid, stays as read.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "platform/core/ResultCodes.h"

struct cel_sheet_cache_t;
struct xls_array;
struct xls_file;

// The package text of a formula of an element whose ranges (its sqref as read, length bytes) the moves
// move, rewritten with the references moved; *out is new (std::free), or null when the formula stays
// as read. sheet is the sheet holding the element, whose workbook resolves sheet and defined names.
BrmResult cel_xlx_move_range_formula(xls_sheet_t* sheet, const xls_array* moves, const char* ranges, uint32_t length,
                                     const uint16_t* text, uint16_t** out);

// Whether what the sheet's part carries as read may have to change at the save: its own rows or
// columns moved, or it holds formulas (of conditional formats, validations, links) and rows or
// columns of another sheet moved, or a sheet was renamed or deleted, since the parts were read or
// last saved.
bool cel_xlx_carried_formulas_move(cel_sheet_cache_t* sheet);
// The same test for the sheet's tables, whose columns may hold formulas.
bool cel_xlx_table_formulas_move(cel_sheet_cache_t* sheet);
// The sheet driver's question: the name the parts call the sheet of an ident (cel_sheet_ident_t) by.
const uint16_t* cel_xlx_sheet_read_name(const void* ident);
// Whether a sheet was renamed since the parts were read or last saved.
bool cel_xlx_sheets_renamed(xls_file* wb);
