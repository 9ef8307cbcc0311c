/*
 * Clears and restores the array formulas of a binary sheet without moving their entries in
 * shared_formulas. A clear marks an entry removed and stores the old results in it under the
 * number standing_clears + 1; the count goes up only when the whole clear succeeds. An undo must
 * restore its arrays first and then call xls_binary_arrays_clear_undone, since lowering the count
 * makes those entries unreachable and frees what they still hold. BinaryArraySide connects the
 * shared clearing code to the sheet.
 */
#include "cellarium-engine/cells/XlsArrayFormulas.h"

#include <vector>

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

// Whether the entry holds an array the last clear not undone took, over this range.
bool KeptByLastClear(const xls_sheet_t* sheet, const xls_shared_formula_t& f) {
  // With standing_clears at 3, only entries numbered 3 match; those of clears 1 and 2 wait until
  // later clears are undone.
  return f.removed && f.cleared_results != nullptr && f.clear_number == sheet->standing_clears;
}

// The entry a reference to an array the last clear took names, checked; null when it names none.
xls_shared_formula_t* KeptEntry(xls_sheet_t* sheet, const xls_sheet_array_t& array) {
  // The reference may be older than the sheet's present state, so its place is bounds-checked, and
  // the entry must still belong to the last clear and cover the same range.
  if (array.place >= sheet->shared_info.count) return nullptr;
  xls_shared_formula_t* f = &sheet->shared_formulas[array.place];
  if (!KeptByLastClear(sheet, *f) || !SameRange(xls_shared_formula_range(*f), array.range)) return nullptr;
  return f;
}

// Frees the results kept for clears numbered above the count: clears that failed part way, or whose
// undo did not put them back. A later clear takes their number, and its undo must not find them.
void ForgetAbove(xls_sheet_t* sheet) {
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    xls_shared_formula_t& f = sheet->shared_formulas[k];
    // With a count of 2, results numbered 3 are freed and those numbered 1 or 2 stay. The pointer
    // is then nulled, so the entry no longer counts as kept and is not freed twice.
    if (f.cleared_results == nullptr || f.clear_number <= sheet->standing_clears) continue;
    xls_array_results_free(f.cleared_results, xls_shared_formula_range(f));
    f.cleared_results = nullptr;
  }
}

// A binary sheet's part in clearing arrays: its ARRAY entries, kept in place when taken.
class BinaryArraySide : public xls_array_side {
 public:
  BinaryArraySide(xls_sheet_t* sheet, const xls_locale* locale) : sheet_(sheet), locale_(locale) {}
  cel_cell_cache_t* cells() override { return &sheet_->cells; }
  BrmResult arrays(std::vector<xls_sheet_array_t>* out) override {
    for (uint32_t k = 0; k < sheet_->shared_info.count; ++k) {
      const xls_shared_formula_t& f = sheet_->shared_formulas[k];
      // The place recorded is the index k in shared_formulas, not the position in out; keep and
      // KeptEntry use it to find the entry again. Removed entries and plain shared formulas are
      // passed over.
      if (IsLiveArray(f)) out->push_back(xls_sheet_array_t{f.shared, xls_shared_formula_range(f), k});
    }
    return NO_ERROR;
  }
  BrmResult check_editable() override {
    return xls_has_unsupported_cells(sheet_->workbook) ? kCellErrUnsupportedCells : NO_ERROR;
  }
  bool locked(uint32_t column, uint32_t row) override { return xls_cell_locked(sheet_, column, row); }
  BrmResult keep(const xls_sheet_array_t& array, xls_basic_value_t* results) override {
    xls_shared_formula_t* f = &sheet_->shared_formulas[array.place];
    // The entry takes ownership of results, which are freed later by ForgetAbove or by the
    // restore.
    f->cleared_results = results;
    // The number is one above the count because this clear is not counted yet. If it fails, the
    // count stays and the next clear's ForgetAbove drops these results.
    f->clear_number = sheet_->standing_clears + 1;
    f->removed = true;
    return NO_ERROR;
  }
  BrmResult clear_cell(uint32_t column, uint32_t row) override {
    return xls_clear_cell_of_whole_array(sheet_, column, row, locale_);
  }
  BrmResult write_cell(uint32_t column, uint32_t row, xls_write_cell_info* write) override {
    return xls_write_cell(sheet_, column, row, write, locale_);
  }

 private:
  xls_sheet_t* sheet_;
  const xls_locale* locale_;
};

}  // namespace

BrmResult xls_binary_arrays_check_range(xls_sheet_t* sheet, const cell_rect_t& range) {
  if (sheet == nullptr) return generalErrNULLPointer;
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    // Any overlap is refused, including a range that covers the array completely.
    if (IsLiveArray(f) && xls_rect_meets(xls_shared_formula_range(f), range)) return kCellErrArrayFormula;
  }
  return NO_ERROR;
}

BrmResult xls_binary_arrays_clear_range(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (!ValidRange(range)) return generalErrInvalidParameter;
  current_wb_scope current(sheet->workbook);
  // Must run before the clear, which is about to reuse the number standing_clears + 1; results
  // left under it would otherwise pass for this clear's own.
  ForgetAbove(sheet);
  BinaryArraySide side(sheet, locale);
  const BrmResult rc = xls_clear_covered_arrays(&side, range);
  // Every clear done counts, with arrays or without, so that an undo finds the arrays of its own clear.
  if (rc == NO_ERROR) ++sheet->standing_clears;
  return rc;
}

BrmResult xls_binary_arrays_last_cleared(xls_sheet_t* sheet, std::vector<xls_sheet_array_t>* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  out->clear();
  for (uint32_t k = 0; k < sheet->shared_info.count; ++k) {
    const xls_shared_formula_t& f = sheet->shared_formulas[k];
    if (KeptByLastClear(sheet, f)) out->push_back(xls_sheet_array_t{f.shared, xls_shared_formula_range(f), k});
  }
  return NO_ERROR;
}

void xls_binary_arrays_clear_undone(xls_sheet_t* sheet) {
  if (sheet == nullptr || sheet->standing_clears == 0) return;
  // Going from 3 to 2 makes the arrays of clear 2 the ones an undo finds, and the results still
  // held under 3 are freed.
  --sheet->standing_clears;
  ForgetAbove(sheet);
}

bool xls_binary_array_was_cleared(xls_sheet_t* sheet, const xls_sheet_array_t& array,
                                  const xls_packed_expr_t* formula) {
  if (sheet == nullptr || formula == nullptr) return false;
  current_wb_scope current(sheet->workbook);
  const xls_shared_formula_t* f = KeptEntry(sheet, array);
  return f != nullptr && xls_array_formulas_alike(sheet, array.range, &f->shared->expr, formula);
}

BrmResult xls_binary_array_restore(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_locale* locale) {
  if (sheet == nullptr) return generalErrNULLPointer;
  current_wb_scope current(sheet->workbook);
  xls_shared_formula_t* f = KeptEntry(sheet, array);
  if (f == nullptr) return generalErrUnknownError;
  xls_basic_value_t* results = f->cleared_results;
  // The entry gives up the results and becomes live again before its cells are written, so
  // ForgetAbove cannot free the same block later.
  f->cleared_results = nullptr;
  f->removed = false;
  BinaryArraySide side(sheet, locale);
  const BrmResult rc = xls_put_array_back(&side, f->shared, array.range, results);
  // The results are freed whether or not the put-back succeeded. KeptEntry has checked that
  // array.range equals the entry's own range, so the block is released with the right extent.
  xls_array_results_free(results, array.range);
  return rc;
}
