// The chart renderer that each sheet view embeds: it draws one chart (a chart sheet's, an embedded
// one, or a model the caller owns) onto an ICanvas and answers questions about the chart drawn last.
//
// Its work is split by family, one file each:
//   CELChart.cpp     loading the model, chart details, legend item colours
//   ChartLayout.cpp  set-up, the two render entry points, layout, font fitting, frame and title
//   ChartAxes.cpp    axis ranges, major units and scales, axis labels, axis lines, grid lines, ticks
//   ChartColours.cpp colours, pens, brushes and markers from the model's formats
//   ChartText.cpp    plain, aligned (cut with "...") and vertical text
//   ChartGroups.cpp  combination charts: each chart group drawn with its own type and axes
//   ChartSurface.cpp surface charts, in 3-D and seen from above
// and D3DCanvas.h holds the projection canvas of 3-D charts.
//
// Coordinates are canvas pixels, y downwards. Every double that becomes a position, size or count
// goes through chart_to_int (ChartNumbers.h), so damaged models draw nothing absurd and end promptly.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/chart/D3DCanvas.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/view/ViewRect.h"
#include "platform/canvas/ICanvas.h"

class IBrmClassFactory;
class IBrmFontManager;
struct xls_locale;
struct cel_xls_write_chart_data_t;
struct chart_category_axis_info;
struct chart_legend_info;
struct chart_item_info;

// How a chart reaches the colours and date system of its workbook.
struct cel_chart_callbacks {
  void* context;
  BrmResult (*theme_colour)(void* context, const char* name, DRGBValue* out);
  BrmResult (*palette_colour)(void* context, uint32_t index, DRGBValue* out);
  bool (*dates_1904)(void* context);
};

// Which pass of the axes: behind the data (walls, floor, grid lines) or in front of it.
enum cel_chart_position_t : uint32_t {
  CHART_POSITION_BEHIND = 0,
  CHART_POSITION_FRONT = 1,
};

// Text alignment on the anchor point.
enum cel_chart_text_halign_t : uint32_t {
  CHART_HALIGN_LEFT = 0,
  CHART_HALIGN_CENTRE = 1,
  CHART_HALIGN_RIGHT = 2,
};
enum cel_chart_text_valign_t : uint32_t {
  CHART_VALIGN_TOP = 0,
  CHART_VALIGN_MIDDLE = 1,
  CHART_VALIGN_BOTTOM = 2,
};

// Axis value kinds (cel_chart_axis_t::value_kind).
constexpr uint32_t kAxisKindUnknown = 0;
constexpr uint32_t kAxisKindIntegers = 1;
constexpr uint32_t kAxisKindFractions = 2;
constexpr uint32_t kAxisKindCategories = 3;

// Axis label texts: at most 255 UTF-16 units and a terminator.
constexpr uint32_t kChartLabelUnits = 256;

// Fixed colours (flag, red, green, blue).
constexpr DRGBValue kChartBlack{255, 0, 0, 0};
constexpr DRGBValue kChartWhite{255, 255, 255, 255};
constexpr DRGBValue kChartAutomaticFill{255, 200, 200, 200};

// Canvas pen and brush styles.
constexpr unsigned short kPenNone = 0;
constexpr unsigned short kPenSolid = 1;
constexpr unsigned short kPenDash = 2;
constexpr unsigned short kPenDot = 3;
constexpr unsigned short kPenDashDot = 4;
constexpr unsigned short kBrushHollow = 0;
constexpr unsigned short kBrushSolid = 1;

class CELChart {
 public:
  CELChart();
  ~CELChart() { clear_chart(); }
  CELChart(const CELChart&) = delete;
  CELChart& operator=(const CELChart&) = delete;

  // ---- Set-up (the sheet view forwards these) ----
  void initialize(const xls_locale* locale);
  void set_vertical_dpi(uint32_t dpi) { vertical_dpi_ = dpi; }
  void set_zoom_percentage(uint32_t percent) { zoom_percent_ = percent; }
  // The zoom at which the chart exactly fills its target; 0 counts as 100.
  void set_min_zoom_percent(uint32_t percent) { min_zoom_percent_ = percent; }
  void set_font_manager(IBrmFontManager* manager) { font_manager_ = manager; }
  void set_callbacks(const cel_chart_callbacks& callbacks) { callbacks_ = callbacks; }
  void set_class_factory(IBrmClassFactory* factory) { class_factory_ = factory; }
  uint32_t zoom_percentage() const { return zoom_percent_; }
  uint32_t min_zoom_percent() const { return min_zoom_percent_; }
  uint32_t vertical_dpi() const { return vertical_dpi_; }
  // points x zoom / 100, in whole points.
  uint32_t zoom(uint32_t points) const;

  // ---- The model ----
  // Forgets the model: a loaded one is freed, a borrowed one only let go.
  void clear_chart();
  // Reads the sheet's chart (-1 its own, else the embedded one of that index) and refreshes its
  // values from the cells; the model stays loaded until the next load or clear, also when the
  // refresh fails. A chart of a type that is not drawn gives generalErrNotImplemented.
  BrmResult load_chart(xls_sheet_t* sheet, int32_t index);
  // The model of the last load or render, or null.
  const cel_chart_t* chart() const { return has_chart_ ? &chart_ : nullptr; }
  cel_chart_t* chart() { return has_chart_ ? &chart_ : nullptr; }

  // ---- Rendering ----
  // screen_rect and chart_rect for the target x1, y1, x2, y2 (x2 < x1 or y2 < y1 is empty).
  void set_screen_pos(const rect_t& target);
  // Reads, lays out and draws the sheet's chart (-1) or its embedded chart of that index, on a white
  // background. An empty target draws nothing and answers 0.
  BrmResult chart_render(xls_sheet_t* sheet, ICanvas* canvas, const rect_t& target, int32_t embedded_chart);
  // Lays out and draws a model the caller owns and keeps (a shallow copy is borrowed until the next
  // render or clear). No canvas: generalErrNULLPointer.
  BrmResult chart_render(const cel_chart_t* model, ICanvas* canvas, const rect_t& target);
  // Fits the fonts and lays the chart out in the target.
  BrmResult setup_display(const rect_t& target);
  // False when a series formula is not an acceptable reference.
  bool current_chart_is_supported() const;
  // True when some series has a Y-value block, even an empty one.
  bool has_data_to_draw() const;
  // Frame, data (by family), axes and title.
  void render_current_chart();

  // ---- Layout (ChartLayout.cpp) ----
  // The largest size between largest and smallest (points) whose bold text is narrower than
  // width_limit and whose line is lower than height_limit; the smallest is taken unmeasured.
  BrmResult get_font_size_to_fit(const uint16_t* text, uint32_t largest, uint32_t smallest, uint32_t width_limit,
                                 uint32_t height_limit, uint32_t* out);
  // "Arial", sans-serif, at zoom(points), in the character set given.
  BrmResult set_font(uint32_t points, bool bold, int32_t character_set = 1);
  // Ascent + descent + 1 of the current font; 0 when the canvas cannot tell.
  int32_t pixel_font_height();
  BrmResult calculate_chart_rects();
  BrmResult adjust_chart_rect_for_axis_titles(uint32_t axis_type);
  int32_t max_vertical_axis_label_width();
  // Clips the canvas to the plot area (grown by the projected depth in 3-D); previous gets the
  // old clip to restore.
  void set_plot_area_clip_rect(DRect* previous);
  void calc_chart_depth();
  void draw_chart_frame();
  void draw_chart_title();
  // The chart title (generated from series 0 when automatic); null without one. The caller frees
  // the text with free(). No series for an automatic title: 0x073700FF.
  BrmResult get_str_from_chart_text(uint16_t** out);

  // ---- Axes and scales (ChartAxes.cpp) ----
  bool is_horizontal_axis(const cel_chart_axis_t* axis) const;
  void get_axis_points(const cel_chart_axis_t* axis, DPoint* start, DPoint* end, bool shifted) const;
  // Computed once and cached in the axis.
  static uint32_t axis_value_type(const cel_chart_t* chart, cel_chart_axis_t* axis);
  void get_axis_limits(uint32_t axis_type, double* min, double* max);
  double axis_tick_rounding(cel_chart_axis_t* axis, double step, double span);
  double get_axis_major_tick_inc(cel_chart_axis_t* axis, double span);
  double get_axis_minor_tick_inc(cel_chart_axis_t* axis, double span);
  void get_axis_range(uint32_t axis_type, double* scale, double* min, double* max, double* major);
  void recalc_chart_scales();
  // Label of an axis value into out (kChartLabelUnits units).
  void get_axis_label(const cel_chart_series_t* series, cel_chart_axis_t* axis, double value, uint16_t* out);
  // Label of a data value: a text value as it is, else the number (value's, or n without one) in
  // the axis's format; out holds size units with the terminator. Other value kinds leave out alone.
  void get_value_label(const cel_chart_series_t* series, uint32_t axis_type, const xls_basic_value_t* value,
                       double n, uint32_t size, uint16_t* out);
  BrmResult get_label_width(const cel_chart_series_t* series, cel_chart_axis_t* axis, double value,
                            uint32_t* width);
  BrmResult calculate_axis_font_size(cel_chart_axis_t* axis);
  void draw_chart_axes(cel_chart_position_t pass);
  void draw_axis_line(cel_chart_axis_t* axis, cel_chart_position_t pass);
  void draw_grid_lines(cel_chart_axis_t* axis);
  void draw_grid_line(const cel_chart_axis_t* axis, double value, double min, double max);
  void draw_ticks(const DPoint& start, const DPoint& end, double min, double max, double step, int32_t length,
                  int32_t offset);
  void draw_tick(const DPoint& start, const DPoint& end, double value, double min, double max, int32_t length,
                 int32_t offset);
  void draw_axis_labels(cel_chart_axis_t* axis, const DPoint& start, const DPoint& end, double min, double max,
                        double step);
  bool get_axis_label_location(const cel_chart_axis_t* axis, const DPoint& start, const DPoint& end, double value,
                               double min, double max, double step, DPoint* anchor, DRect* clip);
  int32_t axis_label_offset(const cel_chart_axis_t* axis, const DPoint& start, const DPoint& end, double span) const;
  void draw_label(const cel_chart_axis_t* axis, const uint16_t* text, const DPoint& anchor, const DRect& clip);

  // ---- Colours, pens, brushes and markers (ChartColours.cpp) ----
  void set_brush_from_area_format(const cel_chart_area_format_t* format, bool allow_automatic);
  void set_pen_from_line_format(const cel_chart_line_format_t* format);
  // Colours of point p of series s: fill, line, marker, the one that stands for the point in
  // legends and details, and its pale (65 % white) version. Automatic colours come from the
  // workbook palette (entries 16 to 47).
  void get_series_area_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void get_series_line_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void get_marker_color(const cel_chart_marker_format_t* format, uint32_t s, DRGBValue* out) const;
  void get_series_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void get_series_box_color(const cel_chart_series_t* series, uint32_t s, uint32_t p, DRGBValue* out) const;
  void set_brush_from_series(const cel_chart_series_t* series, uint32_t s, uint32_t p);
  void set_pen_from_series(const cel_chart_series_t* series, uint32_t s, uint32_t p);
  // The outline of an area in the area's colour (inverted when it equals the plot area's).
  void set_pen_from_series_area(const cel_chart_series_t* series, uint32_t s, uint32_t p);
  void get_auto_marker_format(const cel_chart_series_t* series, uint32_t s, cel_chart_marker_format_t* out) const;
  void draw_marker(const cel_chart_series_t* series, uint32_t s, uint32_t p, const DPoint* at);

  // ---- Text (ChartText.cpp); texts are NUL-terminated UTF-16 ----
  // At (x, y) in the colour, switching fonts per character when the text mixes character sets.
  BrmResult draw_string(const uint16_t* text, DRGBValue colour, int32_t x, int32_t y, uint32_t points, bool bold);
  // Black, aligned on the point, cut to max_width (0: no limit) with "...".
  BrmResult draw_string_aligned(const uint16_t* text, const DPoint& at, uint32_t points, uint32_t halign,
                                uint32_t valign, uint32_t max_width);
  // One character per line centred on at.x, cut to max_height (0: no limit) with three dots.
  BrmResult draw_string_vertical(const uint16_t* text, const DPoint& at, uint32_t points, uint32_t valign,
                                 uint32_t max_height);

  // ---- Type renderers (ChartRenderers.cpp) ----
  // Each draws one family with its axes around the data.
  void render_pie_chart();
  void render_bar_chart();
  void render_line_chart();
  void render_area_chart();
  void render_scatter_chart();
  void draw_bars();
  void draw_stacked_bars();
  // One bar; a covered bar (a negative stacked segment with something at its inner end) leaves out
  // the face that would show through in 3-D.
  void draw_bar(uint32_t i, uint32_t j, const cel_chart_series_t* series, const DRect& r, bool covered);
  // The rectangle of point j of series i (origin and width, height); false when the series has no data.
  bool scale_bar(uint32_t i, uint32_t j, DPoint* origin, DPoint* size) const;
  // The share of a category the bars take, (500 - gap) / 500.
  double bar_share() const;
  int32_t bar_chart_z_depth() const;
  int32_t bar_chart_z_offset() const;
  void draw_lines();
  // The middle of category j at the value.
  void scale_chart_point(double value, uint32_t j, DPoint* out) const;
  void draw_areas();
  // Point k of a scatter series; an empty X or Y value marks it empty (an empty Y lies on the zero line).
  void get_scatter_point(const cel_chart_data_t* xs, const cel_chart_data_t* ys, uint32_t k, DPoint* out,
                         bool* empty) const;
  // High-low lines with drop bars (open, high, low, close) or close markers (high, low, close).
  void draw_stock_bars();
  // A tick of length pixels from the point across the value axis: to the right, or down in a
  // horizontal chart (the close of a high-low-close chart).
  void draw_stock_tick(const DPoint& at, int32_t length);
  // The value drawn for a point: cumulative in stacked charts, a percentage of the point's total in
  // 100 % charts, 0 when missing.
  double get_value(uint32_t i, uint32_t j, uint16_t role) const;
  // The j-th values of the role over series 0 to last (absolute values where those count).
  double sum_series_vals(uint32_t last, uint16_t role, uint32_t j) const;
  double sum_all_values() const;
  // True for pies, 100 % charts and 3-D stacked areas.
  bool positive_values_only() const;

  // ---- Surfaces (ChartSurface.cpp) ----
  // In 3-D with the axes around it, or seen from above under the category axis.
  void render_surface_chart();
  // A wireframe surface draws its faces' outlines in their bands' colours, and seen from above the
  // lines where the value passes from one band into another.
  void draw_surface_3d();
  void draw_contour();
  void draw_contour_lines();
  // The band of a value on the value axis (one per major unit, from 0); the colour of a value: its
  // band's fill from the file, else the band in the automatic colours.
  uint32_t surface_band(double value) const;
  void surface_band_color(double value, DRGBValue* out) const;
  // The bands the value axis of the last render spans (its legend's items), at most
  // kChartBandLimit; 0 when its scale places none.
  uint32_t surface_band_count() const;
  // The value seen from above at grid position (x along the points, y along the series), between
  // the four points around it; false where one of them is missing.
  bool surface_value_between(double x, double y, double* out) const;
  // Point j of series i as a number; false for a gap or a text.
  bool surface_value(uint32_t series, uint32_t point, double* out) const;
  // The most points any series has.
  uint32_t surface_points() const;

  // ---- Combination charts (ChartGroups.cpp) ----
  // True when the model's chart groups are drawn one by one: two or more groups, each of 2-D
  // columns, lines or areas (a group of another kind merges the chart into one type).
  bool draws_groups() const;
  // Whether group g is plotted against the secondary value axis (it says so and the axis exists).
  bool group_is_secondary(uint32_t g) const;
  // The first axis of the type among the secondary axes or the others, as the group being drawn
  // asks; a secondary group without a category axis of its own shares the other one.
  cel_chart_axis_t* axis_of(uint32_t type) const;
  // The place of series s of the model being drawn in the whole chart, which picks its colours.
  uint32_t series_colour_index(uint32_t s) const;
  // Axes, then each group's data, then the axes' front parts.
  void render_groups();
  // The data limits of the value or category axis over every group plotted against it.
  void group_axis_limits(uint32_t axis_type, double* min, double* max);
  // The secondary value axis's range and scale, kept apart from y_.
  void recalc_secondary_scale();
  // The data point at a canvas point, asked of the column groups first; hit_series is the series'
  // place in the whole chart.
  int find_group_data_at_point(int32_t x, int32_t y);
  // The room of the secondary value axis's labels and title at the plot's right.
  int32_t secondary_axis_room(int32_t gap);

  // ---- Hit tests (ChartLegend.cpp) ----
  // 1 with hit_series and hit_point set when a data point lies at the canvas point, else 0; a point
  // outside the plot area resets the hit to series 0, point 0.
  int find_data_at_point(int32_t x, int32_t y);
  int find_pie_chart_data_at_point(int32_t x, int32_t y);
  int find_bar_chart_data_at_point(int32_t x, int32_t y);
  // In plot coordinates: lx / x_scale and ly / y_scale are axis values.
  int find_scatter_chart_data_at_point(double lx, double ly);
  // The category coordinate first (ly in a horizontal chart), then the value's.
  int find_line_chart_data_at_point(double lx, double ly);

  // ---- Chart details (CELChart.cpp) ----
  // A combination chart is described by its chart group of that index (-1: the one the chart
  // reports its type from).
  BrmResult fill_chart_details(xls_sheet_t* sheet, int32_t chart, cel_xls_write_chart_data_t* out,
                               int32_t group = -1);
  BrmResult fill_chart_details(cel_xls_write_chart_data_t* out, int32_t group = -1);
  // ---- Legend, category labels and the hit point's details (ChartLegend.cpp, ChartLegend.h) ----
  // Each fills the record about the chart drawn last; generalErrMemoryError when memory runs out.
  BrmResult get_category_axis_info(chart_category_axis_info* out);
  BrmResult get_legend_info(chart_legend_info* out);
  // The caller sets out->kind: 0 the hit point only, else every series at the hit point.
  BrmResult get_series_item_info(chart_item_info* out);
  // Legend items of the model: one per series, or one per point of a chart that varies its colours
  // by point (series 0 of a pie, every series otherwise).
  uint32_t get_legend_item_count() const;
  BrmResult get_legend_item_color(uint32_t item, DRGBValue* out) const;

  // ---- State of the last render: layout fields describe the last render ----
  xls_sheet_t* sheet = nullptr;
  DRect plot_rect{};    // spanned by the axes; data is drawn here
  DRect body_rect{};    // below the title: plot area, axis labels and axis titles
  DRect chart_rect{};   // the chart area in zoomed pixels
  DRect screen_rect{};  // the caller's target (x, y, width, height)
  ICanvas* canvas = nullptr;  // not owned
  int32_t x_origin = 0;       // truncation of x_min x x_scale
  int32_t y_origin = 0;       // truncation of y_min x y_scale
  double x_scale = 1.0;       // pixels per unit of the category (x) axis
  double y_scale = 1.0;       // pixels per unit of the value (y) axis
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  double x_major = 0, y_major = 0;
  int32_t depth = 0;  // 3-D depth in pixels
  D3DCanvas canvas3d;
  uint32_t hit_series = 0;
  uint32_t hit_point = 0;
  uint16_t category_label_count = 0;
  uint16_t category_label_first = 0;
  uint32_t title_font_size = 12;
  uint32_t axis_title_font_size = 10;
  uint32_t label_fit_font_size = 0;
  uint32_t label_font_size = 0;
  // The secondary value axis of a combination chart: scale, range and origin, as y_ for the other.
  double y2_scale = 1.0;
  double y2_min = 0, y2_max = 0, y2_major = 0;
  int32_t y2_origin = 0;

 private:
  BrmResult legend_series_labels(chart_legend_info* out) const;
  BrmResult legend_point_labels(chart_legend_info* out) const;
  BrmResult legend_band_labels(chart_legend_info* out) const;
  BrmResult single_item_info(chart_item_info* out);
  BrmResult every_series_item_info(chart_item_info* out);

  const xls_locale* locale_ = nullptr;
  uint32_t vertical_dpi_ = 72;
  uint32_t zoom_percent_ = 100;
  uint32_t min_zoom_percent_ = 67;
  IBrmFontManager* font_manager_ = nullptr;
  IBrmClassFactory* class_factory_ = nullptr;
  cel_chart_callbacks callbacks_{};
  cel_chart_t chart_{};
  bool has_chart_ = false;     // chart_ holds a model, loaded or borrowed
  bool chart_loaded_ = false;  // chart_ was read here
  bool owned_ = false;         // and holds allocations freed here (a package's chart stays its sheet's)
  // Drawing a combination chart: chart_ narrowed to one group while in_group_; the secondary axes
  // answer while secondary_scope_; the family renderers leave the axes alone while axes_apart_.
  bool combination_ = false;
  bool has_secondary_ = false;
  bool in_group_ = false;
  bool secondary_scope_ = false;
  bool axes_apart_ = false;
  const uint32_t* series_positions_ = nullptr;
  uint32_t series_position_count_ = 0;

  // Runs f with chart_ narrowed to group g (its type, its series), the secondary axes and scales
  // answering for a secondary group; false when the group has no series or memory runs out.
  template <typename F>
  bool with_group(uint32_t g, F f);
  // Draws the axes of one side (primary or secondary) in the scope of the first group using it.
  void draw_group_axes(cel_chart_position_t pass);

  void palette_color(uint32_t n, DRGBValue* out) const;
  bool draws_lines() const;
  bool is_3d_not_pie() const;
  int32_t plot_bottom() const { return plot_rect.y + plot_rect.height; }
  // The axis of the x_ (type 0) or y_ (type 1) fields; false for other types.
  bool axis_scale(uint32_t type, double* min, double* max, double* major) const;
  int32_t axis_extent(const cel_chart_axis_t* axis) const;
  IBrmFontManager::CharacterSet character_set(uint16_t c) const;
};
