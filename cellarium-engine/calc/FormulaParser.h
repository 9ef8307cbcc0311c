// The formula parser: what a user types in the formula bar (after the equals sign), or what an
// .xlsx package stores, into a packed expression tree.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/ParserWorkbook.h"
#include "platform/core/ResultCodes.h"

struct xls_locale;

// Error codes; the command layer maps code n (1 to 12) to the result code 0x0737173F + n and 13 to
// 0x07371751.
enum xls_parser_error_code : uint32_t {
  XLS_PARSE_OK = 0,
  XLS_PARSE_MISSING_CLOSING_QUOTE = 1,
  XLS_PARSE_OUT_OF_RANGE = 2,
  XLS_PARSE_INVALID_EMPTY = 3,
  XLS_PARSE_RANGES_NOT_SUPPORTED = 4,
  XLS_PARSE_MISSING_PAREN_OPEN = 5,
  XLS_PARSE_MISSING_PAREN_CLOSE = 6,
  XLS_PARSE_INVALID_EXPRESSION = 7,
  XLS_PARSE_UNEXPECTED_TOKEN = 8,
  XLS_PARSE_ASYMMETRIC_ARRAY = 9,
  XLS_PARSE_TOO_FEW_PARAMS = 10,
  XLS_PARSE_TOO_MANY_PARAMS = 11,
  XLS_PARSE_ARRAY_NOT_SUPPORTED = 12,
  XLS_PARSE_GENERAL_ERROR = 13,
};

struct xls_parser_error_t {
  uint32_t code;  // xls_parser_error_code
  int32_t start;  // UTF-16 units from the start of the text
  int32_t end;
};

// The result code the command layer reports for a parser error code (0 for none).
BrmResult xls_parser_error_result(uint32_t code);

// text: terminated, without the leading equals sign. book describes the workbook of sheet (may be
// null: then no sheet or defined name resolves). Relative references are stored against column
// and row. Returns 0 with error->code 0 and packed filled on success; 0 with error filled and
// packed untouched on a syntax error; generalErrMemoryError or the packing result otherwise.
BrmResult xls_parser(const uint16_t* text, const xls_locale* locale, const xls_parser_workbook* book,
                     xls_sheet_t* sheet, int32_t column, int32_t row, xls_parser_error_t* error,
                     xls_packed_expr_t* packed);
// The same, building in a scratch builder the caller keeps from one formula to the next (see
// expr_d_begin_scratch), so that a formula costs one allocation for its nodes; with blocks (may be
// null) the nodes are carved from the workbook's node blocks when they have room (ExprNodeBlocks.h).
BrmResult xls_parser(const uint16_t* text, const xls_locale* locale, const xls_parser_workbook* book,
                     xls_sheet_t* sheet, int32_t column, int32_t row, xls_parser_error_t* error,
                     xls_packed_expr_t* packed, dynamic_expr_t* scratch, expr_node_blocks_t* blocks);
