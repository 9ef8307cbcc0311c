/*
 * Gives the worksheet-function handlers one way to store a result, convert an argument and report
 * a failure. The setters release what result held before they write, so a handler may overwrite
 * whatever an earlier step left there. The argument wrappers hand result to the conversion as the
 * place for its error, so a handler can simply return when one yields false. FailWith builds on
 * the same convention, and SelectedCell reduces a range to the single cell a scalar function works
 * on.
 */
#include "cellarium-engine/functions/FunctionSupport.h"

#include <cmath>
#include <cstdlib>

namespace functions {

void SetError(xls_value_t* result, biff_error_t error) {
  xls_free_value(result);
  xls_value_error(result, error);
}

void SetNumber(xls_value_t* result, double number) {
  xls_free_value(result);
  if (!std::isfinite(number)) {
    xls_value_error(result, BIFF_ERR_NUM);
    return;
  }
  // The comparison also holds for -0.0, so a negative zero is stored as plain 0.
  xls_value_double(result, number == 0 ? 0.0 : number);
}

void SetWhole(xls_value_t* result, double whole) {
  // The bounds are tested before the cast because casting an unrepresentable double to long is
  // undefined. 2147483647 becomes an integer and 2147483648 goes on to SetNumber. The cast would
  // cut 2.7 to 2, so callers pass whole numbers only.
  if (std::isfinite(whole) && whole >= -2147483648.0 && whole <= 2147483647.0) {
    xls_free_value(result);
    xls_value_long(result, static_cast<long>(whole));
    return;
  }
  SetNumber(result, whole);
}

biff_error_t ErrorOfCode(BrmResult rc) {
  switch (rc) {
    case generalErrMemoryError: return BIFF_ERR_NO_MEMORY;
    case sdmErrDiv0: return BIFF_ERR_DIV0;
    case sdmErrNum: return BIFF_ERR_NUM;
    case sdmErrValue: return BIFF_ERR_VALUE;
    case sdmErrRef: return BIFF_ERR_REF;
    default: return BIFF_ERR_FUNC_FAILED;
  }
}

void FailWith(xls_value_t* result, BrmResult rc) {
  const xls_basic_value_t* basic = nullptr;
  // Only a constant of error type counts as already reported; anything else in result is replaced
  // by the error for rc.
  if (result->kind == XLS_KIND_CONSTANT && xls_basic_value(result, &basic) == NO_ERROR &&
      basic->type == XLS_VALUE_ERROR) {
    return;
  }
  SetError(result, ErrorOfCode(rc));
}

bool NumberArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, double* number, uint16_t flags) {
  return xls_value_todouble(&arg, result, number, env, flags) == NO_ERROR;
}

bool LongArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, long* integer, uint16_t flags) {
  return xls_value_tolong(&arg, result, integer, env, flags) == NO_ERROR;
}

bool TextArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, unsigned short** text,
             uint16_t flags) {
  return xls_value_tostring(&arg, result, text, env, flags) == NO_ERROR;
}

const xls_basic_value_t* ScalarOf(const xls_value_t& value) {
  const xls_basic_value_t* basic = nullptr;
  // A range has no single value by itself; callers pick its cell with SelectedCell first.
  if (value.kind == XLS_KIND_RANGE || xls_basic_value(&value, &basic) != NO_ERROR) {
    return nullptr;
  }
  if (basic->type != XLS_VALUE_ARRAY) {
    return basic;
  }
  return xls_array_first_element(*basic);
}

bool IsRange(const xls_value_t& value) {
  return value.kind == XLS_KIND_RANGE && value.range != nullptr;
}

bool IsArrayConstant(const xls_value_t& value) {
  // A formula whose cached value is an array answers false here; ScalarOf reduces it to its first
  // element.
  return value.kind == XLS_KIND_CONSTANT && value.constant.type == XLS_VALUE_ARRAY;
}

TextHolder::~TextHolder() {
  std::free(text);
}

bool SelectedCell(xls_value_t* result, xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* value,
                  bool* missing) {
  // Emptied first, so that the caller may free value whichever way this returns.
  xls_value_empty(value);
  *missing = false;
  xls_range_span span{};
  if (xls_range_span_of(env, range, &span, result) != NO_ERROR) {
    return false;
  }
  // With rows 2 to 10 of one column, a formula in row 5 selects row 5, while one in row 12 gets
  // "#VALUE!". Two columns are refused whatever the row.
  if (span.rect.first_column != span.rect.last_column || env->cell.row < span.rect.first_row ||
      env->cell.row > span.rect.last_row) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  uint32_t kind = XLS_RECALC_MISSING;
  if (xls_recalc_read_basic(env, span.first_sheet, env->cell.row, span.rect.first_column, &value->constant, &kind) !=
      NO_ERROR) {
    xls_free_value(value);
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  *missing = kind == XLS_RECALC_MISSING;
  return true;
}

}  // namespace functions
