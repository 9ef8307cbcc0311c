// One worksheet part into its sheet of the cached model: default sizes, used area, view settings,
// protection, columns, rows, cells (values, shared strings, inline strings, formulas with their
// cached results), merged ranges and the comments part.
#pragma once

#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

// Without an ident only the defaults are set.
BrmResult cel_xlx_fragment_read_sheet(void* ident, cel_sheet_data_t* data);

// Formula text as the package stores it ("a""b", literal backslashes) in the parser's dialect
// (backslash escapes inside string literals); the caller frees the result. Null when memory runs out.
uint16_t* cel_xlx_formula_to_parser_text(const uint16_t* text);
