// The chart model: one chart's type, formats, axes and series with their formulas and cached
// values. Chart readers fill it and the renderer draws from it; it holds no records. Strings are
// NUL-terminated UCS-2 from the C allocator; arrays take their memory from the pool given to
// cel_chart_init, and series and axes stay where they are while their arrays grow.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/XlsArray.h"
#include "platform/core/RGBValue.h"

enum cel_chart_family : uint32_t {
  CHART_FAMILY_PIE = 0,
  CHART_FAMILY_BAR = 1,
  CHART_FAMILY_SCATTER = 2,
  CHART_FAMILY_LINE = 3,
  CHART_FAMILY_AREA = 4,
};

enum cel_chart_value_role_t : uint16_t {
  CHART_ROLE_Y = 0,
  CHART_ROLE_X = 1,
  CHART_ROLE_LABEL = 2,
  CHART_ROLE_BUBBLE = 3,
};

enum cel_chart_axis_type_t : uint32_t {
  CHART_AXIS_CATEGORY = 0,
  CHART_AXIS_VALUE = 1,
  CHART_AXIS_SERIES = 2,
};

// Chart flags.
constexpr uint8_t CHART_STACKED = 0x01;
constexpr uint8_t CHART_PERCENT = 0x02;
constexpr uint8_t CHART_3D = 0x04;
constexpr uint8_t CHART_HORIZONTAL = 0x08;
constexpr uint8_t CHART_HILO = 0x10;
constexpr uint8_t CHART_VARY_COLOURS = 0x20;

constexpr uint16_t kChartWholeSeries = 0xFFFF;

struct cel_chart_area_format_t {
  uint16_t pattern;
  uint32_t fill;  // 0 none, 1 automatic, 2 solid
  DRGBValue fore;
  DRGBValue back;
  uint16_t point;
  uint8_t format_flags;  // bit 0 automatic
};

struct cel_chart_line_format_t {
  uint16_t weight;  // 0 hairline, 1 narrow, 2 medium, 3 wide
  uint16_t pattern;
  DRGBValue colour;
  uint16_t point;
  uint8_t format_flags;  // bit 0 automatic
};

struct cel_chart_marker_format_t {
  uint32_t symbol;
  uint32_t size;
  uint8_t automatic;
  uint16_t point;
  DRGBValue fore;
  DRGBValue back;
  uint8_t format_flags;
};

struct cel_chart_text_t {
  DRGBValue colour;
  uint16_t* text;
  uint32_t halign;
  uint16_t text_flags;
  uint8_t has_formula;
  xls_packed_expr_t formula;
};

struct cel_chart_data_t {
  uint16_t role;
  xls_array values;  // xls_basic_value_t, owned with their texts
};

struct cel_chart_series_t {
  uint32_t index;
  xls_array area_formats;
  xls_array line_formats;
  xls_array marker_formats;
  uint32_t show_lines;
  uint8_t legend_flags;  // bit 0 deleted
  xls_array data;        // cel_chart_data_t
  cel_chart_text_t title;
  xls_packed_expr_t y_formula;
  xls_packed_expr_t label_formula;
  xls_packed_expr_t x_formula;
  xls_packed_expr_t bubble_formula;
  uint8_t text_categories;
  uint8_t has_y_formula;
  uint8_t has_x_formula;
  uint8_t has_label_formula;
  uint8_t has_bubble_formula;
};

// Axis flags.
constexpr uint8_t AXIS_MAJOR_GRID = 0x01;
constexpr uint8_t AXIS_MINOR_GRID = 0x02;
constexpr uint8_t AXIS_LINE = 0x04;
constexpr uint8_t AXIS_AUTO_MIN = 0x01;
constexpr uint8_t AXIS_AUTO_MAX = 0x02;
constexpr uint8_t AXIS_AUTO_MINOR = 0x04;
constexpr uint8_t AXIS_AUTO_MAJOR = 0x08;
constexpr uint8_t AXIS_AUTO_CROSS = 0x10;
constexpr uint8_t AXIS_LOG = 0x20;
constexpr uint8_t AXIS_REVERSED = 0x40;

struct cel_chart_axis_t {
  uint32_t type;
  uint8_t show;
  cel_chart_line_format_t line;
  uint8_t scale_flags;
  double min;
  double max;
  double minor_unit;
  double major_unit;
  double cross_value;
  uint8_t tick_flags;
  cel_chart_text_t title;
  uint32_t value_kind;
  uint16_t* number_format;
};

struct cel_chart_anchor_t {
  uint32_t kind;
  uint32_t words[8];
};

struct cel_chart_t {
  uint32_t family;
  int16_t overlap;
  int16_t gap;
  uint16_t pie_flags;
  uint16_t pie_explode;
  cel_chart_area_format_t plot_area;
  cel_chart_line_format_t plot_frame;
  cel_chart_area_format_t legend_area;
  cel_chart_line_format_t legend_frame;
  uint8_t has_drop_bars;
  uint16_t drop_bar_gap;
  cel_chart_area_format_t drop_bar_area;
  cel_chart_line_format_t drop_bar_frame;
  uint16_t rotation;
  uint16_t elevation;
  uint16_t distance;
  uint16_t height_percent;
  uint16_t depth_percent;
  uint16_t depth_gap;
  uint8_t view_flags;
  cel_chart_line_format_t hilo_line;
  cel_chart_line_format_t series_line;
  cel_chart_area_format_t series_area;
  cel_chart_marker_format_t series_marker;
  uint8_t flags;
  xls_sheet_t* sheet;
  xls_array axes;    // cel_chart_axis_t
  xls_array series;  // cel_chart_series_t
  cel_chart_text_t title;
  uint32_t blanks_as;
  cel_chart_area_format_t chart_area;
  cel_chart_anchor_t anchor;
  brm_mem memory;  // the pool's callbacks every array of the chart uses
};

// Empties the chart and sets up its arrays over the pool's memory.
void cel_chart_init(cel_chart_t* chart, const xls_pool* pool);
// Frees everything the chart owns and leaves it empty; returns 0.
BrmResult xls_free_chart(cel_chart_t* chart);

uint32_t cel_chart_series_count(const cel_chart_t* chart);
cel_chart_series_t* cel_chart_series_at(const cel_chart_t* chart, uint32_t n);
uint32_t cel_chart_axis_count(const cel_chart_t* chart);
cel_chart_axis_t* cel_chart_axis_at(const cel_chart_t* chart, uint32_t n);

// A new empty series or axis at the end (the axis with the template settings); null without memory.
cel_chart_series_t* cel_chart_add_series(cel_chart_t* chart);
cel_chart_axis_t* cel_chart_add_axis(cel_chart_t* chart, uint32_t type);
// The first axis of a kind whose show flags share a bit with mask (any axis of the kind for 0).
cel_chart_axis_t* find_axis_from_type(const cel_chart_t* chart, uint32_t type, uint8_t mask);

cel_chart_data_t* add_data_role(cel_chart_series_t* series, uint16_t role);
cel_chart_data_t* find_data_from_role(const cel_chart_series_t* series, uint16_t role);
// Appends a copy of the value (the text is copied).
BrmResult cel_chart_data_append(cel_chart_data_t* data, const xls_basic_value_t* value);

// Per-point formats: the whole-series one (point 0xFFFF) stays first.
BrmResult cel_chart_add_area_format_to_series(cel_chart_series_t* series, const cel_chart_area_format_t* format);
BrmResult cel_chart_add_line_format_to_series(cel_chart_series_t* series, const cel_chart_line_format_t* format);
BrmResult cel_chart_add_marker_format_to_series(cel_chart_series_t* series, const cel_chart_marker_format_t* format);
