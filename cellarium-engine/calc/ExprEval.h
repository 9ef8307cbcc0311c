// The evaluator of formula trees, and the range operations the worksheet functions use to reach the
// cells of a range argument. Referenced cells are read as they stand through the environment's
// read_cell; putting formulas in the right order is the dependency tracker's task.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/RecalcEnv.h"

// Evaluation flag: an empty result of a constant, reference, name, call or sub-expression stays empty
// instead of becoming the integer 0. Other bits are passed down unchanged.
constexpr uint32_t EXPR_EVAL_KEEP_EMPTY = 0x0001;
// Evaluation flag: the formula is an array formula. An operand of an operator that is a range stays
// whole (an array of its cells); without the flag it is the cell the range shares with the formula's
// row or column (#VALUE! when there is none), as is a whole formula's range result.
constexpr uint32_t EXPR_EVAL_ARRAY = 0x0002;

// Bounds of the recursion: nested nodes of one evaluation, and names entered inside names.
constexpr uint32_t kExprEvalMaxDepth = 512;
constexpr uint32_t kExprEvalMaxNameDepth = 64;

// Evaluates one node of packed into result (owned by the caller, empty on entry). Spreadsheet errors
// are values in result; the return is 0 or a failure of memory or of reading a cell, which ends the
// whole evaluation.
BrmResult expr_eval_node(xls_recalc_env* env, const xls_packed_expr_t* packed, const xls_expr_t* node,
                         xls_value_t* result, uint32_t flags);

// Evaluates the formula that value holds and stores the result as its cached result. Does nothing
// for a value that is no formula or whose formula is kept as unparsed text. On failure the old cached
// result stays.
BrmResult expr_recalc(xls_recalc_env* env, xls_value_t* value);
// The same for a formula the caller has screened already: one that refers into another workbook
// never comes here, so the walk through its names and shared formula looking for such references is
// left out. Array formulas still keep their stored results.
BrmResult expr_recalc_screened(xls_recalc_env* env, xls_value_t* value);

// A new array (freed with xls_free_value_array) in which every range value of values is replaced by
// the values of its cells, sheet by sheet, row by row; other values are copied.
BrmResult xls_expr_range_resolv(xls_recalc_env* env, const xls_value_t* values, int count, xls_value_t** out,
                                int* out_count);

// The value of the cell at a 0-based column and row index inside range (empty for a missing cell).
// The column index runs on across the sheets of a 3-D range. sdmErrValue for an index outside the
// range, sdmErrRef for a range on a deleted sheet.
BrmResult xls_get_value_from_range_by_row_col(xls_value_t* cell, const xls_range_ref_t* range, int32_t column_index,
                                              int32_t row_index, xls_recalc_env* env);

// The implicit intersection of a one-column range with the formula's row.
BrmResult xls_get_value_in_range(xls_value_t* error, xls_value_t* cell, const xls_range_ref_t* range,
                                 xls_recalc_env* env);

// The number of sheets from first to last in workbook order (1 when they are the same sheet), 0 when
// last does not follow first.
int32_t xls_range_sheet_count(const xls_recalc_env* env, xls_sheet_t* first, xls_sheet_t* last);
// The sheet steps sheets after sheet, or null past the last.
xls_sheet_t* xls_range_sheet_after(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t steps);
