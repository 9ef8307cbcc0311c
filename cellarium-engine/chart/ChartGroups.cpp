// Combination charts: a plot holding several chart groups (columns and a line, say) draws each group
// with its own type over the same categories. Groups plotted against the secondary value axis take
// that axis's range and scale, and the axis stands at the plot's right with its labels beyond it.
// The model narrows to one group at a time (its type and its series, which keep their places in the
// whole chart for their colours), so the family renderers draw a group as they draw a whole chart.
#include <algorithm>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartGroupView.h"
#include "cellarium-engine/chart/ChartNumbers.h"

namespace {

// Groups drawn apart share one flat plot: 3-D, turned and round groups cannot.
bool DrawnApart(const cel_chart_group_t& g) {
  const bool family = g.family == CHART_FAMILY_BAR || g.family == CHART_FAMILY_LINE || g.family == CHART_FAMILY_AREA;
  return family && (g.flags & (CHART_3D | CHART_HORIZONTAL)) == 0;
}

}  // namespace

bool CELChart::draws_groups() const {
  const uint32_t n = chart_.group_count;
  if (n < 2 || n > kChartGroupLimit) return false;
  for (uint32_t g = 0; g < n; ++g) {
    if (!DrawnApart(chart_.groups[g])) return false;
  }
  return true;
}

bool CELChart::group_is_secondary(uint32_t g) const {
  if (g >= chart_.group_count || g >= kChartGroupLimit || chart_.groups[g].secondary == 0) return false;
  for (uint32_t a = 0; a < cel_chart_axis_count(&chart_); ++a) {
    const cel_chart_axis_t* axis = cel_chart_axis_at(&chart_, a);
    if (axis->type == CHART_AXIS_VALUE && axis->secondary != 0) return true;
  }
  return false;
}

cel_chart_axis_t* CELChart::axis_of(uint32_t type) const {
  cel_chart_axis_t* other = nullptr;
  for (uint32_t a = 0; a < cel_chart_axis_count(&chart_); ++a) {
    cel_chart_axis_t* axis = cel_chart_axis_at(&chart_, a);
    if (axis->type != type) continue;
    if ((axis->secondary != 0) == secondary_scope_) return axis;
    if (other == nullptr) other = axis;
  }
  return other;
}

uint32_t CELChart::series_colour_index(uint32_t s) const {
  return series_positions_ != nullptr && s < series_position_count_ ? series_positions_[s] : s;
}

template <typename F>
bool CELChart::with_group(uint32_t g, F f) {
  ChartGroupView view;
  if (!view.Narrow(chart_, g) || cel_chart_series_count(&view.chart()) == 0) return false;
  const bool secondary = group_is_secondary(g);
  const cel_chart_t whole = chart_;
  const double primary[4] = {y_scale, y_min, y_max, y_major};
  const int32_t primary_origin = y_origin;
  chart_ = view.chart();
  if (secondary) {
    y_scale = y2_scale, y_min = y2_min, y_max = y2_max, y_major = y2_major, y_origin = y2_origin;
  }
  in_group_ = true;
  secondary_scope_ = secondary;
  series_positions_ = view.positions().data();
  series_position_count_ = static_cast<uint32_t>(view.positions().size());
  f();
  chart_ = whole;
  y_scale = primary[0], y_min = primary[1], y_max = primary[2], y_major = primary[3], y_origin = primary_origin;
  in_group_ = false;
  secondary_scope_ = false;
  series_positions_ = nullptr;
  series_position_count_ = 0;
  return true;
}

void CELChart::group_axis_limits(uint32_t axis_type, double* min, double* max) {
  const bool scope = secondary_scope_;
  bool seen = false;
  for (uint32_t g = 0; g < chart_.group_count; ++g) {
    if (group_is_secondary(g) != scope) continue;
    double low = 0;
    double high = 1;
    if (!with_group(g, [&] { get_axis_limits(axis_type, &low, &high); })) continue;
    *min = seen ? std::min(*min, low) : low;
    *max = seen ? std::max(*max, high) : high;
    seen = true;
  }
  secondary_scope_ = scope;
}

void CELChart::recalc_secondary_scale() {
  y2_scale = 1, y2_min = 0, y2_max = 0, y2_major = 0, y2_origin = 0;
  if (!has_secondary_) return;
  secondary_scope_ = true;
  get_axis_range(CHART_AXIS_VALUE, &y2_scale, &y2_min, &y2_max, &y2_major);
  secondary_scope_ = false;
  y2_origin = chart_to_int(y2_min * y2_scale);
}

int32_t CELChart::secondary_axis_room(int32_t gap) {
  if (!has_secondary_) return 0;
  secondary_scope_ = true;
  int32_t room = 0;
  const cel_chart_axis_t* axis = axis_of(CHART_AXIS_VALUE);
  if (axis != nullptr && (axis->show & AXIS_LINE) != 0) {
    // The title takes its room as on the left, but from the body's right edge.
    const int32_t left = body_rect.x;
    if (adjust_chart_rect_for_axis_titles(CHART_AXIS_VALUE) == NO_ERROR) body_rect.x = left;
    room = max_vertical_axis_label_width() + gap;
  }
  secondary_scope_ = false;
  return room;
}

int CELChart::find_group_data_at_point(int32_t x, int32_t y) {
  int found = 0;
  uint32_t series = 0, point = 0;
  // Columns answer only inside themselves, a line anywhere (its nearest series): columns first.
  for (const bool columns : {true, false}) {
    for (uint32_t g = chart_.group_count; g-- > 0 && found == 0;) {
      if ((chart_.groups[g].family == CHART_FAMILY_BAR) != columns) continue;
      with_group(g, [&] {
        found = find_data_at_point(x, y);
        series = series_colour_index(hit_series);
        point = hit_point;
      });
    }
  }
  hit_series = found != 0 ? series : 0;
  hit_point = found != 0 ? point : 0;
  return found;
}

void CELChart::draw_group_axes(cel_chart_position_t pass) {
  axes_apart_ = false;
  for (const bool secondary : {false, true}) {
    for (uint32_t g = 0; g < chart_.group_count; ++g) {
      if (group_is_secondary(g) != secondary) continue;
      if (with_group(g, [&] { draw_chart_axes(pass); })) break;
    }
  }
  axes_apart_ = true;
}

void CELChart::render_groups() {
  axes_apart_ = true;
  draw_group_axes(CHART_POSITION_BEHIND);
  for (uint32_t g = 0; g < chart_.group_count; ++g) {
    with_group(g, [&] {
      switch (chart_.family) {
        case CHART_FAMILY_BAR: render_bar_chart(); break;
        case CHART_FAMILY_LINE: render_line_chart(); break;
        case CHART_FAMILY_AREA: render_area_chart(); break;
        default: break;
      }
    });
  }
  draw_group_axes(CHART_POSITION_FRONT);
  axes_apart_ = false;
}
