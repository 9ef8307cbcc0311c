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
  // Surfaces (3-D, or seen from above as a contour chart) are drawn but not edited: the chart types
  // of the commands have none. 5 stays the family of the types that are neither drawn nor edited.
  CHART_FAMILY_SURFACE = 6,
};
constexpr uint32_t kChartFamilyNotDrawn = 5;

enum cel_chart_value_role_t : uint16_t {
  CHART_ROLE_Y = 0,
  CHART_ROLE_X = 1,
  CHART_ROLE_LABEL = 2,
  CHART_ROLE_BUBBLE = 3,
  CHART_ROLE_Y_PLUS = 4,
  CHART_ROLE_X_PLUS = 5,
  CHART_ROLE_Y_MINUS = 6,
  CHART_ROLE_X_MINUS = 7,
};

// The chart types of the C interface and the chart commands.
enum cel_chart_type_t : uint32_t {
  CHART_TYPE_PIE = 0,
  CHART_TYPE_PIE_3D = 1,
  CHART_TYPE_COLUMN = 2,
  CHART_TYPE_COLUMN_3D = 3,
  CHART_TYPE_STACKED_COLUMN = 4,
  CHART_TYPE_STACKED_COLUMN_3D = 5,
  CHART_TYPE_PERCENT_COLUMN = 6,
  CHART_TYPE_PERCENT_COLUMN_3D = 7,
  CHART_TYPE_BAR = 8,
  CHART_TYPE_BAR_3D = 9,
  CHART_TYPE_STACKED_BAR = 10,
  CHART_TYPE_STACKED_BAR_3D = 11,
  CHART_TYPE_PERCENT_BAR = 12,
  CHART_TYPE_PERCENT_BAR_3D = 13,
  CHART_TYPE_LINE = 14,
  CHART_TYPE_STACKED_LINE = 15,
  CHART_TYPE_HIGH_LOW_CLOSE = 16,
  CHART_TYPE_OPEN_HIGH_LOW_CLOSE = 17,
  CHART_TYPE_SCATTER = 18,
  CHART_TYPE_COUNT = 19,
};

// Each series is a row (0) or a column (1) of the data range.
enum cel_chart_series_direction_t : uint32_t {
  CHART_SERIES_IN_ROWS = 0,
  CHART_SERIES_IN_COLUMNS = 1,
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
constexpr uint8_t CHART_CACHED_ONLY = 0x40;  // values are never re-read from cells (no worksheet behind them)

// Format flags: the renderer picks the colour; the format was added by a chart style (markers keep
// their style bit in bit 0).
constexpr uint8_t CHART_FORMAT_AUTOMATIC = 0x01;
constexpr uint8_t CHART_FORMAT_STYLE = 0x02;
// A line format of automatic colour whose pattern (a dash style) is its own all the same.
constexpr uint8_t CHART_FORMAT_OWN_PATTERN = 0x04;
constexpr uint8_t CHART_MARKER_STYLE = 0x01;
// A marker whose symbol and size are set but whose colours are automatic (its series' line colour).
constexpr uint8_t CHART_MARKER_AUTOMATIC_COLOURS = 0x02;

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
  xls_packed_expr_t y_minus_formula;
  xls_packed_expr_t y_plus_formula;
  xls_packed_expr_t x_minus_formula;
  xls_packed_expr_t x_plus_formula;
  uint8_t text_categories;
  // The flags stand in another order than the formulas: X values second.
  uint8_t has_y_formula;
  uint8_t has_x_formula;
  uint8_t has_label_formula;
  uint8_t has_bubble_formula;
  uint8_t has_y_minus_formula;
  uint8_t has_y_plus_formula;
  uint8_t has_x_minus_formula;
  uint8_t has_x_plus_formula;
  uint8_t group;  // its chart group (cel_chart_t::groups) in a combination chart, else 0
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

// An axis's tick flag: the axis shows its labels.
constexpr uint8_t kChartTickLabels = 0x10;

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
  uint8_t tick_flags;  // kChartTickLabels and the tick marks
  cel_chart_text_t title;
  uint32_t value_kind;
  uint16_t* number_format;
  uint8_t secondary;  // the axis of the groups plotted against the far side of the plot
};

// One chart group of a combination chart (bars and lines in one plot): its own type and the axes
// it is plotted against. The chart's family and flags stay those of the whole chart (the last
// group's family, every group's other flags), which writers and the chart commands use.
struct cel_chart_group_t {
  uint32_t family;
  uint8_t flags;  // stacked, percent, 3-D, horizontal, high-low lines, vary colours
  int16_t gap;
  int16_t overlap;
  uint8_t secondary;  // plotted against the secondary axes
};

// Groups beyond these share the last one.
constexpr uint32_t kChartGroupLimit = 8;

// A surface's bands (one per major unit of the value axis) beyond these share the last one's colour.
constexpr uint32_t kChartBandLimit = 32;

// The whole of a group's width or height, in the shares a grouped chart's edges are given in.
constexpr int32_t kChartShareWhole = 1000000;

struct cel_chart_anchor_t {
  uint32_t kind;
  uint32_t words[8];
  // A chart inside a group of shapes in a two-cell anchor: the group's anchor (its corners as in
  // words), and the chart's left, top, right and bottom edges as shares of the group's width and
  // height (kChartShareWhole the whole). The group stretches with its cells; the chart with it.
  uint8_t grouped;
  uint32_t group_words[8];
  int32_t shares[4];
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
  // The plot's chart groups when it has more than one (a combination chart); 0 or 1 otherwise.
  uint32_t group_count;
  cel_chart_group_t groups[kChartGroupLimit];
  uint8_t wireframe;  // a surface drawn as lines only, without filled faces
  // The fills a file gives a surface's bands, band 0 the lowest: a solid fill not automatic is
  // drawn in its colour, any other band in the automatic colour of its number.
  cel_chart_area_format_t bands[kChartBandLimit];
};

// The chart group whose type a combination chart reports and a description of it tells: the last
// one of the chart's family; null for a chart of one group.
const cel_chart_group_t* cel_chart_described_group(const cel_chart_t* chart);
// The chart group a description names by its index: that group of a combination chart when it has
// it, else the described group (any index out of range, -1 among them); null for one group.
const cel_chart_group_t* cel_chart_named_group(const cel_chart_t* chart, int32_t group);
// The index of a combination chart's described group; 0 for a chart of one group.
int32_t cel_chart_described_group_index(const cel_chart_t* chart);
// The axis of a kind whose show flags share a bit with mask (any for 0) that the named group is
// plotted against: a secondary group's own axis of the kind where it has one, else the chart's first
// (a secondary line group shares the columns' category axis). Descriptions and edits of the axis
// titles go through it, so both reach the same axes.
cel_chart_axis_t* cel_chart_described_axis(const cel_chart_t* chart, int32_t group, uint32_t type, uint8_t mask);

// Type predicates of cel_chart_type_t; unknown types are pies with no flags.
uint32_t cel_chart_type_to_chart_family(uint32_t type);
bool cel_chart_type_is_stacked(uint32_t type);
bool cel_chart_type_is_horizontal(uint32_t type);
bool cel_chart_type_is_percentage(uint32_t type);
bool cel_chart_type_is_3d(uint32_t type);
// 1 high-low-close, 2 open-high-low-close, else 0.
uint8_t cel_chart_type_stock_chart(uint32_t type);

// Empties the chart, sets up its arrays over the pool's memory and gives it the defaults: white plot
// area, automatic series line, area (filled) and marker.
void cel_chart_init(cel_chart_t* chart, const xls_pool* pool);
// Frees everything the chart owns and leaves it empty; returns 0.
BrmResult xls_free_chart(cel_chart_t* chart);
// A series record cleared, its arrays over the memory; and freed (its title, formulas, values, arrays).
void cel_chart_series_init(cel_chart_series_t* series, brm_mem* memory);
void cel_chart_series_free(cel_chart_series_t* series);
// An axis record with the defaults (axis line shown, narrow and automatic; automatic scale; major
// ticks outside with labels); and freed.
void cel_chart_axis_init(cel_chart_axis_t* axis, uint32_t type);
void cel_chart_axis_free(cel_chart_axis_t* axis);
// Frees the text and its formula; returns 0.
BrmResult cel_chart_free_text(cel_chart_text_t* text);

uint32_t cel_chart_series_count(const cel_chart_t* chart);
cel_chart_series_t* cel_chart_series_at(const cel_chart_t* chart, uint32_t n);
uint32_t cel_chart_axis_count(const cel_chart_t* chart);
cel_chart_axis_t* cel_chart_axis_at(const cel_chart_t* chart, uint32_t n);

// A new empty series or axis at the end (the axis with the template settings); null without memory.
cel_chart_series_t* cel_chart_add_series(cel_chart_t* chart);
cel_chart_axis_t* cel_chart_add_axis(cel_chart_t* chart, uint32_t type);
// The first axis of a kind whose show flags share a bit with mask (any axis of the kind for 0).
cel_chart_axis_t* find_axis_from_type(const cel_chart_t* chart, uint32_t type, uint8_t mask);

// The first series of that index, the first axis of that type; null when there is none.
cel_chart_series_t* cel_chart_get_series(const cel_chart_t* chart, uint32_t index);
cel_chart_axis_t* cel_chart_get_axis(const cel_chart_t* chart, uint32_t type);
// The formula of the Y, X or label role when the series has it, else null.
xls_packed_expr_t* cel_chart_get_series_expr(cel_chart_series_t* series, uint16_t role);

cel_chart_data_t* add_data_role(cel_chart_series_t* series, uint16_t role);
// Drops the role's cached values (for the label role the title's text; its formula stays).
void erase_series_contents(cel_chart_t* chart, cel_chart_series_t* series, uint16_t role);
cel_chart_data_t* find_data_from_role(const cel_chart_series_t* series, uint16_t role);
// Appends a copy of the value (the text is copied).
BrmResult cel_chart_data_append(cel_chart_data_t* data, const xls_basic_value_t* value);

// Per-point formats: the whole-series one (point 0xFFFF) stays first.
BrmResult cel_chart_add_area_format_to_series(cel_chart_series_t* series, const cel_chart_area_format_t* format);
BrmResult cel_chart_add_line_format_to_series(cel_chart_series_t* series, const cel_chart_line_format_t* format);
BrmResult cel_chart_add_marker_format_to_series(cel_chart_series_t* series, const cel_chart_marker_format_t* format);
// The format of one point: the point's own, else the series' first (its whole-series one when it has
// one), else the chart's default.
const cel_chart_area_format_t* cel_chart_series_area_format(const cel_chart_t* chart, const cel_chart_series_t* series,
                                                            uint16_t point);
const cel_chart_line_format_t* cel_chart_series_line_format(const cel_chart_t* chart, const cel_chart_series_t* series,
                                                            uint16_t point);
const cel_chart_marker_format_t* cel_chart_series_marker_format(const cel_chart_t* chart,
                                                                const cel_chart_series_t* series, uint16_t point);
// Inserts the source's elements, in order, in front of the target's; arrays of different element
// sizes give 0x073700FF.
BrmResult cel_chart_copy_array(xls_array* target, const xls_array* source);

// Columns of the range for series in columns, else rows; corners given reversed give zero or less.
int32_t cel_chart_series_range_width(const xls_range_ref_t* range, uint32_t direction);
// Whether two ranges have the same four edges (sheets are not compared).
bool ranges_equal(const xls_range_ref_t* a, const xls_range_ref_t* b);
