// Series values of a chart read from its worksheet: which series formulas can be walked, the walk
// that caches their cell values in the series, and the two text forms of a chart's data range.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/model/XlsModel.h"

struct xls_locale;

// A refresh caches at most this many values per role: a whole-sheet or damaged series formula must
// not make it read millions of cells.
constexpr uint32_t kChartMaxCachedValues = 65536;

// Whether the sub-expression at node can serve as series data: references to existing sheets, and
// operators, functions, arrays and names over them. A null formula or node is not.
bool valid_ai_expression(const xls_packed_expr_t* formula, const xls_expr_t* node);

// Re-reads every series' cached Y, X and label values from the cells; charts of cached values only
// stay as they are.
BrmResult cel_chart_update_values(xls_sheet_t* sheet, cel_chart_t* chart);
// One cell value (every cell of a range value) appended to the series' data of the role; the label
// role makes it the series title.
BrmResult add_value_to_chart(xls_file* file, xls_sheet_t* sheet, cel_chart_t* chart, const xls_value_t* value,
                             cel_chart_series_t* series, uint16_t role);
BrmResult add_cell_ref_to_chart(xls_file* file, xls_sheet_t* sheet, cel_chart_t* chart, const xls_cell_ref_t* ref,
                                cel_chart_series_t* series, uint16_t role);
// Walks a series formula from node: constants and references are added for the role.
BrmResult xls_read_series_expr(cel_chart_t* chart, xls_sheet_t* sheet, const xls_packed_expr_t* formula,
                               const xls_expr_t* node, cel_chart_series_t* series, uint16_t role);

// Whether every cell of the stretch holds text (an empty stretch does).
bool cel_chart_use_column_as_titles(xls_sheet_t* sheet, uint32_t first_row, uint32_t last_row, uint32_t column,
                                    const xls_locale* locale);
bool cel_chart_use_row_as_titles(xls_sheet_t* sheet, uint32_t first_column, uint32_t last_column, uint32_t row,
                                 const xls_locale* locale);

// Range text typed by the user into a range; text that names no usable range leaves it unchanged.
BrmResult xls_parse_chart_rangeref(xls_sheet_t* sheet, xls_range_ref_t* range, const uint16_t* text);
// "=Sheet!A1:B2" for a range on one sheet, empty otherwise; capacity counts UTF-16 units with the
// terminator, and a text that does not fit gives generalErrInvalidParameter and an empty buffer.
BrmResult xls_printf_sheet_range(const xls_range_ref_t* range, uint16_t* text, uint32_t capacity);
