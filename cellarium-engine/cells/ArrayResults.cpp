/*
 * Provides the rectangle tests and result copies that taking an array formula needs, and compares
 * two array formulas by their text. Rectangles include their last row and column. The area of a
 * range ties the functions together: it sizes the kept results, bounds their release and is the
 * number of cells an array must have to fill its range.
 */
#include "cellarium-engine/cells/ArrayResults.h"

#include <cstdlib>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// The formula's text at the range's top-left cell, null when it cannot be shown.
uint16_t* ArrayTextAt(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* expr) {
  uint16_t* text = nullptr;
  if (xls_expr_to_input_str(sheet, range.first_row, range.first_column, expr, &text, nullptr) != NO_ERROR) {
    std::free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

// A reversed range has area 0. Rows 2 to 4 by columns 1 to 2 give 3 * 2 = 6.
size_t xls_range_area(const cell_rect_t& range) {
  if (range.last_row < range.first_row || range.last_column < range.first_column) return 0;
  return size_t(range.last_row - range.first_row + 1) * size_t(range.last_column - range.first_column + 1);
}

// Sharing one edge row or column is enough: rows 1 to 3 meet rows 3 to 5 if the columns overlap
// too.
bool xls_rect_meets(const cell_rect_t& a, const cell_rect_t& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_column <= b.last_column &&
         b.first_column <= a.last_column;
}

bool xls_rect_within(const cell_rect_t& inner, const cell_rect_t& outer) {
  return inner.first_row >= outer.first_row && inner.last_row <= outer.last_row &&
         inner.first_column >= outer.first_column && inner.last_column <= outer.last_column;
}

bool xls_array_fills_range(cel_cell_cache_t* cells, const xls_shared_expr* shared, const cell_rect_t& range) {
  if (cells == nullptr || shared == nullptr || xls_range_area(range) == 0) return false;
  // The callback captures nothing and gets one void pointer, so this record carries its inputs and
  // the running count.
  struct Count {
    cel_cell_cache_t* cells;
    const xls_shared_expr* shared;
    size_t members;
  } count{cells, shared, 0};
  const BrmResult rc = cel_cell_cache_each_in_rect(
      cells, uint32_t(range.first_row), uint32_t(range.first_column), uint32_t(range.last_row),
      uint32_t(range.last_column), [](void* argument, uint32_t position, uint32_t, uint32_t) {
        auto* c = static_cast<Count*>(argument);
        BrmResult found = NO_ERROR;
        auto_cell_t cell(cel_cell_cache_access(c->cells, position, &found));
        if (found == NO_ERROR && cell.get() != nullptr && expr_shared_expr_from_val(&cell->value) == c->shared) {
          ++c->members;
        }
        return found;
      },
      &count);
  // Positions with no cell, or with a cell of something else, are not counted, so 5 members in an
  // area of 6 give false. A read error gives false as well.
  return rc == NO_ERROR && count.members == xls_range_area(range);
}

BrmResult xls_array_results_keep(cel_cell_cache_t* cells, const xls_shared_expr* shared, const cell_rect_t& range,
                                 xls_basic_value_t** results) {
  if (cells == nullptr || shared == nullptr || results == nullptr) return generalErrNULLPointer;
  *results = nullptr;
  const size_t count = xls_range_area(range);
  if (count == 0) return generalErrInvalidParameter;
  // Zeroed slots let the whole block be freed after a copy fails halfway, and stand for positions
  // that had no result to keep.
  auto* kept = static_cast<xls_basic_value_t*>(std::calloc(count, sizeof(xls_basic_value_t)));
  if (kept == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_each_position(range, [&](uint32_t column, uint32_t row, size_t index) {
    BrmResult found = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_find_cell(cells, column, row, &found));
    // An absent cell or one outside the array is no error: found is NO_ERROR then, and the slot
    // stays zero.
    if (found != NO_ERROR || cell.get() == nullptr || expr_shared_expr_from_val(&cell->value) != shared) return found;
    return xls_copy_basic_value(&kept[index], &cell->value.formula.cached);
  });
  if (rc != NO_ERROR) {
    xls_array_results_free(kept, range);
    return rc;
  }
  *results = kept;
  return NO_ERROR;
}

// The range must be the one the results were kept for, because the number of slots is worked out
// from it again. Null results are accepted.
void xls_array_results_free(xls_basic_value_t* results, const cell_rect_t& range) {
  const size_t count = xls_range_area(range);
  for (size_t k = 0; results != nullptr && k < count; ++k) xls_free_basic_value(&results[k]);
  std::free(results);
}

// Both formulas are written out as seen from the same cell and compared as text. If either cannot
// be shown the answer is false, even for the same formula.
bool xls_array_formulas_alike(xls_sheet_t* sheet, const cell_rect_t& range, const xls_packed_expr_t* a,
                              const xls_packed_expr_t* b) {
  uint16_t* first = ArrayTextAt(sheet, range, a);
  uint16_t* second = first != nullptr ? ArrayTextAt(sheet, range, b) : nullptr;
  const bool alike = second != nullptr && ucs2_cmp(first, second) == 0;
  std::free(first);
  std::free(second);
  return alike;
}
