/*
 * Keeps edits from splitting an array formula, and remembers the arrays a clear removed so that an
 * undo can put them back. The checks collect the formula groups from the sheet's cells and compare
 * their ranges with the edit. Clearing goes through CachedArraySide, which stores each array taken
 * in the sheet's cleared_arrays under the number of that clear; standing_clears counts the clears
 * not undone. An undo lists the last clear's arrays, restores those whose formula still matches,
 * and then counts the clear undone, which frees what was kept for it. That count must come last,
 * as restoring needs the entries.
 */
#include "cellarium-engine/xlsx-model/ArrayFormulas.h"

#include <vector>

#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FormulaCells.h"
#include "cellarium-engine/xlsx-model/CacheCells.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaGroups.h"

namespace {

cell_rect_t RangeOf(const cel_xlx_formula_group& group) {
  return cell_rect_t{int32_t(group.first_row), int32_t(group.first_column), int32_t(group.last_row),
                     int32_t(group.last_column)};
}

// Points into the list itself, so a change through it changes the kept entry. The index must be
// below the list's count.
cel_cleared_array_t* KeptAt(cel_sheet_cache_t* sheet, uint32_t index) {
  return static_cast<cel_cleared_array_t*>(xls_array_slot(&sheet->cleared_arrays, index));
}

// Frees the results kept for clears numbered above the count (clears that failed part way, or whose
// undo did not put them back: a later clear takes their number) and drops the entries an undo put back
// (numbered 0), in one pass.
void ForgetAbove(cel_sheet_cache_t* sheet) {
  // Entries that stay are moved down over those dropped. With two standing clears and entries
  // numbered 1, 0, 3, 2, the second and third are freed, the fourth moves to the second slot, and
  // the list is cut to two.
  uint32_t kept = 0;
  for (uint32_t k = 0; k < sheet->cleared_arrays.count; ++k) {
    cel_cleared_array_t* entry = KeptAt(sheet, k);
    if (entry->clear_number == 0 || entry->clear_number > sheet->standing_clears) {
      xls_array_results_free(entry->results, entry->range);
      continue;
    }
    // The results pointer moves with the entry. The slot it came from is later overwritten or cut
    // off the end, so this pass does not free the same results twice.
    if (kept != k) *KeptAt(sheet, kept) = *entry;
    ++kept;
  }
  while (sheet->cleared_arrays.count > kept) xls_array_remove(&sheet->cleared_arrays, sheet->cleared_arrays.count - 1);
}

// The entry a reference to an array the last clear took names, checked; null when it names none.
cel_cleared_array_t* KeptEntry(cel_sheet_cache_t* sheet, const xls_sheet_array_t& array) {
  // The place is an index that goes stale when ForgetAbove closes gaps, which is why the range and
  // the clear number are compared too.
  if (array.place >= sheet->cleared_arrays.count) return nullptr;
  cel_cleared_array_t* entry = KeptAt(sheet, array.place);
  const cell_rect_t& r = entry->range;
  const bool same_range = r.first_row == array.range.first_row && r.first_column == array.range.first_column &&
                          r.last_row == array.range.last_row && r.last_column == array.range.last_column;
  // Without the test against 0, an entry already put back would match once no clear is standing.
  return entry->clear_number == sheet->standing_clears && entry->clear_number != 0 && same_range ? entry : nullptr;
}

// A cached sheet's part in clearing arrays: the groups the cells form, kept apart when taken.
class CachedArraySide : public xls_array_side {
 public:
  // Borrows all three pointers and lives for one clear or one restore.
  CachedArraySide(xls_sheet_t* handle, cel_sheet_cache_t* sheet, const xls_locale* locale)
      : handle_(handle), sheet_(sheet), locale_(locale) {}
  cel_cell_cache_t* cells() override { return &sheet_->cells; }
  BrmResult arrays(std::vector<xls_sheet_array_t>* out) override {
    // Saves collecting the groups from the cells when the sheet has no array formulas.
    if (sheet_->array_formulas.count == 0) return NO_ERROR;
    cel_xlx_formula_groups groups;
    const BrmResult rc = cel_xlx_collect_formula_groups(sheet_, &groups);
    if (rc != NO_ERROR) return rc;
    for (const auto& [shared, group] : groups.groups) {
      // The groups can include plain shared formulas, which are passed over. The place is 0 here
      // because these arrays are still on the sheet, not in the kept list.
      if (group.array) out->push_back(xls_sheet_array_t{const_cast<xls_shared_expr*>(shared), RangeOf(group), 0});
    }
    return NO_ERROR;
  }
  BrmResult check_editable() override { return NO_ERROR; }
  bool locked(uint32_t column, uint32_t row) override { return cel_cell_locked(handle_, column, row); }
  BrmResult keep(const xls_sheet_array_t& array, xls_basic_value_t* results) override {
    // Numbered one above the count, as the clear is counted only once it is done: with two
    // standing clears the entry gets 3. If the clear then fails, the number stays above the count
    // and the next ForgetAbove frees the entry.
    const cel_cleared_array_t kept{array.shared, array.range, results, sheet_->standing_clears + 1};
    return xls_array_insert(&sheet_->cleared_arrays, sheet_->cleared_arrays.count, &kept);
  }
  BrmResult clear_cell(uint32_t column, uint32_t row) override {
    // The ordinary clear would refuse a cell of an array of several cells.
    return cel_clear_cell_of_whole_array(handle_, column, row, locale_);
  }
  BrmResult write_cell(uint32_t column, uint32_t row, xls_write_cell_info* write) override {
    return cel_write_cell(handle_, column, row, write, locale_);
  }

 private:
  xls_sheet_t* handle_;
  cel_sheet_cache_t* sheet_;
  const xls_locale* locale_;
};

}  // namespace

BrmResult cel_array_check_cell_edit(cel_sheet_cache_t* sheet, const xls_cell_t* cell) {
  if (sheet == nullptr || cell == nullptr) return generalErrNULLPointer;
  if (!expr_is_array(&cell->value)) return NO_ERROR;
  // The range is the cells that refer to the array, as the writer finds it.
  cel_xlx_formula_groups groups;
  const BrmResult rc = cel_xlx_collect_formula_groups(sheet, &groups);
  if (rc != NO_ERROR) return rc;
  const auto found = groups.groups.find(expr_shared_expr_from_val(&cell->value));
  // An array cell whose group cannot be found is refused as well, since its extent is unknown.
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
    // Arrays of one cell pass, as a write there replaces the whole array.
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
  // Worked out in 64 bits so that a large first and count cannot wrap around; count is at least 1
  // here.
  const uint64_t last = uint64_t(first) + count - 1;
  for (const auto& [shared, group] : groups.groups) {
    if (!group.array) continue;
    const uint32_t from = rows ? group.first_row : group.first_column;
    const uint32_t to = rows ? group.last_row : group.last_column;
    // For an array in rows 3 to 5, inserting at 4 cuts it, while inserting at 3 or at 6 leaves it
    // whole. Deleting row 4 cuts it, while deleting rows 2 to 6 removes all of it and is allowed.
    const bool cut = inserting ? from < first && first <= to
                               : first <= to && last >= from && (first > from || last < to);
    if (cut) return kCellErrArrayFormula;
  }
  return NO_ERROR;
}

BrmResult cel_array_clear_range(xls_sheet_t* handle, const cell_rect_t& range, const xls_locale* locale) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  // Must come first: entries left by a clear that failed carry the number this clear is about to
  // use, and an undo would take them for its own.
  ForgetAbove(sheet);
  CachedArraySide side(handle, sheet, locale);
  const BrmResult rc = xls_clear_covered_arrays(&side, range);
  // Every clear done counts, with arrays or without, so that an undo finds the arrays of its own clear.
  if (rc == NO_ERROR) ++sheet->standing_clears;
  return rc;
}

BrmResult cel_array_last_cleared(xls_sheet_t* handle, std::vector<xls_sheet_array_t>* out) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  out->clear();
  for (uint32_t k = 0; k < sheet->cleared_arrays.count; ++k) {
    const cel_cleared_array_t* kept = KeptAt(sheet, k);
    if (kept->clear_number == sheet->standing_clears && kept->clear_number != 0) {
      // The place k lets KeptEntry find the entry again. It holds only until the list is next
      // compacted.
      out->push_back(xls_sheet_array_t{kept->shared, kept->range, k});
    }
  }
  return NO_ERROR;
}

void cel_array_clear_undone(xls_sheet_t* handle) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  // With no clear standing there is nothing to undo, and the unsigned count would wrap.
  if (sheet == nullptr || sheet->standing_clears == 0) return;
  // Lowered before the entries are dropped, so that those of the undone clear now lie above the
  // count. With entries 1, 1, 2 and a count going from 2 to 1, the last is freed.
  --sheet->standing_clears;
  ForgetAbove(sheet);
}

bool cel_array_was_cleared(xls_sheet_t* handle, const xls_sheet_array_t& array, const xls_packed_expr_t* formula) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || formula == nullptr) return false;
  current_wb_scope current(sheet->workbook);
  const cel_cleared_array_t* kept = KeptEntry(sheet, array);
  // The entry holds only a pointer to the shared expression, so that expression must outlive the
  // clear.
  return kept != nullptr && xls_array_formulas_alike(handle, array.range, &kept->shared->expr, formula);
}

BrmResult cel_array_restore(xls_sheet_t* handle, const xls_sheet_array_t& array, const xls_locale* locale) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  current_wb_scope current(sheet->workbook);
  cel_cleared_array_t* kept = KeptEntry(sheet, array);
  if (kept == nullptr) return generalErrUnknownError;
  // Put back: the entry is dropped when the clear's undo is counted, with any other of its kind.
  kept->clear_number = 0;
  CachedArraySide side(handle, sheet, locale);
  // The entry was marked first, so a second restore of the same array finds nothing, even if this
  // one fails part way. The results stay with the entry and are freed when it is dropped.
  return xls_put_array_back(&side, kept->shared, kept->range, kept->results);
}

// Leaves standing_clears as it is: the earlier clears still count, but an undo finds no arrays for
// them.
void cel_array_forget_cleared(cel_sheet_cache_t* sheet) {
  if (sheet == nullptr) return;
  for (uint32_t k = 0; k < sheet->cleared_arrays.count; ++k) {
    xls_array_results_free(KeptAt(sheet, k)->results, KeptAt(sheet, k)->range);
  }
  xls_array_free(&sheet->cleared_arrays);
}
