// Fuzzes drawing a chart read from a damaged chart substream: the records after the chart's BOF are
// read into a model, which is drawn into a small recording canvas, asked for its legend, category
// labels and item details, and tapped at a few points. Every input must end with a result code,
// never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartLegend.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/os/OsMemory.h"
#include "testsupport/TextRecordingCanvas.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  static unsigned Read(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
    auto* b = static_cast<Bytes*>(c);
    if (offset >= b->size) {
      *error = vfileErrEOF;
      return 0;
    }
    const unsigned n = static_cast<unsigned>(std::min<size_t>(length, b->size - offset));
    std::memcpy(buffer, b->data + offset, n);
    if (n < length) *error = vfileErrEOF;
    return n;
  }
  static unsigned Size(void* c) { return static_cast<unsigned>(static_cast<Bytes*>(c)->size); }
};

BrmResult Palette(void*, uint32_t index, DRGBValue* out) {
  *out = DRGBValue{255, static_cast<uint8_t>(index * 7), static_cast<uint8_t>(index * 3), 0};
  return NO_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes{data, size};
  brm_io io{Bytes::Read, nullptr, Bytes::Size, nullptr, nullptr, &bytes};
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  static uint8_t buffer[kBiffRecordBufferSize];
  cel_chart_t model{};
  cel_chart_init(&model, &pool);
  if (cel_xls_read_chart_records(nullptr, &pool, &io, 0, buffer, &model) == NO_ERROR) {
    officina::canvastest::TextRecordingCanvas canvas;
    officina::canvastest::ScriptFontManager fonts;
    canvas.Init(kCanvasTypeImage, DRect{0, 0, 160, 120}, nullptr);
    CELChart chart;
    chart.set_font_manager(&fonts);
    chart.set_callbacks(cel_chart_callbacks{nullptr, nullptr, Palette, nullptr});
    if (chart.chart_render(&model, &canvas, rect_t{0, 0, 160, 120}) == NO_ERROR) {
      chart_legend_info legend{};
      chart.get_legend_info(&legend);
      free_chart_legend_info(&legend);
      chart_category_axis_info categories{};
      chart.get_category_axis_info(&categories);
      free_chart_category_axis_info(&categories);
      for (const DPoint& tap : {DPoint{80, 60}, DPoint{30, 90}, DPoint{130, 20}}) {
        chart.find_data_at_point(tap.x, tap.y);
        for (uint8_t kind = 0; kind < 2; ++kind) {
          chart_item_info item{};
          item.kind = kind;
          chart.get_series_item_info(&item);
          free_item_info(&item);
        }
      }
    }
  }
  xls_free_chart(&model);
  return 0;
}
