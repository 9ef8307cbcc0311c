#include "cellarium-engine/xlsx-model/ArrayFormulas.h"

#include <vector>

#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FormulaCells.h"
#include "cellarium-engine/xlsx-model/CacheCells.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaGroups.h"

namespace {

// The reader's limit on the formula records of a sheet, which formulas point into.
constexpr uint32_t kMaxArrays = 1u << 20;

cell_rect_t RangeOf(const cel_xlx_formula_group& group) {
  return cell_rect_t{int32_t(group.first_row), int32_t(group.first_column), int32_t(group.last_row),
                     int32_t(group.last_column)};
}

// Keeps the results of an array's cells before the clear removes them.
BrmResult Keep(cel_sheet_cache_t* sheet, xls_shared_expr* shared, const cell_rect_t& range) {
  xls_basic_value_t* results = nullptr;
  BrmResult rc = xls_array_results_keep(&sheet->cells, shared, range, &results);
  if (rc != NO_ERROR) return rc;
  const cel_cleared_array_t kept{shared, range, results, sheet->standing_clears + 1};
  rc = xls_array_insert(&sheet->cleared_arrays, sheet->cleared_arrays.count, &kept);
  if (rc != NO_ERROR) xls_array_results_free(results, range);
  return rc;
}

void Forget(cel_sheet_cache_t* sheet, uint32_t index) {
  auto* kept = static_cast<cel_cleared_array_t*>(xls_array_slot(&sheet->cleared_arrays, index));
  xls_array_results_free(kept->results, kept->range);
  xls_array_remove(&sheet->cleared_arrays, index);
}

// The kept clear of the same formula over the same range; the count of kept clears when there is none.
uint32_t FindKept(xls_sheet_t* handle, const cell_rect_t& range, const xls_packed_expr_t* formula) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  uint32_t k = 0;
  for (; k < sheet->cleared_arrays.count; ++k) {
    const auto* kept = static_cast<const cel_cleared_array_t*>(xls_array_slot(&sheet->cleared_arrays, k));
    const cell_rect_t& r = kept->range;
    const bool same_range = r.first_row == range.first_row && r.first_column == range.first_column &&
                            r.last_row == range.last_row && r.last_column == range.last_column;
    const xls_apos& anchor = kept->shared->array_anchor;
    if (!same_range || kept->clear_number != sheet->standing_clears || anchor.row != range.first_row || anchor.column != range.first_column) continue;
    if (xls_array_formulas_alike(handle, range, &kept->shared->expr, formula)) break;
  }
  return k;
}

// A new array record anchored at the range's top-left cell, its formula moved out of the value.
BrmResult AddArray(cel_sheet_cache_t* sheet, const cell_rect_t& range, xls_value_t* formula, xls_shared_expr** out) {
  xls_array* list = &sheet->array_formulas;
  const BrmResult rc = list->count < kMaxArrays ? xls_array_insert(list, list->count, nullptr) : generalErrMemoryError;
  if (rc != NO_ERROR) return rc;
  auto* shared = static_cast<xls_shared_expr*>(xls_array_slot(list, list->count - 1));
  shared->flags = XLS_SHARED_IS_ARRAY;
  shared->expr = formula->formula.expr;
  formula->formula.expr = xls_packed_expr_t{};
  const xls_apos anchor{uint16_t(range.first_row), uint8_t(range.first_column)};
  shared->array_anchor = anchor;
  shared->shared_anchor = anchor;
  *out = shared;
  return NO_ERROR;
}

}  // namespace

BrmResult cel_array_check_cell_edit(cel_sheet_cache_t* sheet, const xls_cell_t* cell) {
  if (sheet == nullptr || cell == nullptr) return generalErrNULLPointer;
  if (!expr_is_array(&cell->value)) return NO_ERROR;
  // The range is the cells that refer to the array, as the writer finds it.
  cel_xlx_formula_groups groups;
  const BrmResult rc = cel_xlx_collect_formula_groups(sheet, &groups);
  if (rc != NO_ERROR) return rc;
  const auto found = groups.groups.find(expr_shared_expr_from_val(&cell->value));
  if (found == groups.groups.end()) return kCellErrArrayFormula;
  return found->second.members > 1 ? kCellErrArrayFormula : NO_ERROR;
}

BrmResult cel_array_check_range_edit(xls_sheet_t* handle, const cell_rect_t& range) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (sheet->array_formulas.count == 0) return NO_ERROR;
  cel_xlx_formula_groups groups;
  const BrmResult rc = cel_xlx_collect_formula_groups(sheet, &groups);
  if (rc != NO_ERROR) return rc;
  for (const auto& [shared, group] : groups.groups) {
    if (group.array && group.members > 1 && xls_rect_meets(RangeOf(group), range)) return kCellErrArrayFormula;
  }
  return NO_ERROR;
}

BrmResult cel_array_check_structure_edit(cel_sheet_cache_t* sheet, bool rows, bool inserting, uint32_t first,
                                         uint32_t count) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (sheet->array_formulas.count == 0 || count == 0) return NO_ERROR;
  cel_xlx_formula_groups groups;
  const BrmResult rc = cel_xlx_collect_formula_groups(sheet, &groups);
  if (rc != NO_ERROR) return rc;
  const uint64_t last = uint64_t(first) + count - 1;
  for (const auto& [shared, group] : groups.groups) {
    if (!group.array) continue;
    const uint32_t from = rows ? group.first_row : group.first_column;
    const uint32_t to = rows ? group.last_row : group.last_column;
    const bool cut = inserting ? from < first && first <= to
                               : first <= to && last >= from && (first > from || last < to);
    if (cut) return kCellErrArrayFormula;
  }
  return NO_ERROR;
}

namespace {

BrmResult ClearCovered(xls_sheet_t* handle, cel_sheet_cache_t* sheet, const cell_rect_t& range,
                       const xls_locale* locale) {
  if (sheet->array_formulas.count == 0) return NO_ERROR;
  cel_xlx_formula_groups groups;
  BrmResult rc = cel_xlx_collect_formula_groups(sheet, &groups);
  if (rc != NO_ERROR) return rc;
  std::vector<std::pair<xls_shared_expr*, cell_rect_t>> covered;
  for (const auto& [shared, group] : groups.groups) {
    const cell_rect_t r = RangeOf(group);
    if (!group.array || !xls_rect_meets(r, range)) continue;
    if (!xls_rect_within(r, range)) return kCellErrArrayFormula;
    if (!xls_array_fills_range(&sheet->cells, shared, r)) return kCellErrArrayFormula;
    covered.emplace_back(const_cast<xls_shared_expr*>(shared), r);
  }
  for (const auto& [shared, r] : covered) {
    rc = xls_each_position(r, [handle](uint32_t column, uint32_t row, size_t) {
      return cel_cell_locked(handle, column, row) ? kCellErrLocked : NO_ERROR;
    });
    if (rc != NO_ERROR) return rc;
  }
  for (const auto& [shared, r] : covered) {
    if ((rc = Keep(sheet, shared, r)) != NO_ERROR) return rc;
    rc = xls_each_position(r, [handle, locale](uint32_t column, uint32_t row, size_t) {
      return cel_clear_cell_of_whole_array(handle, column, row, locale);
    });
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_array_clear_range(xls_sheet_t* handle, const cell_rect_t& range, const xls_locale* locale) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ClearCovered(handle, sheet, range, locale);
  // Every clear done counts, with arrays or without, so that an undo finds the arrays of its own clear.
  if (rc == NO_ERROR) ++sheet->standing_clears;
  return rc;
}

bool cel_array_cleared_at(xls_sheet_t* handle, uint32_t column, uint32_t row, cell_rect_t* range) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || range == nullptr) return false;
  for (uint32_t k = 0; k < sheet->cleared_arrays.count; ++k) {
    const auto* kept = static_cast<const cel_cleared_array_t*>(xls_array_slot(&sheet->cleared_arrays, k));
    if (kept->clear_number != sheet->standing_clears || uint32_t(kept->range.first_row) != row ||
        uint32_t(kept->range.first_column) != column) {
      continue;
    }
    *range = kept->range;
    return true;
  }
  return false;
}

void cel_array_clear_undone(xls_sheet_t* handle) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet != nullptr && sheet->standing_clears != 0) --sheet->standing_clears;
}

bool cel_array_was_cleared(xls_sheet_t* handle, const cell_rect_t& range, const xls_packed_expr_t* formula) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || formula == nullptr) return false;
  current_wb_scope current(sheet->workbook);
  return FindKept(handle, range, formula) < sheet->cleared_arrays.count;
}

BrmResult cel_array_restore(xls_sheet_t* handle, const cell_rect_t& range, xls_value_t* formula,
                            const xls_locale* locale) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || formula == nullptr) return generalErrNULLPointer;
  if (!xls_is_parsed_formula(*formula) || range.first_row < 0 || range.first_column < 0 ||
      range.first_row > range.last_row || range.first_column > range.last_column ||
      uint32_t(range.last_row) > kCacheLastRow || uint32_t(range.last_column) > kCacheLastColumn) {
    return generalErrInvalidParameter;
  }
  current_wb_scope current(sheet->workbook);
  const uint32_t kept = FindKept(handle, range, &formula->formula.expr);
  xls_shared_expr* shared = nullptr;
  xls_basic_value_t* results = nullptr;
  BrmResult rc = NO_ERROR;
  if (kept < sheet->cleared_arrays.count) {
    const auto* entry = static_cast<const cel_cleared_array_t*>(xls_array_slot(&sheet->cleared_arrays, kept));
    shared = entry->shared;
    results = entry->results;
    xls_free_value(formula);
  } else {
    rc = AddArray(sheet, range, formula, &shared);
  }
  if (rc == NO_ERROR) {
    rc = xls_each_position(range, [&](uint32_t column, uint32_t row, size_t index) {
      xls_write_cell_info write{};
      write.flags = kWriteValue;
      xls_basic_value_t* result = results != nullptr ? &results[index] : nullptr;
      BrmResult written = expr_refer_to_shared(&write.value, shared, result);
      if (result != nullptr && written == NO_ERROR) *result = xls_basic_value_t{};  // moved into the cell
      if (written == NO_ERROR) written = cel_write_cell(handle, column, row, &write, locale);
      xls_free_value(&write.value);
      return written;
    });
  }
  if (kept < sheet->cleared_arrays.count) Forget(sheet, kept);
  return rc;
}

void cel_array_forget_cleared(cel_sheet_cache_t* sheet) {
  if (sheet == nullptr) return;
  while (sheet->cleared_arrays.count != 0) Forget(sheet, sheet->cleared_arrays.count - 1);
  xls_array_free(&sheet->cleared_arrays);
}
