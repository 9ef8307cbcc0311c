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
#include "cellarium-engine/chart/ChartLegend.h"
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

// Bands with fills of their own (c:bandFmts of surface_bands.xlsx, the contour with bands 0 to 9
// filled but band 3): each is read into the model and drawn in its fill, the peak's band and the
// corners' among them; the band listed without a fill keeps the colour an unformatted chart gives it.
TEST(ChartSurface, BandsAreDrawnInTheFillsTheFileGivesThem) {
  struct Band {
    uint32_t band;
    int64_t rgb;  // -1: no fill of its own
  };
  const Band bands[] = {{0, 0xC00000}, {1, 0xFF0000}, {2, 0xFFC000}, {3, -1},       {4, 0x92D050},
                        {5, 0x00B050}, {6, 0x00B0F0}, {7, 0x0070C0}, {8, 0x002060}, {9, 0x7030A0}};
  Drawn drawn(Fixture("bands"));
  ASSERT_TRUE(drawn.opened);
  ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0));
  WritePng(drawn.chart, "surface_bands");
  const cel_chart_t* model = drawn.file->table->chart.chart();
  ASSERT_NE(model, nullptr);
  for (const Band& b : bands) {
    const cel_chart_area_format_t& fill = model->bands[b.band];
    const bool own = fill.fill == 2 && (fill.format_flags & CHART_FORMAT_AUTOMATIC) == 0;
    EXPECT_EQ(own, b.rgb >= 0) << "band " << b.band;
    if (own) EXPECT_EQ((fill.fore.red << 16) | (fill.fore.green << 8) | fill.fore.blue, b.rgb) << "band " << b.band;
  }
  EXPECT_EQ(model->bands[10].fill, 0u) << "no band beyond the listed ones";

  // The values (5 to 40 by tens from 0) fill bands 0 to 3: the plot shows the first three in their
  // own fills and none in the colour an unformatted chart gives them, and the fourth as that chart.
  const CELChart& renderer = drawn.file->table->chart;
  Drawn plain(Fixture("contour"));
  ASSERT_TRUE(plain.opened);
  ASSERT_EQ(0u, plain.DrawEmbedded(0, 0));
  const CELChart& automatic = plain.file->table->chart;
  ASSERT_EQ(automatic.y_min, renderer.y_min);
  ASSERT_EQ(automatic.y_major, renderer.y_major);
  ASSERT_EQ(renderer.surface_band(5), 0u);
  ASSERT_EQ(renderer.surface_band(39), 3u);
  const DRect plot = drawn.Plot();
  std::set<uint32_t> shown;
  for (int32_t y = plot.y + 1; y + 1 < plot.y + plot.height; ++y) {
    for (int32_t x = plot.x + 1; x + 1 < plot.x + plot.width; ++x) shown.insert(PixelAt(drawn.chart, x, y));
  }
  const auto rgb = [](const DRGBValue& c) { return uint32_t(c.red << 16 | c.green << 8 | c.blue); };
  for (uint32_t band = 0; band < 4; ++band) {
    const double value = renderer.y_min + (band + 0.5) * renderer.y_major;
    DRGBValue own{}, unformatted{};
    renderer.surface_band_color(value, &own);
    automatic.surface_band_color(value, &unformatted);
    EXPECT_EQ(shown.count(rgb(own)), 1u) << "band " << band;
    if (bands[band].rgb >= 0) {
      EXPECT_EQ(rgb(own), bands[band].rgb) << "band " << band;
      EXPECT_EQ(shown.count(rgb(unformatted)), 0u) << "band " << band;
    } else {
      EXPECT_EQ(rgb(own), rgb(unformatted)) << "band " << band;
    }
  }
}

// A surface's legend lists the bands of its value axis from the lowest, each with its range and the
// colour it is drawn in: the file's fills, and the automatic colour of band 3, which has none.
TEST(ChartSurface, TheLegendListsTheBands) {
  // The values (5 to 40) give an axis from 0 to 50 by tens.
  const char* const labels[] = {"0 - 10", "10 - 20", "20 - 30", "30 - 40", "40 - 50"};
  const uint32_t fills[] = {0xC00000, 0xFF0000, 0xFFC000, 0, 0x92D050};
  Drawn drawn(Fixture("bands"));
  ASSERT_TRUE(drawn.opened);
  ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0));
  Drawn plain(Fixture("contour"));
  ASSERT_TRUE(plain.opened);
  ASSERT_EQ(0u, plain.DrawEmbedded(0, 0));
  chart_legend_info legend{}, automatic{};
  ASSERT_EQ(NO_ERROR, drawn.file->table->chart.get_legend_info(&legend));
  ASSERT_EQ(NO_ERROR, plain.file->table->chart.get_legend_info(&automatic));
  ASSERT_EQ(legend.count, 5u);
  ASSERT_EQ(automatic.count, 5u);
  for (uint32_t k = 0; k < legend.count; ++k) {
    std::string label;
    for (const uint16_t* c = legend.labels[k]; c != nullptr && *c != 0; ++c) label.push_back(char(*c));
    EXPECT_EQ(label, labels[k]);
    const DRGBValue& c = legend.colours[k];
    const DRGBValue& a = automatic.colours[k];
    const uint32_t rgb = uint32_t(c.red << 16 | c.green << 8 | c.blue);
    EXPECT_EQ(rgb, fills[k] != 0 ? fills[k] : uint32_t(a.red << 16 | a.green << 8 | a.blue)) << label;
  }
  DRGBValue beyond{};
  EXPECT_EQ(generalErrInvalidParameter, drawn.file->table->chart.get_legend_item_color(5, &beyond));
  free_chart_legend_info(&legend);
  free_chart_legend_info(&automatic);
}

// The corpus's binary surface (49581.xls) formats its five bands through its first series' point
// formats 0 to 4, each with a legend entry of its own, and its second series has none: drawn, band
// k takes the fill of point format k (its palette colour), and bands beyond have no fill.
TEST(ChartSurface, BinarySurfacesTakeTheirBandsFromTheFirstSeries) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string source = corpus + "/spreadsheet/49581.xls";
  std::vector<uint8_t> bytes;
  if (!officina::test::ReadFileBytes(source, &bytes)) GTEST_SKIP() << source << " is absent";
  Drawn drawn(source);
  ASSERT_TRUE(drawn.opened);
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(drawn.file, &sheets));
  uint32_t surfaces = 0;
  for (int32_t listed = 0; listed < sheets; ++listed) {
    int32_t count = 0;
    if (cel_chart_embedded_chart_count(drawn.file, listed, &count) != 0) continue;
    for (int32_t index = 0; index < count; ++index) {
      if (drawn.DrawEmbedded(listed, index) != 0) continue;
      const cel_chart_t* model = drawn.file->table->chart.chart();
      if (model == nullptr || model->family != CHART_FAMILY_SURFACE) continue;
      ++surfaces;
      WritePng(drawn.chart, "surface_binary");
      const auto rgb = [](const DRGBValue& c) { return uint32_t(c.red << 16 | c.green << 8 | c.blue); };
      const cel_chart_series_t* first = cel_chart_series_at(model, 0);
      std::vector<uint32_t> points(kChartBandLimit, 0);
      for (uint32_t k = 0; k < first->area_formats.count; ++k) {
        const auto* f = static_cast<const cel_chart_area_format_t*>(xls_array_access(&first->area_formats, k));
        if (f->point < kChartBandLimit) points[f->point] = rgb(f->fore) | 0x1000000;
      }
      for (uint32_t band = 0; band < kChartBandLimit; ++band) {
        const cel_chart_area_format_t& fill = model->bands[band];
        if (band >= 5) {
          EXPECT_EQ(fill.fill, 0u) << "band " << band;
          continue;
        }
        ASSERT_NE(points[band], 0u) << "point format " << band;
        EXPECT_EQ(fill.fill, 2u) << "band " << band;
        EXPECT_EQ(rgb(fill.fore) | 0x1000000, points[band]) << "band " << band;
        DRGBValue drawn_in{};
        const CELChart& renderer = drawn.file->table->chart;
        renderer.surface_band_color(renderer.y_min + (band + 0.5) * renderer.y_major, &drawn_in);
        EXPECT_EQ(rgb(drawn_in), rgb(fill.fore)) << "band " << band;
      }
    }
  }
  EXPECT_EQ(surfaces, 1u);
  std::printf("binary surfaces: %u drawn with their bands' fills\n", surfaces);
}

}  // namespace
