// Surface charts: one value per category and series, drawn as a surface. In 3-D the surface is a
// sheet over the categories (across) and the series (into the depth) whose height is the value; seen
// from above (a contour chart) the plot is a map coloured by the value between the points. Either
// way a value's colour is its band of the value axis, one band per major unit, in the fill the file
// gives the band or else the automatic colours; the legend lists the bands. Points stand at the
// middle of their categories; a single series is drawn as a ribbon through the depth, or as a band
// over the whole height. A grid finer than the plot's pixels is an absurd model and draws nothing.
#include <algorithm>
#include <cmath>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/chart/ChartNumbers.h"

namespace {

constexpr int32_t kContourSteps = 8;  // squares per side of a contour cell, at most
constexpr int32_t kContourStepPixels = 4;

// Where grid line k of count lines stands along an extent from start: at the middle of its share,
// or at both ends when there is one line (it is drawn twice).
double GridPosition(uint32_t k, uint32_t count, double start, double extent) {
  if (count <= 1) return k == 0 ? start : start + extent;
  return start + (k + 0.5) * extent / count;
}

}  // namespace

uint32_t CELChart::surface_band(double value) const {
  double band = 0;
  if (std::isfinite(value) && std::isfinite(y_major) && y_major > 0) band = std::floor((value - y_min) / y_major);
  if (!(band >= 0)) band = 0;
  return static_cast<uint32_t>(std::min(band, double{kChartBandLimit - 1}));
}

void CELChart::surface_band_color(double value, DRGBValue* out) const {
  const uint32_t band = surface_band(value);
  const cel_chart_area_format_t& own = chart_.bands[band];
  if (own.fill == 2 && (own.format_flags & CHART_FORMAT_AUTOMATIC) == 0) {
    *out = own.fore;
    return;
  }
  palette_color(band, out);
}

uint32_t CELChart::surface_band_count() const {
  if (!std::isfinite(y_min) || !std::isfinite(y_max) || !std::isfinite(y_major) || !(y_major > 0)) return 0;
  const double bands = std::ceil((y_max - y_min) / y_major);
  if (!(bands >= 1)) return 0;
  return static_cast<uint32_t>(std::min(bands, double{kChartBandLimit}));
}

bool CELChart::surface_value_between(double x, double y, double* out) const {
  const uint32_t series = cel_chart_series_count(&chart_);
  const uint32_t points = surface_points();
  if (series == 0 || points == 0 || !(x >= 0) || !(y >= 0)) return false;
  const uint32_t j = std::min(static_cast<uint32_t>(x), std::max<uint32_t>(points, 2) - 2);
  const uint32_t i = std::min(static_cast<uint32_t>(y), std::max<uint32_t>(series, 2) - 2);
  const uint32_t p0 = std::min(j, points - 1), p1 = std::min(j + 1, points - 1);
  const uint32_t s0 = std::min(i, series - 1), s1 = std::min(i + 1, series - 1);
  double v[4] = {0, 0, 0, 0};
  if (!surface_value(s0, p0, &v[0]) || !surface_value(s0, p1, &v[1]) || !surface_value(s1, p0, &v[2]) ||
      !surface_value(s1, p1, &v[3])) {
    return false;
  }
  const double u = x - j, t = y - i;
  *out = (1 - t) * ((1 - u) * v[0] + u * v[1]) + t * ((1 - u) * v[2] + u * v[3]);
  return true;
}

bool CELChart::surface_value(uint32_t series, uint32_t point, double* out) const {
  return chart_value_number(chart_data_at(chart_role_data(&chart_, series, CHART_ROLE_Y), point), out);
}

uint32_t CELChart::surface_points() const {
  uint32_t points = 0;
  for (uint32_t i = 0; i < cel_chart_series_count(&chart_); ++i) {
    points = std::max(points, chart_data_count(chart_role_data(&chart_, i, CHART_ROLE_Y)));
  }
  return points;
}

void CELChart::render_surface_chart() {
  if ((chart_.flags & CHART_3D) != 0) {
    draw_chart_axes(CHART_POSITION_BEHIND);
    draw_surface_3d();
    draw_chart_axes(CHART_POSITION_FRONT);
    return;
  }
  draw_contour();
  // Seen from above the value axis has no direction: only the categories are labelled.
  for (uint32_t a = 0; a < cel_chart_axis_count(&chart_); ++a) {
    cel_chart_axis_t* axis = cel_chart_axis_at(&chart_, a);
    if (axis->type == CHART_AXIS_CATEGORY && (axis->show & AXIS_LINE) != 0) draw_axis_line(axis, CHART_POSITION_FRONT);
  }
}

void CELChart::draw_surface_3d() {
  const uint32_t series = cel_chart_series_count(&chart_);
  const uint32_t points = surface_points();
  const uint32_t rows = std::max<uint32_t>(series, 2);
  if (canvas == nullptr || series == 0 || points < 2) return;
  if (points > static_cast<uint32_t>(std::max(plot_rect.width, 1)) || rows > static_cast<uint32_t>(std::max(depth, 1)) + 1) {
    return;
  }
  DRect previous{};
  set_plot_area_clip_rect(&previous);
  const int32_t bottom = plot_bottom();
  unsigned short brush = kBrushSolid;
  unsigned short hatch = 0;
  unsigned short pen = kPenSolid;
  canvas->SetBrush(&brush, &hatch);
  canvas->SetPen(&pen, 1, 1);
  // The far rows first, so that nearer ones cover them.
  for (uint32_t r = rows - 1; r-- > 0;) {
    for (uint32_t j = 0; j + 1 < points; ++j) {
      const uint32_t cols[4] = {j, j + 1, j + 1, j};
      const uint32_t at[4] = {r, r, r + 1, r + 1};
      DPoint corners[4];
      double sum = 0;
      bool whole = true;
      for (int k = 0; k < 4 && whole; ++k) {
        double v = 0;
        whole = surface_value(std::min(at[k], series - 1), cols[k], &v) && std::isfinite(v);
        sum += v;
        const int32_t x = chart_to_int(plot_rect.x + (cols[k] + 0.5) * x_scale - x_origin);
        const int32_t y = chart_to_int(bottom - (v - y_min) * y_scale);
        canvas3d.project_point(x, y, chart_to_int(static_cast<double>(depth) * at[k] / (rows - 1)), &corners[k]);
      }
      if (!whole) continue;
      DRGBValue colour{};
      surface_band_color(sum / 4, &colour);
      canvas->SetForegroundColor(&colour);
      if (chart_.wireframe != 0) {
        canvas->DrawPolygon(4, corners);
        continue;
      }
      canvas->FillPolygon(4, corners, kFillModeAlternate);
      DRGBValue shade{};
      canvas3d.get_shade_color(&shade, &colour);
      canvas->SetForegroundColor(&shade);
      canvas->DrawPolygon(4, corners);
    }
  }
  canvas->SetClipRect(&previous);
}

void CELChart::draw_contour() {
  const uint32_t series = cel_chart_series_count(&chart_);
  const uint32_t points = surface_points();
  if (canvas == nullptr || series == 0 || points == 0 || plot_rect.width < 1 || plot_rect.height < 1) return;
  if (points > static_cast<uint32_t>(plot_rect.width) || series > static_cast<uint32_t>(plot_rect.height)) return;
  if (chart_.wireframe != 0) {
    draw_contour_lines();
    return;
  }
  const uint32_t cols = std::max<uint32_t>(points, 2);
  const uint32_t rows = std::max<uint32_t>(series, 2);
  const double left = plot_rect.x;
  const double bottom = plot_bottom();
  unsigned short brush = kBrushSolid;
  unsigned short hatch = 0;
  canvas->SetBrush(&brush, &hatch);
  for (uint32_t i = 0; i + 1 < rows; ++i) {
    const double y0 = bottom - GridPosition(i, series, 0, plot_rect.height);
    const double y1 = bottom - GridPosition(i + 1, series, 0, plot_rect.height);
    for (uint32_t j = 0; j + 1 < cols; ++j) {
      const double x0 = GridPosition(j, points, left, plot_rect.width);
      const double x1 = GridPosition(j + 1, points, left, plot_rect.width);
      double v[4] = {0, 0, 0, 0};  // (j, i), (j + 1, i), (j, i + 1), (j + 1, i + 1)
      const uint32_t s0 = std::min(i, series - 1), s1 = std::min(i + 1, series - 1);
      const uint32_t p0 = std::min(j, points - 1), p1 = std::min(j + 1, points - 1);
      if (!surface_value(s0, p0, &v[0]) || !surface_value(s0, p1, &v[1]) || !surface_value(s1, p0, &v[2]) ||
          !surface_value(s1, p1, &v[3])) {
        continue;
      }
      const int32_t steps = std::clamp(chart_to_int(std::min(x1 - x0, y0 - y1) / kContourStepPixels), 1, kContourSteps);
      for (int32_t a = 0; a < steps; ++a) {
        const int32_t xa = chart_to_int(x0 + (x1 - x0) * a / steps);
        const int32_t xb = chart_to_int(x0 + (x1 - x0) * (a + 1) / steps);
        for (int32_t b = 0; b < steps; ++b) {
          const int32_t ya = chart_to_int(y0 + (y1 - y0) * b / steps);
          const int32_t yb = chart_to_int(y0 + (y1 - y0) * (b + 1) / steps);
          const double u = (a + 0.5) / steps, t = (b + 0.5) / steps;
          const double value = (1 - t) * ((1 - u) * v[0] + u * v[1]) + t * ((1 - u) * v[2] + u * v[3]);
          DRGBValue colour{};
          surface_band_color(value, &colour);
          canvas->SetForegroundColor(&colour);
          DRect square{xa, std::min(ya, yb), xb - xa, std::abs(yb - ya)};
          if (square.width > 0 && square.height > 0) canvas->FillRect(&square, 0);
        }
      }
    }
  }
}

// The plot is cut into squares of about kContourStepPixels (at most kContourSteps a cell side, as
// the filled map is); a line goes along every side two squares of different bands share, in the
// colour of the higher band.
void CELChart::draw_contour_lines() {
  const uint32_t series = cel_chart_series_count(&chart_);
  const uint32_t points = surface_points();
  const uint32_t cells_across = std::max<uint32_t>(points, 2) - 1;
  const uint32_t cells_up = std::max<uint32_t>(series, 2) - 1;
  // Grid position g of a grid of count lines along an extent, as GridPosition with a fraction.
  const auto along = [](double g, uint32_t count, double start, double extent) {
    return count <= 1 ? start + g * extent : start + (g + 0.5) * extent / count;
  };
  const double cell_width = along(1, points, 0, plot_rect.width) - along(0, points, 0, plot_rect.width);
  const double cell_height = along(1, series, 0, plot_rect.height) - along(0, series, 0, plot_rect.height);
  const int32_t steps =
      std::clamp(chart_to_int(std::min(cell_width, cell_height) / kContourStepPixels), 1, kContourSteps);
  const uint32_t across = cells_across * uint32_t(steps), up = cells_up * uint32_t(steps);
  const double left = plot_rect.x;
  const double bottom = plot_bottom();
  // The band of square (a, b), or -1 where a point around it is missing.
  const auto band = [&](uint32_t a, uint32_t b) {
    double value = 0;
    if (!surface_value_between((a + 0.5) / steps, (b + 0.5) / steps, &value)) return int64_t{-1};
    return int64_t{surface_band(value)};
  };
  const auto x_at = [&](uint32_t a) { return chart_to_int(along(double(a) / steps, points, left, plot_rect.width)); };
  const auto y_at = [&](uint32_t b) { return chart_to_int(bottom - along(double(b) / steps, series, 0, plot_rect.height)); };
  unsigned short pen = kPenSolid;
  canvas->SetPen(&pen, 1, 1);
  for (uint32_t b = 0; b < up; ++b) {
    for (uint32_t a = 0; a < across; ++a) {
      const int64_t here = band(a, b);
      if (here < 0) continue;
      const int64_t right = a + 1 < across ? band(a + 1, b) : -1;
      const int64_t above = b + 1 < up ? band(a, b + 1) : -1;
      for (int side = 0; side < 2; ++side) {
        const int64_t other = side == 0 ? right : above;
        if (other < 0 || other == here) continue;
        DRGBValue colour{};
        palette_color(static_cast<uint32_t>(std::max(here, other)), &colour);
        canvas->SetForegroundColor(&colour);
        if (side == 0) {
          canvas->DrawLine(x_at(a + 1), y_at(b), x_at(a + 1), y_at(b + 1));
        } else {
          canvas->DrawLine(x_at(a), y_at(b + 1), x_at(a + 1), y_at(b + 1));
        }
      }
    }
  }
}
