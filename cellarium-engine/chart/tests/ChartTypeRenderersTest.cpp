// The type renderers on the recording canvas: pie slices, clustered and stacked bars, scatter blanks,
// stock drop bars and area outlines, with the numbers a user can check on the drawn chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/chart/tests/ChartDrawFixture.h"
#include "cellarium-engine/chart/tests/ChartSeriesValues.h"

namespace {

using chart_test::ChartFixture;

constexpr double kPi = 3.14159265358979323846;

// The two angles of a "FillPieA{x,y,w,h}start,end" line.
std::pair<double, double> Angles(const std::string& line) {
  // The rectangle inside the braces has commas of its own, so the search for the one between the
  // angles starts at the closing brace.
  const size_t brace = line.find('}');
  const size_t comma = line.find(',', brace);
  return {std::stod(line.substr(brace + 1, comma - brace - 1)), std::stod(line.substr(comma + 1))};
}

// The filled rectangles of the fixture palette's entry: x, y, width, height each.
std::vector<DRect> FillsOf(const ChartFixture& f, uint32_t entry) {
  std::vector<DRect> out;
  for (const std::string& line : f.Logged("Fill{")) {
    DRect r{};
    // The fixture palette is recognised by its colour: red is the entry's number and green is 0. A
    // line counts only if all six numbers were read, so a fill in another notation is passed over,
    // and the -1 values match no entry.
    int red = -1, green = -1;
    if (std::sscanf(line.c_str(), "Fill{%d,%d,%d,%d}%d/%d/", &r.x, &r.y, &r.width, &r.height, &red, &green) == 6 &&
        red == static_cast<int>(entry) && green == 0) {
      out.push_back(r);
    }
  }
  return out;
}

TEST(PieRenderer, SlicesRunClockwiseFromTwelveOClockBySize) {
  ChartFixture f(CHART_FAMILY_PIE);
  // The sizes 1, 1 and 2 add up to 4, so the slices take a quarter, a quarter and a half of the
  // turn.
  f.AddSeries({1, -1, 2});  // a negative value counts by its size
  ASSERT_EQ(NO_ERROR, f.Render());
  const std::vector<std::string> slices = f.Logged("FillPieA");
  ASSERT_EQ(3u, slices.size());
  // Twelve o'clock is 1.5 pi here, since angles grow clockwise from three o'clock. The ends run on
  // past 2 pi instead of wrapping, so each slice starts exactly where the one before it ended:
  // 1.5, 2, 2.5 and 3.5 pi.
  const double expected[3][2] = {{1.5 * kPi, 2 * kPi}, {2 * kPi, 2.5 * kPi}, {2.5 * kPi, 3.5 * kPi}};
  for (size_t k = 0; k < 3; ++k) {
    const auto [start, end] = Angles(slices[k]);
    // The log holds the angles with three decimals, hence the tolerance of 0.002.
    EXPECT_NEAR(expected[k][0], start, 0.002) << slices[k];
    EXPECT_NEAR(expected[k][1], end, 0.002) << slices[k];
  }
  EXPECT_EQ(3u, f.Logged("PieA").size());
}

TEST(PieRenderer, DegenerateTotalsAndSidesDrawNoSlice) {
  // Each case leaves nothing to divide the circle by or no room for it: a total of 0, a total of
  // 2e308 that overflows to infinity, and a height of 20 pixels. Rendering still succeeds. The
  // chart is 3-D so that the arcs of the side walls are checked to be missing as well.
  struct Case {
    const char* name;
    std::vector<double> values;
    rect_t target;
  } cases[] = {
      {"values summing to 0", {0, 0}, rect_t{0, 0, 600, 400}},
      {"values beyond the doubles", {1, 1e308, 1e308}, rect_t{0, 0, 600, 400}},
      {"a chart lower than two title lines", {1, 2}, rect_t{0, 0, 600, 20}},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_PIE, CHART_3D);
    f.AddSeries(c.values);
    EXPECT_EQ(NO_ERROR, f.Render(c.target)) << c.name;
    EXPECT_TRUE(f.Logged("FillPie").empty()) << c.name;
    EXPECT_TRUE(f.Logged("Arc").empty()) << c.name;
  }
}

TEST(BarRenderer, TwoClusteredSeriesAtGap150TakeAThirdAndAHalfOfTheCategoryEach) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.model.gap = 150;
  f.model.overlap = 0;
  f.AddSeries({10, 20, 30});
  f.AddSeries({15, 25, 35});
  ASSERT_EQ(NO_ERROR, f.Render());
  const CELChart& c = f.renderer;
  // The tolerances below are 1.5 pixels expressed as a share of the category. A category wider
  // than 50 pixels keeps them under 0.03, well below the bar width of 0.35 they are compared with.
  ASSERT_GT(c.x_scale, 50);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      DPoint origin{}, size{};
      ASSERT_TRUE(c.scale_bar(i, j, &origin, &size));
      // Left edge of category j in pixels. Dividing the distance from it by x_scale makes the
      // position independent of the chart's size.
      const double category = c.plot_rect.x + j * c.x_scale - c.x_origin;
      // The first bar covers 0.15 to 0.50 of the category and the second 0.50 to 0.85. With an
      // overlap of 0 they touch, and 0.15 stays free on either side.
      EXPECT_NEAR(0.15 + 0.35 * i, (origin.x - category) / c.x_scale, 1.5 / c.x_scale) << i << "," << j;
      EXPECT_NEAR(0.35, size.x / c.x_scale, 1.5 / c.x_scale) << i << "," << j;
    }
  }
  // The first series is filled with palette entry 16 and the second with 17, one rectangle for
  // each of the three points.
  EXPECT_EQ(3u, FillsOf(f, 16).size());
  EXPECT_EQ(3u, FillsOf(f, 17).size());
}

TEST(BarRenderer, StackedSegmentsOfThreeAndMinusTwoSitEitherSideOfTheZeroLine) {
  for (uint8_t horizontal : {uint8_t{0}, CHART_HORIZONTAL}) {
    ChartFixture f(CHART_FAMILY_BAR, CHART_STACKED | horizontal);
    f.AddAxes();
    f.AddSeries({3});
    f.AddSeries({-2});
    ASSERT_EQ(NO_ERROR, f.Render());
    const CELChart& c = f.renderer;
    const std::vector<DRect> up = FillsOf(f, 16), down = FillsOf(f, 17);
    ASSERT_EQ(1u, up.size());
    ASSERT_EQ(1u, down.size());
    if (horizontal == 0) {
      // Screen y grows downwards, so the zero line is found from the bottom edge of the plot. The
      // positive bar ends on it and the negative one begins there, and their heights are as 3 to
      // 2, or 1.5, give or take the rounding to pixels.
      const int32_t zero = c.plot_rect.y + c.plot_rect.height + c.y_origin;
      EXPECT_EQ(zero, up[0].y + up[0].height);
      EXPECT_EQ(zero, down[0].y);
      EXPECT_NEAR(1.5, double(up[0].height) / down[0].height, 0.05);
    } else {
      // Lying down, values grow to the right from the left edge, so the origin is subtracted here
      // where the upright chart adds it. The positive bar now starts at the zero line and the
      // negative one ends there.
      const int32_t zero = c.plot_rect.x - c.y_origin;
      EXPECT_EQ(zero, up[0].x);
      EXPECT_EQ(zero, down[0].x + down[0].width);
    }
  }
}

TEST(BarRenderer, ACoveredNegativeSegmentIn3DLeavesOutItsTopFace) {
  // Draws a stack of 3 and the given second value, and returns how many polygons were filled. Only
  // the sign of the second value differs between the two calls.
  auto faces = [](double second) {
    ChartFixture f(CHART_FAMILY_BAR, CHART_STACKED | CHART_3D);
    f.AddAxes();
    f.AddSeries({3});
    f.AddSeries({second});
    cel_chart_axis_t* axis = f.Axis(CHART_AXIS_VALUE);
    axis->scale_flags = 0;  // the same axis for both
    // The fixed range from -4 to 6 holds both stacks, 3 + 2 = 5 as well as 3 and -2, so the axis
    // cannot add a difference of its own to the polygon count.
    axis->min = -4;
    axis->max = 6;
    axis->major_unit = 2;
    EXPECT_EQ(NO_ERROR, f.Render());
    return f.Logged("FillPolygon").size();
  };
  // The segment of -2 hangs below the zero line with the segment of 3 standing on it, which hides
  // its top. The segment of 2 lies on top of the stack and shows its own.
  EXPECT_EQ(faces(2) - 1, faces(-2));
}

TEST(BarRenderer, AHundredPercentPointSummingToZeroIsSkipped) {
  ChartFixture f(CHART_FAMILY_BAR, CHART_STACKED | CHART_PERCENT);
  f.AddAxes();
  // The first point sums to 0 and has no shares to give. The second sums to 4, so its segments are
  // 25 and 75 percent and the upper one is three times as high.
  f.AddSeries({0, 1});
  f.AddSeries({0, 3});
  ASSERT_EQ(NO_ERROR, f.Render());
  const std::vector<DRect> first = FillsOf(f, 16), second = FillsOf(f, 17);
  ASSERT_EQ(1u, first.size());
  ASSERT_EQ(1u, second.size());
  const CELChart& c = f.renderer;
  // With two categories the second one fills the right half of the plot, so a bar that starts
  // there cannot belong to the skipped point.
  EXPECT_GE(first[0].x, c.plot_rect.x + c.plot_rect.width / 2) << "only the second point is drawn";
  EXPECT_NEAR(3.0, double(second[0].height) / first[0].height, 0.1);
}

TEST(ScatterRenderer, EachBlankTreatment) {
  // Point 1 is empty: a gap breaks the line and drops its marker, zero puts it on the zero line
  // with its marker and both lines, interpolation joins its neighbours.
  auto draw = [](uint32_t blanks_as, size_t* lines, size_t* markers) {
    // The chart is built anew for each treatment, so blanks_as is the only thing that varies
    // between the counts.
    ChartFixture f(CHART_FAMILY_SCATTER);
    f.AddAxes();
    f.model.blanks_as = blanks_as;
    cel_chart_series_t* series = f.AddSeries({2, 0, 5, 4});
    chart_test::AddXValues(series, {1, 2, 3, 4});
    chart_test::MakeEmpty(series, CHART_ROLE_Y, 1);
    series->show_lines = 1;
    EXPECT_EQ(NO_ERROR, f.Render());
    *lines = f.Logged("Line").size();
    *markers = f.Logged("FillPolygon").size();
  };
  size_t gap_lines = 0, gap_markers = 0, joined_lines = 0, joined_markers = 0, zero_lines = 0, zero_markers = 0;
  draw(0, &gap_lines, &gap_markers);
  draw(1, &joined_lines, &joined_markers);
  draw(2, &zero_lines, &zero_markers);
  // Of four points with the second one empty, a gap leaves the line from the third to the fourth,
  // interpolation adds the one from the first to the third, and zero gives all three. Markers
  // number 3, 3 and 4. Comparing the counts with each other keeps lines that do not belong to the
  // series out of the sum.
  EXPECT_EQ(gap_lines + 1, joined_lines);
  EXPECT_EQ(gap_lines + 2, zero_lines);
  EXPECT_EQ(gap_markers, joined_markers);
  EXPECT_EQ(gap_markers + 1, zero_markers);
}

TEST(StockRenderer, RisingPointsGetWhiteDropBarsAndFallingOnesBlack) {
  ChartFixture f(CHART_FAMILY_LINE, CHART_HILO);
  f.AddAxes();
  f.model.has_drop_bars = 1;
  f.model.drop_bar_gap = 150;
  f.model.drop_bar_area.fill = 2;
  // The order in which the series are added gives them their parts. Open and close decide the
  // colour: 10 to 12 and 9 to 14 rise, 12 to 9 falls, so two bars are white and one is black.
  f.AddSeries({10, 12, 9});   // open
  f.AddSeries({14, 13, 15});  // high
  f.AddSeries({8, 7, 9});     // low
  f.AddSeries({12, 9, 14});   // close: up, down, up
  ASSERT_EQ(NO_ERROR, f.Render());
  size_t white = 0, black = 0;
  // With a gap of 150 a drop bar is 150 / 300, or half, of a category wide. That width tells the
  // drop bars from other fills in the log.
  const int32_t width = chart_to_int(150 * f.renderer.x_scale / 300);
  for (const std::string& line : f.Logged("Fill{")) {
    DRect r{};
    char colour[32] = {};
    // Five items must be read, the colour being the fifth. The limit of 31 characters leaves room
    // for the terminator in the buffer of 32.
    if (std::sscanf(line.c_str(), "Fill{%d,%d,%d,%d}%31s", &r.x, &r.y, &r.width, &r.height, colour) != 5 ||
        r.width != width) {
      continue;
    }
    white += std::string(colour) == "255/255/255";
    black += std::string(colour) == "0/0/0";
  }
  EXPECT_EQ(2u, white);
  EXPECT_EQ(1u, black);
}

// A horizontal stock chart turns every piece: categories climb the plot, high-low lines and drop
// bars run along the value axis to the right, and the close tick points down; a tap on a point's
// line finds that point.
TEST(StockRenderer, AHorizontalChartTurnsLinesBarsAndTicks) {
  const std::vector<double> open = {10, 12, 9}, high = {14, 13, 15}, low = {8, 7, 9}, close = {12, 9, 14};
  for (const bool drop_bars : {true, false}) {
    SCOPED_TRACE(drop_bars ? "with drop bars" : "with close ticks");
    ChartFixture f(CHART_FAMILY_LINE, CHART_HILO | CHART_HORIZONTAL);
    f.AddAxes();
    f.model.has_drop_bars = drop_bars ? 1 : 0;
    f.model.drop_bar_gap = 150;
    f.model.drop_bar_area.fill = 2;
    // The opening values are needed only for the drop bars, so the chart with close ticks has just
    // three series: high, low and close.
    if (drop_bars) f.AddSeries(open);
    f.AddSeries(high);
    f.AddSeries(low);
    cel_chart_marker_format_t tick{};
    tick.symbol = 6;  // the short tick of high-low-close charts
    tick.size = 200;  // twentieths of a point: a tick of 200 / 40 + 1 = 6 pixels
    tick.point = kChartWholeSeries;
    ASSERT_EQ(NO_ERROR, cel_chart_add_marker_format_to_series(f.AddSeries(close), &tick));
    ASSERT_EQ(NO_ERROR, f.Render());
    const CELChart& c = f.renderer;
    const int32_t bottom = c.plot_rect.y + c.plot_rect.height;
    // Turns a value into its x position, rounded as the expected log lines need it.
    auto across = [&c](double v) { return chart_to_int(c.plot_rect.x + (v - c.y_min) * c.y_scale); };
    std::vector<int32_t> rows;
    for (int k = 0; k < 3; ++k) {
      // Categories are counted up from the bottom edge, and the half puts the row in the middle of
      // its category, so the third category gets the smallest y.
      rows.push_back(chart_to_int(bottom - (k + 0.5) * c.x_scale + c.x_origin));
      // The line is expected from low to high, that is from left to right; one drawn in the
      // opposite direction would not match the text.
      const std::string line = "Line(" + std::to_string(across(low[k])) + "," + std::to_string(rows[k]) + ")(" +
                               std::to_string(across(high[k])) + "," + std::to_string(rows[k]) + ")";
      EXPECT_EQ(1u, std::count(f.canvas->log.begin(), f.canvas->log.end(), line)) << line;
      if (drop_bars) {
        const int32_t thickness = chart_to_int(150 * c.x_scale / 300);
        // The bar starts at the smaller of open and close and extends to the right by their
        // distance, whether the point rises or falls. The text stops at the brace, so the colour
        // is left open.
        const std::string bar = "Fill{" + std::to_string(across(std::min(open[k], close[k]))) + "," +
                                std::to_string(rows[k] - thickness / 2) + "," +
                                std::to_string(chart_to_int(std::fabs(open[k] - close[k]) * c.y_scale)) + "," +
                                std::to_string(thickness) + "}";
        EXPECT_EQ(1u, f.Logged(bar).size()) << bar;
      } else {
        const std::string down = "Line(" + std::to_string(across(close[k])) + "," + std::to_string(rows[k]) + ")(" +
                                 std::to_string(across(close[k])) + "," + std::to_string(rows[k] + 6) + ")";
        EXPECT_EQ(1u, std::count(f.canvas->log.begin(), f.canvas->log.end(), down)) << down;
      }
    }
    // The value 11 lies between the third point's low of 9 and high of 15, and the tap is one
    // pixel off the line, so it need not hit the row exactly.
    ASSERT_EQ(1, f.renderer.find_data_at_point(across(11), rows[2] - 1));
    EXPECT_EQ(2u, f.renderer.hit_point) << "the third category is the top one";
  }
}

TEST(AreaRenderer, EachSeriesIsAClosedOutlineFromTheZeroLineThroughItsValues) {
  ChartFixture f(CHART_FAMILY_AREA);
  f.AddAxes();
  f.AddSeries({1, 3, 2});
  f.AddSeries({2, 2, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  const std::vector<std::string> outlines = f.Logged("Polygon:");
  ASSERT_EQ(2u, outlines.size());
  const CELChart& c = f.renderer;
  // The end of a logged corner that lies on the zero line; searching for it finds such corners
  // whatever their x is.
  const std::string on_zero = "," + std::to_string(c.plot_rect.y + c.plot_rect.height + c.y_origin) + ")";
  for (const std::string& outline : outlines) {
    // Three values and two corners on the zero line make five points. The checks after this one
    // require the first corner and the last to be the ones on that line, which closes the area
    // along it.
    EXPECT_EQ(5, std::count(outline.begin(), outline.end(), '(')) << outline;
    EXPECT_EQ(outline.find(')') + 1, outline.find(on_zero) + on_zero.size()) << outline;
    EXPECT_EQ(outline.size(), outline.rfind(on_zero) + on_zero.size()) << outline;
  }
  // The first series is drawn last, on top; its peak of 3 is in it.
  const int32_t peak = chart_to_int(c.plot_rect.y + c.plot_rect.height - 3 * c.y_scale + c.y_origin);
  // Outlines are logged in drawing order, so the first series, drawn last, is at index 1.
  EXPECT_NE(std::string::npos, outlines[1].find("," + std::to_string(peak) + ")")) << outlines[1];
}

}  // namespace
