// Drawing a workbook's charts through the C interface into the engine's cairo canvas, for the
// tests of the drawing entry points: an instance with a copy of the workbook open and both buffers
// set, the ink a picture holds inside a rectangle, and PNGs below chart-png/ in the build tree for a
// person to look at.
#pragma once

#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/view/CELTable.h"
#include "testsupport/TestFiles.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TextRecordingCanvas.h"

namespace chart_entry_test {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 320;
constexpr uint32_t kWhite = 0xFFFFFF;

using officina::test::U16;
using officina::test::Wide;

// The folder the pictures go to, in the build tree (the tests run there).
inline std::string PngDir() {
  const std::string dir = "chart-png";
  mkdir(dir.c_str(), 0755);
  return dir;
}

inline void WritePng(const std::vector<uint32_t>& pixels, const std::string& name) {
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels.data())), CAIRO_FORMAT_RGB24, kWidth, kHeight,
      kWidth * 4);
  cairo_surface_write_to_png(image, (PngDir() + "/" + name + ".png").c_str());
  cairo_surface_destroy(image);
}

// Pixels that are not white inside the rectangle (x, y, width, height), cut to the picture.
inline size_t InkInside(const std::vector<uint32_t>& pixels, const DRect& r) {
  size_t ink = 0;
  for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.height, kHeight); ++y) {
    for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.width, kWidth); ++x) {
      ink += (pixels[size_t(y) * kWidth + x] & kWhite) != kWhite ? 1 : 0;
    }
  }
  return ink;
}

// One instance with a copy of a workbook open and both buffers set.
class Drawn {
 public:
  explicit Drawn(const std::string& source) {
    work_ = officina::test::MakeTempDir();
    // The copy keeps the source's extension: it tells the binary and the package workbook apart.
    const std::string copy = work_ + "/book" + source.substr(source.find_last_of('.'));
    if (!officina::test::CopyFile(source, copy)) return;
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    if (cel_get_file_instance(U16(fonts), U16(Wide(work_)), &file) != 0) return;
    if (cel_open_file(file, U16(Wide(copy)), nullptr, nullptr) != 0) return;
    opened = cel_set_offscreen_buffer(file, 0, sheet.data(), kWidth, kHeight) == 0 &&
             cel_chart_set_embedded_chart_buffer(file, 0, chart.data(), kWidth, kHeight) == 0;
  }
  ~Drawn() {
    if (file != nullptr) cel_close_file(file);
    cel_release_file_instance(&file);
  }
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn&) = delete;

  cel_result DrawEmbedded(int32_t listed, int32_t index) {
    std::fill(chart.begin(), chart.end(), 0u);
    return cel_chart_render_embedded_chart(file, listed, index, 0, 0);
  }
  cel_result DrawSheet(int32_t listed) {
    std::fill(sheet.begin(), sheet.end(), 0u);
    return cel_render_sheet(file, listed, 0, 0);
  }
  // The plot area of the chart drawn last.
  DRect Plot() const { return file->table->chart.plot_rect; }

  cel_file* file = nullptr;
  bool opened = false;
  std::vector<uint32_t> sheet = std::vector<uint32_t>(size_t(kWidth) * kHeight);
  std::vector<uint32_t> chart = std::vector<uint32_t>(size_t(kWidth) * kHeight);

 private:
  std::string work_;
};

constexpr int32_t kLogWidth = 600;
constexpr int32_t kLogHeight = 400;

// A renderer drawing onto a recording canvas with fixed font metrics.
struct LoggedChart {
  officina::canvastest::ScriptFontManager fonts;
  officina::canvastest::TextRecordingCanvas* canvas = new officina::canvastest::TextRecordingCanvas();
  CELChart renderer;

  LoggedChart() {
    EXPECT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, kLogWidth, kLogHeight}, &fonts));
    canvas->log.clear();
    renderer.set_font_manager(&fonts);
    renderer.set_min_zoom_percent(100);
  }
  ~LoggedChart() { canvas->ReleaseCanvas(); }
  LoggedChart(const LoggedChart&) = delete;
  LoggedChart& operator=(const LoggedChart&) = delete;
};

}  // namespace chart_entry_test
