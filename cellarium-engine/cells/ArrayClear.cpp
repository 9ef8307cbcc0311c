/*
 * Takes whole array formulas off a range and makes cells refer to an array again, working on the
 * sheet only through xls_array_side. A clear runs in two phases: it collects the covered arrays
 * and checks that the sheet and their cells may change, then takes the arrays one by one. Refusals
 * belong to the first phase; an error in the second is returned at once, with the arrays before it
 * already taken.
 */
#include "cellarium-engine/cells/ArrayClear.h"

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/ArrayResults.h"
#include "cellarium-engine/cells/CellAccess.h"

namespace {

// The arrays the clear takes: those wholly inside the range, whose every position holds one of their
// cells. Any other array the range meets refuses the clear.
BrmResult CoveredArrays(xls_array_side* side, const cell_rect_t& range, std::vector<xls_sheet_array_t>* covered) {
  std::vector<xls_sheet_array_t> arrays;
  const BrmResult rc = side->arrays(&arrays);
  if (rc != NO_ERROR) return rc;
  for (const xls_sheet_array_t& array : arrays) {
    if (!xls_rect_meets(array.range, range)) continue;
    if (!xls_rect_within(array.range, range)) return kCellErrArrayFormula;
    // A position without one of the array's cells refuses the clear too, even though the rectangle
    // lies inside the range.
    if (!xls_array_fills_range(side->cells(), array.shared, array.range)) return kCellErrArrayFormula;
    covered->push_back(array);
  }
  return NO_ERROR;
}

// Keeps one array with its results, then empties its cells.
BrmResult TakeArray(xls_array_side* side, const xls_sheet_array_t& array) {
  xls_basic_value_t* results = nullptr;
  BrmResult rc = xls_array_results_keep(side->cells(), array.shared, array.range, &results);
  if (rc != NO_ERROR) return rc;
  // The results must be read before the cells are emptied. They pass to the side only if keep
  // succeeds; otherwise they are still owned here and freed.
  rc = side->keep(array, results);
  if (rc != NO_ERROR) {
    xls_array_results_free(results, array.range);
    return rc;
  }
  return xls_each_position(array.range,
                           [side](uint32_t column, uint32_t row, size_t) { return side->clear_cell(column, row); });
}

}  // namespace

BrmResult xls_clear_covered_arrays(xls_array_side* side, const cell_rect_t& range) {
  if (side == nullptr) return generalErrNULLPointer;
  std::vector<xls_sheet_array_t> covered;
  BrmResult rc = CoveredArrays(side, range, &covered);
  // With no array to take, the clear succeeds without asking whether the sheet may be edited.
  if (rc != NO_ERROR || covered.empty()) return rc;
  // An edit is refused whole, before anything changes.
  if ((rc = side->check_editable()) != NO_ERROR) return rc;
  // The locks of all covered arrays are checked before the first is taken, so a locked cell in the
  // last one still leaves the others whole.
  for (const xls_sheet_array_t& array : covered) {
    rc = xls_each_position(array.range, [side](uint32_t column, uint32_t row, size_t) {
      return side->locked(column, row) ? kCellErrLocked : NO_ERROR;
    });
    if (rc != NO_ERROR) return rc;
  }
  for (const xls_sheet_array_t& array : covered) {
    if ((rc = TakeArray(side, array)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult xls_put_array_back(xls_array_side* side, xls_shared_expr* shared, const cell_rect_t& range,
                             xls_basic_value_t* results) {
  if (side == nullptr || shared == nullptr) return generalErrNULLPointer;
  return xls_each_position(range, [&](uint32_t column, uint32_t row, size_t index) {
    xls_write_cell_info write{};
    write.flags = kWriteValue;
    xls_basic_value_t* result = results != nullptr ? &results[index] : nullptr;
    BrmResult written = expr_refer_to_shared(&write.value, shared, result);
    // Zeroing the slot keeps a later release of the results from freeing what the value now owns.
    // The array itself stays with the caller.
    if (result != nullptr && written == NO_ERROR) *result = xls_basic_value_t{};  // moved into the value
    if (written == NO_ERROR) written = side->write_cell(column, row, &write);
    xls_free_value(&write.value);
    return written;
  });
}
