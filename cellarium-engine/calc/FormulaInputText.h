// A formula as the user would type it: the text the formula bar shows for a formula cell, written
// so that the formula parser, with the same locale, reads the same tree back.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/util/Ucs2Builder.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

// The formula at (row, column) of sheet, the base of its relative references, as "=..." (an array
// formula as "{=...}"), with the locale's function names, list separator and words (locale may be
// null). *text is new (free()) and only set on success. generalErrNULLPointer for a missing
// argument or node, generalErrUnknownError for an operator without a text form,
// generalErrMemoryError.
BrmResult xls_expr_to_input_str(xls_sheet_t* sheet, int32_t row, int32_t column, const xls_packed_expr_t* packed,
                                uint16_t** text, const xls_locale* locale);

// The letters of a 0-based column: A-Z, then AA-ZZ, AAA... (at most seven letters).
BrmResult xls_expr_render_colname(ucs2_str_builder* b, uint32_t column);

// Appends one node; parent_level is the precedence level of the operator around it (0: none).
BrmResult xls_expr_node_to_input_str(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                                     const xls_packed_expr_t* packed, const xls_expr_t* node, int parent_level,
                                     const xls_locale* locale);
