/*
 * Turns range references into the values of the cells they cover, reading them through the
 * callbacks of the recalculation environment. Expansion makes two passes over the arguments: one
 * counts the values, so that a single block can be allocated, and one fills it. Both passes work
 * from the same absolute rectangle and sheet count, and they must agree on every case or the fill
 * would overrun the block. Single cells of a range can also be fetched by position without
 * expanding it. Ranges over several sheets follow the environment's sheet order, walked one sheet
 * at a time.
 */
#include <cstdlib>
#include <new>

#include "cellarium-engine/calc/ExprEval.h"

namespace {

// Either end on a deleted sheet makes the whole range deleted. This is tested before a range is
// resolved, since the marker is no sheet that can be walked or read.
bool IsDeleted(const xls_range_ref_t* range) {
  return range->first.sheet == XLS_SHEET_DELETED || range->second.sheet == XLS_SHEET_DELETED;
}

BrmResult ReadCell(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t row, int32_t column, xls_value_t* out) {
  // Emptied first, so that without a read callback the cell counts as empty and not as an error.
  xls_value_empty(out);
  if (env->read_cell == nullptr) {
    return NO_ERROR;
  }
  return env->read_cell(env->read_cell_context, sheet, row, column, out);
}

// Appends the values of the cells of one range at out[*used]; capacity was counted beforehand.
BrmResult ExpandRange(const xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* out, size_t* used) {
  if (IsDeleted(range)) {
    // A deleted range still takes one slot, the one ExpandedCount reserved for it.
    xls_value_error(&out[(*used)++], BIFF_ERR_REF);
    return NO_ERROR;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  cell_rect_t rect{};
  range->expr_range_abs_rect(env->sheet, env->cell, &first, &last, &rect);
  const int32_t sheets = xls_range_sheet_count(env, first, last);
  xls_sheet_t* sheet = first;
  // Values come sheet by sheet, then row by row: A1:B2 gives A1, B1, A2, B2. The last increment
  // steps past the final sheet and may yield null, which the loop condition keeps from being read.
  for (int32_t s = 0; s < sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    for (int32_t row = rect.first_row; row <= rect.last_row; ++row) {
      for (int32_t column = rect.first_column; column <= rect.last_column; ++column) {
        const BrmResult rc = ReadCell(env, sheet, row, column, &out[*used]);
        if (rc != NO_ERROR) {
          return rc;
        }
        // Counted only after a successful read, so on failure the caller frees just the completed
        // values.
        ++*used;
      }
    }
  }
  return NO_ERROR;
}

// Must mirror ExpandRange case by case: one slot for a plain value or a deleted range, otherwise
// cells times sheets. A2:C5 over two sheets is 4 * 3 * 2 = 24. A sheet count of 0 makes the range
// contribute nothing.
size_t ExpandedCount(const xls_recalc_env* env, const xls_value_t& value) {
  if (value.kind != XLS_KIND_RANGE || value.range == nullptr) {
    return 1;
  }
  if (IsDeleted(value.range)) {
    return 1;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  cell_rect_t rect{};
  value.range->expr_range_abs_rect(env->sheet, env->cell, &first, &last, &rect);
  const size_t cells = static_cast<size_t>(rect.last_row - rect.first_row + 1) *
                       static_cast<size_t>(rect.last_column - rect.first_column + 1);
  return cells * static_cast<size_t>(xls_range_sheet_count(env, first, last));
}

}  // namespace

// A workbook has far fewer sheets; the bound keeps a broken sheet order from looping.
constexpr int32_t kMaxSheetSteps = 65536;

// The number of sheets from first to last in workbook order, 0 when last does not follow first.
int32_t xls_range_sheet_count(const xls_recalc_env* env, xls_sheet_t* first, xls_sheet_t* last) {
  if (first == last) {
    return 1;
  }
  if (env->next_sheet == nullptr) {
    return 0;
  }
  xls_sheet_t* sheet = first;
  for (int32_t steps = 1; steps < kMaxSheetSteps; ++steps) {
    sheet = env->next_sheet(env->read_cell_context, sheet);
    if (sheet == nullptr) {
      return 0;
    }
    if (sheet == last) {
      // steps counts moves, the result counts sheets: reaching last on the second move means three
      // sheets.
      return steps + 1;
    }
  }
  return 0;
}

// Zero steps give the sheet itself; running off the end, or having no next_sheet callback, gives
// null.
xls_sheet_t* xls_range_sheet_after(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t steps) {
  for (int32_t i = 0; i < steps && sheet != nullptr; ++i) {
    sheet = env->next_sheet == nullptr ? nullptr : env->next_sheet(env->read_cell_context, sheet);
  }
  return sheet;
}

// On success the caller owns *out and its values; on failure *out stays null and *out_count 0.
BrmResult xls_expr_range_resolv(xls_recalc_env* env, const xls_value_t* values, int count, xls_value_t** out,
                                int* out_count) {
  if (env == nullptr || out == nullptr || out_count == nullptr || count < 0 || (count > 0 && values == nullptr)) {
    return generalErrInvalidParameter;
  }
  *out = nullptr;
  *out_count = 0;
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    total += ExpandedCount(env, values[i]);
  }
  if (total > static_cast<size_t>(INT32_MAX)) {
    return generalErrMemoryError;
  }
  // At least one element is requested, because calloc may return null for a size of zero and that
  // would pass for a lack of memory.
  auto* expanded = static_cast<xls_value_t*>(std::calloc(total == 0 ? 1 : total, sizeof(xls_value_t)));
  if (expanded == nullptr) {
    return generalErrMemoryError;
  }
  size_t used = 0;
  BrmResult rc = NO_ERROR;
  for (int i = 0; i < count && rc == NO_ERROR; ++i) {
    if (values[i].kind == XLS_KIND_RANGE && values[i].range != nullptr) {
      rc = ExpandRange(env, values[i].range, expanded, &used);
    } else {
      rc = xls_value_copy(&expanded[used++], &values[i]);
    }
  }
  if (rc != NO_ERROR) {
    xls_free_value_array(expanded, static_cast<int>(used));
    return rc;
  }
  *out = expanded;
  *out_count = static_cast<int>(used);
  return NO_ERROR;
}

// Treats the sheets of the range as lying side by side, so column_index runs on from one sheet
// into the next. With a width of 3, column_index 7 means two sheets after the first (7 / 3) and
// the second column there (7 % 3 = 1). Indexes count from 0, and cell is left empty when the
// position is refused.
BrmResult xls_get_value_from_range_by_row_col(xls_value_t* cell, const xls_range_ref_t* range, int32_t column_index,
                                              int32_t row_index, xls_recalc_env* env) {
  if (cell == nullptr || range == nullptr || env == nullptr) {
    return generalErrInvalidParameter;
  }
  xls_value_empty(cell);
  if (IsDeleted(range)) {
    return sdmErrRef;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  cell_rect_t rect{};
  range->expr_range_abs_rect(env->sheet, env->cell, &first, &last, &rect);
  const int32_t width = rect.last_column - rect.first_column + 1;
  const int32_t height = rect.last_row - rect.first_row + 1;
  if (column_index < 0 || row_index < 0 || row_index >= height) {
    return sdmErrValue;
  }
  const int32_t sheet_step = column_index / width;
  if (sheet_step >= xls_range_sheet_count(env, first, last)) {
    return sdmErrValue;
  }
  xls_sheet_t* sheet = xls_range_sheet_after(env, first, sheet_step);
  return ReadCell(env, sheet, rect.first_row + row_index, rect.first_column + column_index % width, cell);
}

BrmResult xls_get_value_in_range(xls_value_t* error, xls_value_t* cell, const xls_range_ref_t* range,
                                 xls_recalc_env* env) {
  return xls_recalc_env_cell_in_range(env, range, cell, error);
}
