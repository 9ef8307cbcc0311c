// Formula text as a package holds it: what the engine's printer gives, without the leading '='
// (or the "{=" and '}' of an array formula), with the string literals of the package's grammar
// (a quote doubled, no backslash escapes).
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/PackedExpr.h"
#include "platform/core/ResultCodes.h"

struct xls_sheet_t;

// The engine's formula text turned into the package's; *out is new (free()).
BrmResult cel_xlx_formula_from_engine_text(const uint16_t* text, uint16_t** out);
// The package text of an expression at a cell; *out is new (free()).
BrmResult cel_xlx_formula_text(xls_sheet_t* sheet, int32_t row, int32_t column, const xls_packed_expr_t* expr,
                               uint16_t** out);
