/*
 * Helpers through which formula evaluation reads cells by way of the callbacks in its environment.
 * A range used where one value is expected is resolved against the formula's cell, cut to one cell
 * by the intersection, then read through read_cell; a basic read goes to read_basic, or takes the
 * basic value out of what read_cell copies. Where a callback is null, the answer falls back to
 * another callback, an empty value, a missing cell or the 1900 date system.
 */
#include "cellarium-engine/calc/RecalcEnv.h"

#include "cellarium-engine/calc/TypedInput.h"

bool xls_recalc_intersect(const cell_rect_t& rect, cell_t at, cell_t* cell) {
  const bool one_row = rect.first_row == rect.last_row;
  const bool one_column = rect.first_column == rect.last_column;
  const bool row_within = at.row >= rect.first_row && at.row <= rect.last_row;
  const bool column_within = at.column >= rect.first_column && at.column <= rect.last_column;
  // A single cell is taken wherever the formula stands; the two cases below also need its row or
  // column to cross the rect. For a formula in D5, at {4, 3}, the range B2:B9 has column 1 and
  // rows 1 to 8, so the answer is {4, 1}, which is B5.
  if (one_row && one_column) {
    *cell = cell_t{rect.first_row, rect.first_column};
    return true;
  }
  if (one_column && row_within) {
    *cell = cell_t{at.row, rect.first_column};
    return true;
  }
  if (one_row && column_within) {
    *cell = cell_t{rect.first_row, at.column};
    return true;
  }
  return false;
}

BrmResult xls_recalc_env_cell_in_range(const xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* out,
                                       xls_value_t* error) {
  auto fail = [error](biff_error_t code, BrmResult rc) {
    if (error != nullptr) {
      xls_value_error(error, code);
    }
    return rc;
  };
  if (env == nullptr || range == nullptr) {
    return fail(BIFF_ERR_VALUE, sdmErrValue);
  }
  if (range->first.sheet == XLS_SHEET_DELETED || range->second.sheet == XLS_SHEET_DELETED) {
    return fail(BIFF_ERR_REF, sdmErrRef);
  }
  xls_sheet_t* first_sheet = nullptr;
  xls_sheet_t* last_sheet = nullptr;
  cell_rect_t rect{};
  range->expr_range_abs_rect(env->sheet, env->cell, &first_sheet, &last_sheet, &rect);
  cell_t cell{};
  if (first_sheet != last_sheet || !xls_recalc_intersect(rect, env->cell, &cell)) {
    return fail(BIFF_ERR_VALUE, sdmErrValue);
  }
  // From here on out is written and error is not: a failure of read_cell comes back by its code
  // alone.
  xls_value_empty(out);
  if (env->read_cell == nullptr) {
    return NO_ERROR;
  }
  return env->read_cell(env->read_cell_context, first_sheet, cell.row, cell.column, out);
}

BrmResult xls_recalc_read_basic(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t row, int32_t column,
                                xls_basic_value_t* out, uint32_t* kind) {
  *out = xls_basic_value_t{};
  *kind = XLS_RECALC_MISSING;
  if (env->read_basic != nullptr) {
    const xls_recalc_near_t near{env->sheet, env->cell, env->position};
    return env->read_basic(env->read_cell_context, sheet, row, column, env->has_position ? &near : nullptr, out,
                           kind);
  }
  if (env->read_cell == nullptr) {
    return NO_ERROR;
  }
  xls_value_t cell{};
  const BrmResult rc = env->read_cell(env->read_cell_context, sheet, row, column, &cell);
  if (rc != NO_ERROR) {
    xls_free_value(&cell);
    return rc;
  }
  // read_cell cannot tell a missing cell from an empty one; an empty constant counts as missing.
  if (cell.kind == XLS_KIND_FORMULA) {
    *out = cell.formula.cached;
    // out now holds the cached result, so the copy in cell is blanked before xls_free_value;
    // otherwise that call would release what out points to.
    cell.formula.cached = xls_basic_value_t{};
    *kind = XLS_RECALC_FORMULA;
  } else if (cell.kind == XLS_KIND_CONSTANT) {
    *out = cell.constant;
    cell.constant = xls_basic_value_t{};
    *kind = out->type == XLS_VALUE_EMPTY ? XLS_RECALC_MISSING : XLS_RECALC_CONSTANT;
  }
  xls_free_value(&cell);
  return NO_ERROR;
}

bool xls_recalc_env_1904(const xls_recalc_env* env) {
  return env != nullptr && env->is_1904 != nullptr && env->is_1904(env->read_cell_context);
}

BrmResult xls_recalc_env_text_number(const xls_recalc_env* env, const unsigned short* text, double* number,
                                     biff_error_t* error) {
  return xls_text_to_number(env != nullptr ? env->locale : nullptr, xls_recalc_env_1904(env), text, number, error);
}
