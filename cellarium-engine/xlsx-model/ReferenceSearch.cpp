/*
 * Walks the worksheets and their cell caches, resolves each reference of a formula to a sheet and
 * absolute cells, and asks the query's callback whether it counts. The general search takes that
 * callback with its context and up to two rectangles to leave out; the rectangle search is built
 * on it by supplying its own callback. Results are appended to one array, which is dropped as a
 * whole if a step fails.
 */
#include "cellarium-engine/xlsx-model/ReferenceSearch.h"

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr uint32_t kEntryStep = 10;

// A null sheet passes, since it means the formula's own sheet.
bool RealSheet(const xls_sheet_t* sheet) { return sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK; }

bool Inside(const cell_rect_t& rect, int32_t row, int32_t column) {
  return row >= rect.first_row && row <= rect.last_row && column >= rect.first_column && column <= rect.last_column;
}

// Testing two opposite corners is enough because the cells are ordered. For a rect of rows 2 to 5,
// cells in rows 4 to 6 fail on the last row. A null rect holds nothing, which lets callers pass an
// absent second rectangle.
bool WhollyInside(const cell_rect_t* rect, const cell_rect_t& cells) {
  return rect != nullptr && Inside(*rect, cells.first_row, cells.first_column) &&
         Inside(*rect, cells.last_row, cells.last_column);
}

bool Skipped(const cel_reference_query_t& query, xls_sheet_t* sheet, int32_t row, int32_t column) {
  for (int k = 0; k < 2; ++k) {
    if (query.skip_sheet[k] != nullptr && query.skip_sheet[k] == sheet && Inside(query.skip[k], row, column)) return true;
  }
  return false;
}

// Whether a reference of the formula counts; a shared formula the cell uses is looked into once.
bool FormulaCounts(const xls_packed_expr_t* expr, xls_sheet_t* own, const cell_t& at,
                   const cel_reference_query_t& query, bool in_shared) {
  if (expr == nullptr || !xls_is_parsed_expr(expr) || expr->nodes == nullptr) return false;
  for (uint32_t i = 0; i < expr->count; ++i) {
    const xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_SHARED) {
      // The shared formula is resolved with the using cell's sheet and position, so its relative
      // references land where they do for that cell. Setting in_shared stops a second level from
      // being followed.
      if (!in_shared && node.shared != nullptr && FormulaCounts(&node.shared->expr, own, at, query, true)) return true;
      continue;
    }
    cel_reference_target_t target{};
    // The first reference that counts ends the scan, so a cell is listed once however many of its
    // references match.
    if (cel_reference_target(node, own, at, &target) && query.counts(target, query.context)) return true;
  }
  return false;
}

BrmResult FindInSheet(xls_sheet_t* sheet, xls_simple_array* out, const cel_reference_query_t& query) {
  cel_cell_cache_t* cells = xls_sheet_cell_info_array(sheet);
  if (cells == nullptr) return NO_ERROR;
  const uint32_t count = cel_cell_cache_count(cells);
  for (uint32_t i = 0; i < count; ++i) {
    BrmResult rc = NO_ERROR;
    auto_cell_t cell(cel_cell_cache_access(cells, i, &rc));
    // A missing cell without an error code still fails the search, so that a partial result is not
    // taken for a complete one.
    if (cell.get() == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    if (cell->value.kind != XLS_KIND_FORMULA) continue;
    const cell_t at{static_cast<int32_t>(cell->row), static_cast<int32_t>(cell->column)};
    if (Skipped(query, sheet, at.row, at.column)) continue;
    if (!FormulaCounts(&cell->value.formula.expr, sheet, at, query, false)) continue;
    const cel_reference_entry_t entry{sheet, static_cast<uint16_t>(cell->row), static_cast<uint16_t>(cell->column)};
    if ((rc = xls_simple_array_insert(out, out->count, &entry)) != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Context for the callback below; b may be null.
struct Rectangles {
  xls_sheet_t* sheet;
  const cell_rect_t* a;
  const cell_rect_t* b;
};

bool ReachesEitherRectangle(const cel_reference_target_t& target, const void* context) {
  const auto* r = static_cast<const Rectangles*>(context);
  // A range that lies partly in a and partly in b does not count, even if the two together cover
  // it.
  return target.sheet == r->sheet && (WhollyInside(r->a, target.cells) || WhollyInside(r->b, target.cells));
}

}  // namespace

bool cel_reference_target(const xls_expr_t& node, xls_sheet_t* own, const cell_t& at, cel_reference_target_t* out) {
  if (node.op == EXPR_OP_CELLREF) {
    const xls_cell_ref_t& ref = node.cellref;
    if (!RealSheet(ref.sheet)) return false;
    // Resolves a relative reference against the formula's cell.
    cell_t cell{};
    expr_abs_pos(&cell, &ref, &at);
    *out = cel_reference_target_t{ref.sheet != nullptr ? ref.sheet : own, {cell.row, cell.column, cell.row, cell.column}};
    return true;
  }
  if (node.op != EXPR_OP_CONSTANT || node.constant.kind != XLS_KIND_RANGE || node.constant.range == nullptr) return false;
  const xls_range_ref_t& range = *node.constant.range;
  if (!RealSheet(range.first.sheet) || !RealSheet(range.second.sheet)) return false;
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  range.expr_range_abs_rect(own, at, &first, &last, &out->cells);
  out->sheet = first;
  // A range over several sheets, such as Sheet1 to Sheet3, is turned down here after out has been
  // filled, so out has meaning only when the result is true.
  return first == last;
}

BrmResult cel_find_formula_cells(xls_file* wb, xls_simple_array* out, const cel_reference_query_t& query) {
  if (wb == nullptr || out == nullptr || query.counts == nullptr) return generalErrNULLPointer;
  *out = xls_simple_array{sizeof(cel_reference_entry_t), 0, 0, kEntryStep, nullptr};
  for (int32_t k = 0;; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, k);
    if (sheet == nullptr) break;
    if (xls_sheet_type(sheet) != 0) continue;  // only worksheets hold cells
    const BrmResult rc = FindInSheet(sheet, out, query);
    if (rc != NO_ERROR) {
      xls_simple_array_free(out);
      return rc;
    }
  }
  return NO_ERROR;
}

BrmResult cel_find_references(xls_file* wb, xls_simple_array* out, xls_sheet_t* sheet, const cell_rect_t* a,
                              const cell_rect_t* b) {
  if (wb == nullptr || out == nullptr || sheet == nullptr || a == nullptr) return generalErrNULLPointer;
  const Rectangles rectangles{sheet, a, b};
  // The query points at the local rectangles, which is enough because the search ends before this
  // function returns. With b null, the second skip sheet is null too, so the zeroed second
  // rectangle is not tested and cell 0, 0 is still searched.
  cel_reference_query_t query{ReachesEitherRectangle, &rectangles, {sheet, b != nullptr ? sheet : nullptr}, {*a, {}}};
  if (b != nullptr) query.skip[1] = *b;
  return cel_find_formula_cells(wb, out, query);
}
