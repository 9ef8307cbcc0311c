// Axis ranges, major units, scales and labels, the drawing of axes, grid lines and ticks, and a
// table of damaged models whose absurd scales must end promptly, counted in canvas calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cellarium-engine/chart/tests/ChartDrawFixture.h"

namespace {

using chart_test::ChartFixture;

// Replaces all the scale flags, so that only the units stay automatic and min and max count as
// given.
void FixLimits(ChartFixture& f, double min, double max) {
  cel_chart_axis_t* a = f.Axis(CHART_AXIS_VALUE);
  a->scale_flags = AXIS_AUTO_MAJOR | AXIS_AUTO_MINOR;
  a->min = min;
  a->max = max;
}

// Clears just the automatic major unit; the other flags stay, so the limits still come from the
// data.
void FixUnit(ChartFixture& f, double major) {
  cel_chart_axis_t* a = f.Axis(CHART_AXIS_VALUE);
  a->scale_flags = static_cast<uint8_t>(a->scale_flags & ~AXIS_AUTO_MAJOR);
  a->major_unit = major;
}

// The plain case: the top of the axis lies one major unit above the largest value, 12 + 2 = 14.
TEST(ChartAxes, ThreeSevenTwelveGiveZeroToFourteenInTwos) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({3, 7, 12});
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_DOUBLE_EQ(0, f.renderer.y_min);
  EXPECT_DOUBLE_EQ(14, f.renderer.y_max);
  EXPECT_DOUBLE_EQ(2, f.renderer.y_major);
  EXPECT_EQ(kAxisKindIntegers, f.Axis(CHART_AXIS_VALUE)->value_kind);
  // The category axis: one unit per category.
  EXPECT_DOUBLE_EQ(0, f.renderer.x_min);
  EXPECT_DOUBLE_EQ(3, f.renderer.x_max);
  EXPECT_DOUBLE_EQ(1, f.renderer.x_major);
  // The scale is pixels per unit of value, so the 14 units fill the height of the plot exactly.
  EXPECT_DOUBLE_EQ(f.renderer.plot_rect.height / 14.0, f.renderer.y_scale);
  EXPECT_EQ(3u, f.renderer.category_label_count);
  // The log keeps drawing order: the three category numbers come first, then the eight value
  // labels from 0 to 14.
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "0", "2", "4", "6", "8", "10", "12", "14"}), f.Texts());
}

// With a unit of 2 the span of 12 would have six steps and need 180 pixels, more than the whole
// target is high, so the unit has to grow.
TEST(ChartAxes, ASmallPlotSpacesTicksAtLeastThirtyPixelsApart) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({3, 7, 12});
  ASSERT_EQ(NO_ERROR, f.Render(rect_t{0, 0, 400, 120}));
  const double extent = f.renderer.plot_rect.height;
  ASSERT_GT(extent, 0);
  // The spacing is measured over the largest value, 12, not over the axis maximum.
  EXPECT_GE(extent / (12 / f.renderer.y_major), 30.0);
  // Growth must keep to multiples of the starting unit 2.
  EXPECT_DOUBLE_EQ(0, std::fmod(f.renderer.y_major, 2));
}

// The values spread over just 5 units near 100, so the axis starts at the smallest of them; in the
// 3, 7, 12 case it starts at 0.
TEST(ChartAxes, DataNearTheirMaximumDoNotStartAtZero) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({95, 97, 100});
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_DOUBLE_EQ(95, f.renderer.y_min);
  EXPECT_DOUBLE_EQ(101, f.renderer.y_max);
}

// With a single series each value is the whole of its category, so 1, 2 and 3 all stand at 100%
// and -2 at -100%. The top is again one unit higher: 100 + 20, or 100 + 50.
TEST(ChartAxes, PercentAxes) {
  struct Case {
    std::vector<double> values;
    double min, max, major;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{1, 2, 3}, 0, 120, 20, {"0%", "20%", "40%", "60%", "80%", "100%", "120%"}},
      {{1, -2, 3}, -100, 150, 50, {"0%", "-50%", "-100%", "0%", "50%", "100%", "150%"}},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_BAR, CHART_STACKED | CHART_PERCENT);
    f.AddAxes();
    f.AddSeries(c.values);
    f.Axis(CHART_AXIS_CATEGORY)->tick_flags = 0x08;  // no category labels
    ASSERT_EQ(NO_ERROR, f.Render());
    EXPECT_DOUBLE_EQ(c.min, f.renderer.y_min);
    EXPECT_DOUBLE_EQ(c.max, f.renderer.y_max);
    EXPECT_DOUBLE_EQ(c.major, f.renderer.y_major);
    // An axis that crosses zero is labelled outwards from 0 in both directions, first down and
    // then up, so "0%" appears twice.
    EXPECT_EQ(c.labels, f.Texts());
  }
}

// Bars and lines label the middle of each category, four labels for four values; areas label the
// boundaries, which makes five.
TEST(ChartAxes, CategoryLabelsAreNumberedInTheMiddleOrOnTheBoundaries) {
  struct Case {
    uint32_t family;
    std::vector<std::string> labels;
  };
  const Case cases[] = {{CHART_FAMILY_BAR, {"1", "2", "3", "4"}},
                        {CHART_FAMILY_LINE, {"1", "2", "3", "4"}},
                        {CHART_FAMILY_AREA, {"1", "2", "3", "4", "5"}}};
  for (const Case& c : cases) {
    ChartFixture f(c.family);
    f.AddAxes();
    f.AddSeries({5, 6, 7, 8});
    // Without labels on the value axis, the logged texts are those of the categories alone.
    f.Axis(CHART_AXIS_VALUE)->tick_flags = 0x08;
    ASSERT_EQ(NO_ERROR, f.Render());
    EXPECT_EQ(c.labels, f.Texts()) << c.family;
    EXPECT_EQ(c.labels.size(), f.renderer.category_label_count) << c.family;
    // The first label: in the middle of the first category, or on its left boundary.
    const DRect& plot = f.renderer.plot_rect;
    // Half of one category's width, a quarter of the plot, or nothing for an area chart.
    const int32_t half = c.family == CHART_FAMILY_AREA ? 0 : static_cast<int32_t>(plot.width / 4.0 * 0.5);
    const std::string first = f.Logged("Text").front();
    // Skips the five characters of "Text(" and reads the x up to the comma.
    const int32_t x = std::stoi(first.substr(5));
    // Text starts left of the point it is centred on: the check accepts an x from 6 pixels before
    // that point up to the point itself.
    EXPECT_NEAR(plot.x + half, x + 3, 3) << first;
  }
}

// Calls get_axis_label directly, with values that the axis itself need not reach.
TEST(ChartAxes, LabelTexts) {
  struct Case {
    const char* name;
    uint32_t family;
    uint8_t flags;
    uint32_t axis;
    double value;
    const char* text;
  };
  // Fractions show two decimals unless the value is within a few hundredths of a whole number, as
  // 3.01 is; large values turn to exponents. Category labels cut the value and add 1, so 2.7 gives
  // 2 + 1 = 3.
  const Case cases[] = {
      {"fraction zero", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 0, "0.00"},
      {"fraction half", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 0.5, "0.50"},
      {"nearly whole", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 3.01, "3"},
      {"nearly whole negative", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, -2.02, "-2"},
      {"one and a half", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 1.5, "1.50"},
      {"beyond 100000", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 250000.5, "2.5e+05"},
      {"astronomical", CHART_FAMILY_SCATTER, 0, CHART_AXIS_VALUE, 1e300, "1e+300"},
      {"category numbers count from 1", CHART_FAMILY_BAR, 0, CHART_AXIS_CATEGORY, 0, "1"},
      {"category truncated", CHART_FAMILY_BAR, 0, CHART_AXIS_CATEGORY, 2.7, "3"},
      {"integer axis", CHART_FAMILY_BAR, 0, CHART_AXIS_VALUE, 14, "14"},
      {"percent", CHART_FAMILY_BAR, CHART_PERCENT, CHART_AXIS_VALUE, 40, "40%"},
      {"integer beyond 32 bits", CHART_FAMILY_BAR, 0, CHART_AXIS_VALUE, 1e300, "1e+300"},
  };
  for (const Case& c : cases) {
    ChartFixture f(c.family, c.flags);
    f.AddAxes();
    cel_chart_series_t* s = f.AddSeries({1, 2, 3});
    s->text_categories = 0;  // numbers, not category texts
    // The series holds whole numbers only, so the fraction cases set the kind of the axis
    // themselves.
    if (c.family == CHART_FAMILY_SCATTER) f.Axis(CHART_AXIS_VALUE)->value_kind = kAxisKindFractions;
    ASSERT_EQ(NO_ERROR, f.Render()) << c.name;
    uint16_t label[kChartLabelUnits];
    f.renderer.get_axis_label(s, f.Axis(c.axis), c.value, label);
    EXPECT_EQ(c.text, chart_test::Narrow(label)) << c.name;
  }
}

// The value is cut to an index into the category texts, counted from 0.
TEST(ChartAxes, TextCategoriesLabelAScatterAxis) {
  ChartFixture f(CHART_FAMILY_SCATTER);
  f.AddAxes();
  cel_chart_series_t* s = f.AddSeries({1, 2});
  s->text_categories = 1;
  cel_chart_data_t* x = add_data_role(s, CHART_ROLE_X);
  // The values appended below point into these buffers, which live until the end of the test.
  std::vector<uint16_t> names[2] = {chart_test::Wide(u"Jan"), chart_test::Wide(u"Feb")};
  for (auto& name : names) {
    xls_basic_value_t v{};
    v.type = XLS_VALUE_TEXT;
    v.text = name.data();
    cel_chart_data_append(x, &v);
  }
  ASSERT_EQ(NO_ERROR, f.Render());
  uint16_t label[kChartLabelUnits];
  // 1.9 is cut to 1 and gives the second name; 2 is past the last one. A negative, huge or NaN
  // value must give an empty label, not an index.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "Jan"}, {1.9, "Feb"}, {2, ""}, {-1, ""}, {NAN, ""}, {1e300, ""}};
  for (const auto& c : cases) {
    f.renderer.get_axis_label(s, f.Axis(CHART_AXIS_CATEGORY), c.value, label);
    EXPECT_EQ(c.text, chart_test::Narrow(label)) << c.value;
  }
}

// The number passed along is always 7, so "7.00" or "7" in a case shows that the label fell back
// to it.
TEST(ChartAxes, ValueLabels) {
  ChartFixture f(CHART_FAMILY_SCATTER);
  f.AddAxes();
  cel_chart_series_t* s = f.AddSeries({1.5, 2});
  f.Axis(CHART_AXIS_VALUE)->value_kind = kAxisKindFractions;
  ASSERT_EQ(NO_ERROR, f.Render());
  std::vector<uint16_t> north = chart_test::Wide(u"North");
  xls_basic_value_t text{};
  text.type = XLS_VALUE_TEXT;
  text.text = north.data();
  // The type says text but the pointer is null, which must count as having no text.
  xls_basic_value_t empty_text{};
  empty_text.type = XLS_VALUE_TEXT;
  xls_basic_value_t number{};
  number.type = XLS_VALUE_NUMBER;
  number.number = 2.25;
  xls_basic_value_t error{};
  error.type = XLS_VALUE_ERROR;
  // A size of 3 leaves two characters and the terminator, hence "No". Without an axis the 7 stays
  // "7": it gets neither decimals nor the 1 that category labels add.
  const struct {
    const char* name;
    uint32_t axis;
    const xls_basic_value_t* value;
    uint32_t size;
    const char* text;
  } cases[] = {
      {"text as it is", CHART_AXIS_VALUE, &text, kChartLabelUnits, "North"},
      {"text cut to the size", CHART_AXIS_VALUE, &text, 3, "No"},
      {"empty text keeps the number", CHART_AXIS_VALUE, &empty_text, kChartLabelUnits, "7.00"},
      {"number of the value", CHART_AXIS_VALUE, &number, kChartLabelUnits, "2.25"},
      {"no value", CHART_AXIS_VALUE, nullptr, kChartLabelUnits, "7.00"},
      {"other kinds leave the output", CHART_AXIS_VALUE, &error, kChartLabelUnits, "untouched"},
      {"missing axis counts as categories", CHART_AXIS_SERIES, nullptr, kChartLabelUnits, "7"},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> out = chart_test::Wide(u"untouched");
    // The buffer starts with a known text, so a call that writes nothing can be told apart, and is
    // then grown to the full size the calls may fill.
    out.resize(kChartLabelUnits);
    f.renderer.get_value_label(s, c.axis, c.value, 7, c.size, out.data());
    EXPECT_EQ(c.text, chart_test::Narrow(out.data())) << c.name;
  }
}

// In the ordinary cases the step is a fifth of the span, such as 2.4 of 12, and the result is the
// unit to use.
TEST(ChartAxes, TickRounding) {
  struct Case {
    uint32_t kind;
    double step, span, rounded;
  };
  // An integer axis never rounds to 0: 0.4 becomes 1 and -0.4 becomes -1. Fractions go to a round
  // unit, such as 40 to 50 or 12 to 10, but 2.4 and 0.37 stay. A category axis, a zero span or a
  // step or span that is not finite gives 1.
  const Case cases[] = {
      {kAxisKindFractions, 2.4, 12, 2.4}, {kAxisKindIntegers, 2.4, 12, 2}, {kAxisKindIntegers, 0.4, 2, 1},
      {kAxisKindIntegers, -0.4, -2, -1},  {kAxisKindFractions, 20, 100, 20}, {kAxisKindFractions, 40, 200, 50},
      {kAxisKindFractions, 12, 60, 10},   {kAxisKindFractions, 6, 30, 5},    {kAxisKindFractions, 4, 20, 5},
      {kAxisKindFractions, 0.37, 1.85, 0.37}, {kAxisKindFractions, 3, 0, 1},  {kAxisKindCategories, 2.4, 12, 1},
      {kAxisKindFractions, NAN, 12, 1},   {kAxisKindFractions, 2.4, INFINITY, 1},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_SCATTER);
    f.AddAxes();
    ASSERT_EQ(NO_ERROR, f.Render());
    cel_chart_axis_t* axis = f.Axis(CHART_AXIS_VALUE);
    // Set after Render, so that the call below sees exactly this kind.
    axis->value_kind = c.kind;
    EXPECT_DOUBLE_EQ(c.rounded, f.renderer.axis_tick_rounding(axis, c.step, c.span)) << c.step << " of " << c.span;
  }
  ChartFixture f(CHART_FAMILY_SCATTER);
  f.AddAxes();
  ASSERT_EQ(NO_ERROR, f.Render());
  cel_chart_axis_t* axis = f.Axis(CHART_AXIS_VALUE);
  axis->value_kind = kAxisKindFractions;
  const double huge = f.renderer.axis_tick_rounding(axis, 2e299, 1e300);
  // The exact unit is left open; it must be finite and positive and fit at least four times into
  // the span.
  EXPECT_TRUE(std::isfinite(huge) && huge > 0 && 1e300 / huge >= 4) << huge;
}

// The unit is enlarged until ticks stand 30 pixels apart, which no unit can achieve on a plot
// without height.
TEST(ChartAxes, MajorUnitGrowthStopsWithoutExtent) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({3, 7, 12});
  ASSERT_EQ(NO_ERROR, f.Render());
  cel_chart_axis_t* axis = f.Axis(CHART_AXIS_VALUE);
  // Replaces the laid-out plot. With no extent the search must give up and return its starting
  // unit, 2.
  f.renderer.plot_rect = DRect{0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(2, f.renderer.get_axis_major_tick_inc(axis, 12));
  f.renderer.plot_rect = DRect{0, 0, 10, 1};
  // On a plot one pixel high, 360 is the unit that puts 30 pixels between ticks: 1 x 360 / 12.
  EXPECT_DOUBLE_EQ(360, f.renderer.get_axis_major_tick_inc(axis, 12));
  axis->scale_flags = static_cast<uint8_t>(axis->scale_flags & ~AXIS_AUTO_MAJOR);
  axis->major_unit = 5;
  // A fixed unit is taken as it is, however close together its ticks would stand.
  EXPECT_DOUBLE_EQ(5, f.renderer.get_axis_major_tick_inc(axis, 12));
  axis->scale_flags |= AXIS_AUTO_MINOR;
  // The automatic minor unit is half the major one, 5 / 2.
  EXPECT_DOUBLE_EQ(2.5, f.renderer.get_axis_minor_tick_inc(axis, 12));
  // The call clears the flag in the model, so a second call would no longer find the unit
  // automatic.
  EXPECT_EQ(0, axis->scale_flags & AXIS_AUTO_MINOR);
}

// The grid flags work without the flag for the axis itself: no labels are drawn, yet the grid
// lines are.
TEST(ChartAxes, AnAxisWithoutItsLineStillDrawsGridLines) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({3, 7, 12});
  f.Axis(CHART_AXIS_CATEGORY)->show = 0;
  f.Axis(CHART_AXIS_VALUE)->show = AXIS_MAJOR_GRID;
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_TRUE(f.Texts().empty());
  // Grid lines at 2, 4 ... 14 across the plot.
  const auto lines = f.Logged("Line");
  ASSERT_EQ(7u, lines.size());
  const DRect& plot = f.renderer.plot_rect;
  // Values grow upwards while y grows downwards, so the line for 2 lies 2/14 of the height above
  // the bottom edge. No line is drawn at 0.
  const int32_t y = static_cast<int32_t>(plot.y + plot.height - plot.height * (2 / 14.0));
  EXPECT_EQ("Line(" + std::to_string(plot.x) + "," + std::to_string(y) + ")(" + std::to_string(plot.x + plot.width) +
                "," + std::to_string(y) + ")",
            lines[0]);
  f.Axis(CHART_AXIS_VALUE)->show = AXIS_MINOR_GRID;
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(14u, f.Logged("Line").size()) << "minor grid lines only: every 1";
}

// The axis is 100 pixels long, and that length is what limits the ticks when the step is far too
// small.
TEST(ChartAxes, TicksAndTheirLimits) {
  struct Case {
    const char* name;
    double min, max, step;
    size_t lines;
  };
  // From 0 to 14 in twos gives 8 ticks, both ends included; -4 to 4 gives 3 on each side, with 0
  // in both. A tiny step is held to one tick a pixel, 100 + 1, and each side of 0 has that limit
  // for itself, hence 202.
  const Case cases[] = {
      {"from min upwards", 0, 14, 2, 8},
      {"from 0 outwards, 0 twice", -4, 4, 2, 6},
      {"max below min", 4, 0, 1, 0},
      {"zero step", 0, 14, 0, 0},
      {"negative step", 0, 14, -2, 0},
      {"no number step", 0, 14, NAN, 0},
      {"infinite step", 0, 14, INFINITY, 0},
      {"tiny step: one a pixel", 0, 1, 1e-300, 101},
      {"tiny step across 0", -1, 1, 1e-300, 202},
      {"infinite limits", -INFINITY, INFINITY, 1, 0},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_BAR);
    // Render is not called here, so the canvas has to be handed to the renderer directly.
    f.renderer.canvas = f.canvas;
    f.renderer.draw_ticks(DPoint{10, 200}, DPoint{10, 100}, c.min, c.max, c.step, 3, 3);
    EXPECT_EQ(c.lines, f.Logged("Line").size()) << c.name;
  }
  ChartFixture f(CHART_FAMILY_BAR);
  f.renderer.canvas = f.canvas;
  // 5 lies halfway between 0 and 10: at y 150 on the upright axis, where the tick points left, and
  // at x 60 on the level one, where it points down.
  f.renderer.draw_tick(DPoint{10, 200}, DPoint{10, 100}, 5, 0, 10, 3, 3);
  f.renderer.draw_tick(DPoint{10, 200}, DPoint{110, 200}, 5, 0, 10, 1, 0);
  EXPECT_EQ((std::vector<std::string>{"Line(7,150)(10,150)", "Line(60,200)(60,201)"}), f.Logged("Line"));
}

// Damaged models: each ends with 0 or a code within a bounded number of canvas calls.
TEST(ChartAxes, AbsurdScalesEndPromptly) {
  struct Case {
    const char* name;
    uint32_t family;
    uint8_t flags;
    std::vector<double> values;
    // Applied once axes and data are in place and before drawing; null leaves the model as built.
    void (*damage)(ChartFixture&);
    // Left, top, right and bottom, so the inverted case has its right edge at 0, left of 600.
    rect_t target;
  };
  const rect_t full{0, 0, 600, 400};
  const Case cases[] = {
      {"min = max", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixLimits(f, 5, 5); }, full},
      {"min > max", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixLimits(f, 10, 0); }, full},
      {"NaN limits", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixLimits(f, NAN, NAN); }, full},
      {"infinite limits", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixLimits(f, -INFINITY, INFINITY); }, full},
      {"huge limits", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixLimits(f, -1e308, 1e308); }, full},
      {"NaN values", CHART_FAMILY_BAR, 0, {NAN, 2, NAN}, nullptr, full},
      {"infinite values", CHART_FAMILY_LINE, 0, {INFINITY, -INFINITY, 3}, nullptr, full},
      {"major unit 1e-300", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixUnit(f, 1e-300); }, full},
      {"major unit 0", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixUnit(f, 0); }, full},
      {"major unit NaN", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixUnit(f, NAN); }, full},
      {"major unit negative", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixUnit(f, -3); }, full},
      {"major unit infinite", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { FixUnit(f, INFINITY); }, full},
      {"horizontal tiny unit", CHART_FAMILY_BAR, CHART_HORIZONTAL, {1, 2},
       [](ChartFixture& f) { FixUnit(f, 1e-300); }, full},
      {"stacked series shorter than the first", CHART_FAMILY_BAR, CHART_STACKED | CHART_3D, {1, -2, 3},
       [](ChartFixture& f) { f.AddSeries({4}); }, full},
      {"values of 1e300", CHART_FAMILY_BAR, 0, {1e300, -1e300, 5}, nullptr, full},
      {"stacked 1e300", CHART_FAMILY_AREA, CHART_STACKED | CHART_3D, {1e300, 1e300}, nullptr, full},
      {"65,536 categories", CHART_FAMILY_BAR, 0, std::vector<double>(65536, 1), nullptr, full},
      {"65,536 categories across", CHART_FAMILY_BAR, CHART_HORIZONTAL | CHART_3D, std::vector<double>(65536, 1),
       nullptr, full},
      {"plot 0 high", CHART_FAMILY_BAR, 0, {1, 2}, nullptr, rect_t{0, 0, 600, 30}},
      {"chart 1 pixel", CHART_FAMILY_SCATTER, CHART_3D, {1, 2}, nullptr, rect_t{0, 0, 1, 1}},
      {"zoom 0", CHART_FAMILY_BAR, 0, {1, 2}, [](ChartFixture& f) { f.renderer.set_zoom_percentage(0); }, full},
      {"huge zoom", CHART_FAMILY_BAR, CHART_3D, {1, 2},
       [](ChartFixture& f) { f.renderer.set_zoom_percentage(UINT32_MAX); }, full},
      {"inverted target", CHART_FAMILY_BAR, 0, {1, 2}, nullptr, rect_t{600, 400, 0, 0}},
      {"huge target", CHART_FAMILY_BAR, CHART_3D, {1, 2}, nullptr, rect_t{-1000000000, -1000000000, 1000000000, 1000000000}},
  };
  for (const Case& c : cases) {
    ChartFixture f(c.family, c.flags);
    f.AddAxes();
    f.AddSeries(c.values);
    if (c.damage != nullptr) c.damage(f);
    const BrmResult rc = f.Render(c.target);
    // Refusing the chart is as good as drawing it, provided that the upper half of the code is
    // 0x0737.
    EXPECT_TRUE(rc == NO_ERROR || (rc >> 16) == 0x0737) << c.name << ": " << rc;
    // The data adds a few calls per point (a 3-D box six faces); the scales add nothing.
    EXPECT_LT(f.canvas->log.size(), 6000u + 8 * c.values.size()) << c.name;
  }
}

}  // namespace
