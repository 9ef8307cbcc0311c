// Chart descriptions: what programs and commands hand the engine instead of chart models. A
// description names the chart type as family and flags, the data range with the direction of its
// series, the titles and the series names; charts are built from one, edited by one, and described
// by one.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"

struct xls_locale;

// Description flags.
constexpr uint8_t CHART_DESC_STACKED = 0x01;
constexpr uint8_t CHART_DESC_HORIZONTAL = 0x02;
constexpr uint8_t CHART_DESC_PERCENT = 0x04;
constexpr uint8_t CHART_DESC_3D = 0x08;
// data_flags bit 0: the series do not form one rectangle, so range does not describe them.
constexpr uint8_t CHART_DESC_IRREGULAR = 0x01;
// data_flags bit 1: the range's first line across the series (the top row of column series, the left
// column of row series) holds their names; bit 2: its first line along them holds their categories.
constexpr uint8_t CHART_DESC_NAMES = 0x02;
constexpr uint8_t CHART_DESC_CATEGORIES = 0x04;

// More series than a description can count.
constexpr BrmResult kChartErrTooManySeries = 0x07371735;

// A high-low-close chart's series are high, low and close, in this order: the close, which alone
// shows a marker (the short tick), is the third whatever follows it.
constexpr uint32_t kChartCloseSeries = 2;

struct cel_xls_write_chart_data_t {
  uint32_t type;  // cel_chart_family
  uint8_t flags;
  uint8_t stock;  // 0 none, 1 high-low-close, 2 open-high-low-close
  xls_range_ref_t range;
  uint16_t* title;
  uint16_t* x_title;
  uint16_t* y_title;
  uint32_t direction;  // cel_chart_series_direction_t
  uint16_t** series_titles;  // series_count entries, each may be null
  DRGBValue* series_colours;
  uint16_t series_count;
  uint8_t data_flags;
  // The chart group of a combination chart whose type and axis titles the description tells (an
  // edit changes that group's), and how many groups the chart has (1 for a chart of one). A group
  // out of range (-1 among them) names the group the chart reports its type from.
  int32_t group;
  uint32_t group_count;
};

// Family, flags and stock kind of an interface chart type, and the type of a description.
void cel_chart_set_write_data_type(cel_xls_write_chart_data_t* description, uint32_t type);
uint32_t cel_chart_write_data_type(const cel_xls_write_chart_data_t* description);

// Frees the titles, the series names and both arrays; the record stays the owner's, zeroed.
void cel_chart_free_write_data(cel_xls_write_chart_data_t* description);
// Sets data_flags bits 1 and 2 from the cells of the range's sheet, as a user expects of a table with
// a header row and a label column: the first line across the series holds their names when all its
// cells hold text (leaving out the corner cell when the range has categories or X values beside it);
// the first line along them holds the categories when it is not a scatter chart, the range has more
// than one line of series, and that line's cells below the names hold text. A one-cell stretch of
// values is never taken for names. Without a sheet both bits are clear.
void cel_chart_detect_headers(cel_xls_write_chart_data_t* description);
// Whether the range's first line along the series holds values every series shares: the categories,
// or a scatter chart's X values when its range has several lines.
bool cel_chart_has_shared_line(const cel_xls_write_chart_data_t* description);
// Points per series: the range's length along the series, less the names line.
uint32_t cel_chart_points_per_series(const cel_xls_write_chart_data_t* description);
// The cell holding the name of series n, when the range has a names line and the description's name
// for the series is that cell's text; else false.
bool cel_chart_series_name_linked(const cel_xls_write_chart_data_t* description, uint32_t n, xls_cell_ref_t* cell);
// The series count of the range and direction, less a line of shared values (see above); with a
// names line every series takes the text of its cell, otherwise new series are named "Series n".
// New series get a zero colour, surplus names are freed. The header bits are detected first.
BrmResult cel_chart_autogen_series(cel_xls_write_chart_data_t* description);
// The smallest range holding every series' Y range, the direction of the series, and whether they
// form one rectangle. Always 0.
BrmResult cel_chart_get_chart_data_range(const cel_chart_t* chart, xls_range_ref_t* range, uint32_t* direction,
                                         bool* irregular);
// The absolute range of one series for a role, below or beside the names line; returns the row or
// column offset used. The X role is the line of shared values.
int32_t cel_chart_get_series_range(const cel_xls_write_chart_data_t* description, xls_range_ref_t* range,
                                   uint32_t position, uint16_t role);
// Gives the series the area formula of its range for the role (Y, X or label) and an empty data block.
BrmResult cel_chart_set_series_range_expr(xls_file* file, cel_chart_t* chart,
                                          const cel_xls_write_chart_data_t* description, uint16_t role,
                                          uint32_t position, cel_chart_series_t* series);

// A new chart of the sheet from a description, refreshed from its cells and given the style formats;
// the caller frees it with xls_free_chart and std::free.
BrmResult cel_chart_build_from_write_data(xls_file* file, xls_sheet_t* sheet,
                                          const cel_xls_write_chart_data_t* description, const xls_locale* locale,
                                          cel_chart_t** chart_out, const xls_pool* pool,
                                          const cel_chart_callbacks* callbacks);
// Applies a description to a chart; a chart whose series form no rectangle stays as it is (0).
BrmResult cel_chart_edit_chart(xls_file* file, xls_sheet_t* sheet, const cel_xls_write_chart_data_t* description,
                               cel_chart_t* chart, const xls_locale* locale, const xls_pool* pool,
                               const cel_chart_callbacks* callbacks, uint32_t style);
// Whether a description's name for series i renames the chart's series. A description names every
// series: by its name, or "Series n" (n = i + 1) when it has none. A null name renames nothing; a
// name for a series the chart lacks always counts as a new name. An edit writes only the names this
// answers true for, so a name linked to a cell keeps its link and an unnamed series stays unnamed.
bool cel_chart_series_renamed(const cel_chart_t* chart, uint32_t index, const uint16_t* name);
// A copy of the chart's description, of the chart group named by its index (-1: the one the chart
// reports its type from); on failure the description is freed.
BrmResult cel_chart_describe(const cel_chart_t* chart, const DRGBValue* colours, int32_t group,
                             cel_xls_write_chart_data_t* description);
