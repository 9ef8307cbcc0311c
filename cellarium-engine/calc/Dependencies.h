// The recalculation chain of a workbook: its parsed formula cells in one list threaded through the
// cells' dependency links, every formula after the formulas it refers to; and every other cell that
// formulas refer to linked to its first parent. Cells on a cycle stay out of the chain and keep their
// cached results.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/DepStore.h"
#include "cellarium-engine/util/XlsSimpleArray.h"

struct xls_locale;
class dep_recent_cells;
class dep_shared_refs;

// An entry of the scratch list, kept in ascending order of sheet pointer, row and column.
struct xls_cell_ptr {
  xls_sheet_t* sheet;
  int32_t row;
  int32_t column;
  uint32_t position;
};

constexpr uint32_t kDepScratchStep = 300;
// A formula cell found in no chain while the workbook lists cells on cycles.
constexpr BrmResult kDepErrUnsupportedCell = 0x07371717;

struct dep_global_t {
  dep_store_t store;
  xls_sheet_t* head_sheet;
  int32_t head_position;  // -1 when the chain is empty
  xls_simple_array scratch;  // of xls_cell_ptr
};

int dep_compare_cell_ptr(const void* element, const void* key);

// Appends entry to a list of T; the common case, room left, is a plain store.
template <typename T>
BrmResult dep_append(xls_simple_array* list, const T& entry) {
  if (list->count < list->capacity && list->element_size == sizeof(T)) {
    static_cast<T*>(list->data)[list->count++] = entry;
    return NO_ERROR;
  }
  return xls_simple_array_insert(list, list->count, &entry);
}

void dep_init_globals(const dep_store_t* store, dep_global_t* global);
void dep_destroy_globals(dep_global_t* global);
void dep_clear_cell_list(dep_global_t* global);

// Builds the chain from scratch. 0, generalErrMemoryError, or generalErrUnknownError for inconsistent data.
BrmResult dep_init_master(dep_global_t* global);
// Puts a new parsed formula cell into the chain after the last chain formula among its precedents.
BrmResult dep_insert_expression_into_list(dep_global_t* global, xls_sheet_t* sheet, uint32_t position);
// Takes a formula cell out of the chain and relinks the cells whose first parent it was.
BrmResult dep_remove_expression_from_list(dep_global_t* global, xls_sheet_t* sheet, uint32_t position);
// Links a non-formula cell to the first chain formula that refers to it (or to none).
BrmResult dep_link_cell_to_first_parent_expr(dep_global_t* global, xls_sheet_t* sheet, uint32_t position);
// Whether formula, written at (sheet, row, column), would close a cycle, and whether inserting it
// would break the chain's order (the caller then rebuilds the chain).
BrmResult dep_check_for_circle(dep_global_t* global, xls_sheet_t* sheet, int32_t row, int32_t column,
                               const xls_value_t* formula, int* circular, int* reorder);
// Evaluates the cell when it is a parsed formula, then every formula that depends on it, in chain order.
// suggested_format (may be null) receives the suggested number format of the first evaluation.
BrmResult dep_recalc(dep_global_t* global, xls_sheet_t* sheet, uint32_t position, unsigned short** suggested_format,
                     const xls_locale* locale);
// Evaluates every formula of the chain from the head.
BrmResult dep_recalc_all_expressions(dep_global_t* global, const xls_locale* locale);
// The same, except that formulas for which keep answers true keep their stored results; keep gets
// the context with each formula. keep must answer true for every formula that refers into another
// workbook (or through a name, shared formula or array it uses): the recalculation trusts it and does
// not look for such references again.
typedef bool (*dep_keep_result_fn)(void* context, const xls_packed_expr_t* formula);
BrmResult dep_recalc_all_expressions(dep_global_t* global, const xls_locale* locale, dep_keep_result_fn keep,
                                     void* context);
// Follows cells inserted into (delta +1) or removed from (delta -1) a sheet's cache at position from.
BrmResult dep_shift_indices(dep_global_t* global, xls_sheet_t* sheet, uint32_t from, int32_t delta);
// Takes the sheet's formulas out of the chain and relinks the cells of other sheets that named it.
BrmResult dep_delete_sheet(dep_global_t* global, xls_sheet_t* sheet);

// Reference tests; rule applies the ignore-for-circular rule of functions such as ROW.
bool dep_expr_refers_to_cell(const dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* base_sheet,
                             cell_t base, xls_sheet_t* target_sheet, cell_t target, bool rule);
bool dep_expr_refers_to_list(const dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* base_sheet,
                             cell_t base, const xls_simple_array* list);
// Collects into the scratch list the existing cells the formula at (sheet, base) refers to.
BrmResult dep_collect_precedents(dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* sheet,
                                 cell_t base);
// The same, and whether the formula refers to its own cell as dep_expr_refers_to_cell answers with
// the ignore-for-circular rule; one walk serves both when the chain is built. Cells among the recent
// keys (may be null) are placed from them without asking the store; a shared formula's references
// come from what shared (may be null) remembers of its tree.
BrmResult dep_collect_precedents(dep_global_t* global, const xls_packed_expr_t* formula, xls_sheet_t* sheet,
                                 cell_t base, bool* refers_to_self, const dep_recent_cells* recent,
                                 dep_shared_refs* shared);
