#include "cellarium-engine/cells/XlsArrayFormulas.h"

#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsModel.h"

namespace {

bool IsLiveArray(const xls_shared_formula_t& f) {
  return !f.removed && f.shared != nullptr && (f.shared->flags & XLS_SHARED_IS_ARRAY) != 0;
}

bool SameRange(const cell_rect_t& a, const cell_rect_t& b) {
  return a.first_row == b.first_row && a.first_column == b.first_column && a.last_row == b.last_row &&
         a.last_column == b.last_column;
}

bool ValidRange(const cell_rect_t& range) {
  return range.first_row >= 0 && range.first_column >= 0 && range.first_row <= range.last_row &&
         range.first_column <= range.last_column;
}

// The entry whose clear is kept for this formula over exactly this range; the count when none is.
uint32_t FindCleared(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* formula) {
  uint32_t k = 0;
  for (; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    if (!f.removed || f.cleared_results == nullptr || f.clear_number != sheet->standing_clears ||
        !SameRange(xls_shared_formula_range(f), range)) {
      continue;
    }
    if (xls_array_formulas_alike(sheet, range, &f.shared->expr, formula)) break;
  }
  return k;
}

// Takes one array off its range: its results go to its entry, then its cells are emptied.
BrmResult ClearArray(xls_sheet_t* sheet, uint32_t index, const xls_locale* locale) {
  xls_shared_formula_t* f = &sheet->shared_formulas[index];
  const cell_rect_t range = xls_shared_formula_range(*f);
  xls_basic_value_t* results = nullptr;
  BrmResult rc = xls_array_results_keep(&sheet->cells, f->shared, range, &results);
  if (rc != NO_ERROR) return rc;
  f->cleared_results = results;
  f->clear_number = sheet->standing_clears + 1;
  f->removed = true;
  return xls_each_position(range, [sheet, locale](uint32_t column, uint32_t row, size_t) {
    return xls_clear_cell_of_whole_array(sheet, column, row, locale);
  });
}

}  // namespace

BrmResult xls_binary_arrays_check_range(xls_sheet_t* sheet, const cell_rect_t& range) {
  if (sheet == nullptr) return generalErrNULLPointer;
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    if (IsLiveArray(f) && xls_rect_meets(xls_shared_formula_range(f), range)) return kCellErrArrayFormula;
  }
  return NO_ERROR;
}

namespace {

BrmResult ClearCovered(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale) {
  std::vector<uint32_t> covered;
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    if (!IsLiveArray(f) || !xls_rect_meets(xls_shared_formula_range(f), range)) continue;
    if (!xls_rect_within(xls_shared_formula_range(f), range)) return kCellErrArrayFormula;
    if (!xls_array_fills_range(&sheet->cells, f.shared, xls_shared_formula_range(f))) return kCellErrArrayFormula;
    covered.push_back(k);
  }
  if (covered.empty()) return NO_ERROR;
  // An edit is refused whole, before anything changes.
  if (xls_has_unsupported_cells(sheet->workbook)) return kCellErrUnsupportedCells;
  for (uint32_t k : covered) {
    const BrmResult rc = xls_each_position(xls_shared_formula_range(sheet->shared_formulas[k]),
                                           [sheet](uint32_t column, uint32_t row, size_t) {
                                             return xls_cell_locked(sheet, column, row) ? kCellErrLocked : NO_ERROR;
                                           });
    if (rc != NO_ERROR) return rc;
  }
  for (uint32_t k : covered) {
    const BrmResult rc = ClearArray(sheet, k, locale);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult xls_binary_arrays_clear_range(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (!ValidRange(range)) return generalErrInvalidParameter;
  current_wb_scope current(sheet->workbook);
  const BrmResult rc = ClearCovered(sheet, range, locale);
  // Every clear done counts, with arrays or without, so that an undo finds the arrays of its own clear.
  if (rc == NO_ERROR) ++sheet->standing_clears;
  return rc;
}

bool xls_binary_array_cleared_at(xls_sheet_t* sheet, uint32_t column, uint32_t row, cell_rect_t* range) {
  if (sheet == nullptr || range == nullptr) return false;
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    if (!f.removed || f.cleared_results == nullptr || f.clear_number != sheet->standing_clears ||
        f.first_row != row || f.first_column != column) {
      continue;
    }
    *range = xls_shared_formula_range(f);
    return true;
  }
  return false;
}

void xls_binary_arrays_clear_undone(xls_sheet_t* sheet) {
  if (sheet != nullptr && sheet->standing_clears != 0) --sheet->standing_clears;
}

bool xls_binary_array_was_cleared(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* formula) {
  if (sheet == nullptr || formula == nullptr || !ValidRange(range)) return false;
  current_wb_scope current(sheet->workbook);
  return FindCleared(sheet, range, formula) < sheet->shared_info.count;
}

BrmResult xls_binary_array_restore(xls_sheet_t* sheet, const cell_rect_t& range, xls_value_t* formula,
                                   const xls_locale* locale) {
  if (sheet == nullptr || formula == nullptr) return generalErrNULLPointer;
  if (!xls_is_parsed_formula(*formula) || !ValidRange(range)) return generalErrInvalidParameter;
  current_wb_scope current(sheet->workbook);
  const uint32_t index = FindCleared(sheet, range, &formula->formula.expr);
  xls_free_value(formula);
  if (index >= sheet->shared_info.count) return generalErrUnknownError;
  xls_shared_formula_t* f = &sheet->shared_formulas[index];
  xls_basic_value_t* results = f->cleared_results;
  f->cleared_results = nullptr;
  f->removed = false;
  xls_shared_expr* shared = f->shared;
  const BrmResult rc = xls_each_position(range, [&](uint32_t column, uint32_t row, size_t k) {
    xls_write_cell_info write{};
    write.flags = kWriteValue;
    BrmResult written = expr_refer_to_shared(&write.value, shared, &results[k]);
    if (written == NO_ERROR) results[k] = xls_basic_value_t{};  // moved into the value
    if (written == NO_ERROR) written = xls_write_cell(sheet, column, row, &write, locale);
    xls_free_value(&write.value);
    return written;
  });
  xls_array_results_free(results, range);
  return rc;
}
