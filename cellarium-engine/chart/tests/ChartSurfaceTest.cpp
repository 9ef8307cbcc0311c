// Surface charts drawn: openpyxl's surface seen from above (a contour chart) and its 3-D surface
// (make_surface_fixtures.py), through the entry points into the cairo canvas and onto the recording
// canvas. The fixture's values are symmetric (left to right, front to back) with one peak in the
// middle, which the pictures must show. Surfaces stay charts the engine does not edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/chart/tests/ChartEntryDrawing.h"

namespace {

using chart_entry_test::Drawn;
using chart_entry_test::InkInside;
using chart_entry_test::kLogHeight;
using chart_entry_test::kLogWidth;
using chart_entry_test::LoggedChart;
using chart_entry_test::WritePng;

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/surface_" + name + ".xlsx";
}

constexpr uint32_t kPoints = 5;
constexpr uint32_t kSeries = 3;

uint32_t PixelAt(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
  return pixels[size_t(y) * chart_entry_test::kWidth + x] & 0xFFFFFF;
}

TEST(ChartSurface, SurfacesDrawThoughTheyAreNotEdited) {
  for (const char* name : {"contour", "3d"}) {
    Drawn drawn(Fixture(name));
    ASSERT_TRUE(drawn.opened) << name;
    ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0)) << name;
    WritePng(drawn.chart, std::string("surface_") + name);
    EXPECT_GT(InkInside(drawn.chart, drawn.Plot()), 1000u) << name;
    const cel_chart_t* model = drawn.file->table->chart.chart();
    ASSERT_NE(model, nullptr) << name;
    EXPECT_EQ(model->family, uint32_t{CHART_FAMILY_SURFACE}) << name;
    EXPECT_EQ(model->flags & CHART_3D, std::string(name) == "3d" ? CHART_3D : 0) << name;
    xls_sheet_t* sheet = xls_sheet_handle(drawn.file->workbook, 0);
    bool unsupported = false;
    ASSERT_EQ(NO_ERROR, xls_chart_type_unsupported(sheet, 0, &unsupported)) << name;
    EXPECT_TRUE(unsupported) << name << ": a surface is not edited";
    cel_xls_write_chart_data_t details{};
    EXPECT_EQ(generalErrNotImplemented, drawn.file->table->chart.fill_chart_details(sheet, 0, &details)) << name;
  }
}

// Seen from above: the plot is coloured at every point as at its mirror images, and the peak's band
// differs from the corners'.
TEST(ChartSurface, TheContourMapIsSymmetricWithItsPeakInTheMiddle) {
  Drawn drawn(Fixture("contour"));
  ASSERT_TRUE(drawn.opened);
  ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0));
  const DRect plot = drawn.Plot();
  ASSERT_GT(plot.width, 50);
  ASSERT_GT(plot.height, 50);
  const auto x_of = [&](uint32_t j) { return plot.x + int32_t((j + 0.5) * plot.width / kPoints); };
  const auto y_of = [&](uint32_t i) { return plot.y + plot.height - 1 - int32_t((i + 0.5) * plot.height / kSeries); };
  std::set<uint32_t> colours;
  for (uint32_t j = 0; j < kPoints; ++j) {
    for (uint32_t i = 0; i < kSeries; ++i) {
      // A little inside the cell towards the middle, clear of the square edges.
      const int32_t dx = j < kPoints / 2 ? 2 : -2, dy = i < kSeries / 2 ? -2 : 2;
      const uint32_t here = PixelAt(drawn.chart, x_of(j) + dx, y_of(i) + dy);
      const uint32_t mirrored = PixelAt(drawn.chart, x_of(kPoints - 1 - j) - dx, y_of(i) + dy);
      EXPECT_EQ(here, mirrored) << j << "," << i;
      colours.insert(here);
    }
  }
  const uint32_t peak = PixelAt(drawn.chart, x_of(2), y_of(1));
  const uint32_t corner = PixelAt(drawn.chart, x_of(0) + 2, y_of(0) - 2);
  EXPECT_NE(peak, corner);
  EXPECT_NE(peak, 0xFFFFFFu);
  EXPECT_GE(colours.size(), 3u) << "bands of the value axis";
}

// In 3-D, four faces per category gap and series gap; the highest corner of the picture is the
// peak's, which the four faces around it share.
TEST(ChartSurface, TheSurfaceRisesToItsPeak) {
  Drawn drawn(Fixture("3d"));
  ASSERT_TRUE(drawn.opened);
  LoggedChart logged;
  xls_sheet_t* sheet = xls_sheet_handle(drawn.file->workbook, 0);
  ASSERT_EQ(NO_ERROR, logged.renderer.chart_render(sheet, logged.canvas, rect_t{0, 0, kLogWidth, kLogHeight}, 0));
  std::vector<std::vector<DPoint>> faces;
  for (const std::string& line : logged.canvas->log) {
    if (line.rfind("FillPolygon", 0) != 0) continue;
    std::vector<DPoint> corners;
    for (size_t at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
      DPoint p{};
      if (std::sscanf(line.c_str() + at, "(%d,%d)", &p.x, &p.y) == 2) corners.push_back(p);
    }
    faces.push_back(corners);
  }
  // The floor and the two walls come first, then one face per category gap and series gap.
  const size_t walls = 3;
  ASSERT_EQ(faces.size(), walls + (kPoints - 1) * (kSeries - 1));
  faces.erase(faces.begin(), faces.begin() + walls);
  int32_t top = INT32_MAX;
  for (const auto& face : faces) {
    ASSERT_EQ(face.size(), 4u);
    for (const DPoint& p : face) top = std::min(top, p.y);
  }
  size_t sharing = 0;
  for (const auto& face : faces) {
    sharing += std::any_of(face.begin(), face.end(), [top](const DPoint& p) { return p.y == top; }) ? 1 : 0;
  }
  EXPECT_EQ(sharing, 4u);
  const DRect& plot = logged.renderer.plot_rect;
  EXPECT_GE(top, plot.y - logged.renderer.depth) << "the peak stays in the plot";
}

// Wireframes (c:wireframe): the 3-D surface outlines each face in its band's colour and fills none,
// and seen from above the plot holds only the lines between bands, where the filled map fills its
// squares. Both still show ink in the plot through the entry point.
TEST(ChartSurface, WireframesDrawLinesOnly) {
  const auto count = [](const std::vector<std::string>& log, const char* op) {
    return std::count_if(log.begin(), log.end(), [op](const std::string& l) { return l.rfind(op, 0) == 0; });
  };
  std::vector<std::string> logs[2];
  const char* names[2] = {"contour", "wire_contour"};
  for (int k = 0; k < 2; ++k) {
    Drawn drawn(Fixture(names[k]));
    ASSERT_TRUE(drawn.opened) << names[k];
    LoggedChart logged;
    xls_sheet_t* sheet = xls_sheet_handle(drawn.file->workbook, 0);
    ASSERT_EQ(NO_ERROR, logged.renderer.chart_render(sheet, logged.canvas, rect_t{0, 0, kLogWidth, kLogHeight}, 0));
    logs[k] = logged.canvas->log;
  }
  EXPECT_LT(count(logs[1], "Fill{") + 100, count(logs[0], "Fill{")) << "the squares of the map are not filled";
  EXPECT_GT(count(logs[1], "Line"), count(logs[0], "Line") + 100) << "lines between the bands";

  Drawn solid(Fixture("wire_3d"));
  ASSERT_TRUE(solid.opened);
  LoggedChart logged;
  xls_sheet_t* sheet = xls_sheet_handle(solid.file->workbook, 0);
  ASSERT_EQ(NO_ERROR, logged.renderer.chart_render(sheet, logged.canvas, rect_t{0, 0, kLogWidth, kLogHeight}, 0));
  EXPECT_EQ(count(logged.canvas->log, "FillPolygon"), 3) << "the floor and walls only";
  EXPECT_EQ(count(logged.canvas->log, "Polygon:"), 3 + int((kPoints - 1) * (kSeries - 1)))
      << "the floor's and walls' outlines, then one a face";

  for (const char* name : {"wire_contour", "wire_3d"}) {
    Drawn drawn(Fixture(name));
    ASSERT_TRUE(drawn.opened) << name;
    ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0)) << name;
    WritePng(drawn.chart, std::string("surface_") + name);
    EXPECT_GT(InkInside(drawn.chart, drawn.Plot()), 100u) << name;
    const cel_chart_t* model = drawn.file->table->chart.chart();
    ASSERT_NE(model, nullptr) << name;
    EXPECT_EQ(model->wireframe, 1) << name;
  }
}

}  // namespace
