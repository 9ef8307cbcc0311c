// Damaged chart models end promptly: each absurd scale, limit, value or target is drawn in every
// family, asked for its legend, categories and item details and tapped, and must answer 0 or a code
// within a bounded number of canvas calls, counted by the recording canvas rather than timed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "cellarium-engine/chart/ChartLegend.h"
#include "cellarium-engine/chart/tests/ChartDrawFixture.h"

namespace {

using chart_test::ChartFixture;

// Every damage is paired with every chart kind on a fresh fixture, so nothing carries over between
// pairings. Axes and series are added first, then the damage alters the model, the renderer or the
// target rectangle, and then the chart is rendered. The size of the canvas log is checked whatever
// the result; the queries and taps follow only when the render succeeded.
constexpr double kInf = std::numeric_limits<double>::infinity();

// apply receives the target as well as the fixture, since some damages lie in the rectangle and
// not in the model. points is the number of values given to each series.
struct Damage {
  const char* name;
  std::function<void(ChartFixture*, rect_t*)> apply;
  size_t points = 5;
};

// Both automatic bits have to be cleared for the given limits to count as fixed; the other scale
// flags stay as they are. The axis must already exist, so this runs after AddAxes.
void FixedValueAxis(ChartFixture* f, double min, double max) {
  cel_chart_axis_t* axis = f->Axis(CHART_AXIS_VALUE);
  axis->scale_flags &= static_cast<uint8_t>(~(AXIS_AUTO_MIN | AXIS_AUTO_MAX));
  axis->min = min;
  axis->max = max;
}

// Every value of every series, alternating in sign.
void SetValues(ChartFixture* f, double v) {
  for (uint32_t i = 0; i < cel_chart_series_count(&f->model); ++i) {
    cel_chart_data_t* data = find_data_from_role(cel_chart_series_at(&f->model, i), CHART_ROLE_Y);
    for (uint32_t j = 0; j < data->values.count; ++j) {
      // Overwrites the stored number in place, so the value count stays as it was. Infinity
      // becomes a mix of both infinities, and NaN stays NaN under either sign.
      static_cast<xls_basic_value_t*>(xls_array_access(&data->values, j))->number = j % 2 == 0 ? v : -v;
    }
  }
}

const Damage kDamages[] = {
    {"min equals max", [](ChartFixture* f, rect_t*) { FixedValueAxis(f, 5, 5); }},
    {"min above max", [](ChartFixture* f, rect_t*) { FixedValueAxis(f, 10, 2); }},
    {"NaN limits", [](ChartFixture* f, rect_t*) { FixedValueAxis(f, NAN, NAN); }},
    {"infinite limits", [](ChartFixture* f, rect_t*) { FixedValueAxis(f, -kInf, kInf); }},
    {"NaN values", [](ChartFixture* f, rect_t*) { SetValues(f, NAN); }},
    {"infinite values", [](ChartFixture* f, rect_t*) { SetValues(f, kInf); }},
    {"a major unit of 1e-300",
     [](ChartFixture* f, rect_t*) {
       // Both axes get the tiny unit: stepping by 1e-300 over the values from -2 to 2 would take
       // about 4e300 steps.
       for (uint32_t type : {CHART_AXIS_CATEGORY, CHART_AXIS_VALUE}) {
         f->Axis(type)->scale_flags &= static_cast<uint8_t>(~AXIS_AUTO_MAJOR);
         f->Axis(type)->major_unit = 1e-300;
       }
     }},
    {"values of 1e300", [](ChartFixture* f, rect_t*) { SetValues(f, 1e300); }},
    {"65,536 categories", [](ChartFixture*, rect_t*) {}, 65536},
    {"a plot 0 high", [](ChartFixture*, rect_t* target) { *target = rect_t{0, 0, 600, 30}; }},
    {"zoom 0",
     [](ChartFixture* f, rect_t*) {
       // The minimum is lowered too, so that it does not stand in the way of a zoom of zero.
       f->renderer.set_zoom_percentage(0);
       f->renderer.set_min_zoom_percent(0);
     }},
    {"an inverted target", [](ChartFixture*, rect_t* target) { *target = rect_t{600, 400, 0, 0}; }},
};

struct Kind {
  const char* name;
  uint32_t family;
  uint8_t flags;
};

// Families recur with different flags because stacking, percentages, 3-D and high-low lines change
// how a family is drawn.
const Kind kKinds[] = {
    {"pie", CHART_FAMILY_PIE, CHART_VARY_COLOURS},
    {"3-D pie", CHART_FAMILY_PIE, CHART_3D},
    {"column", CHART_FAMILY_BAR, 0},
    {"3-D stacked column", CHART_FAMILY_BAR, CHART_STACKED | CHART_3D},
    {"100 % bar", CHART_FAMILY_BAR, CHART_STACKED | CHART_PERCENT | CHART_HORIZONTAL},
    {"line", CHART_FAMILY_LINE, 0},
    {"stock", CHART_FAMILY_LINE, CHART_HILO},
    {"stacked area", CHART_FAMILY_AREA, CHART_STACKED},
    {"scatter", CHART_FAMILY_SCATTER, 0},
};

TEST(DamagedModels, EveryFamilyEndsWithinABoundedNumberOfCanvasCalls) {
  for (const Damage& damage : kDamages) {
    for (const Kind& kind : kKinds) {
      const std::string what = std::string(damage.name) + ", " + kind.name;
      ChartFixture f(kind.family, kind.flags);
      f.AddAxes();
      std::vector<double> ys(damage.points);
      // Gives -2, -1, 0, 1, 2 for five points and repeats -2 to 4 for longer series, so that
      // negative, zero and positive values all occur.
      for (size_t k = 0; k < ys.size(); ++k) ys[k] = double(k % 7) - 2;
      // The 65,536-point damage gets a single series to keep the run short; the others get four.
      const size_t series = damage.points > 1000 ? 1 : 4;
      for (size_t s = 0; s < series; ++s) f.AddSeries(ys)->show_lines = 1;
      rect_t target{0, 0, 600, 400};
      // Has to follow the series and axes, because the damages edit values and axes that already
      // exist.
      damage.apply(&f, &target);
      // The limit checked next comes to 40 x 4 x 5 + 20 x 1000 = 20,800 calls for the usual four
      // series of five points.
      const BrmResult rc = f.Render(target);
      // Each data point (a 3-D slice draws its wall in 30 arcs) and each pixel along the axes may take
      // a few calls; nothing may grow with the scales themselves.
      EXPECT_LE(f.canvas->log.size(), 40 * series * damage.points + 20 * (600 + 400))
          << what << ": result 0x" << std::hex << rc;
      // An error code is an accepted answer to a damaged model, so the queries are left out then.
      if (rc != NO_ERROR) continue;
      chart_legend_info legend{};
      EXPECT_EQ(NO_ERROR, f.renderer.get_legend_info(&legend)) << what;
      free_chart_legend_info(&legend);
      chart_category_axis_info categories{};
      EXPECT_EQ(NO_ERROR, f.renderer.get_category_axis_info(&categories)) << what;
      free_chart_category_axis_info(&categories);
      // The taps cover the middle, two opposite corners and a point left of the target. Whether
      // one hits an item is not checked, but the item query after it must succeed either way.
      for (const DPoint& tap : {DPoint{300, 200}, DPoint{1, 1}, DPoint{599, 399}, DPoint{-5, 7}}) {
        f.renderer.find_data_at_point(tap.x, tap.y);
        chart_item_info item{};
        EXPECT_EQ(NO_ERROR, f.renderer.get_series_item_info(&item)) << what;
        free_item_info(&item);
      }
    }
  }
}

}  // namespace
