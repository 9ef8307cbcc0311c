// What the worksheet-function handlers share: setting results, converting arguments, and turning the
// engine's result codes into the error values a cell shows.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/RangeCollect.h"

namespace functions {

// Replaces result with an error value.
void SetError(xls_value_t* result, biff_error_t error);
// A number result; an infinite or undefined one becomes "#NUM!".
void SetNumber(xls_value_t* result, double number);
// A whole number that fits 32 bits becomes an integer value, a larger one a number value.
void SetWhole(xls_value_t* result, double whole);

// The error value a failure code stands for: memory 261, the spreadsheet errors their own, any other 260.
biff_error_t ErrorOfCode(BrmResult rc);
// After a failed step: keeps the error value a conversion stored in result, or stores the code's error.
void FailWith(xls_value_t* result, BrmResult rc);

// The coercing conversions with errors passed on; false when the argument failed, its error then in result.
bool NumberArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, double* number,
               uint16_t flags = XLS_CONV_PASS_ERROR);
bool LongArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, long* integer,
             uint16_t flags = XLS_CONV_PASS_ERROR);
// The text is the caller's to free.
bool TextArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, unsigned short** text,
             uint16_t flags = XLS_CONV_PASS_ERROR);

// The basic value of a constant or formula value, an array by its first element; null for a range or
// an array without elements.
const xls_basic_value_t* ScalarOf(const xls_value_t& value);
bool IsRange(const xls_value_t& value);
bool IsArrayConstant(const xls_value_t& value);

// Frees a text when the scope ends.
struct TextHolder {
  unsigned short* text = nullptr;
  ~TextHolder();
};

// Frees a number list when the scope ends.
struct NumberList {
  xls_num_list list{};
  ~NumberList() { xls_num_list_free(&list); }
};

// The cell a one-column range selects in the formula's row (see xls_get_value_in_range): 1 a cell or
// a missing one (then value is empty and missing set), 0 a failed lookup with its error in result.
bool SelectedCell(xls_value_t* result, xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* value,
                  bool* missing);

}  // namespace functions
