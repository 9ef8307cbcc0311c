#include "cellarium-engine/xlsx-model/ArrayFormulas.h"

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaGroups.h"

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
