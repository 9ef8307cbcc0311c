// Combination charts: a column group and a line group in one plot, read from the three forms the
// fixtures come in (openpyxl's .xlsx, LibreOffice's .xlsx and its .xls; make_combination_fixtures.py)
// and drawn with each group in its own type, the line of the secondary chart against its own axis at
// the plot's right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/chart/tests/ChartEntryDrawing.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

using chart_entry_test::Drawn;
using chart_entry_test::kLogHeight;
using chart_entry_test::kLogWidth;
using chart_entry_test::LoggedChart;
using chart_entry_test::WritePng;

const char* const kForms[] = {".xlsx", ".lo.xlsx", ".xls"};

std::string Fixture(const std::string& name, const std::string& form) {
  return officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/combo_" + name + form;
}

// The sheet's values (make_combination_fixtures.py): North, South, their total and North's share of
// it in per mille.
const double kNorth[] = {10, 12, 15, 30};
const double kSouth[] = {20, 18, 25, 10};
const double kShare[] = {333, 400, 375, 750};

// One chart drawn through the sheet view's renderer onto the recording canvas.
struct Logged {
  Drawn drawn;
  LoggedChart logged;
  BrmResult rc = generalErrUnknownError;

  explicit Logged(const std::string& path) : drawn(path) {
    if (!drawn.opened) return;
    xls_sheet_t* sheet = xls_sheet_handle(drawn.file->workbook, 0);
    rc = logged.renderer.chart_render(sheet, logged.canvas, rect_t{0, 0, kLogWidth, kLogHeight}, 0);
  }
  const cel_chart_t* Model() const { return logged.renderer.chart(); }
  const DRect& Plot() const { return logged.renderer.plot_rect; }
  const std::vector<std::string>& Log() const { return logged.canvas->log; }
};

// Filled rectangles smaller than the plot inside it: the columns.
std::vector<DRect> Columns(const Logged& l) {
  std::vector<DRect> out;
  const DRect& plot = l.Plot();
  for (const std::string& line : l.Log()) {
    DRect r{};
    if (std::sscanf(line.c_str(), "Fill{%d,%d,%d,%d}", &r.x, &r.y, &r.width, &r.height) != 4) continue;
    if (r.width >= plot.width || r.x < plot.x || r.y < plot.y || r.y + r.height > plot.y + plot.height + 1) continue;
    out.push_back(r);
  }
  return out;
}

// The corners of the data line: segments running across more than a tick and less than the plot.
std::vector<DPoint> LinePoints(const Logged& l) {
  std::vector<DPoint> out;
  for (const std::string& line : l.Log()) {
    DPoint a{}, b{};
    if (std::sscanf(line.c_str(), "Line(%d,%d)(%d,%d)", &a.x, &a.y, &b.x, &b.y) != 4) continue;
    const int32_t dx = std::abs(b.x - a.x);
    if (dx <= 10 || dx >= l.Plot().width - 1) continue;
    if (out.empty()) out.push_back(a);
    out.push_back(b);
  }
  return out;
}

// Texts drawn wholly right of the plot: the secondary axis's labels and title.
size_t TextsRightOfPlot(const Logged& l) {
  size_t n = 0;
  const int32_t right = l.Plot().x + l.Plot().width;
  for (const std::string& line : l.Log()) {
    DPoint at{};
    if (std::sscanf(line.c_str(), "Text(%d,%d)", &at.x, &at.y) == 2 && at.x > right) ++n;
  }
  return n;
}

struct ReadCase {
  const char* name;
  uint8_t bar_flags;   // of the column group
  bool secondary;      // the line on a secondary value axis
};

const ReadCase kReads[] = {{"secondary", 0, true}, {"stacked", CHART_STACKED, false}};

// Each reader keeps both groups with their own types, which series each holds and which axes are
// the secondary ones; the chart's own type stays the merged one.
TEST(ChartCombination, ReadersKeepEachGroup) {
  for (const ReadCase& c : kReads) {
    for (const std::string form : kForms) {
      const std::string where = std::string(c.name) + form;
      Logged l(Fixture(c.name, form));
      ASSERT_TRUE(l.drawn.opened) << where;
      ASSERT_EQ(NO_ERROR, l.rc) << where;
      const cel_chart_t* model = l.Model();
      ASSERT_NE(model, nullptr) << where;
      EXPECT_EQ(model->family, uint32_t{CHART_FAMILY_LINE}) << where;
      ASSERT_EQ(model->group_count, 2u) << where;
      EXPECT_EQ(model->groups[0].family, uint32_t{CHART_FAMILY_BAR}) << where;
      EXPECT_EQ(model->groups[0].flags & (CHART_STACKED | CHART_PERCENT | CHART_HORIZONTAL), c.bar_flags) << where;
      EXPECT_EQ(model->groups[0].secondary, 0) << where;
      EXPECT_EQ(model->groups[1].family, uint32_t{CHART_FAMILY_LINE}) << where;
      // No high-low lines (LibreOffice's hidden ones make none), no stacking from the column group;
      // LibreOffice's package stacks the line with the columns, which for one series is the same line.
      const uint8_t stacked = form == ".lo.xlsx" ? c.bar_flags : 0;
      EXPECT_EQ(model->groups[1].flags & (CHART_STACKED | CHART_HILO | CHART_3D), stacked) << where;
      EXPECT_EQ(model->groups[1].secondary, c.secondary ? 1 : 0) << where;
      ASSERT_EQ(cel_chart_series_count(model), 3u) << where;
      for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(cel_chart_series_at(model, s)->group, s < 2 ? 0 : 1) << where << " " << s;
      uint32_t secondary_values = 0;
      for (uint32_t a = 0; a < cel_chart_axis_count(model); ++a) {
        const cel_chart_axis_t* axis = cel_chart_axis_at(model, a);
        secondary_values += axis->secondary != 0 && axis->type == CHART_AXIS_VALUE ? 1 : 0;
      }
      EXPECT_EQ(secondary_values, c.secondary ? 1u : 0u) << where;
    }
  }
}

// The stacked chart's line holds the stacks' totals on the same axis: each corner of the line is the
// top middle of its stack.
TEST(ChartCombination, TheTotalsLineSitsOnTheStacks) {
  for (const std::string form : kForms) {
    const std::string where = "stacked" + form;
    Logged l(Fixture("stacked", form));
    ASSERT_EQ(NO_ERROR, l.rc) << where;
    const std::vector<DRect> columns = Columns(l);
    ASSERT_EQ(columns.size(), 8u) << where << ": two segments in each of four stacks";
    const std::vector<DPoint> corners = LinePoints(l);
    ASSERT_EQ(corners.size(), 4u) << where;
    for (size_t j = 0; j < corners.size(); ++j) {
      int32_t top = INT32_MAX;
      int32_t middle = -1;
      for (const DRect& r : columns) {
        if (corners[j].x < r.x || corners[j].x > r.x + r.width) continue;
        top = std::min(top, r.y);
        middle = r.x + r.width / 2;
      }
      ASSERT_NE(middle, -1) << where << ": no stack under corner " << j;
      // Each segment of a stack is rounded on its own: the top may be a pixel further per segment.
      EXPECT_LE(std::abs(corners[j].x - middle), 1) << where << " corner " << j;
      EXPECT_LE(std::abs(corners[j].y - top), 2) << where << " corner " << j;
    }
  }
}

// Pixels per unit of a set of heights above the bottom: every value gives the same within a pixel.
double CommonScale(const std::vector<double>& pixels, const double* values, const std::string& where) {
  double pixel_sum = 0, value_sum = 0;
  for (size_t k = 0; k < pixels.size(); ++k) pixel_sum += pixels[k], value_sum += values[k];
  const double scale = pixel_sum / value_sum;
  for (size_t k = 0; k < pixels.size(); ++k) EXPECT_NEAR(pixels[k], values[k] * scale, 1.5) << where << " " << k;
  return scale;
}

// The columns stand on the primary axis, the share line on the secondary one, each filling the
// plot's height in its own scale; the secondary axis's labels stand right of the plot.
TEST(ChartCombination, TheSecondaryLineTakesItsOwnScale) {
  for (const std::string form : kForms) {
    const std::string where = "secondary" + form;
    Logged l(Fixture("secondary", form));
    ASSERT_EQ(NO_ERROR, l.rc) << where;
    const DRect& plot = l.Plot();
    const int32_t bottom = plot.y + plot.height;
    std::vector<DRect> columns = Columns(l);
    ASSERT_EQ(columns.size(), 8u) << where;
    std::sort(columns.begin(), columns.end(), [](const DRect& a, const DRect& b) { return a.x < b.x; });
    std::vector<double> north, south;
    for (size_t k = 0; k < columns.size(); ++k) (k % 2 == 0 ? north : south).push_back(columns[k].height);
    const double column_scale = CommonScale(north, kNorth, where + " north");
    CommonScale(south, kSouth, where + " south");
    const std::vector<DPoint> corners = LinePoints(l);
    ASSERT_EQ(corners.size(), 4u) << where;
    std::vector<double> heights;
    for (const DPoint& p : corners) {
      EXPECT_GE(p.y, plot.y) << where;
      heights.push_back(bottom - p.y);
    }
    const double line_scale = CommonScale(heights, kShare, where + " share");
    // One scale for both would put the columns at a twentieth of the line's height.
    EXPECT_GT(column_scale, 10 * line_scale) << where;
    EXPECT_GT(30 * column_scale, plot.height / 2.0) << where << ": the tallest column fills half the plot";
    EXPECT_GT(750 * line_scale, plot.height / 2.0) << where << ": the line's top fills half the plot";
    EXPECT_GE(TextsRightOfPlot(l), 3u) << where;
  }
}

// Pixels inside a rectangle of the cairo picture within a distance of a colour in every channel (a
// thin line's edges are blended with what lies behind).
size_t PixelsNear(const std::vector<uint32_t>& pixels, const DRect& r, const DRGBValue& colour, int distance) {
  size_t n = 0;
  for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, chart_entry_test::kHeight); ++y) {
    for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.width, chart_entry_test::kWidth); ++x) {
      const uint32_t p = pixels[size_t(y) * chart_entry_test::kWidth + x];
      const int dr = std::abs(int((p >> 16) & 0xFF) - colour.red), dg = std::abs(int((p >> 8) & 0xFF) - colour.green);
      const int db = std::abs(int(p & 0xFF) - colour.blue);
      n += std::max({dr, dg, db}) <= distance ? 1 : 0;
    }
  }
  return n;
}

// Drawn through the C interface into the cairo canvas: the columns in their fill and the line in its
// colour both show in the plot.
TEST(ChartCombination, BothGroupsShowThroughTheEntryPoint) {
  for (const char* name : {"secondary", "stacked"}) {
    for (const std::string form : kForms) {
      const std::string where = name + form;
      Drawn drawn(Fixture(name, form));
      ASSERT_TRUE(drawn.opened) << where;
      ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0)) << where;
      WritePng(drawn.chart, std::string("combination_") + name + form);
      const CELChart& renderer = drawn.file->table->chart;
      const cel_chart_t* model = renderer.chart();
      ASSERT_TRUE(model != nullptr && cel_chart_series_count(model) == 3) << where;
      DRGBValue fill{}, line{};
      renderer.get_series_area_color(cel_chart_series_at(model, 0), 0, 0, &fill);
      renderer.get_series_line_color(cel_chart_series_at(model, 2), 2, 0, &line);
      EXPECT_GT(PixelsNear(drawn.chart, drawn.Plot(), fill, 0), 200u) << where << ": the first columns";
      EXPECT_GT(PixelsNear(drawn.chart, drawn.Plot(), line, 40), 50u) << where << ": the line";
    }
  }
}

}  // namespace
