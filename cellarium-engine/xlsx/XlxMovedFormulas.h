// The formulas of conditional formats and data validations name cells relative to the first cell of
// their element's ranges. When inserted and deleted rows and columns move those ranges, the formulas
// move as the cells' formulas do: parsed at the first cell the ranges had when read, rewritten by the
// model's own reference rewriting through each edit in order, and printed at the first cell of the
// moved ranges. A formula the model cannot parse, or whose first cell lies beyond the model's grid,
// stays as read.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "platform/core/ResultCodes.h"

struct xls_array;

// The package text of a formula of an element whose ranges (its sqref as read, length bytes) the moves
// move, rewritten with the references moved; *out is new (std::free), or null when the formula stays
// as read. sheet is the sheet holding the element, whose workbook resolves sheet and defined names.
BrmResult cel_xlx_move_range_formula(xls_sheet_t* sheet, const xls_array* moves, const char* ranges, uint32_t length,
                                     const uint16_t* text, uint16_t** out);
