// The worksheet and macro-sheet functions by their number in the binary file format, and the contract
// of the evaluators that compute them.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"

struct xls_expr_t;
struct xls_packed_expr_t;

// Computes one function: leaves the function's value in result and reports every failure as an error
// value there. The arguments are already evaluated; the evaluator owns and frees them, and has checked
// count against the row's minimum and maximum.
typedef void (*expr_func_handler_t)(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// Flag bits of a row.
constexpr uint32_t EXPR_FUNC_EXTENSION_SLOT = 1;  // add-in and newer functions are called through it
constexpr uint32_t EXPR_FUNC_FIXED_ARGS = 2;      // the function token carries no argument count
constexpr uint32_t EXPR_FUNC_VAR_ARGS = 4;        // the function token carries the argument count
constexpr uint32_t EXPR_FUNC_VOLATILE = 8;        // may change without any argument changing
constexpr uint32_t EXPR_FUNC_MACRO_SHEET = 16;    // not available in worksheet formulas
constexpr uint32_t EXPR_FUNC_UNASSIGNED = 32;     // a number the file format never gave a function

struct expr_func_row_t {
  expr_func_handler_t handler;  // null: evaluates to the engine's "no evaluator" error
  const unsigned short* name;   // English, upper case, as formula text shows it
  int32_t min_args;             // -1 for rows that are no worksheet functions
  int32_t max_args;
  uint32_t flags;
  int32_t count;          // fixed count: the count written with the token; else class letters given
  uint32_t result_class;  // 'V' value, 'R' reference, 'A' array; 0 for no worksheet function
  const char* arg_classes;  // one letter per argument, the last repeats; may be null
  uint8_t ignore_for_circular;  // only the address of the reference argument is used
};

constexpr int32_t EXPR_FUNC_COUNT = 380;
constexpr int32_t EXPR_FUNC_EXTENSION_NUMBER = 255;

extern const expr_func_row_t expr_func_desc[EXPR_FUNC_COUNT];
extern const int32_t expr_func_desc_count;

// The evaluator of every row without a handler and of numbers beyond the table: the value "#ERR!".
void xls_expr_func_error(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// The table row of a function number, or null beyond the table.
const expr_func_row_t* expr_func_row(int32_t number);

// Whether the evaluator hands a single-cell reference in this argument to the function as a reference
// (a range of one cell) instead of the cell's value: the functions that read positions, walk ranges
// cell by cell or search them.
bool expr_func_takes_reference(int32_t number, int32_t argument);
