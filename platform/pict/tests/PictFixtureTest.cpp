// PICT pictures written by ImageMagick and by make_pict_fixtures.py, drawn at their own size, against
// the images they were made from: pixel data is lossless, so every pixel is equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/tests/FakeFonts.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/TestSupport.h"

namespace officina::picttest {
namespace {

std::string Fixture(const std::string& name) { return test::SourceDir() + "/platform/pict/tests/fixtures/" + name; }

// The red, green and blue bytes of a binary PPM with a maxval of 255.
bool ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
  std::vector<uint8_t> bytes;
  if (!test::ReadFileBytes(path, &bytes)) return false;
  int maxval = 0, used = 0;
  const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 40));
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", width, height, &maxval, &used) != 3 || maxval != 255) return false;
  rgb->assign(bytes.begin() + used + 1, bytes.end());
  return rgb->size() == size_t(*width) * size_t(*height) * 3;
}

TEST(PictFixtures, PixelMapsAtTheirOwnSizeEqualTheirImages) {
  const char* names[] = {"magick_indexed", "magick_direct", "direct16", "direct16_narrow"};
  for (const char* name : names) {
    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadPpm(Fixture(std::string(name) + ".ppm"), &width, &height, &expected)) << name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(test::ReadFileBytes(Fixture(std::string(name) + ".pict"), &bytes)) << name;
    test::MemoryStream stream(bytes);
    EXPECT_EQ(DetectGraphicType(&stream), 7u) << name;
    unsigned w = 0, h = 0, depth = 0;
    ASSERT_EQ(GetPICTGraphicInfo(&stream, &w, &h, &depth), NO_ERROR) << name;
    ASSERT_EQ(int(w), width) << name;
    ASSERT_EQ(int(h), height) << name;

    canvastest::FakeFontManager fonts;
    auto* canvas = new DCanvasOrlaCairo();
    ASSERT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, width, height}, 32, &fonts), NO_ERROR);
    DRect destination{0, 0, width, height};
    DGraphicParams params{};
    params.stream = &stream;
    params.destRect = &destination;
    ASSERT_EQ(RenderPICTGraphic(&params, canvas), NO_ERROR) << name;
    std::vector<DRGBValue> row(size_t(width), DRGBValue{0, 0, 0, 0});
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      unsigned count = unsigned(width);
      canvas->GetHorizontalScanLine(unsigned(y), 0, &count, row.data());
      for (int x = 0; x < width; ++x) {
        const uint8_t* e = &expected[(size_t(y) * width + x) * 3];
        if (row[x].red != e[0] || row[x].green != e[1] || row[x].blue != e[2]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << name << ": pixels unlike the image";
    canvas->ReleaseCanvas();
    EXPECT_EQ(stream.refs, 1) << name;
  }
}

}  // namespace
}  // namespace officina::picttest
