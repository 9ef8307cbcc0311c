// The renderer's set-up and layout: the chart area in zoomed pixels, title and axis-title fonts
// fitted to the room, the plot area, frames, and the render entry points' answers for empty or
// missing targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/chart/tests/ChartDrawFixture.h"

namespace {

using chart_test::ChartFixture;

// The target comes in as corners (x1, y1, x2, y2), the chart area as origin and size. A side is
// the target's side x zoom / minimum zoom, cut to whole pixels: 300 x 100 / 67 = 447 and 200 x 100
// / 67 = 298. A chart smaller than its target is centred, so at 50 % the width is 223 and the left
// edge (300 - 223) / 2 = 38; a larger one starts at the target's corner.
TEST(ChartLayout, ChartAreaFollowsZoomAndMinimumZoom) {
  struct Case {
    const char* name;
    uint32_t zoom, min_zoom;
    rect_t target;
    DRect chart;
  };
  // The last four targets must give an all-zero rectangle instead of a negative or overflowed
  // size: the widest spans 4000000000 pixels, more than a signed 32-bit number holds. Zoom 0
  // differs from them, because its empty area still sits at the target's centre.
  const Case cases[] = {
      {"at 100 % the chart is larger", 100, 67, {0, 0, 300, 200}, {0, 0, 447, 298}},
      {"at 50 % it is centred", 50, 67, {0, 0, 300, 200}, {38, 25, 223, 149}},
      {"minimum zoom 0 counts as 100", 100, 0, {0, 0, 300, 200}, {0, 0, 300, 200}},
      {"at the minimum zoom it fills the target", 100, 100, {10, 20, 310, 220}, {10, 20, 300, 200}},
      {"zoom 0 has no area", 0, 67, {0, 0, 300, 200}, {150, 100, 0, 0}},
      {"inverted across", 100, 67, {300, 0, 0, 200}, {0, 0, 0, 0}},
      {"inverted down", 100, 67, {0, 200, 300, 0}, {0, 0, 0, 0}},
      {"no width", 100, 67, {5, 0, 5, 200}, {0, 0, 0, 0}},
      {"too wide to be real", 100, 67, {-2000000000, 0, 2000000000, 200}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CELChart chart;
    chart.set_zoom_percentage(c.zoom);
    chart.set_min_zoom_percent(c.min_zoom);
    chart.set_screen_pos(c.target);
    EXPECT_EQ(c.chart.x, chart.chart_rect.x) << c.name;
    EXPECT_EQ(c.chart.y, chart.chart_rect.y) << c.name;
    EXPECT_EQ(c.chart.width, chart.chart_rect.width) << c.name;
    EXPECT_EQ(c.chart.height, chart.chart_rect.height) << c.name;
  }
}

TEST(ChartLayout, DefaultsOfANewRenderer) {
  CELChart chart;
  EXPECT_EQ(100u, chart.zoom_percentage());
  // With this default a 600-pixel target at 100 % would give a chart 895 pixels wide. ChartFixture
  // therefore sets the minimum zoom to 100, which makes the chart area equal to the target.
  EXPECT_EQ(67u, chart.min_zoom_percent());
  EXPECT_EQ(72u, chart.vertical_dpi());
  EXPECT_EQ(12u, chart.title_font_size);
  EXPECT_EQ(10u, chart.axis_title_font_size);
  EXPECT_EQ(0u, chart.label_fit_font_size);
  EXPECT_DOUBLE_EQ(1.0, chart.x_scale);
  EXPECT_DOUBLE_EQ(0.25, chart.canvas3d.x_factor);
  EXPECT_EQ(nullptr, chart.chart());
}

// Render clears the log before drawing, so an empty log speaks for the call just made. An empty or
// inverted target counts as success, while a missing canvas is an error, with or without a model.
// Those last calls go straight to the renderer because the fixture's Render passes its own model
// and canvas.
TEST(ChartLayout, EmptyOrMissingTargetsDrawNothing) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  EXPECT_EQ(NO_ERROR, f.Render(rect_t{300, 0, 0, 200}));
  EXPECT_TRUE(f.canvas->log.empty());
  EXPECT_EQ(NO_ERROR, f.Render(rect_t{0, 0, 0, 200}));
  EXPECT_TRUE(f.canvas->log.empty());
  EXPECT_EQ(generalErrNULLPointer, f.renderer.chart_render(&f.model, nullptr, rect_t{0, 0, 10, 10}));
  EXPECT_EQ(generalErrNULLPointer, f.renderer.chart_render(nullptr, nullptr, rect_t{0, 0, 10, 10}, -1));
}

TEST(ChartLayout, AChartWithoutTitleStillReservesTheTitleLine) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(12u, f.renderer.title_font_size);
  // 12-point bold: 10 + 3 + 1 pixels; the gap comes from the 9-point label font: 11 / 2 + 1.
  EXPECT_EQ(9u, f.renderer.label_fit_font_size);
  EXPECT_EQ(14 + 6, f.renderer.body_rect.y - f.renderer.chart_rect.y);
  EXPECT_TRUE(f.Texts().size() > 0) << "labels drawn";
  // The line stays reserved, yet no placeholder word may be drawn in it.
  for (const auto& text : f.Texts()) EXPECT_NE("Title", text);
}

TEST(ChartLayout, ATitleTooWideAtEightPointsIsDrawnAtSevenAndCut) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  // Even at 4 pixels a character, 200 characters need 800 pixels, well over the chart's 600.
  // Shrinking alone cannot make the title fit, so the cut has to follow.
  f.SetTitle(std::u16string(200, u'A'));
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(7u, f.renderer.title_font_size);
  // 7 points: 4 pixels a character; 149 fit in 600, 146 beside the dots.
  const std::string cut = std::string(146, 'A') + "...";
  bool found = false;
  // The quotes are part of the search, so a run of more or fewer than 146 letters before the dots
  // does not match.
  for (const auto& line : f.Logged("Text")) found |= line.find("'" + cut + "'") != std::string::npos;
  EXPECT_TRUE(found) << f.canvas->Joined();
}

TEST(ChartLayout, ATitleThatFitsIsCentredAboveThePlot) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  f.SetTitle(u"Sales");
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(12u, f.renderer.title_font_size);
  // 5 characters of 7 pixels, centred on 300; halfway between the chart top and the plot top.
  const std::string expected = "Text(283," + std::to_string(f.renderer.plot_rect.y / 2) + ")'Sales'0/0/0";
  // The title is the last text drawn, after the axis labels, hence back(). Half of its 35 pixels
  // is cut to 17, which puts the left edge at 300 - 17 = 283. The plot's top can simply be halved
  // because the chart starts at y = 0.
  EXPECT_EQ(expected, f.Logged("Text").back());
}

TEST(ChartLayout, APieGetsASquarePlotAndNoFrame) {
  ChartFixture f(CHART_FAMILY_PIE);
  f.AddSeries({1, 1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  const DRect& plot = f.renderer.plot_rect;
  EXPECT_EQ(plot.width, plot.height);
  // That leaves a side of 369 pixels and a left edge of (600 - 369) / 2 = 115. The plot runs from
  // 28 to 397, so the 3 pixels stay free below it.
  EXPECT_EQ(400 - 2 * 14 - 3, plot.width);
  EXPECT_EQ((600 - plot.width) / 2, plot.x);
  EXPECT_EQ(28, plot.y);
  // The brace keeps the prefix from also matching entries such as FillPolygon, since Logged
  // compares just the start of a line.
  EXPECT_TRUE(f.Logged("Fill{").empty());
  EXPECT_TRUE(f.Logged("Rect{").empty());
}

TEST(ChartLayout, APieWithoutRoomHasAnEmptyPlot) {
  ChartFixture f(CHART_FAMILY_PIE);
  f.AddSeries({1, 1, 2});
  // By the arithmetic of the square plot above, 30 - 2 x 14 - 3 would be -1; the size has to stop
  // at 0.
  ASSERT_EQ(NO_ERROR, f.Render(rect_t{0, 0, 600, 30}));
  EXPECT_EQ(0, f.renderer.plot_rect.width);
  EXPECT_EQ(0, f.renderer.plot_rect.height);
}

TEST(ChartLayout, AChartWithoutSeriesDrawsFrameAxesAndTitle) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.SetTitle(u"Empty");
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_FALSE(f.renderer.has_data_to_draw());
  const DRect& plot = f.renderer.plot_rect;
  const std::string frame = "{" + std::to_string(plot.x) + "," + std::to_string(plot.y) + "," +
                            std::to_string(plot.width) + "," + std::to_string(plot.height) + "}";
  // Comparing whole vectors also pins the number of entries: one fill, one outline and, below, one
  // text, so no axis label may appear without data.
  EXPECT_EQ((std::vector<std::string>{"Fill" + frame + "255/255/255"}), f.Logged("Fill"));
  EXPECT_EQ((std::vector<std::string>{"Rect" + frame + "0"}), f.Logged("Rect"));
  EXPECT_FALSE(f.Logged("Line").empty()) << "axis lines and ticks";
  EXPECT_EQ((std::vector<std::string>{"Empty"}), f.Texts());
}

// Flag 0x10 takes the title from the first series. With 0x04 added it is the first category, or
// the point number 1 when there are no categories.
TEST(ChartLayout, AnAutomaticTitleComesFromSeriesZero) {
  struct Case {
    const char* name;
    uint16_t flags;
    bool categories;
    std::u16string series_title;
    const char* expected;
  };
  const Case cases[] = {
      {"series title", 0x10, false, u"North", "North"},
      {"first category", 0x14, true, u"North", "Jan"},
      {"no categories", 0x14, false, u"North", "1"},
      {"model text", 0x00, false, u"North", "Own"},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_BAR);
    f.AddAxes();
    cel_chart_series_t* s = f.AddSeries({4, 5});
    s->title.text = chart_test::MallocText(c.series_title);
    if (c.categories) {
      cel_chart_data_t* x = add_data_role(s, CHART_ROLE_X);
      xls_basic_value_t v{};
      v.type = XLS_VALUE_TEXT;
      std::vector<uint16_t> jan = chart_test::Wide(u"Jan");
      v.text = jan.data();
      cel_chart_data_append(x, &v);
    }
    // The model has its own text in each case, so the automatic ones also show that the flags win
    // over it.
    f.SetTitle(u"Own");
    f.model.title.text_flags = c.flags;
    ASSERT_EQ(NO_ERROR, f.Render()) << c.name;
    uint16_t* title = nullptr;
    ASSERT_EQ(NO_ERROR, f.renderer.get_str_from_chart_text(&title)) << c.name;
    EXPECT_EQ(c.expected, chart_test::Narrow(title)) << c.name;
    std::free(title);
  }
  // Without a series zero the render still succeeds, but asking for the title fails and leaves the
  // pointer null, so there is nothing to free.
  ChartFixture none(CHART_FAMILY_BAR);
  none.model.title.text_flags = 0x10;
  ASSERT_EQ(NO_ERROR, none.Render());
  uint16_t* title = nullptr;
  EXPECT_EQ(generalErrUnknownError, none.renderer.get_str_from_chart_text(&title));
  EXPECT_EQ(nullptr, title);
}

TEST(ChartLayout, AxisTitlesTakeTheirRoomFromTheBody) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  f.AddSeries({1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  // Taken as a copy, because the second render overwrites body_rect.
  const DRect plain = f.renderer.body_rect;
  f.Axis(CHART_AXIS_CATEGORY)->title.text = chart_test::MallocText(u"Month");
  f.Axis(CHART_AXIS_VALUE)->title.text = chart_test::MallocText(u"Units");
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_EQ(10u, f.renderer.axis_title_font_size);
  // Below the plot: 1.15 x (9 + 2 + 1) = 13 pixels; beside it the widest character (6) x 1.15.
  EXPECT_EQ(plain.height - 13, f.renderer.body_rect.height);
  EXPECT_EQ(plain.x + 6, f.renderer.body_rect.x);
  const auto texts = f.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Month"), texts.end());
  EXPECT_EQ(5u, f.Logged("Char").size()) << "the value axis title stands one character per line";
}

TEST(ChartLayout, ThreeDChartsMakeRoomForTheDepth) {
  ChartFixture f(CHART_FAMILY_BAR, CHART_3D);
  f.AddAxes();
  f.AddSeries({3, 7, 12});
  ASSERT_EQ(NO_ERROR, f.Render());
  EXPECT_GT(f.renderer.depth, 0);
  DPoint back{};
  const DRect& plot = f.renderer.plot_rect;
  // The plot's upper right corner, pushed back by the full depth, must stay inside the chart's
  // right edge and below the 14 pixels of the title line.
  f.renderer.canvas3d.project_point(plot.x + plot.width, plot.y, f.renderer.depth, &back);
  EXPECT_LE(back.x, f.renderer.chart_rect.x + f.renderer.chart_rect.width);
  EXPECT_GE(back.y, f.renderer.chart_rect.y + 14);
  EXPECT_FALSE(f.Logged("FillPolygon").empty()) << "back wall, floor and side wall";
}

TEST(ChartLayout, DepthIsSharedByUnstackedSeries) {
  struct Case {
    uint8_t flags;
    uint32_t series;
  };
  for (const Case& c : {Case{CHART_3D, 1}, Case{CHART_3D, 3}, Case{CHART_3D | CHART_STACKED, 3}}) {
    ChartFixture f(CHART_FAMILY_BAR, c.flags);
    f.AddAxes();
    for (uint32_t i = 0; i < c.series; ++i) f.AddSeries({1, 2, 3, 4});
    ASSERT_EQ(NO_ERROR, f.Render());
    f.renderer.calc_chart_depth();
    // With a category 100 pixels wide and a plot 300 high, the depth is min(150, 100) = 100. Three
    // stacked series keep all of it, three unstacked ones get 100 / 3 = 33 each.
    int32_t expected = static_cast<int32_t>(std::min<double>(f.renderer.plot_rect.height / 2, f.renderer.x_scale));
    if ((c.flags & CHART_STACKED) == 0) expected /= static_cast<int32_t>(c.series);
    EXPECT_EQ(expected, f.renderer.depth);
  }
}

}  // namespace
