// Charts of package workbooks (.xlsx) drawn: through the entry points the binary workbooks' charts
// use, beside their binary twins on the recording canvas, and chart parts drawn on their own with
// cel_xlx_render_chart. The packages are the .xlsx tests' chart fixtures (xlsx/tests/charts, written
// by openpyxl, with LibreOffice's conversion as a second dialect); the twins, the same workbooks
// stored as .xls by LibreOffice, come from tests/fixtures/make_render_fixtures.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartPartDrawing.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/chart/tests/ChartEntryDrawing.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx/XlxChartLntr.h"
#include "cellarium-engine/xlsx/fuzz/BytesInput.h"
#include "package/zip/Unzip.h"
#include "testsupport/TextRecordingCanvas.h"

namespace {

using chart_entry_test::Drawn;
using chart_entry_test::InkInside;
using chart_entry_test::LoggedChart;
using chart_entry_test::WritePng;
using officina::canvastest::ScriptFontManager;
using officina::canvastest::TextRecordingCanvas;

constexpr cel_result kNotDrawnType = 0x073700FE;
constexpr uint32_t kChartSheetType = 2;
using chart_entry_test::kLogHeight;
using chart_entry_test::kLogWidth;

std::string PackageChart(const std::string& file) {
  return officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/charts/" + file;
}

std::string Twin(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/twin_" + name + ".xls";
}

// The fixtures of every chart family; the last four are of types the engine does not edit, and of
// them draws only the surface.
const char* const kPackages[] = {"area",  "area3d",      "bar",    "bar3d", "cached", "chartsheet",
                                 "combination", "doughnut", "line", "line3d", "pie", "pie3d", "scatter",
                                 "stock", "bubble",      "ofpie",  "radar", "surface"};

bool DrawnType(const std::string& name) { return name != "bubble" && name != "ofpie" && name != "radar"; }

// LibreOffice stores a pie of pie as a pie (and a surface chart as a 3-D column chart).
bool DrawnType(const std::string& name, const std::string& dialect) {
  return DrawnType(name) || (dialect == ".lo.xlsx" && name == "ofpie");
}

class PackageRender : public ::testing::TestWithParam<const char*> {};

// Every chart of both dialects draws through cel_chart_render_embedded_chart, or cel_render_sheet for a
// chart sheet, and puts ink in its plot; a type the engine does not draw answers its code.
TEST_P(PackageRender, EveryChartDrawsThroughTheEntryPoints) {
  const std::string name = GetParam();
  for (const std::string dialect : {".xlsx", ".lo.xlsx"}) {
    const std::string file = name + dialect;
    Drawn drawn(PackageChart(file));
    ASSERT_TRUE(drawn.opened) << file;
    int32_t sheets = 0, charts = 0, chart_sheets = 0;
    ASSERT_EQ(0u, cel_get_sheet_count(drawn.file, &sheets));
    for (int32_t s = 0; s < sheets; ++s) {
      int32_t is_chart = 0, embedded = 0;
      ASSERT_EQ(0u, cel_chart_is_chart_sheet(drawn.file, s, &is_chart));
      ASSERT_EQ(0u, cel_chart_embedded_chart_count(drawn.file, s, &embedded));
      chart_sheets += is_chart;
      for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k) {
        ++charts;
        const std::string where = file + " sheet " + std::to_string(s) + " chart " + std::to_string(k);
        const cel_result rc = k < 0 ? drawn.DrawSheet(s) : drawn.DrawEmbedded(s, k);
        if (!DrawnType(name, dialect)) {
          EXPECT_EQ(kNotDrawnType, rc) << where;
          continue;
        }
        ASSERT_EQ(0u, rc) << where;
        const std::vector<uint32_t>& pixels = k < 0 ? drawn.sheet : drawn.chart;
        WritePng(pixels, "package_" + file + "_" + std::to_string(s) + "_" + std::to_string(k + 1));
        EXPECT_GT(InkInside(pixels, drawn.Plot()), 0u) << where << ": nothing drawn in the plot";
        if (k >= 0) continue;
        // A chart sheet's chart is described like a binary workbook's.
        cel_chart_info* info = nullptr;
        EXPECT_EQ(0u, cel_chart_get_chart_info(drawn.file, s, &info)) << where;
        int32_t type = -1;
        EXPECT_EQ(0u, cel_chart_get_type(info, &type)) << where;
        EXPECT_EQ(CHART_TYPE_COLUMN, type) << where;
        cel_chart_release_chart_info(&info);
      }
    }
    EXPECT_GE(charts, 1) << file;
    // openpyxl writes a chart sheet; LibreOffice turns it into a worksheet holding the chart.
    EXPECT_EQ(name == "chartsheet" && dialect == ".xlsx" ? 1 : 0, chart_sheets) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, PackageRender, ::testing::ValuesIn(kPackages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Pixels of exactly one colour inside a rectangle.
size_t PixelsOf(const std::vector<uint32_t>& pixels, const DRect& r, const DRGBValue& colour) {
  const uint32_t rgb = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
  size_t n = 0;
  for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, chart_entry_test::kHeight); ++y) {
    for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.width, chart_entry_test::kWidth); ++x) {
      n += (pixels[size_t(y) * chart_entry_test::kWidth + x] & 0xFFFFFF) == rgb ? 1 : 0;
    }
  }
  return n;
}

// openpyxl gives every series shape properties holding only an outline style: the fill stays the
// automatic one (the chart style's colour, or the palette's), so bars and slices are filled rather
// than drawn hollow.
TEST(PackageRenderFills, SeriesWithOnlyAnOutlineAreFilledAutomatically) {
  int32_t charts = 0;
  for (const char* name : {"bar", "bar3d", "pie", "pie3d", "doughnut", "cached", "combination"}) {
    const std::string file = std::string(name) + ".xlsx";
    Drawn drawn(PackageChart(file));
    ASSERT_TRUE(drawn.opened) << file;
    int32_t sheets = 0;
    ASSERT_EQ(0u, cel_get_sheet_count(drawn.file, &sheets));
    for (int32_t s = 0; s < sheets; ++s) {
      int32_t embedded = 0;
      ASSERT_EQ(0u, cel_chart_embedded_chart_count(drawn.file, s, &embedded));
      for (int32_t k = 0; k < embedded; ++k) {
        ++charts;
        const std::string where = file + " sheet " + std::to_string(s) + " chart " + std::to_string(k);
        ASSERT_EQ(0u, drawn.DrawEmbedded(s, k)) << where;
        const CELChart& renderer = drawn.file->table->chart;
        const cel_chart_t* model = renderer.chart();
        ASSERT_TRUE(model != nullptr && cel_chart_series_count(model) > 0) << where;
        const cel_chart_series_t* first = cel_chart_series_at(model, 0);
        const cel_chart_area_format_t* fill = cel_chart_series_area_format(model, first, 0);
        EXPECT_NE(fill->fill, 0u) << where << ": a fill of none";
        if (model->family == CHART_FAMILY_LINE) continue;  // the line series of a combination chart
        DRGBValue colour{};
        renderer.get_series_area_color(first, 0, 0, &colour);
        EXPECT_GT(PixelsOf(drawn.chart, drawn.Plot(), colour), 100u) << where << ": the first series is not filled";
      }
    }
  }
  EXPECT_EQ(charts, 9);
}

// ---- The package beside its binary twin ----

// What two drawings of the same chart share whatever colours each file gives it: the texts with their
// places and the outlines of every fill, without colours. A package chart's style fills the chart
// area, which the binary chart leaves to the sheet's white, and the two forms name tick marks apart:
// both are left out.
std::vector<std::string> Shapes(const std::vector<std::string>& log) {
  static const std::regex kColour("[0-9]+/[0-9]+/[0-9]+$");
  const std::string chart_area = "Fill{0,0," + std::to_string(kLogWidth) + "," + std::to_string(kLogHeight) + "}";
  std::vector<std::string> out;
  for (const std::string& line : log) {
    if (line.rfind("Line", 0) == 0 || line.rfind("Font", 0) == 0 || line.rfind(chart_area, 0) == 0) continue;
    out.push_back(std::regex_replace(line, kColour, ""));
  }
  return out;
}

// The logs of every chart of a workbook, drawn through the renderer the sheet view uses, in sheet order.
std::vector<std::vector<std::string>> ChartLogs(const std::string& path) {
  std::vector<std::vector<std::string>> logs;
  Drawn drawn(path);
  EXPECT_TRUE(drawn.opened) << path;
  if (!drawn.opened) return logs;
  xls_file* wb = drawn.file->workbook;
  for (uint32_t s = 0; s < xls_sheet_count(wb); ++s) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, static_cast<int32_t>(s));
    const bool own = xls_sheet_type(sheet) == kChartSheetType;
    const int32_t count = own ? 1 : static_cast<int32_t>(xls_get_embedded_chart_count(wb, sheet));
    for (int32_t k = 0; k < count; ++k) {
      LoggedChart logged;
      EXPECT_EQ(NO_ERROR, logged.renderer.chart_render(sheet, logged.canvas, rect_t{0, 0, kLogWidth, kLogHeight},
                                                       own ? kChartSheetOwn : k))
          << path;
      logs.push_back(Shapes(logged.canvas->log));
    }
  }
  return logs;
}

struct TwinCase {
  const char* name;
  int32_t skipped;  // a chart the binary form does not keep alike, -1 none
};

// LibreOffice's binary form keeps neither the clustered chart's gap of 80 nor its overlap of -20.
const TwinCase kTwins[] = {{"area", -1}, {"bar", 0}, {"chartsheet", -1}, {"pie", -1}};

TEST(ChartPackageTwin, PackageAndBinaryFormsDrawAlike) {
  for (const TwinCase& c : kTwins) {
    const auto package = ChartLogs(PackageChart(std::string(c.name) + ".xlsx"));
    const auto twin = ChartLogs(Twin(c.name));
    ASSERT_EQ(twin.size(), package.size()) << c.name;
    for (size_t k = 0; k < package.size(); ++k) {
      if (static_cast<int32_t>(k) == c.skipped) continue;
      EXPECT_FALSE(package[k].empty()) << c.name << " chart " << k;
      EXPECT_EQ(twin[k], package[k]) << c.name << " chart " << k;
    }
  }
}

// ---- One chart part on its own ----

// The chart parts of a package (xl/charts/chartN.xml) by rising N.
std::vector<std::string> ChartParts(const std::string& path) {
  std::vector<std::pair<int, std::string>> parts;
  BrmZip::unzFile u = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (u == nullptr) return {};
  const std::string prefix = "xl/charts/chart";
  for (int at = BrmZip::unzGoToFirstFile(u); at == BrmZip::kZipOk; at = BrmZip::unzGoToNextFile(u)) {
    char name[BrmZip::kMaxLookupName] = {};
    BrmZip::unz_file_info info{};
    if (BrmZip::unzGetCurrentFileInfo(u, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != BrmZip::kZipOk) break;
    const std::string entry = name;
    if (entry.rfind(prefix, 0) != 0 || entry.find('/', prefix.size()) != std::string::npos) continue;
    if (BrmZip::unzOpenCurrentFile(u) != BrmZip::kZipOk) continue;
    std::string text;
    char buffer[4096];
    int n = 0;
    while ((n = BrmZip::unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    BrmZip::unzCloseCurrentFile(u);
    parts.emplace_back(std::atoi(entry.c_str() + prefix.size()), text);
  }
  BrmZip::unzClose(u);
  std::sort(parts.begin(), parts.end());
  std::vector<std::string> out;
  for (auto& part : parts) out.push_back(std::move(part.second));
  return out;
}

BrmResult NoTheme(void*, const char*, DRGBValue*) { return generalErrNotImplemented; }

BrmResult Palette(void*, uint32_t index, DRGBValue* out) {
  *out = DRGBValue{0, static_cast<uint8_t>(index), 0, 0};
  return NO_ERROR;
}

cel_chart_draw_params Params(int32_t width = kLogWidth, int32_t height = kLogHeight) {
  cel_chart_draw_params params{};
  params.callbacks = cel_chart_callbacks{nullptr, NoTheme, Palette, nullptr};
  params.zoom_percent = 100;
  params.min_zoom_percent = 100;
  params.vertical_dpi = 72;
  params.width = width;
  params.height = height;
  return params;
}

// The part drawn onto a fresh recording canvas; the canvas's log goes to log.
BrmResult DrawPart(const std::string& xml, cel_chart_draw_params params, std::vector<std::string>* log) {
  ScriptFontManager fonts;
  auto* canvas = new TextRecordingCanvas();
  EXPECT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, kLogWidth, kLogHeight}, &fonts));
  canvas->log.clear();
  params.font_manager = &fonts;
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  xlsx_fuzz::BytesInput input{reinterpret_cast<const uint8_t*>(xml.data()), xml.size()};
  const BrmResult rc = cel_xlx_render_chart(canvas, xlsx_fuzz::BytesInput::Read, &input, &pool, &params);
  *log = canvas->log;
  canvas->ReleaseCanvas();
  return rc;
}

size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Log entries that put something on the canvas other than text.
size_t Drawings(const std::vector<std::string>& log) {
  return log.size() - Count(log, "Clip") - Count(log, "Font") - Count(log, "Text");
}

// Every chart part of both dialects draws on its own, the same way every time. openpyxl caches no
// values, so only LibreOffice's parts, which do, have data to draw without their workbook.
TEST(ChartPartRender, EveryPartDrawsAndDrawsTheSameTwice) {
  int parts = 0;
  for (const char* name : kPackages) {
    for (const std::string dialect : {".xlsx", ".lo.xlsx"}) {
      const std::vector<std::string> xmls = ChartParts(PackageChart(name + dialect));
      for (size_t n = 0; n < xmls.size(); ++n) {
        const std::string& xml = xmls[n];
        ++parts;
        const std::string where = name + dialect + " part " + std::to_string(n);
        std::vector<std::string> first, second;
        ASSERT_EQ(NO_ERROR, DrawPart(xml, Params(), &first)) << where;
        ASSERT_EQ(NO_ERROR, DrawPart(xml, Params(), &second)) << where;
        EXPECT_EQ(first, second) << where << ": nothing of a call may outlast it";
        if (dialect == ".lo.xlsx" && DrawnType(name, dialect)) EXPECT_GT(Drawings(first), 0u) << where;
      }
    }
  }
  EXPECT_GE(parts, 40);
}

// A part drawn on its own from its cached values matches the chart drawn from its sheet, where the
// cells hold the same values: LibreOffice caches what its cells hold.
TEST(ChartPartRender, MatchesTheSheetsDrawingOfTheSamePart) {
  for (const char* name : {"area", "bar", "bar3d", "pie", "pie3d"}) {
    const std::string path = PackageChart(std::string(name) + ".lo.xlsx");
    const auto from_sheet = ChartLogs(path);
    const std::vector<std::string> parts = ChartParts(path);
    ASSERT_EQ(from_sheet.size(), parts.size()) << name;
    for (size_t k = 0; k < parts.size(); ++k) {
      std::vector<std::string> alone;
      ASSERT_EQ(NO_ERROR, DrawPart(parts[k], Params(), &alone)) << name << " part " << k;
      EXPECT_EQ(from_sheet[k], Shapes(alone)) << name << " part " << k;
    }
  }
}

struct PartCase {
  const char* what;
  std::string xml;
  cel_chart_draw_params params;
  BrmResult expected;  // kReaderCode: the stand-alone reader's own answer for the part
};

constexpr BrmResult kReaderCode = 0xFFFFFFFF;

TEST(ChartPartRender, RefusalsAndEmptyTargetsDrawNothing) {
  const std::string bar = ChartParts(PackageChart("bar.xlsx")).at(0);
  ASSERT_FALSE(bar.empty());
  cel_chart_draw_params far = Params();
  far.x = INT32_MAX - 10;
  cel_chart_draw_params below = Params(-5, kLogHeight);
  cel_chart_draw_params no_min_zoom = Params();
  no_min_zoom.min_zoom_percent = 0;
  const PartCase cases[] = {
      {"not a chart part", "<worksheet><sheetData/></worksheet>", Params(), kReaderCode},
      {"cut short", bar.substr(0, bar.size() / 2), Params(), kReaderCode},
      {"not XML", "\x01\x02 garbage", Params(), kReaderCode},
      {"width 0", bar, Params(0, kLogHeight), NO_ERROR},
      {"height 0", bar, Params(kLogWidth, 0), NO_ERROR},
      {"negative width", bar, below, NO_ERROR},
      {"far edge beyond 32 bits", bar, far, generalErrInvalidParameter},
  };
  for (const PartCase& c : cases) {
    BrmResult expected = c.expected;
    if (expected == kReaderCode) {
      cel_chart_t chart{};
      xls_pool pool{};
      pool.mem = officina::test::SystemMem();
      xlsx_fuzz::BytesInput input{reinterpret_cast<const uint8_t*>(c.xml.data()), c.xml.size()};
      expected = cel_xlx_get_chart_file_lntr(&chart, xlsx_fuzz::BytesInput::Read, &input, &pool, nullptr);
      xls_free_chart(&chart);
      ASSERT_NE(NO_ERROR, expected) << c.what;
    }
    std::vector<std::string> log;
    EXPECT_EQ(expected, DrawPart(c.xml, c.params, &log)) << c.what;
    EXPECT_TRUE(log.empty()) << c.what << ": " << (log.empty() ? "" : log[0]);
  }
  // A smallest zoom of 0 counts as 100.
  std::vector<std::string> zero, hundred;
  EXPECT_EQ(NO_ERROR, DrawPart(bar, no_min_zoom, &zero));
  EXPECT_EQ(NO_ERROR, DrawPart(bar, Params(), &hundred));
  EXPECT_EQ(hundred, zero);
  // Arguments are checked first.
  cel_chart_draw_params params = Params();
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  xlsx_fuzz::BytesInput input{reinterpret_cast<const uint8_t*>(bar.data()), bar.size()};
  EXPECT_EQ(generalErrNULLPointer, cel_xlx_render_chart(nullptr, xlsx_fuzz::BytesInput::Read, &input, &pool, &params));
}

}  // namespace
