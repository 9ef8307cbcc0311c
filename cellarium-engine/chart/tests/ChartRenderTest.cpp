// Every chart of the drawing fixtures (tests/fixtures/make_render_fixtures.py, one LibreOffice-made
// workbook per chart type) and of the corpus's binary workbooks is drawn through the C interface into
// the engine's cairo canvas: embedded charts with cel_chart_render_embedded_chart, chart sheets with
// cel_render_sheet. Each picture is written as a PNG below chart-png/ in the build tree for a person
// to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/chart/tests/ChartEntryDrawing.h"
#include "testsupport/TextRecordingCanvas.h"

namespace {

using chart_entry_test::Drawn;
using chart_entry_test::InkInside;
using chart_entry_test::kHeight;
using chart_entry_test::kWidth;
using chart_entry_test::WritePng;
using officina::canvastest::ScriptFontManager;
using officina::canvastest::TextRecordingCanvas;

std::string FixtureDir() { return officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures"; }

// Inserts a chart sheet of that type over the data sheet's table from the first column on (series
// in columns); returns its listed index, or -1.
int32_t InsertChartSheet(cel_file* file, int32_t type, int32_t first_column, int32_t last_column, int32_t last_row) {
  cel_chart_info* info = nullptr;
  if (cel_chart_create_chart_info(file, 0, &info) != 0) return -1;
  const cel_cell_reference first{first_column, 0}, last{last_column, last_row};
  bool made = cel_chart_set_type(info, type) == 0 && cel_chart_set_series_direction(info, 1) == 0 &&
              cel_chart_set_data_range(info, 0, 0, &first, &last) == 0 && cel_chart_insert_chart_sheet(file, 0, info) == 0;
  cel_chart_release_chart_info(&info);
  int32_t count = 0;
  cel_get_sheet_count(file, &count);
  for (int32_t s = 0; made && s < count; ++s) {
    int32_t is_chart = 0;
    if (cel_chart_is_chart_sheet(file, s, &is_chart) == 0 && is_chart != 0) return s;
  }
  return -1;
}

struct FixtureChart {
  const char* name;
  int32_t sheet_type;  // the cel_chart_type_t of a chart sheet made from the same table, -1 none
  int32_t last_column, last_row;
};

const FixtureChart kFixtures[] = {
    {"pie", CHART_TYPE_PIE, 1, 3},
    {"pie_3d", CHART_TYPE_PIE_3D, 1, 3},
    {"column", CHART_TYPE_COLUMN, 2, 4},
    {"column_3d", CHART_TYPE_COLUMN_3D, 2, 4},
    {"stacked_column", CHART_TYPE_STACKED_COLUMN, 2, 4},
    {"stacked_column_3d", CHART_TYPE_STACKED_COLUMN_3D, 2, 4},
    {"percent_column", CHART_TYPE_PERCENT_COLUMN, 2, 4},
    {"percent_column_3d", CHART_TYPE_PERCENT_COLUMN_3D, 2, 4},
    {"bar", CHART_TYPE_BAR, 2, 4},
    {"bar_3d", CHART_TYPE_BAR_3D, 2, 4},
    {"stacked_bar", CHART_TYPE_STACKED_BAR, 2, 4},
    {"stacked_bar_3d", CHART_TYPE_STACKED_BAR_3D, 2, 4},
    {"percent_bar", CHART_TYPE_PERCENT_BAR, 2, 4},
    {"percent_bar_3d", CHART_TYPE_PERCENT_BAR_3D, 2, 4},
    {"line", CHART_TYPE_LINE, 2, 4},
    {"stacked_line", CHART_TYPE_STACKED_LINE, 2, 4},
    {"high_low_close", CHART_TYPE_HIGH_LOW_CLOSE, 3, 5},
    {"open_high_low_close", CHART_TYPE_OPEN_HIGH_LOW_CLOSE, 4, 5},
    {"scatter", CHART_TYPE_SCATTER, 1, 5},
    {"scatter_zero", -1, 1, 5},
    {"scatter_continue", -1, 1, 5},
    {"area", -1, 2, 4},
    {"area_3d", -1, 2, 4},
    {"stacked_area", -1, 2, 4},
    {"months", CHART_TYPE_COLUMN, 1, 12},
    {"long_title", -1, 2, 4},
};

class FixtureRender : public ::testing::TestWithParam<FixtureChart> {};

TEST_P(FixtureRender, EmbeddedChartAndChartSheetPutInkInTheirPlot) {
  const FixtureChart& c = GetParam();
  Drawn drawn(FixtureDir() + "/render_" + c.name + ".xls");
  ASSERT_TRUE(drawn.opened) << c.name;
  ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0)) << c.name;
  WritePng(drawn.chart, std::string("fixture_") + c.name);
  EXPECT_GT(InkInside(drawn.chart, drawn.Plot()), 0u) << c.name << ": nothing drawn in the plot";
  int32_t active = -1;
  EXPECT_EQ(0u, cel_get_active_sheet(drawn.file, &active));
  EXPECT_EQ(0, active);
  EXPECT_EQ(kNoEmbeddedChart, drawn.file->table->get_embedded_chart_display());
  if (c.sheet_type < 0) return;
  // A pie draws its first series: the one column of numbers.
  const bool pie = c.sheet_type == CHART_TYPE_PIE || c.sheet_type == CHART_TYPE_PIE_3D;
  const int32_t listed = InsertChartSheet(drawn.file, c.sheet_type, pie ? 1 : 0, c.last_column, c.last_row);
  ASSERT_GE(listed, 0) << c.name;
  ASSERT_EQ(0u, drawn.DrawSheet(listed)) << c.name;
  WritePng(drawn.sheet, std::string("fixture_") + c.name + "_sheet");
  EXPECT_GT(InkInside(drawn.sheet, drawn.Plot()), 0u) << c.name << " sheet: nothing drawn in the plot";
}

INSTANTIATE_TEST_SUITE_P(EveryType, FixtureRender, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureChart>& info) { return std::string(info.param.name); });

TEST(ChartRenderEntry, RefusalsLeaveTheViewAsItWas) {
  Drawn drawn(FixtureDir() + "/render_column.xls");
  ASSERT_TRUE(drawn.opened);
  const cel_result kInvalid = 0x07370004;
  EXPECT_EQ(kInvalid, drawn.DrawEmbedded(0, 1));
  EXPECT_EQ(kInvalid, drawn.DrawEmbedded(0, -1));
  EXPECT_EQ(kInvalid, drawn.DrawEmbedded(7, 0));
  EXPECT_EQ(0x07370003u, cel_chart_render_embedded_chart(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(kNoEmbeddedChart, drawn.file->table->get_embedded_chart_display());
  // The sheet itself still draws as a sheet afterwards.
  EXPECT_EQ(0u, drawn.DrawSheet(0));
  EXPECT_GT(InkInside(drawn.sheet, DRect{0, 0, kWidth, kHeight}), 0u);
}

// A caller that hands its own canvas for embedded charts gets the chart drawn into it, not into pixels.
TEST(ChartRenderEntry, EmbeddedChartDrawsIntoTheCallersCanvas) {
  ScriptFontManager fonts;  // outlives the canvas, which the instance holds until it closes
  Drawn drawn(FixtureDir() + "/render_column.xls");
  ASSERT_TRUE(drawn.opened);
  auto* canvas = new TextRecordingCanvas();
  ASSERT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, kWidth, kHeight}, &fonts));
  ASSERT_EQ(0u, cel_chart_set_embedded_canvas_chart_buffer(drawn.file, canvas, kWidth, kHeight));
  canvas->ReleaseCanvas();  // the instance keeps its own reference
  canvas->log.clear();
  ASSERT_EQ(0u, drawn.DrawEmbedded(0, 0));
  std::vector<std::string> texts;
  size_t fills = 0;
  for (const std::string& line : canvas->log) {
    if (line.rfind("Text", 0) == 0) texts.push_back(line.substr(line.find('\'')));
    fills += line.rfind("Fill", 0) == 0 ? 1 : 0;
  }
  EXPECT_GE(fills, 9u) << "the background, the plot and eight bars";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "'Column'0/0/0"), texts.end()) << "the title";
  EXPECT_TRUE(std::all_of(drawn.chart.begin(), drawn.chart.end(), [](uint32_t p) { return p == 0; }))
      << "the pixel buffer set before stays untouched";
  // The sheet goes on drawing into its own buffer.
  ASSERT_EQ(0u, drawn.DrawSheet(0));
  EXPECT_GT(InkInside(drawn.sheet, DRect{0, 0, kWidth, kHeight}), 0u);
}

// Every type the chart insertion command makes draws as a chart sheet through cel_render_sheet.
TEST(ChartRenderEntry, EveryInsertedChartSheetDraws) {
  // Day, Open, High, Low, Close over five rows: enough series for every type.
  const std::string source = FixtureDir() + "/render_open_high_low_close.xls";
  for (int32_t type = 0; type < int32_t{CHART_TYPE_COUNT}; ++type) {
    Drawn drawn(source);
    ASSERT_TRUE(drawn.opened);
    // A pie takes one column of numbers, high-low-close three, every other type the whole table.
    const bool pie = type == CHART_TYPE_PIE || type == CHART_TYPE_PIE_3D;
    const int32_t first = pie ? 1 : type == CHART_TYPE_HIGH_LOW_CLOSE ? 2 : 0;
    const int32_t listed = InsertChartSheet(drawn.file, type, first, pie ? 1 : 4, 5);
    ASSERT_GE(listed, 0) << type;
    ASSERT_EQ(0u, drawn.DrawSheet(listed)) << type;
    WritePng(drawn.sheet, "inserted_type_" + std::to_string(type));
    EXPECT_GT(InkInside(drawn.sheet, drawn.Plot()), 0u) << type << ": nothing drawn in the plot";
  }
}

// Every chart sheet and embedded chart of the corpus's binary workbooks draws, or answers a code
// (a chart type the engine does not draw, a damaged chart).
TEST(ChartRenderCorpus, EveryChartDrawsOrAnswersACode) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "corpus absent: skipped";
  int drawn_count = 0, refused = 0, blank = 0, workbooks = 0;
  std::vector<std::string> notes;
  for (const std::string& path : files) {
    Drawn drawn(path);
    if (!drawn.opened) continue;
    int32_t sheets = 0;
    cel_get_sheet_count(drawn.file, &sheets);
    const std::string base = path.substr(path.find_last_of('/') + 1);
    bool any = false;
    for (int32_t s = 0; s < sheets; ++s) {
      int32_t is_chart = 0, embedded = 0;
      cel_chart_is_chart_sheet(drawn.file, s, &is_chart);
      cel_chart_embedded_chart_count(drawn.file, s, &embedded);
      for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k) {
        any = true;
        const cel_result rc = k < 0 ? drawn.DrawSheet(s) : drawn.DrawEmbedded(s, k);
        const std::string name = base + "_" + std::to_string(s) + "_" + std::to_string(k + 1);
        if (rc != 0) {
          ++refused;
          char line[200];
          std::snprintf(line, sizeof line, "%s: 0x%08X", name.c_str(), rc);
          notes.push_back(line);
          continue;
        }
        ++drawn_count;
        const std::vector<uint32_t>& pixels = k < 0 ? drawn.sheet : drawn.chart;
        WritePng(pixels, "corpus_" + name);
        if (InkInside(pixels, drawn.Plot()) == 0) {
          ++blank;
          notes.push_back(name + ": plot left blank");
        }
      }
    }
    workbooks += any ? 1 : 0;
  }
  std::printf("corpus chart drawing: %d drawn (%d with a blank plot), %d answered a code, in %d workbooks\n",
              drawn_count, blank, refused, workbooks);
  for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
  EXPECT_GE(drawn_count + refused, 41);
  EXPECT_LE(refused, 1) << "only the surface chart is not drawn";
}

}  // namespace
