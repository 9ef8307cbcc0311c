// Formulas as the binary workbook stores them: tokens in reverse Polish order, followed by the items
// of their array constants. The reader builds a packed expression from them; the writer turns one back
// into tokens with the token classes and parentheses that the file format expects.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FormulaLinks.h"
#include "cellarium-engine/util/XlsArrayInfo.h"
#include "platform/core/ResultCodes.h"

// The formula holds something the engine cannot represent (an unknown token, an add-in call, a name or
// shared formula that does not resolve): the caller keeps the cell's cached value.
constexpr BrmResult kExprErrUnsupportedFormula = 0x07371715;

// The fixed part of a FORMULA record as the cell reader keeps it; the column and row are the base of
// relative references.
struct biff_formula {
  int32_t column;
  int32_t row;
  uint16_t xf;
  uint8_t cached[8];
  uint16_t flags;
};

// The kind of record a formula is written for; it decides the token classes and the reference form.
enum xls_write_context_t : uint32_t {
  XLS_WRITE_CELL = 0,          // FORMULA
  XLS_WRITE_ARRAY = 1,         // ARRAY
  XLS_WRITE_SHARED = 2,        // SHRFMLA: references relative to the cell that uses the formula
  XLS_WRITE_NAME_OR_CHART = 5,  // NAME, chart series
};

// Reads token_length bytes of tokens at tokens; the extra data of array constants follows them within
// the available bytes, which is all the record holds from the first token on. cell may be null (names):
// relative references are then taken from A1. The scratch builder and the operand stack (16-bit node
// indices) are the workbook's, kept between reads; the nodes go into blocks when they are given
// (ExprNodeBlocks.h), so that they live as long as the blocks. unsupported is set to 1 when the formula calls a
// function without evaluator, and to 0 otherwise. A cell of an array formula is read as a reference to
// it: the array keeps the results its writer stored, as the engine computes no array formula.
// Returns 0; kExprErrUnsupportedFormula; generalErrUnknownError for damaged tokens (bytes missing, an
// operator without operands, a jump outside the tokens, an array constant larger than its data);
// generalErrMemoryError. On failure packed is left empty.
BrmResult expr_read_formula(const xls_formula_links* file, xls_sheet_t* sheet, const uint8_t* tokens,
                            uint32_t token_length, uint32_t available, const biff_formula* cell,
                            dynamic_expr_t* scratch, expr_node_blocks_t* blocks, xls_packed_expr_t* packed,
                            xls_array_info* stack, int* unsupported);

// Writes the tokens of packed into buffer, followed by the extra data of its array constants; row and
// column are the formula's cell. chart_flag 1 keeps a one-cell 3-D area as an area. token_length gets
// the length of the tokens alone, total_length that with the extra data.
// Returns 0; generalErrNULLPointer for a missing node; generalErrUnknownError when the formula does not
// fit in capacity bytes or holds a node that has no token; generalErrMemoryError.
BrmResult expr_write_formula(const xls_formula_links* file, uint8_t* buffer, uint32_t capacity,
                             uint32_t* token_length, uint32_t* total_length, xls_sheet_t* sheet, int32_t row,
                             int32_t column, const xls_packed_expr_t* packed, uint32_t context, int chart_flag);
