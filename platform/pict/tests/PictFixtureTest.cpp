// PICT pictures written by ImageMagick and by make_pict_fixtures.py, drawn at their own size, against
// the images they were made from: pixel data is lossless, so every pixel is equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/tests/FakeFonts.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/ImageCompare.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/TestSupport.h"

namespace officina::picttest {
namespace {

std::string Fixture(const std::string& name) { return test::SourceDir() + "/platform/pict/tests/fixtures/" + name; }

// One stream serves detection, measuring and drawing without a rewind by the test, so each step
// has to cope with the position the one before left.
TEST(PictFixtures, PixelMapsAtTheirOwnSizeEqualTheirImages) {
  const char* names[] = {"magick_indexed", "magick_direct", "direct16", "direct16_narrow"};
  for (const char* name : names) {
    test::RgbImage expected;
    ASSERT_TRUE(test::ReadPpm(Fixture(std::string(name) + ".ppm"), &expected)) << name;
    const int width = expected.width, height = expected.height;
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
    // The destination has the size of the image, so the scale is 1 and no pixel is resampled;
    // exact equality could not be asked for otherwise.
    DRect destination{0, 0, width, height};
    DGraphicParams params{};
    params.stream = &stream;
    params.destRect = &destination;
    ASSERT_EQ(RenderPICTGraphic(&params, canvas), NO_ERROR) << name;
    std::vector<DRGBValue> row(size_t(width), DRGBValue{0, 0, 0, 0});
    // Differences are counted rather than asserted one by one, so a bad picture gives one message
    // with its total.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      // The count is passed by pointer, so it is set afresh for every row.
      unsigned count = unsigned(width);
      canvas->GetHorizontalScanLine(unsigned(y), 0, &count, row.data());
      for (int x = 0; x < width; ++x) {
        // Packs a pixel as the expected image gives it: red 1, green 2, blue 3 become 0x010203.
        const uint32_t drawn = (uint32_t{row[x].red} << 16) | (uint32_t{row[x].green} << 8) | row[x].blue;
        if (drawn != expected.At(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << name << ": pixels unlike the image";
    canvas->ReleaseCanvas();
    // Only the test's own reference may be left; a higher number would mean that drawing kept hold
    // of the stream.
    EXPECT_EQ(stream.refs, 1) << name;
  }
}

}  // namespace
}  // namespace officina::picttest
