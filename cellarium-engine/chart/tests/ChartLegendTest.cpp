// Legend, category-axis and item information and the four hit tests, asked after a render.
#include <gtest/gtest.h>

#include <cmath>

#include "cellarium-engine/chart/ChartLegend.h"
#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/chart/tests/ChartDrawFixture.h"
#include "cellarium-engine/chart/tests/ChartSeriesValues.h"

namespace {

using chart_test::ChartFixture;
using chart_test::MallocText;
using chart_test::Narrow;
using chart_test::PaletteEntry;
using chart_test::SameColour;

// Copies the labels into strings, so the result outlives free_chart_legend_info.
std::vector<std::string> Labels(const chart_legend_info& info) {
  std::vector<std::string> out;
  for (uint16_t k = 0; k < info.count; ++k) out.push_back(Narrow(info.labels[k]));
  return out;
}

// An untitled series is named by its position counted from 1, so the second becomes "Series 2"
// although its neighbours have titles. Automatic series colours start at palette entry 16.
TEST(Legend, OneItemPerSeriesNamedByTitleOrNumberInSeriesColours) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2})->title.text = MallocText(u"North");
  f.AddSeries({3, 4});
  f.AddSeries({5, 6})->title.text = MallocText(u"East");
  ASSERT_EQ(NO_ERROR, f.Render());
  chart_legend_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_legend_info(&info));
  EXPECT_EQ((std::vector<std::string>{"North", "Series 2", "East"}), Labels(info));
  for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(SameColour(PaletteEntry(16 + k), info.colours[k])) << k;
  // The caller owns what get_legend_info filled in. Releasing it also resets the count and both
  // pointers.
  free_chart_legend_info(&info);
  EXPECT_EQ(0, info.count);
  EXPECT_EQ(nullptr, info.labels);
  EXPECT_EQ(nullptr, info.colours);
}

// With varied colours the legend lists points instead of series: a single series gives two items
// here, coloured from entry 16 onwards.
TEST(Legend, APieThatVariesColoursNamesItsSlicesByCategory) {
  ChartFixture f(CHART_FAMILY_PIE, CHART_VARY_COLOURS);
  chart_test::AddCategories(f.AddSeries({1, 3}), {"North", "South"});
  ASSERT_EQ(NO_ERROR, f.Render());
  chart_legend_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_legend_info(&info));
  EXPECT_EQ((std::vector<std::string>{"North", "South"}), Labels(info));
  EXPECT_TRUE(SameColour(PaletteEntry(16), info.colours[0]));
  EXPECT_TRUE(SameColour(PaletteEntry(17), info.colours[1]));
  free_chart_legend_info(&info);
}

TEST(Legend, NumericCategoriesAreLabelledAsWholeNumbers) {
  ChartFixture f(CHART_FAMILY_BAR, CHART_VARY_COLOURS);
  f.AddAxes();
  chart_test::AddXValues(f.AddSeries({4, 5, 6}), {2007, 2008.75, -3});
  f.AddSeries({1});  // no categories: its point is numbered
  ASSERT_EQ(NO_ERROR, f.Render());
  chart_legend_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_legend_info(&info));
  // The fraction is dropped, not rounded: 2008.75 gives 2008. The items of both series follow one
  // another, 3 + 1 = 4, and the numbering of points starts again at 1 in the second series.
  EXPECT_EQ((std::vector<std::string>{"2007", "2008", "-3", "1"}), Labels(info));
  free_chart_legend_info(&info);
}

// Two series of 40000 points make 80000 items. The item count reports them in full, but the legend
// stops at 65535; merely keeping the low 16 bits would leave 80000 - 65536 = 14464.
TEST(Legend, CountsBeyondSixteenBitsAreCappedSoCountsColoursAndLabelsAgree) {
  ChartFixture f(CHART_FAMILY_BAR, CHART_VARY_COLOURS, 100, 80);
  f.AddAxes();
  f.AddSeries(std::vector<double>(40000, 1.0));
  f.AddSeries(std::vector<double>(40000, 2.0));
  ASSERT_EQ(NO_ERROR, f.Render(rect_t{0, 0, 100, 80}));
  EXPECT_EQ(80000u, f.renderer.get_legend_item_count());
  chart_legend_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_legend_info(&info));
  // An assertion rather than an expectation, because the lines below index up to item 65534.
  ASSERT_EQ(65535, info.count);
  // Item 40000 is the first point of the second series, item 65534 its point 25534.
  EXPECT_EQ("1", Narrow(info.labels[40000]));
  EXPECT_EQ("25535", Narrow(info.labels[65534]));
  // The 32 automatic colours repeat: 25534 % 32 = 30, so this item has palette entry 46.
  EXPECT_TRUE(SameColour(PaletteEntry(16 + 25534 % 32), info.colours[65534]));
  free_chart_legend_info(&info);
}

TEST(CategoryAxisInfo, TwelveMonthsAreNumberedWithTheirNames) {
  ChartFixture f(CHART_FAMILY_BAR, 0, 900, 400);
  f.AddAxes();
  chart_test::AddCategories(f.AddSeries(std::vector<double>(12, 5.0)), {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
  // The wider target has to be passed again here, since Render falls back on 600 x 400 whatever
  // the size of the canvas.
  ASSERT_EQ(NO_ERROR, f.Render(rect_t{0, 0, 900, 400}));
  chart_category_axis_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_category_axis_info(&info));
  ASSERT_EQ(12, info.count);
  // The first category is reported counting from 0, while the numbers inside the labels count from
  // 1.
  EXPECT_EQ(0, info.first);
  EXPECT_EQ("1: \"Jan\"", Narrow(info.labels[0]));
  EXPECT_EQ("12: \"Dec\"", Narrow(info.labels[11]));
  free_chart_category_axis_info(&info);
  EXPECT_EQ(0, info.count);
}

TEST(CategoryAxisInfo, WithoutCategoriesTheNumberStandsInTheQuotes) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  chart_category_axis_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_category_axis_info(&info));
  ASSERT_EQ(2, info.count);
  EXPECT_EQ("2: \"2\"", Narrow(info.labels[1]));
  free_chart_category_axis_info(&info);
}

// A hit on the middle of the second bar comes first, so that hit_point is 1 and its return to 0
// can be seen. This differs from a miss inside the plot, which leaves the previous hit alone.
TEST(HitTest, ATapOutsideThePlotResetsTheHit) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({5, 10});
  ASSERT_EQ(NO_ERROR, f.Render());
  DPoint origin{}, size{};
  ASSERT_TRUE(f.renderer.scale_bar(0, 1, &origin, &size));
  ASSERT_EQ(1, f.renderer.find_data_at_point(origin.x + size.x / 2, origin.y + size.y / 2));
  EXPECT_EQ(1u, f.renderer.hit_point);
  EXPECT_EQ(0, f.renderer.find_data_at_point(f.renderer.plot_rect.x - 5, origin.y));
  EXPECT_EQ(0u, f.renderer.hit_series);
  EXPECT_EQ(0u, f.renderer.hit_point);
}

TEST(HitTest, ScatterPointsAreHitWithinTenPixels) {
  ChartFixture f(CHART_FAMILY_SCATTER);
  f.AddAxes();
  cel_chart_series_t* series = f.AddSeries({2, 4, 3});
  chart_test::AddXValues(series, {1, 2, 3});
  ASSERT_EQ(NO_ERROR, f.Render());
  DPoint p{};
  bool empty = true;
  // Asks the renderer where it put the second point, (2, 4), so the taps are offsets from its real
  // pixel and do not depend on the axis scales.
  f.renderer.get_scatter_point(find_data_from_role(series, CHART_ROLE_X), find_data_from_role(series, CHART_ROLE_Y), 1,
                               &p, &empty);
  ASSERT_FALSE(empty);
  struct Tap {
    int32_t dx, dy;
    int hit;
  };
  // The point's pixel is truncated, so the taps keep a pixel from the 10-pixel circle.
  const Tap taps[] = {{0, 0, 1}, {8, 0, 1}, {0, -8, 1}, {5, 6, 1}, {8, 9, 0}, {12, 0, 0}, {0, 12, 0}};
  for (const Tap& t : taps) {
    // No point has index 7, so finding it afterwards shows that a miss did not touch the field.
    f.renderer.hit_point = 7;
    EXPECT_EQ(t.hit, f.renderer.find_data_at_point(p.x + t.dx, p.y + t.dy)) << t.dx << "," << t.dy;
    EXPECT_EQ(t.hit ? 1u : 7u, f.renderer.hit_point) << t.dx << "," << t.dy;
  }
}

TEST(HitTest, ATapBetweenLinePointsPicksTheNearerPointOfTheClosestSeries) {
  ChartFixture f(CHART_FAMILY_LINE);
  f.AddAxes();
  f.AddSeries({10, 20, 30});
  f.AddSeries({50, 50, 50});
  ASSERT_EQ(NO_ERROR, f.Render());
  CELChart& c = f.renderer;
  // Turns a place on the axes into a pixel. Categories run rightwards from the plot's left edge,
  // but values are subtracted from its bottom, because pixel rows count downwards.
  auto tap = [&](double category, double value) {
    const int32_t x = chart_to_int(c.plot_rect.x + category * c.x_scale - c.x_origin);
    const int32_t y = chart_to_int(c.plot_rect.y + c.plot_rect.height + c.y_origin - value * c.y_scale);
    return c.find_data_at_point(x, y);
  };
  // At 1.2 categories the first series passes 17: nearer its point 1 than its point 0.
  ASSERT_EQ(1, tap(1.2, 17));
  EXPECT_EQ(0u, c.hit_series);
  EXPECT_EQ(1u, c.hit_point);
  // Points stand in the middle of their category, at 0.5, 1.5 and 2.5, which is why the first
  // series reaches 10 + 0.7 x 10 = 17 at 1.2. This tap lies on the second series, 0.1 categories
  // from its first point.
  ASSERT_EQ(1, tap(0.6, 50));
  EXPECT_EQ(1u, c.hit_series);
  EXPECT_EQ(0u, c.hit_point);
  // Here the lines run at 17 and 50, so a tap at 35 is far from both and hits nothing.
  EXPECT_EQ(0, tap(1.2, 35));
}

TEST(HitTest, AreaChartsAndZeroScalesHitNothing) {
  ChartFixture f(CHART_FAMILY_AREA);
  f.AddAxes();
  f.AddSeries({5, 10});
  ASSERT_EQ(NO_ERROR, f.Render());
  // A reference, so the second tap follows the plot of the line chart rendered in between.
  const DRect& plot = f.renderer.plot_rect;
  EXPECT_EQ(0, f.renderer.find_data_at_point(plot.x + plot.width / 2, plot.y + plot.height / 2));
  f.model.family = CHART_FAMILY_LINE;
  ASSERT_EQ(NO_ERROR, f.Render());
  // Set after the render, so that the hit test alone meets the zero scale; the same family and
  // data would otherwise be hit-tested normally.
  f.renderer.y_scale = 0;
  EXPECT_EQ(0, f.renderer.find_data_at_point(plot.x + plot.width / 2, plot.y + plot.height / 2));
}

// A 3-D pie is drawn as a disc half as high as it is wide, its centre line an eighth of the height
// above the middle: a tap is mapped back onto the round disc before its angle and distance count.
TEST(HitTest, A3DPieMapsATapBackOntoItsDisc) {
  ChartFixture f(CHART_FAMILY_PIE, CHART_3D);
  f.AddSeries({1, 1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  // Copied, because the flat pie rendered at the end replaces body_rect while the taps keep using
  // these measures.
  const DRect body = f.renderer.body_rect;
  const double radius = body.width / 2.0;
  const double cx = body.x + radius;
  const double centre_line = body.y + body.height / 2.0 - body.height / 8.0;
  constexpr double kDegree = 3.14159265358979323846 / 180;
  // Clockwise from 12 o'clock, at a share of the radius on the round disc; slices of 90, 90 and 180
  // degrees. -1: a tap inside the plot but off the disc hits nothing, and the previous hit stays.
  struct Tap {
    double degrees, share;
    int32_t point;
  };
  const Tap taps[] = {{45, 0.5, 0},  {80, 0.9, 0},  {135, 0.5, 1}, {100, 0.3, 1}, {200, 0.5, 2},
                      {315, 0.9, 2}, {0, 1.2, -1},  {60, 1.1, -1}, {180, 1.3, -1}};
  for (const Tap& t : taps) {
    const double a = t.degrees * kDegree;
    // Angles start at 12 o'clock, so sine gives the sideways part and cosine the upright one. For
    // 135 degrees at half the radius the tap lies 0.35 radii to the right and, after halving, 0.18
    // radii below the centre line.
    const auto x = static_cast<int32_t>(std::lround(cx + t.share * radius * std::sin(a)));
    // Upright distances are drawn at half their size.
    const auto y = static_cast<int32_t>(std::lround(centre_line - t.share * radius * std::cos(a) / 2));
    f.renderer.hit_point = 7;
    EXPECT_EQ(t.point >= 0 ? 1 : 0, f.renderer.find_data_at_point(x, y)) << t.degrees << " at " << t.share;
    EXPECT_EQ(t.point >= 0 ? uint32_t(t.point) : 7u, f.renderer.hit_point) << t.degrees << " at " << t.share;
  }
  // The same tap on a flat pie lies inside its circle: the flattening is what keeps it out.
  const auto above = static_cast<int32_t>(std::lround(centre_line - 0.6 * radius));
  // Undoing the flattening turns 0.6 radii above the centre line into 1.2, off the disc. On a flat
  // pie the centre is a quarter radius lower for a square body, so the same tap is 0.85 radii away
  // and inside. The 2 pixels to the right keep it in the first slice instead of the last.
  f.renderer.hit_point = 7;
  EXPECT_EQ(0, f.renderer.find_data_at_point(static_cast<int32_t>(cx) + 2, above));
  f.model.flags = 0;
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(1, f.renderer.find_data_at_point(static_cast<int32_t>(cx) + 2, above));
  EXPECT_EQ(0u, f.renderer.hit_point);
}

// The tap comes before the question, since the item information describes the point that the hit
// test stored. A slice carries two values, its category in quotes and its number, and the share is
// 1 / (1 + 1 + 2) = 25 %.
TEST(ItemInfo, APieSliceCarriesItsShare) {
  ChartFixture f(CHART_FAMILY_PIE, CHART_VARY_COLOURS);
  chart_test::AddCategories(f.AddSeries({1, 1, 2}), {"North", "South", "East"});
  ASSERT_EQ(NO_ERROR, f.Render());
  const DRect body = f.renderer.body_rect;
  // Just right of 12 o'clock lies the first slice.
  ASSERT_EQ(1, f.renderer.find_data_at_point(body.x + body.width / 2 + 10, body.y + body.height / 4));
  EXPECT_EQ(0u, f.renderer.hit_point);
  chart_item_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_series_item_info(&info));
  EXPECT_EQ(uint32_t{CHART_FAMILY_PIE}, info.family);
  ASSERT_EQ(1, info.name_count);
  ASSERT_EQ(2, info.value_count);
  EXPECT_EQ("Series :  1", Narrow(info.names[0]));
  EXPECT_EQ("\"North\"", Narrow(info.values[0]));
  EXPECT_EQ("1", Narrow(info.values[1]));
  EXPECT_EQ("25.00%", Narrow(info.percent));
  EXPECT_TRUE(SameColour(PaletteEntry(16), info.colours[0]));
  EXPECT_EQ(1, info.has_category);
  free_item_info(&info);
  EXPECT_EQ(nullptr, info.percent);
  // The lower left quarter belongs to the last slice.
  ASSERT_EQ(1, f.renderer.find_data_at_point(body.x + body.width / 4, body.y + body.height * 3 / 4));
  // Down and to the left is 225 degrees clockwise from the top, within the last slice's 180 to
  // 360.
  EXPECT_EQ(2u, f.renderer.hit_point);
}

TEST(ItemInfo, EverySeriesAtThePointAndStockKinds) {
  ChartFixture f(CHART_FAMILY_LINE, CHART_HILO);
  f.AddAxes();
  f.AddSeries({14, 13});
  f.AddSeries({8, 7});
  f.AddSeries({12, 9});
  ASSERT_EQ(NO_ERROR, f.Render());
  // Sets the point directly in place of a tap. The information then covers each of the three
  // series at that point, with one value apiece as there are no categories: 13, 7 and 9.
  f.renderer.hit_point = 1;
  chart_item_info info{};
  ASSERT_EQ(NO_ERROR, f.renderer.get_series_item_info(&info));
  EXPECT_EQ(1, info.kind);
  ASSERT_EQ(3, info.name_count);
  ASSERT_EQ(3, info.value_count);
  EXPECT_EQ("Series :  2", Narrow(info.names[1]));
  EXPECT_EQ("7", Narrow(info.values[1]));
  EXPECT_EQ("9", Narrow(info.values[2]));
  free_item_info(&info);
}

}  // namespace
