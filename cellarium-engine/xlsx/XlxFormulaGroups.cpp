#include "cellarium-engine/xlsx/XlxFormulaGroups.h"

#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

const xls_shared_expr* GroupOf(const xls_cell_t* cell) {
  if (!expr_is_shared_formula_or_array(&cell->value)) return nullptr;
  return expr_shared_expr_from_val(&cell->value);
}

// A member left of the master lies outside the range the master names: the package's readers
// place shared members by their offset from the master, so such a cell keeps its own formula. (An
// array is a rectangle whose first cell in row order is its top-left corner.)
bool Outside(const cel_xlx_formula_group& group, const xls_cell_t* cell) {
  return cell->column < group.first_column;
}

void Add(cel_xlx_formula_groups* out, const xls_shared_expr* shared, const xls_cell_t* cell) {
  auto found = out->groups.find(shared);
  if (found == out->groups.end()) {
    cel_xlx_formula_group group{cell->column, cell->row, cell->column, cell->row, 0, 1, false, false};
    group.array = (shared->flags & XLS_SHARED_IS_ARRAY) != 0;
    out->groups.emplace(shared, group);
    return;
  }
  cel_xlx_formula_group& group = found->second;
  if (Outside(group, cell)) return;
  if (cell->column > group.last_column) group.last_column = cell->column;
  if (cell->row > group.last_row) group.last_row = cell->row;
  ++group.members;
}

}  // namespace

BrmResult cel_xlx_collect_formula_groups(cel_sheet_cache_t* sheet, cel_xlx_formula_groups* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  out->groups.clear();
  out->next_index = 0;
  const uint32_t count = cel_cell_cache_count(&sheet->cells);
  for (uint32_t k = 0; k < count; ++k) {
    BrmResult rc = NO_ERROR;
    xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, k, &rc);
    if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    const xls_shared_expr* shared = GroupOf(cell);
    if (shared != nullptr) Add(out, shared, cell);
    cel_cell_cache_release(cell);
  }
  // A shared group of one cell is an ordinary formula.
  for (auto& [shared, group] : out->groups) {
    if (!group.array && group.members < 2) group.whole = true;
  }
  return NO_ERROR;
}

cel_xlx_formula_role cel_xlx_formula_role_of(cel_xlx_formula_groups* groups, const xls_cell_t* cell,
                                             cel_xlx_formula_group** group) {
  *group = nullptr;
  const xls_shared_expr* shared = GroupOf(cell);
  auto found = shared != nullptr ? groups->groups.find(shared) : groups->groups.end();
  if (found == groups->groups.end()) return cel_xlx_formula_whole;
  cel_xlx_formula_group& g = found->second;
  if (g.whole || Outside(g, cell)) return cel_xlx_formula_whole;
  *group = &g;
  const bool first = cell->column == g.first_column && cell->row == g.first_row;
  if (g.array) return first ? cel_xlx_formula_master : cel_xlx_formula_array_member;
  return first ? cel_xlx_formula_master : cel_xlx_formula_member;
}
