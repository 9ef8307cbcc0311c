// Formula text as a package holds it: what the engine's printer gives, without the leading '='
// (or the "{=" and '}' of an array formula), with the string literals of the package's grammar
// (a quote doubled, no backslash escapes).
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/PackedExpr.h"
#include "platform/core/ResultCodes.h"

struct dynamic_expr_t;
struct expr_node_blocks_t;
struct xls_parser_workbook;
struct xls_sheet_t;

// The engine's formula text turned into the package's; *out is new (free()).
BrmResult cel_xlx_formula_from_engine_text(const uint16_t* text, uint16_t** out);
// The package text of an expression at a cell; *out is new (free()).
BrmResult cel_xlx_formula_text(xls_sheet_t* sheet, int32_t row, int32_t column, const xls_packed_expr_t* expr,
                               uint16_t** out);
// Parses package formula text (without the '=') at a cell of sheet, names resolved through book:
// *parsed false on a syntax error, packed then untouched. With scratch, the nodes are built there and
// carved from blocks (may be null) as the parser's scratch overload does.
BrmResult cel_xlx_parse_formula_text(const xls_parser_workbook* book, xls_sheet_t* sheet, int32_t row, int32_t column,
                                     const uint16_t* text, xls_packed_expr_t* packed, bool* parsed,
                                     dynamic_expr_t* scratch = nullptr, expr_node_blocks_t* blocks = nullptr);
