// The chart type renderers of CELChart: pie, bars and columns (clustered and stacked), lines, stock
// bars, areas and scatter, each in 2-D and, where it exists, 3-D, with the values they draw (stacked
// sums and percentages), which the hit tests share. Every double that becomes a canvas position goes
// through chart_to_int; a point that cannot be placed (a 100 % point summing to 0, a slice of no size)
// is skipped rather than drawn at an absurd place.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/chart/ChartNumbers.h"

namespace {

// Angle at which the first slice starts. Later slices add to it without wrapping, so the last end
// angle comes out near 7 * pi / 2.
constexpr double kTwelveOClock = 3 * kChartPi / 2;
// Gap value at which bars would have no thickness left. A gap of 0 gives the bars the whole
// category and 150 gives them 0.7 of it (see bar_share).
constexpr double kBarGapRange = 500;
// Twice the gap is set against this range, so the depth shrinks by the same share as the
// thickness: a gap of 150 leaves 0.7 in both.
constexpr double kBarDepthRange = 1000;
constexpr double kDropBarGapDivisor = 300;
constexpr uint32_t kStockSeriesWithDropBars = 4;
constexpr uint32_t kStockSeries = 3;
// Bit masks of the box faces to draw: 1 is the top, 2 the front and 4 the side, as the two partial
// masks below show by sharing only bit 2.
constexpr uint8_t kFacesAll = 7;
constexpr uint8_t kFacesTopFront = 3;
constexpr uint8_t kFacesFrontSide = 6;
// DrawPolygon counts its points in 16 bits; an area's polygon adds two points on the zero line.
constexpr uint32_t kPolygonPointLimit = 0xFFFF;
constexpr uint32_t kBlanksAsGap = 0;
constexpr uint32_t kBlanksAsInterpolated = 1;
constexpr uint32_t kBlanksAsZero = 2;

}  // namespace

// ---- Values ----

bool CELChart::positive_values_only() const {
  // When this holds, sums take absolute values, so negative numbers enlarge a total instead of
  // cancelling part of it. A stacked area needs both flags, stacked and 3-D, to qualify.
  if (chart_.family == CHART_FAMILY_PIE || (chart_.flags & CHART_PERCENT) != 0) return true;
  return chart_.family == CHART_FAMILY_AREA && (chart_.flags & (CHART_STACKED | CHART_3D)) == (CHART_STACKED | CHART_3D);
}

// Adds point j of the series from 0 up to and including last. Passing UINT32_MAX sums every
// series, because the loop also stops at the series count. Cells without a number add nothing.
double CELChart::sum_series_vals(uint32_t last, uint16_t role, uint32_t j) const {
  const uint32_t n = cel_chart_series_count(&chart_);
  const bool absolute = positive_values_only();
  double sum = 0;
  for (uint32_t i = 0; i < n && i <= last; ++i) {
    double v = 0;
    if (chart_value_number(chart_data_at(chart_role_data(&chart_, i, role), j), &v)) sum += absolute ? std::fabs(v) : v;
  }
  return sum;
}

// Returns the position of a point on the value axis rather than its cell value: in a stacked chart
// it is the running sum up to series i. With percentages, series values 1 and 3 stacked give 25
// for the first series and 100 for the second.
double CELChart::get_value(uint32_t i, uint32_t j, uint16_t role) const {
  double v = 0;
  if ((chart_.flags & CHART_STACKED) != 0) {
    v = sum_series_vals(i, role, j);
  } else if (!chart_value_number(chart_data_at(chart_role_data(&chart_, i, role), j), &v)) {
    v = 0;
  }
  if ((chart_.flags & CHART_PERCENT) != 0) {
    // The total spans all series of the point, even when v is only a partial sum. A total of 0
    // leaves v unscaled, which avoids a division by zero.
    const double total = sum_series_vals(UINT32_MAX, CHART_ROLE_Y, j);
    if (total != 0) v *= 100 / total;
  }
  return v;
}

// Adds up every point of the charted series. A pie shows only its first series, so the others must
// not enter its total, or the slices would not close the circle.
double CELChart::sum_all_values() const {
  const uint32_t n = chart_.family == CHART_FAMILY_PIE ? std::min<uint32_t>(cel_chart_series_count(&chart_), 1)
                                                       : cel_chart_series_count(&chart_);
  const bool absolute = positive_values_only();
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_data_t* data = chart_role_data(&chart_, i, CHART_ROLE_Y);
    for (uint32_t j = 0; j < chart_data_count(data); ++j) {
      double v = 0;
      if (chart_value_number(chart_data_at(data, j), &v)) sum += absolute ? std::fabs(v) : v;
    }
  }
  return sum;
}

// ---- Pie ----

void CELChart::render_pie_chart() {
  const bool three_d = (chart_.flags & CHART_3D) != 0;
  const cel_chart_series_t* series = cel_chart_series_at(&chart_, 0);
  const double total = sum_all_values();
  // A pie below one pixel has nowhere to go; a total of 0 or beyond the doubles shares nothing.
  if (canvas == nullptr || series == nullptr || plot_rect.width < 1 || plot_rect.height < 1 || total == 0 ||
      !std::isfinite(total)) {
    return;
  }
  // The pie is drawn under its own projection and the oblique one is set again at the end. The
  // early return above comes before the switch, so it cannot leave the projection changed.
  if (three_d) canvas3d.set_orthographic_projection(0);
  const cel_chart_data_t* data = find_data_from_role(series, CHART_ROLE_Y);
  double start = kTwelveOClock;
  for (uint32_t j = 0; j < chart_data_count(data); ++j) {
    double v = 0;
    // A cell without a number takes no angle: start stays put and the next slice follows directly
    // on the previous one.
    if (!chart_value_number(chart_data_at(data, j), &v)) continue;
    // The share uses the absolute value, matching the total. With values 1 and 3 the first sweep
    // is 1 / 4 * 2 * pi, a quarter circle.
    const double sweep = std::fabs(v) / total * 2 * kChartPi;
    if (!(sweep > 0)) continue;
    const double end = start + sweep;
    DRect bounds = plot_rect;
    set_brush_from_series(series, 0, j);
    if (three_d) {
      canvas3d.fill_pie(bounds, start, end);
    } else {
      canvas->FillPie(&bounds, start, end);
    }
    set_pen_from_series(series, 0, j);
    if (three_d) {
      canvas3d.draw_pie(bounds, start, end);
    } else {
      canvas->DrawPie(&bounds, start, end);
    }
    start = end;
  }
  if (three_d) canvas3d.set_oblique_projection(0);
}

// ---- Bars and columns ----

void CELChart::render_bar_chart() {
  // Axes are painted in two passes around the data, so that those positioned behind are covered by
  // the bars and those in front lie over them.
  draw_chart_axes(CHART_POSITION_BEHIND);
  if (has_data_to_draw()) {
    if ((chart_.flags & CHART_STACKED) != 0) {
      draw_stacked_bars();
    } else {
      draw_bars();
    }
  }
  draw_chart_axes(CHART_POSITION_FRONT);
}

// Fraction of a category's width that its bars may occupy; the rest is split evenly between both
// sides of the category.
double CELChart::bar_share() const { return (kBarGapRange - chart_.gap) / kBarGapRange; }

// Computes the rectangle of one bar in canvas pixels. Returns false when series i has no Y data,
// and then leaves origin and size untouched.
bool CELChart::scale_bar(uint32_t i, uint32_t j, DPoint* origin, DPoint* size) const {
  if (chart_role_data(&chart_, i, CHART_ROLE_Y) == nullptr) return false;
  const bool stacked = (chart_.flags & CHART_STACKED) != 0;
  const double v = get_value(i, j, CHART_ROLE_Y);
  // In a stacked chart get_value returns running sums, so the previous series' sum is where this
  // segment begins.
  const double base = stacked && i > 0 ? get_value(i - 1, j, CHART_ROLE_Y) : 0;
  // At least 1, since n is a divisor below.
  const double n = std::max<uint32_t>(cel_chart_series_count(&chart_), 1);
  const double g = bar_share();
  const double l = (100.0 - chart_.overlap) / 100.0;
  // Step from one series' bar to the next inside a category. With two series, gap 150, overlap 0
  // and x_scale 100, the step and the thickness are both 35: the bars of category 0 start at 15
  // and 50 and end at 85, leaving 15 free on each side.
  const double across = g / n * l * x_scale;
  double thickness = g * x_scale;
  if (!stacked) thickness /= 1 + (n - 1) * l;
  const int32_t bottom = plot_rect.y + plot_rect.height;
  const double slot = (j + (1 - g) / 2) * x_scale;
  if ((chart_.flags & CHART_HORIZONTAL) == 0) {
    double x = plot_rect.x + slot - x_origin;
    if (!stacked) x += i * across;
    // A bar keeps at least one pixel of thickness however narrow the category gets; its length may
    // still round to 0.
    size->x = std::max(chart_to_int(thickness), 1);
    size->y = chart_to_int((v - base) * y_scale);
    origin->x = chart_to_int(x);
    origin->y = chart_to_int(bottom + y_origin - v * y_scale);
    // At this point origin.y is the lower end of a negative column. Moving it up by the height
    // makes it the top edge: with y_scale 10, the value -5 first lands 50 pixels below the zero
    // line, then moves back onto it with a height of 50.
    if (v < 0) {
      size->y = std::abs(size->y);
      origin->y -= size->y;
    }
    return true;
  }
  double y = bottom + x_origin - slot - thickness;
  y += stacked ? across : -i * across;
  size->y = std::max(chart_to_int(thickness), 1);
  size->x = chart_to_int((v - base) * y_scale);
  origin->y = chart_to_int(y);
  origin->x = chart_to_int(plot_rect.x - y_origin + base * y_scale);
  // A negative horizontal bar has its right edge at the base, so the origin moves left by the
  // length to become the left edge.
  if (v < 0) {
    size->x = std::abs(size->x);
    origin->x -= size->x;
  }
  return true;
}

// Depth of one box in a 3-D chart. A depth of 100 with gap 150 leaves 70; two clustered series
// halve that to 35, and the added 1 keeps a box from becoming flat when the division gives 0.
int32_t CELChart::bar_chart_z_depth() const {
  int32_t z = chart_to_int(depth * (kBarDepthRange - 2.0 * chart_.gap) / kBarDepthRange);
  const uint32_t n = cel_chart_series_count(&chart_);
  // Stacked segments share one box position and keep the full depth. The cap on n keeps the
  // divisor positive after the cast to a signed type.
  if ((chart_.flags & CHART_STACKED) == 0 && n > 0) z /= static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX));
  return z + 1;
}

// Splits the unused depth evenly, so the boxes stand midway between the front and the back of the
// chart.
int32_t CELChart::bar_chart_z_offset() const { return (depth - bar_chart_z_depth()) / 2; }

void CELChart::draw_bars() {
  DRect previous{};
  // Saves the clip rectangle in force before narrowing it to the plot area; it has to be set again
  // once the bars are drawn.
  set_plot_area_clip_rect(&previous);
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    const cel_chart_data_t* data = find_data_from_role(series, CHART_ROLE_Y);
    if (data == nullptr) break;
    for (uint32_t j = 0; j < data->values.count; ++j) {
      DPoint origin{}, size{};
      if (!scale_bar(i, j, &origin, &size)) break;
      draw_bar(i, j, series, DRect{origin.x, origin.y, size.x, size.y}, false);
    }
  }
  if (canvas != nullptr) canvas->SetClipRect(&previous);
}

// Stacks in pixels, without scale_bar: each category keeps one running end for positive values and
// one for negative ones. The first series decides how many categories are drawn.
void CELChart::draw_stacked_bars() {
  const cel_chart_data_t* first = chart_role_data(&chart_, 0, CHART_ROLE_Y);
  if (first == nullptr) return;
  const bool horizontal = (chart_.flags & CHART_HORIZONTAL) != 0;
  const bool percent = (chart_.flags & CHART_PERCENT) != 0;
  const double g = bar_share();
  const int32_t thickness = std::max(chart_to_int(g * x_scale), 1);
  const int32_t bottom = plot_rect.y + plot_rect.height;
  const int32_t zero = horizontal ? plot_rect.x - y_origin : bottom + y_origin;
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t j = 0; j < first->values.count; ++j) {
    // Dividing by a hundredth of the sum turns a value into its percentage: 1 and 3 give a divisor
    // of 0.04 and so 25 and 75. The sum is of absolute values, so -1 and 3 give -25 and 75.
    const double divisor = percent ? sum_series_vals(UINT32_MAX, CHART_ROLE_Y, j) / 100 : 1;
    // A 100 % point whose values sum to 0 has no shares to stack.
    if (divisor == 0 || !std::isfinite(divisor)) continue;
    const double slot = (j + (1 - g) / 2) * x_scale;
    // Horizontal categories climb from the bottom edge, hence the subtraction of both slot and
    // thickness to reach the top edge of the bar.
    const int32_t across = horizontal ? chart_to_int(bottom - slot - thickness) : chart_to_int(plot_rect.x + slot);
    // Tells whether any series has a value of 0 or more at this point. It must be known before the
    // drawing loop, because a negative segment may come before the positive one that touches it at
    // the zero line.
    bool positive_here = false;
    for (uint32_t i = 0; i < n && !positive_here; ++i) {
      double v = 0;
      positive_here = chart_value_number(chart_data_at(chart_role_data(&chart_, i, CHART_ROLE_Y), j), &v) && v >= 0;
    }
    // Both stacks start at the zero line. For columns with zero at 200 and y_scale 2, the values
    // 10, -5 and 20 cover 200 to 180, 200 to 210 and 180 to 140.
    int32_t positive_end = zero, negative_end = zero;
    for (uint32_t i = 0; i < n; ++i) {
      const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
      double v = 0;
      if (!chart_value_number(chart_data_at(find_data_from_role(series, CHART_ROLE_Y), j), &v)) continue;
      int32_t length = chart_to_int(v / divisor * y_scale);
      const bool negative = v < 0;
      bool covered = false;
      int32_t start = positive_end;
      if (negative) {
        length = -length;
        // A negative segment counts as covered when its starting face touches another segment: an
        // earlier negative one, or a positive one across the zero line. Only 3-D drawing uses
        // this.
        covered = negative_end != zero || positive_here;
        start = negative_end;
      }
      // Positive segments push their end up (or right), negative ones down (or left).
      const int32_t end = (negative != horizontal) ? start + length : start - length;
      if (negative) {
        negative_end = end;
      } else {
        positive_end = end;
      }
      // A rectangle needs its top left corner, and the end lies on either side of the start
      // depending on sign and direction, so the smaller of the two is taken.
      const DRect r = horizontal ? DRect{std::min(start, end), across, length, thickness}
                                 : DRect{across, std::min(start, end), thickness, length};
      draw_bar(i, j, series, r, covered);
    }
  }
}

// Paints one bar for both the clustered and the stacked path, filling first so that the outline
// stays on top.
void CELChart::draw_bar(uint32_t i, uint32_t j, const cel_chart_series_t* series, const DRect& r, bool covered) {
  if (canvas == nullptr) return;
  if ((chart_.flags & CHART_3D) != 0) {
    uint8_t faces = kFacesAll;
    // Leaves out the face that touches the neighbouring segment: the side face for horizontal
    // bars, the top face for columns.
    if (covered) faces = (chart_.flags & CHART_HORIZONTAL) != 0 ? kFacesTopFront : kFacesFrontSide;
    const DPoint origin{r.x, r.y};
    const int32_t z = bar_chart_z_offset();
    const int32_t d = bar_chart_z_depth();
    set_brush_from_series(series, i, j);
    canvas3d.fill_box(origin, z, r.width, r.height, d, faces);
    set_pen_from_series(series, i, j);
    canvas3d.draw_box(origin, z, r.width, r.height, d, faces);
    return;
  }
  // A flat chart skips bars without extent, such as a value of 0. The 3-D branch has returned
  // before this test, so there such a bar still goes to the box calls.
  if (r.width < 1 || r.height < 1) return;
  DRect box = r;
  set_brush_from_series(series, i, j);
  canvas->FillRect(&box, 0);
  set_pen_from_series(series, i, j);
  canvas->DrawRect(&box, 0);
}

// ---- Lines and stock ----

void CELChart::render_line_chart() {
  draw_chart_axes(CHART_POSITION_BEHIND);
  if (has_data_to_draw()) {
    // High-low lines mark a stock chart, whose series have fixed roles instead of being separate
    // lines.
    if ((chart_.flags & CHART_HILO) != 0) {
      draw_stock_bars();
    } else {
      draw_lines();
    }
  }
  draw_chart_axes(CHART_POSITION_FRONT);
}

// A horizontal chart turns the picture: categories climb from the bottom, values run to the right.
void CELChart::scale_chart_point(double value, uint32_t j, DPoint* out) const {
  const int32_t bottom = plot_rect.y + plot_rect.height;
  if ((chart_.flags & CHART_HORIZONTAL) != 0) {
    // The value is measured from y_min, so the axis minimum falls exactly on the left edge of the
    // plot.
    out->x = chart_to_int(plot_rect.x + (value - y_min) * y_scale);
    out->y = chart_to_int(bottom - (j + 0.5) * x_scale + x_origin);
    return;
  }
  // The half step places the point in the middle of its category: with x_scale 40, point 0 lies 20
  // pixels from the left edge.
  out->x = chart_to_int(plot_rect.x + (j + 0.5) * x_scale);
  out->y = chart_to_int(bottom - (value - y_min) * y_scale + x_origin);
}

// The tick runs across the value axis, so its direction turns with the chart. A negative length
// puts it on the other side of the point.
void CELChart::draw_stock_tick(const DPoint& at, int32_t length) {
  if (canvas == nullptr) return;
  if ((chart_.flags & CHART_HORIZONTAL) != 0) {
    canvas->DrawLine(at.x, at.y, at.x, at.y + length);
  } else {
    canvas->DrawLine(at.x, at.y, at.x + length, at.y);
  }
}

void CELChart::draw_lines() {
  if (canvas == nullptr) return;
  DRect previous{};
  set_plot_area_clip_rect(&previous);
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    const uint32_t count = chart_data_count(find_data_from_role(series, CHART_ROLE_Y));
    DPoint before{};
    // Lines are drawn only when show_lines is exactly 1; the markers have a loop of their own,
    // which runs either way and puts them on top of the series' line.
    for (uint32_t j = 0; series->show_lines == 1 && j < count; ++j) {
      DPoint here{};
      // get_value counts a cell without a number as 0, so such a point lies at 0, or at the
      // unchanged running sum when stacked.
      scale_chart_point(get_value(i, j, CHART_ROLE_Y), j, &here);
      if (j > 0) {
        // A segment takes the pen of the point it ends at, so the format of point 0 colours no
        // segment.
        set_pen_from_series(series, i, j);
        canvas->DrawLine(&before, &here);
      }
      before = here;
    }
    for (uint32_t j = 0; j < count; ++j) {
      DPoint here{};
      scale_chart_point(get_value(i, j, CHART_ROLE_Y), j, &here);
      draw_marker(series, i, j, &here);
    }
  }
  canvas->SetClipRect(&previous);
}

// The role of a series follows from its position: high, low, close without drop bars, and open,
// high, low, close with them. All checks come before the clip rectangle is changed, so the early
// returns have nothing to restore.
void CELChart::draw_stock_bars() {
  const uint32_t n = cel_chart_series_count(&chart_);
  if (canvas == nullptr || n < kStockSeries) return;
  const bool drop_bars = chart_.has_drop_bars != 0;
  const uint32_t high = drop_bars ? 1 : 0;
  const uint32_t needed = drop_bars ? kStockSeriesWithDropBars : kStockSeries;
  if (n < needed) return;
  for (uint32_t s = 0; s < needed; ++s) {
    if (chart_role_data(&chart_, s, CHART_ROLE_Y) == nullptr) return;
  }
  const uint32_t count = chart_data_count(chart_role_data(&chart_, high, CHART_ROLE_Y));
  // High, low and close are read with the same index k, so a chart whose three counts differ is
  // not drawn at all.
  if (chart_data_count(chart_role_data(&chart_, high + 1, CHART_ROLE_Y)) != count ||
      chart_data_count(chart_role_data(&chart_, high + 2, CHART_ROLE_Y)) != count) {
    return;
  }
  const cel_chart_series_t* close_series = cel_chart_series_at(&chart_, high + 2);
  DRect previous{};
  set_plot_area_clip_rect(&previous);
  for (uint32_t k = 0; k < count; ++k) {
    DPoint top{}, low{};
    scale_chart_point(get_value(high, k, CHART_ROLE_Y), k, &top);
    scale_chart_point(get_value(high + 1, k, CHART_ROLE_Y), k, &low);
    set_pen_from_line_format(&chart_.hilo_line);
    // The high-low line comes first, so that the drop bar covers its middle part.
    canvas->DrawLine(&low, &top);
    const double close = get_value(high + 2, k, CHART_ROLE_Y);
    if (!drop_bars) {
      DPoint at{};
      scale_chart_point(close, k, &at);
      draw_marker(close_series, 0, 0, &at);
      continue;
    }
    const double open = get_value(0, k, CHART_ROLE_Y);
    // The bar runs along the value axis from the larger value (from the smaller one when turned).
    const bool turned = (chart_.flags & CHART_HORIZONTAL) != 0;
    DPoint from{};
    scale_chart_point(turned ? std::min(open, close) : std::max(open, close), k, &from);
    // A drop bar gap of 150 makes the bar half a category wide: with x_scale 60, 150 * 60 / 300 =
    // 30 pixels.
    const int32_t thickness = chart_to_int(chart_.drop_bar_gap * x_scale / kDropBarGapDivisor);
    // y_min cancels out in a difference, so scaling alone gives the length: open 10 and close 14
    // at y_scale 5 make 20 pixels, starting at the position of 14 and reaching down to that of 10.
    const int32_t length = chart_to_int(std::fabs(open - close) * y_scale);
    // Shifting by half the thickness centres the bar on the high-low line.
    DRect bar = turned ? DRect{from.x, from.y - thickness / 2, length, thickness}
                       : DRect{from.x - thickness / 2, from.y, thickness, length};
    set_brush_from_area_format(&chart_.drop_bar_area, false);
    // Rising points get white bars, falling ones black.
    DRGBValue fill = close >= open ? kChartWhite : kChartBlack;
    // Set after the area format's brush, so that the rising or falling colour is the last one
    // chosen before the fill. An unchanged price counts as rising.
    canvas->SetForegroundColor(&fill);
    canvas->FillRect(&bar, 0);
    set_pen_from_line_format(&chart_.drop_bar_frame);
    canvas->DrawRect(&bar, 0);
  }
  canvas->SetClipRect(&previous);
}

// ---- Areas ----

void CELChart::render_area_chart() {
  draw_chart_axes(CHART_POSITION_BEHIND);
  if (has_data_to_draw()) draw_areas();
  draw_chart_axes(CHART_POSITION_FRONT);
}

// Draws each series as a closed polygon standing on the zero line. Stacked values are running
// sums, so with positive data each later polygon reaches higher and shows only as the band above
// the ones painted over it.
void CELChart::draw_areas() {
  const uint32_t n = cel_chart_series_count(&chart_);
  if (canvas == nullptr || n == 0) return;
  uint32_t longest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    longest = std::max(longest, chart_data_count(chart_role_data(&chart_, i, CHART_ROLE_Y)));
  }
  // At most 65533 data points, so that the two points on the zero line still fit the 16-bit count.
  // Longer series are cut off there.
  longest = std::min(longest, kPolygonPointLimit - 2);
  std::vector<DPoint> points;
  try {
    // One buffer serves all series, sized for the longest. If it cannot be allocated, only the
    // areas are missing, since the caller still draws the front axes.
    points.resize(size_t{longest} + 2);
  } catch (const std::bad_alloc&) {
    return;
  }
  const int32_t bottom = plot_rect.y + plot_rect.height;
  const int32_t zero_y = bottom + y_origin;
  // From the last series to the first, so that the first lies on top.
  for (uint32_t i = n; i-- > 0;) {
    cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    // The same cap applied per series keeps the closing index count + 1 inside the buffer.
    const uint32_t count = std::min(chart_data_count(find_data_from_role(series, CHART_ROLE_Y)), longest);
    if (count == 0) continue;
    set_pen_from_series_area(series, i, 0);
    points[0] = DPoint{plot_rect.x - x_origin, zero_y};
    for (uint32_t j = 0; j < count; ++j) {
      // Areas place point j at j whole steps, without the half step of scale_chart_point, so the
      // first point lies on the left edge. Index 0 is taken by the starting point on the zero
      // line, hence j + 1.
      points[j + 1] = DPoint{chart_to_int(plot_rect.x + j * x_scale),
                             chart_to_int(bottom - get_value(i, j, CHART_ROLE_Y) * y_scale + y_origin)};
    }
    // Drops from the last data point to the zero line to close the shape: three values give five
    // points, 0 to 4.
    points[count + 1] = DPoint{points[count].x - x_origin, zero_y};
    canvas->DrawPolygon(static_cast<unsigned short>(count + 2), points.data());
  }
}

// ---- Scatter ----

void CELChart::get_scatter_point(const cel_chart_data_t* xs, const cel_chart_data_t* ys, uint32_t k, DPoint* out,
                                 bool* empty) const {
  *empty = false;
  // Fallback when the X cell holds no number or does not exist: points are numbered 1, 2, 3 and so
  // on. It relies on chart_value_number leaving x alone when it fails.
  double x = k + 1.0;
  const xls_basic_value_t* xv = chart_data_at(xs, k);
  if (xv != nullptr && xv->type == XLS_VALUE_EMPTY) {
    x = 0;
    *empty = true;
  } else {
    chart_value_number(xv, &x);
  }
  const int32_t zero_y = plot_rect.y + plot_rect.height + y_origin;
  out->x = chart_to_int(plot_rect.x + x * x_scale - x_origin);
  double y = 0;
  // A missing Y still yields a usable position on the zero line. The empty flag lets the caller
  // decide whether to draw there.
  if (!chart_value_number(chart_data_at(ys, k), &y)) {
    out->y = zero_y;
    *empty = true;
    return;
  }
  out->y = chart_to_int(zero_y - y * y_scale);
}

void CELChart::render_scatter_chart() {
  draw_chart_axes(CHART_POSITION_BEHIND);
  DRect previous{};
  set_plot_area_clip_rect(&previous);
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n && canvas != nullptr; ++i) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    const cel_chart_data_t* ys = find_data_from_role(series, CHART_ROLE_Y);
    if (ys == nullptr) continue;
    const cel_chart_data_t* xs = find_data_from_role(series, CHART_ROLE_X);
    // Gaps break the line; zeros sit on the zero line; interpolated points are left out and their
    // neighbours joined.
    bool have_before = false;
    DPoint before{};
    for (uint32_t k = 0; k < ys->values.count; ++k) {
      DPoint here{};
      bool empty = false;
      get_scatter_point(xs, ys, k, &here, &empty);
      // Skipping here leaves before and have_before as they were, so the next real point is joined
      // to the last real one.
      if (empty && chart_.blanks_as == kBlanksAsInterpolated) continue;
      // False only for an empty point in gap mode. It both suppresses the line to this point and,
      // through have_before, the line from it, so 1, blank, 3 gives two separate points.
      const bool joins = !empty || chart_.blanks_as != kBlanksAsGap;
      if (series->show_lines == 1 && have_before && joins) {
        set_pen_from_series(series, i, k);
        canvas->DrawLine(&before, &here);
      }
      // Empty points get a marker only when blanks are shown as zeros.
      if (!empty || chart_.blanks_as == kBlanksAsZero) draw_marker(series, i, k, &here);
      have_before = joins;
      before = here;
    }
  }
  // The clip is restored before the front axes are drawn, so that they are not cut at the plot
  // area.
  if (canvas != nullptr) canvas->SetClipRect(&previous);
  draw_chart_axes(CHART_POSITION_FRONT);
}
