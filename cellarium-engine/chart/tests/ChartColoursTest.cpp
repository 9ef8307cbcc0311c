// Colours, pens, brushes and markers from the model's formats; automatic colours from a palette
// whose entry n is (n, 0, 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/chart/tests/ChartDrawFixture.h"

namespace {

using chart_test::ChartFixture;

// Each test builds a chart in a ChartFixture, sets formats on its model or in a local struct, and
// asks the renderer for a colour or has it set a pen or brush or draw a marker. Because palette
// entry n is (n, 0, 0), the red channel alone tells which entry was picked, and the explicit
// colours use reds that no expected entry shares. Where the automatic choice depends on the
// series, Render runs first; the pen and brush tests skip it and hand the renderer its canvas
// themselves.
int Red(const DRGBValue& c) { return c.red; }

// Reads the colour back from the canvas, because the pen and brush setters leave their result
// there instead of returning it.
DRGBValue Foreground(ChartFixture& f) {
  DRGBValue c{};
  f.canvas->GetForegroundColor(&c);
  return c;
}

TEST(ChartColours, AutomaticFillsComeFromPaletteEntriesSixteenOn) {
  ChartFixture f(CHART_FAMILY_BAR);
  f.AddAxes();
  // 34 series carry the index past one round of the palette range: the last has index 33 and is
  // expected at 16 + 33 % 32 = 17, the same entry as index 1.
  for (int i = 0; i < 34; ++i) f.AddSeries({1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  DRGBValue c{};
  f.renderer.get_series_area_color(cel_chart_series_at(&f.model, 0), 0, 0, &c);
  EXPECT_EQ(16, Red(c));
  f.renderer.get_series_area_color(cel_chart_series_at(&f.model, 33), 33, 0, &c);
  EXPECT_EQ(17, Red(c));
  // The automatic line colour of a bar series is no palette entry: it is black with flag 255, so
  // the flag is compared too.
  f.renderer.get_series_line_color(cel_chart_series_at(&f.model, 0), 0, 0, &c);
  EXPECT_EQ((std::vector<int>{255, 0, 0, 0}), (std::vector<int>{c.flag, c.red, c.green, c.blue})) << "bars: black";
}

TEST(ChartColours, PieSlicesVaryOnlyWhenTheChartSaysSo) {
  for (bool vary : {true, false}) {
    ChartFixture f(CHART_FAMILY_PIE, vary ? CHART_VARY_COLOURS : 0);
    cel_chart_series_t* s = f.AddSeries({1, 1, 2});
    ASSERT_EQ(NO_ERROR, f.Render());
    for (uint32_t p = 0; p < 3; ++p) {
      DRGBValue c{};
      f.renderer.get_series_color(s, 0, p, &c);
      // With varied colours the point index moves the entry, giving 16, 17 and 18; without them
      // each slice keeps 16, the entry of series 0.
      EXPECT_EQ(vary ? 16 + static_cast<int>(p) : 16, Red(c)) << p;
    }
  }
}

TEST(ChartColours, LinesOfLineAndScatterChartsTakePaletteColours) {
  for (uint32_t family : {CHART_FAMILY_LINE, CHART_FAMILY_SCATTER}) {
    ChartFixture f(family);
    f.AddAxes();
    f.AddSeries({1, 2});
    // The queried series is the second one, so that its entry 17 shows that the series index is
    // used.
    cel_chart_series_t* s = f.AddSeries({1, 2});
    ASSERT_EQ(NO_ERROR, f.Render());
    DRGBValue c{};
    f.renderer.get_series_line_color(s, 1, 0, &c);
    EXPECT_EQ(17, Red(c));
    f.renderer.get_series_color(s, 1, 0, &c);
    EXPECT_EQ(17, Red(c));
    // The box colour is the line colour lightened towards white, with the fraction dropped: red is
    // 165.75 + 5.95 = 171.7, giving 171, and green is 165.75 + 0, giving 165.
    f.renderer.get_series_box_color(s, 1, 0, &c);
    EXPECT_EQ(171, Red(c)) << "0.65 x 255 + 0.35 x 17";
    EXPECT_EQ(165, c.green);
  }
}

TEST(ChartColours, AnAreaOutlineInThePlotColourIsInverted) {
  ChartFixture f(CHART_FAMILY_AREA);
  f.AddAxes();
  cel_chart_series_t* s = f.AddSeries({1, 2});
  // The same colour as the automatic entry 16 of series 0, so an outline drawn in it would vanish
  // against the plot. Each channel is inverted instead: 255 - 16 = 239 for red and 255 - 0 = 255
  // for green and blue.
  f.model.plot_area.fore = DRGBValue{0, 16, 0, 0};
  ASSERT_EQ(NO_ERROR, f.Render());
  f.renderer.set_pen_from_series_area(s, 0, 0);
  const DRGBValue c = Foreground(f);
  EXPECT_EQ((std::vector<int>{239, 255, 255}), (std::vector<int>{c.red, c.green, c.blue}));
  // White differs from the series colour, so the outline keeps palette entry 16.
  f.model.plot_area.fore = DRGBValue{0, 255, 255, 255};
  ASSERT_EQ(NO_ERROR, f.Render());
  f.renderer.set_pen_from_series_area(s, 0, 0);
  EXPECT_EQ(16, Red(Foreground(f)));
}

TEST(ChartColours, PensFromLineFormats) {
  struct Case {
    uint8_t flags;
    uint16_t pattern, weight;
    unsigned short style;
    unsigned width;
  };
  // The first row shows the automatic flag overriding the pattern: 5 would otherwise mean no pen.
  // Weight 0 still gives a pen 1 wide, weight 7 gives width 0, and patterns 6 and 8 fall back to
  // solid.
  const Case cases[] = {
      {CHART_FORMAT_AUTOMATIC, 5, 2, kPenSolid, 2}, {0, 0, 0, kPenSolid, 1},    {0, 1, 1, kPenDash, 1},
      {0, 2, 2, kPenDot, 2},                        {0, 3, 3, kPenDashDot, 3},  {0, 4, 1, kPenDashDot, 1},
      {0, 5, 3, kPenNone, 0},                       {0, 6, 1, kPenSolid, 1},    {0, 8, 1, kPenSolid, 1},
      {0, 0, 7, kPenSolid, 0},
      // An automatic colour with a dash style of its own keeps the dash.
      {CHART_FORMAT_AUTOMATIC | CHART_FORMAT_OWN_PATTERN, 1, 1, kPenDash, 1},
      {CHART_FORMAT_AUTOMATIC | CHART_FORMAT_OWN_PATTERN, 2, 1, kPenDot, 1},
      {CHART_FORMAT_AUTOMATIC, 1, 1, kPenSolid, 1},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_BAR);
    // No Render runs here, so the renderer has to be given the canvas before it can set a pen on
    // it.
    f.renderer.canvas = f.canvas;
    cel_chart_line_format_t line{};
    line.format_flags = c.flags;
    line.pattern = c.pattern;
    line.weight = c.weight;
    line.colour = DRGBValue{0, 9, 8, 7};
    f.renderer.set_pen_from_line_format(&line);
    // The width starts at 99, which no row expects, so a call that left it unwritten would fail
    // the comparison.
    unsigned short style = 99;
    unsigned width = 99;
    unsigned height = 99;
    f.canvas->GetPen(&style, &width, &height);
    EXPECT_EQ(c.style, style) << c.pattern << "/" << c.weight;
    EXPECT_EQ(c.width, width) << c.pattern << "/" << c.weight;
    EXPECT_EQ(9, Red(Foreground(f)));
  }
}

TEST(ChartColours, BrushesFromAreaFormats) {
  struct Case {
    const char* name;
    uint32_t fill;
    uint8_t flags;
    bool allow;
    unsigned short style;
    int red;
  };
  // A hollow brush still sets the foreground to the format's own 90. An automatic fill ignores
  // that 90: it gives grey 200 when allowed and otherwise leaves the canvas at its current 33.
  const Case cases[] = {{"solid own colour", 2, 0, true, kBrushSolid, 90},
                        {"no fill", 0, 0, true, kBrushHollow, 90},
                        {"automatic allowed: grey", 1, CHART_FORMAT_AUTOMATIC, true, kBrushSolid, 200},
                        {"automatic not allowed: current", 1, CHART_FORMAT_AUTOMATIC, false, kBrushSolid, 33}};
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_BAR);
    f.renderer.canvas = f.canvas;
    DRGBValue current{0, 33, 0, 0};
    // Set before the brush call, so that an untouched foreground can be told from one that was
    // overwritten.
    f.canvas->SetForegroundColor(&current);
    cel_chart_area_format_t area{};
    area.fill = c.fill;
    area.format_flags = c.flags;
    area.fore = DRGBValue{0, 90, 0, 0};
    f.renderer.set_brush_from_area_format(&area, c.allow);
    unsigned short style = 99;
    unsigned short hatch = 99;
    f.canvas->GetBrush(&style, &hatch);
    EXPECT_EQ(c.style, style) << c.name;
    EXPECT_EQ(c.red, Red(Foreground(f))) << c.name;
  }
}

TEST(ChartColours, AutomaticMarkersFollowTheSeries) {
  ChartFixture f(CHART_FAMILY_LINE);
  f.AddAxes();
  for (int i = 0; i < 10; ++i) f.AddSeries({1, 2});
  ASSERT_EQ(NO_ERROR, f.Render());
  // Indexed by series: the automatic symbols do not run in numeric order, and the sequence has
  // nine entries.
  const uint32_t symbols[9] = {2, 1, 3, 4, 5, 8, 9, 6, 7};
  for (uint32_t s = 0; s < 9; ++s) {
    cel_chart_marker_format_t marker{};
    f.renderer.get_auto_marker_format(cel_chart_series_at(&f.model, s), s, &marker);
    EXPECT_EQ(symbols[s], marker.symbol);
    EXPECT_EQ(120u, marker.size);
    EXPECT_EQ(16 + static_cast<int>(s), marker.fore.red);
  }
  // Render has already logged its own drawing; clearing leaves just the calls of the single
  // marker.
  f.canvas->log.clear();
  const DPoint at{100, 100};
  // Index 9 wraps round to the first symbol, 2, a diamond, while its colour goes on to entry 16 +
  // 9 = 25.
  f.renderer.draw_marker(cel_chart_series_at(&f.model, 9), 9, 0, &at);
  EXPECT_EQ((std::vector<std::string>{"FillPolygon0:(100,96)(104,100)(100,104)(96,100)"}), f.canvas->log);
  EXPECT_EQ(25, Red(Foreground(f)));
}

// A marker whose symbol is set but whose colours are left automatic (as openpyxl writes markers)
// takes its series' line colour.
TEST(ChartColours, ASetSymbolWithAutomaticColoursTakesTheSeriesColour) {
  for (const bool automatic_colours : {true, false}) {
    ChartFixture f(CHART_FAMILY_LINE);
    f.AddAxes();
    // Three series ahead give the marked one index 3, hence the automatic colour 16 + 3 = 19,
    // distinct from the marker's own 7.
    for (int i = 0; i < 3; ++i) f.AddSeries({1, 2});
    cel_chart_series_t* s = f.AddSeries({1, 2});
    cel_chart_marker_format_t marker{};
    marker.symbol = 1;
    marker.size = 120;
    marker.point = kChartWholeSeries;
    marker.fore = DRGBValue{0, 7, 0, 0};
    // The flag decides between the two colours while fore holds 7 in both runs, so a stored colour
    // must be ignored when the flag is set.
    marker.format_flags = automatic_colours ? CHART_MARKER_AUTOMATIC_COLOURS : 0;
    ASSERT_EQ(NO_ERROR, cel_chart_add_marker_format_to_series(s, &marker));
    ASSERT_EQ(NO_ERROR, f.Render());
    f.canvas->log.clear();
    const DPoint at{100, 100};
    f.renderer.draw_marker(s, 3, 0, &at);
    EXPECT_EQ((std::vector<std::string>{automatic_colours ? "Fill{96,96,6,6}19/0/0" : "Fill{96,96,6,6}7/0/0"}),
              f.canvas->log);
  }
}

TEST(ChartColours, MarkerSymbols) {
  struct Case {
    uint32_t symbol, size;
    std::vector<std::string> log;
  };
  // Size 120 reaches 4 pixels either way from the centre for lines and polygons, while filled
  // shapes are 6 wide from 96. At size 10 the square shrinks to one pixel but the ellipse
  // disappears. Symbol 12 draws the same square as 1.
  const Case cases[] = {
      {0, 120, {}},
      {1, 120, {"Fill{96,96,6,6}7/0/0"}},
      {1, 10, {"Fill{99,99,1,1}7/0/0"}},
      {12, 120, {"Fill{96,96,6,6}7/0/0"}},
      {2, 120, {"FillPolygon0:(100,96)(104,100)(100,104)(96,100)"}},
      {3, 120, {"FillPolygon0:(100,96)(104,104)(96,104)"}},
      {4, 120, {"Line(96,96)(104,104)", "Line(96,104)(104,96)"}},
      {5, 120, {"Line(100,96)(100,104)", "Line(96,96)(104,104)", "Line(96,104)(104,96)"}},
      {6, 120, {"Line(100,100)(104,100)"}},
      {7, 120, {"Line(96,100)(104,100)"}},
      {8, 120, {"FillEllipse{96,96,6,6}"}},
      {8, 10, {}},
      {9, 120, {"Line(96,100)(104,100)", "Line(100,96)(100,104)"}},
      {9, 0, {}},
  };
  for (const Case& c : cases) {
    ChartFixture f(CHART_FAMILY_LINE);
    f.AddAxes();
    cel_chart_series_t* s = f.AddSeries({1, 2});
    cel_chart_marker_format_t marker{};
    marker.symbol = c.symbol;
    marker.size = c.size;
    marker.point = kChartWholeSeries;
    marker.fore = DRGBValue{0, 7, 0, 0};
    ASSERT_EQ(NO_ERROR, cel_chart_add_marker_format_to_series(s, &marker));
    ASSERT_EQ(NO_ERROR, f.Render());
    f.canvas->log.clear();
    const DPoint at{100, 100};
    f.renderer.draw_marker(s, 0, 0, &at);
    // The whole log is compared, so an extra call or a different order fails as well; an empty
    // list means that nothing may be drawn.
    EXPECT_EQ(c.log, f.canvas->log) << c.symbol << " of " << c.size;
  }
}

}  // namespace
