#include "cellarium-engine/calc/RecalcEnv.h"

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
  if (rect.first_column != rect.last_column || env->cell.row < rect.first_row || env->cell.row > rect.last_row) {
    return fail(BIFF_ERR_VALUE, sdmErrValue);
  }
  xls_value_empty(out);
  if (env->read_cell == nullptr) {
    return NO_ERROR;
  }
  return env->read_cell(env->read_cell_context, first_sheet, env->cell.row, rect.first_column, out);
}
