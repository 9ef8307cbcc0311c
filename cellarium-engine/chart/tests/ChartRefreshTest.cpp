// A chart read from its sheet whose values cannot be refreshed from the cells: the render fails, and
// the model read stays loaded, so the legend and details go on answering from what the chart holds.
// Allocations are made to fail one after another through the workbook's memory callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartLegend.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReadFile.h"
#include "testsupport/TextRecordingCanvas.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::canvastest::ScriptFontManager;
using officina::canvastest::TextRecordingCanvas;

// The C heap, refusing every allocation once the allowance is spent (-1: never).
struct FailingHeap {
  int allowance = -1;

  static bool Allowed(FailingHeap* h) {
    if (h->allowance == 0) return false;
    if (h->allowance > 0) --h->allowance;
    return true;
  }
  static void* Alloc(void* c, size_t n) { return Allowed(static_cast<FailingHeap*>(c)) ? std::malloc(n) : nullptr; }
  static void Free(void*, void* p) { std::free(p); }
  static void* Realloc(void* c, void* p, size_t n) {
    return Allowed(static_cast<FailingHeap*>(c)) ? std::realloc(p, n) : nullptr;
  }
  static uint64_t Available(void*) { return uint64_t{1} << 30; }
  brm_mem Mem() { return brm_mem{Alloc, Free, Realloc, Available, this, nullptr}; }
};

BrmResult Palette(void*, uint32_t index, DRGBValue* out) {
  *out = DRGBValue{0, static_cast<uint8_t>(index), 0, 0};
  return NO_ERROR;
}

TEST(ChartRefresh, AFailedRefreshKeepsTheModelRead) {
  officina::test::MemStream file;
  const std::string path = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/render_column.xls";
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &file.bytes));
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  pool.document = file.Io(false);
  xls_file* wb = nullptr;
  ASSERT_EQ(NO_ERROR, xls_read_document(&pool, &wb));
  xls_sheet_t* sheet = wb->sheets[0];
  FailingHeap heap;
  wb->pool.mem = heap.Mem();

  ScriptFontManager fonts;
  auto* canvas = new TextRecordingCanvas();
  ASSERT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, 600, 400}, &fonts));
  CELChart renderer;
  renderer.set_font_manager(&fonts);
  renderer.set_callbacks(cel_chart_callbacks{nullptr, nullptr, Palette, nullptr});
  const rect_t target{0, 0, 600, 400};

  int read_failures = 0, refresh_failures = 0;
  BrmResult rc = NO_ERROR;
  for (int allowance = 0; allowance < 10000; ++allowance) {
    heap.allowance = allowance;
    canvas->log.clear();
    rc = renderer.chart_render(sheet, canvas, target, 0);
    if (rc == NO_ERROR) break;
    EXPECT_EQ(generalErrMemoryError, rc) << allowance;
    heap.allowance = -1;
    const cel_chart_t* kept = renderer.chart();
    if (kept == nullptr) {
      ++read_failures;
      continue;
    }
    // The chart read stays: its two series, their legend and their colours.
    ++refresh_failures;
    EXPECT_EQ(2u, cel_chart_series_count(kept)) << allowance;
    EXPECT_EQ(2u, renderer.get_legend_item_count()) << allowance;
    chart_legend_info legend{};
    EXPECT_EQ(NO_ERROR, renderer.get_legend_info(&legend)) << allowance;
    EXPECT_EQ(2u, legend.count) << allowance;
    free_chart_legend_info(&legend);
    for (const std::string& line : canvas->log) EXPECT_EQ(0u, line.rfind("Clip", 0)) << "a failed render draws nothing";
  }
  heap.allowance = -1;
  EXPECT_EQ(NO_ERROR, rc) << "the render succeeds once memory suffices";
  EXPECT_GT(read_failures, 0);
  EXPECT_GT(refresh_failures, 0) << "some allocation of the refresh was made to fail";
  renderer.clear_chart();
  EXPECT_EQ(nullptr, renderer.chart());
  canvas->ReleaseCanvas();
  wb->pool.mem = officina::test::SystemMem();
  xls_close(&wb);
}

}  // namespace
