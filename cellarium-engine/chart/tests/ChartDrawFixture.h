// A chart model built in memory and a renderer drawing it onto a recording canvas with fixed font
// metrics (a character of an s-point font is 6s/10 pixels wide, a CJK ideograph s; the line is
// 13s/10 high) and a fake font manager answering two character sets. Automatic colours come from a
// palette whose entry n is (n, 0, 0).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "testsupport/TestText.h"
#include "testsupport/TextRecordingCanvas.h"

namespace chart_test {

using officina::canvastest::ScriptFontManager;
using officina::canvastest::TextRecordingCanvas;

inline BrmResult Palette(void*, uint32_t index, DRGBValue* out) {
  *out = DRGBValue{0, static_cast<uint8_t>(index), 0, 0};
  return NO_ERROR;
}

inline uint16_t* MallocText(const std::u16string& text) {
  auto* copy = static_cast<uint16_t*>(std::malloc((text.size() + 1) * sizeof(uint16_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(uint16_t));
  copy[text.size()] = 0;
  return copy;
}

inline std::vector<uint16_t> Wide(const std::u16string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

using officina::test::Narrow;

class ChartFixture {
 public:
  explicit ChartFixture(uint32_t family, uint8_t flags = 0, int width = 600, int height = 400) {
    pool_.mem = officina::test::SystemMem();
    cel_chart_init(&model, &pool_);
    model.family = family;
    model.flags = flags;
    canvas = new TextRecordingCanvas();
    EXPECT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, width, height}, &fonts));
    renderer.set_font_manager(&fonts);
    renderer.set_callbacks(cel_chart_callbacks{nullptr, nullptr, Palette, nullptr});
    renderer.set_min_zoom_percent(100);
  }
  ~ChartFixture() {
    renderer.clear_chart();
    xls_free_chart(&model);
    canvas->ReleaseCanvas();
  }
  ChartFixture(const ChartFixture&) = delete;
  ChartFixture& operator=(const ChartFixture&) = delete;

  cel_chart_series_t* AddSeries(const std::vector<double>& ys) {
    cel_chart_series_t* series = cel_chart_add_series(&model);
    series->index = cel_chart_series_count(&model) - 1;
    cel_chart_data_t* data = add_data_role(series, CHART_ROLE_Y);
    data->values.step = static_cast<uint32_t>(ys.size() + 1);  // one allocation for long series
    for (double y : ys) {
      xls_basic_value_t v{};
      v.type = XLS_VALUE_NUMBER;
      v.number = y;
      cel_chart_data_append(data, &v);
    }
    return series;
  }
  void AddAxes() {
    cel_chart_add_axis(&model, CHART_AXIS_CATEGORY);
    cel_chart_add_axis(&model, CHART_AXIS_VALUE);
  }
  cel_chart_axis_t* Axis(uint32_t type) { return cel_chart_get_axis(&model, type); }
  void SetTitle(const std::u16string& text) { model.title.text = MallocText(text); }

  // Draws the model into the target rectangle (x1, y1, x2, y2) after clearing the log.
  BrmResult Render(rect_t target = rect_t{0, 0, 600, 400}) {
    canvas->log.clear();
    return renderer.chart_render(&model, canvas, target);
  }
  // The log entries that start with the prefix.
  std::vector<std::string> Logged(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : canvas->log) {
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
  }
  // The texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& line : Logged("Text")) {
      const size_t open = line.find('\'');
      const size_t close = line.rfind('\'');
      out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
  }

  cel_chart_t model{};
  CELChart renderer;
  ScriptFontManager fonts;
  TextRecordingCanvas* canvas = nullptr;

 private:
  xls_pool pool_{};
};

}  // namespace chart_test
