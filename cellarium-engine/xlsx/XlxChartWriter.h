// Chart parts written from the chart model: a whole part for a chart the engine made, and the
// pieces (group settings, series, axes, texts, cached points) that rewriting an old part also
// writes. Every element's children come in the order the chart schema sets, since strict readers
// refuse a chart part whose children stand in another order.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/util/StringBuilder.h"

struct cel_xlx_writer_t;
struct cel_zfile_ident_t;
struct xls_file;

// Axis filter of cel_xlx_write_chart_axes: every axis.
constexpr uint32_t kXlxAllAxes = 3;

// The chart part writer of the package writer: the chart whose number the writer context holds,
// written from the model when it is new, else from its old part, refreshed or rebuilt. A chart whose
// part cannot be parsed or refreshed is carried over as it was: a save never fails for it.
BrmResult cel_xlx_write_chart_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// After a save: charts written from the model take their part names, and every written chart counts
// as read again.
BrmResult cel_xlx_adopt_chart_parts(cel_xlx_writer_t* writer, xls_file* wb);

// The whole part of a new chart, from the declaration to the end of c:chartSpace.
BrmResult cel_xlx_write_new_chart(string_builder_t* b, const cel_chart_t* chart, bool dates_1904);

// The group element of the model's family and flags ("c:barChart", "c:line3DChart", ...); null for
// a family that has none.
const char* cel_xlx_chart_group_element(const cel_chart_t* chart);
// The settings that precede the series: c:barDir, c:grouping, c:varyColors (a scatter chart's
// c:scatterStyle, which comes first, is the caller's).
BrmResult cel_xlx_write_chart_group_settings(string_builder_t* b, const cel_chart_t* chart);
// What follows the series of a bar group: c:gapWidth, then c:overlap of 2-D bars (100 when stacked).
BrmResult cel_xlx_write_bar_spacing(string_builder_t* b, const cel_chart_t* chart);
// c:hiLowLines and c:upDownBars (c:gapWidth first) of a stock chart, each when the model has them
// and the caller has not copied old ones.
BrmResult cel_xlx_write_stock_lines(string_builder_t* b, const cel_chart_t* chart, bool hi_low, bool up_down);
BrmResult cel_xlx_write_axis_id(string_builder_t* b, uint32_t id);
// One c:axId per model axis (kind + 1), and c:axId 0 for the depth of a 3-D chart that is not a pie.
BrmResult cel_xlx_write_axis_ids(string_builder_t* b, const cel_chart_t* chart);
// The axis elements of the kind (0, 1, or kXlxAllAxes), each with one c:crossAx.
BrmResult cel_xlx_write_chart_axes(string_builder_t* b, const cel_chart_t* chart, uint32_t kind);
// Series n..count-1 of the model in index order (with their formats in stock charts).
BrmResult cel_xlx_write_chart_series_list(string_builder_t* b, const cel_chart_t* chart, uint32_t from);
BrmResult cel_xlx_write_chart_series(string_builder_t* b, const cel_chart_t* chart, const cel_chart_series_t* series,
                                     uint32_t order, bool formats);
// c:spPr and c:marker of a series from its first formats (the whole-series ones), each where the
// model has one.
BrmResult cel_xlx_write_series_formats(string_builder_t* b, const cel_chart_series_t* series);
// One role element's reference (c:numRef or c:strRef with its cache) from the model's formula and
// cached values.
BrmResult cel_xlx_write_series_reference(string_builder_t* b, const cel_chart_t* chart,
                                         const cel_chart_series_t* series, uint16_t role);
BrmResult cel_xlx_write_cached_point(string_builder_t* b, uint32_t index, const xls_basic_value_t* value, bool text);
// A title (wrapper set: c:title) or a series name as c:tx; nothing for a text without text and formula.
BrmResult cel_xlx_write_chart_text(string_builder_t* b, const cel_chart_t* chart, const cel_chart_text_t* text,
                                   bool wrapper);
// c:tx with rich text, one paragraph per line, then c:layout.
BrmResult cel_xlx_write_rich_text(string_builder_t* b, const uint16_t* text);
// One a:p holding count UTF-16 units of text.
BrmResult cel_xlx_write_rich_paragraph(string_builder_t* b, const uint16_t* text, uint32_t count);
// The formula's text as the package keeps it (no leading '='), escaped; false when it has none.
BrmResult cel_xlx_write_formula_text(string_builder_t* b, const cel_chart_t* chart, const xls_packed_expr_t* formula);
