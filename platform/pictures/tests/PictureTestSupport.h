// What the picture tests share: canvases of their own image, pictures read from the fixtures and the
// corpus, drawing through the entry points, and ImageMagick's decode of the same files as the oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/tests/FakeFonts.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/TestSupport.h"

namespace officina::picturetest {

typedef BrmResult (*RenderFn)(DGraphicParams*, ICanvas*);

// A canvas with an image of its own, every pixel set to the colour given (opaque white by default).
class TestCanvas {
 public:
  TestCanvas(int width, int height, DRGBValue fill = DRGBValue{0, 255, 255, 255});
  ~TestCanvas();
  TestCanvas(const TestCanvas&) = delete;
  TestCanvas& operator=(const TestCanvas&) = delete;

  DCanvasOrlaCairo* get() const { return canvas; }
  DRGBValue At(int x, int y) const;
  // The canvas as red, green and blue bytes, row by row.
  std::vector<uint8_t> Rgb() const;
  int width, height;

 private:
  canvastest::FakeFontManager fonts;
  DCanvasOrlaCairo* canvas = nullptr;
};

inline std::string FixturePath(const std::string& name) {
  return test::SourceDir() + "/platform/pictures/tests/fixtures/" + name;
}
std::vector<uint8_t> ReadBytes(const std::string& path);

// A request for the whole picture into the destination.
DGraphicParams Request(IBrmStream* stream, DRect* destination);
// Draws the file's bytes through the entry point into the destination of a fresh canvas.
BrmResult Draw(RenderFn render, const std::vector<uint8_t>& bytes, TestCanvas* canvas, DRect destination);

// The path of ImageMagick's convert, or "" when it is not installed.
std::string MagickProgram();

// One decode asked of ImageMagick: the file and, unless empty, the exact size to resize it to.
struct MagickJob {
  std::string file;
  int width = 0;
  int height = 0;
  bool enlarge = false;  // resized with the Mitchell filter rather than the triangle filter
  bool cmyk = false;     // the picture's own cyan, magenta, yellow and black bytes, not resized
};
// Every job's red, green and blue bytes over white, asked in one oracle run and cached; false when the
// oracle failed.
bool MagickDecode(const std::vector<MagickJob>& jobs, std::vector<std::vector<uint8_t>>* rgb);

// True when all four bytes are equal.
inline bool Same(DRGBValue a, DRGBValue b) { return std::memcmp(&a, &b, 4) == 0; }

// Differences between two RGB buffers of the same size.
struct Difference {
  int largest = 0;
  double rmse = 0;
};
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace officina::picturetest
