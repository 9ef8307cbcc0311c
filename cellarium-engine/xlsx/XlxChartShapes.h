// The formatting elements of a DrawingML chart part read into the chart model: shape properties
// (fill and outline), the colour elements of a fill, gradient stops, series markers and chart
// texts. Each reader starts with the walker on its element's start tag and ends on its end tag.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ParserWorkbook.h"
#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/xlsx/XlxWalk.h"

// What a chart part's element readers share: the tokenizer position, the sheet formulas are read
// against (null for a chart read without a workbook) and the colour callbacks (may be null).
struct cel_xlx_chart_reader_t {
  cel_xlx_walker w;
  xls_sheet_t* sheet;
  xls_parser_workbook book;
  const cel_chart_callbacks* callbacks;
};

// Line patterns the shape properties give: solid, dash, dot, dash-dot, and none.
constexpr uint16_t kXlxLineSolid = 0;
constexpr uint16_t kXlxLineDash = 1;
constexpr uint16_t kXlxLineDot = 2;
constexpr uint16_t kXlxLineDashDot = 3;
constexpr uint16_t kXlxLineNone = 5;

// What an element leaves out is automatic: a fill without a fill element, an outline whose a:ln
// names no fill of its own (as openpyxl writes a dash style alone).
struct cel_xlx_shape_properties_t {
  bool fill_given;         // a solid, gradient or no fill was named
  bool fill;               // a solid or gradient fill (off for none)
  DRGBValue fill_colour;   // starts with all four bytes 255
  bool line_given;         // the outline names a solid, gradient or no fill
  uint16_t line_pattern;   // kXlxLine*
  DRGBValue line_colour;   // starts with all four bytes 0
  bool dash_given;         // an outline without a fill of its own names a dash style: line_pattern
};

// c:spPr into the record.
BrmResult cel_xlx_read_shape_properties(cel_xlx_chart_reader_t* r, cel_xlx_shape_properties_t* out);
// The record into a line format, an area format or both (either may be null): what it names is set
// and no longer automatic; what it leaves out stays as the format had it. A dash style alone keeps
// the colour automatic and the dash (CHART_FORMAT_OWN_PATTERN).
void cel_xlx_apply_shape_properties(cel_chart_line_format_t* line, cel_chart_area_format_t* area,
                                    const cel_xlx_shape_properties_t& properties);
// The colour element inside the enclosing element (a:solidFill, a:gs) whose start tag the walker
// holds, up to that element's end.
BrmResult cel_xlx_read_drawing_color(cel_xlx_chart_reader_t* r, DRGBValue* out);
// a:gsLst as one colour: the stop at 0, blended half and half with the stop furthest along.
BrmResult cel_xlx_read_gradient_color(cel_xlx_chart_reader_t* r, DRGBValue* out);
// c:marker; the caller sets the marker's point first.
BrmResult cel_xlx_read_marker(cel_xlx_chart_reader_t* r, cel_chart_marker_format_t* out);
// c:title (or a series' c:tx) into a chart text: the cached text of a cell reference with its
// formula, or the paragraphs of rich text (one line each) with the colour of the first run.
BrmResult cel_xlx_read_chart_text(cel_xlx_chart_reader_t* r, cel_chart_text_t* out);

// The text of a cell reference (a title's or series name's c:strRef, or a series name's c:v): the
// last c:v met at any depth, line breaks folded, and the formula of its c:f.
BrmResult cel_xlx_read_cell_text(cel_xlx_chart_reader_t* r, cel_chart_text_t* out);

// A formula of the part (no leading '=') parsed against the reader's sheet; *valid tells whether
// it parsed. A formula that does not parse leaves out empty.
BrmResult cel_xlx_parse_chart_formula(cel_xlx_chart_reader_t* r, const char* utf8, xls_packed_expr_t* out,
                                      uint8_t* valid);
// The decoded text of the element whose start tag the walker holds, carriage returns dropped and,
// with fold, line feeds turned into blanks.
BrmResult cel_xlx_chart_element_text(cel_xlx_chart_reader_t* r, string_builder_t* out, bool fold);
