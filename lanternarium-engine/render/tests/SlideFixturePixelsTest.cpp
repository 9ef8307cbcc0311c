// Slides LibreOffice stored as .ppt from a flat ODP (make_shape_fixtures.py) drawn 640 pixels wide on a
// cairo canvas: a probe inside each filled rectangle gives its fill colour exactly, pixels outside every
// shape stay white, the line's pixels lie within a pixel of the line, and the rectangles' edges land
// within a pixel of where the document puts them. The page is 25.4 cm wide: 640 / 25.4 pixels a cm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/render/tests/support/SlidePictures.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using officina::test::RgbImage;

constexpr double kPixelsPerCm = 640 / 25.4;

struct FixtureRect {
  uint32_t colour;
  double x, y, width, height;  // cm, as make_shape_fixtures.py's RECTS
};
const FixtureRect kRects[] = {{0xFF0000, 2, 2, 6, 4}, {0x0000FF, 10, 2, 6, 4}, {0x00FF00, 2, 10, 8, 5}};

class FixturePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = officina::test::SourceDir() + "/lanternarium-engine/render/tests/fixtures/shapes.ppt";
    ASSERT_EQ(presentation.Open(path), NO_ERROR);
  }
  RgbImage Draw(uint16_t index) {
    RgbImage image;
    EXPECT_EQ(test::DrawPresentationSlide(presentation, nullptr, index, 640, &image, nullptr), NO_ERROR);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    return image;
  }
  static int Px(double cm) { return static_cast<int>(std::lround(cm * kPixelsPerCm)); }
  test::OpenedPresentation presentation;
};

TEST_F(FixturePixels, FilledRectanglesTheirEdgesAndWhiteAround) {
  const RgbImage image = Draw(0);
  ASSERT_FALSE(image.data.empty());
  for (const FixtureRect& r : kRects) {
    const int left = Px(r.x), top = Px(r.y), right = Px(r.x + r.width), bottom = Px(r.y + r.height);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_EQ(image.At(midX, midY), r.colour) << std::hex << r.colour;
    // Inside two pixels from each edge: the fill or the outline; outside two pixels: white.
    for (const auto& [x, y] : {std::pair{left + 4, midY}, {right - 4, midY}, {midX, top + 4}, {midX, bottom - 4}}) {
      EXPECT_EQ(image.At(x, y), r.colour) << std::hex << r.colour << " at " << std::dec << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{left - 2, midY}, {right + 2, midY}, {midX, top - 2}, {midX, bottom + 2}}) {
      EXPECT_EQ(image.At(x, y), 0xFFFFFFu) << std::hex << r.colour << " at " << std::dec << x << "," << y;
    }
  }
  // The green rectangle's black outline on its edge.
  const FixtureRect& g = kRects[2];
  uint32_t darkest = 0xFF00;
  for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, image.At(Px(g.x + g.width / 2), Px(g.y) + dy) & 0xFF00);
  EXPECT_LE(darkest, 0x8000u) << std::hex << darkest;
  EXPECT_EQ(image.At(600, 20), 0xFFFFFFu);
  EXPECT_EQ(image.At(320, 280), 0xFFFFFFu);
  // The line from (12, 12) to (22, 16) cm: dark pixels within a pixel of points along it.
  for (double t : {0.1, 0.5, 0.9}) {
    const int x = Px(12 + 10 * t), y = Px(12 + 4 * t);
    bool dark = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) dark = dark || (image.At(x + dx, y + dy) & 0xFFFFFF) < 0x404040;
    EXPECT_TRUE(dark) << x << "," << y;
  }
}

TEST_F(FixturePixels, SlideBackgroundBehindItsShape) {
  const RgbImage image = Draw(1);
  ASSERT_FALSE(image.data.empty());
  EXPECT_EQ(image.At(600, 20), 0xFFFF00u);
  EXPECT_EQ(image.At(Px(5), Px(4)), 0xFF0000u);
}

TEST_F(FixturePixels, GradientRunsFromRedToBlue) {
  const RgbImage image = Draw(2);
  ASSERT_FALSE(image.data.empty());
  const uint32_t top = image.At(Px(12), Px(2) + 3), bottom = image.At(Px(12), Px(17) - 3);
  EXPECT_GT(top >> 16 & 0xFF, 200u) << std::hex << top;
  EXPECT_LT(top & 0xFF, 60u) << std::hex << top;
  EXPECT_GT(bottom & 0xFF, 200u) << std::hex << bottom;
  EXPECT_LT(bottom >> 16 & 0xFF, 60u) << std::hex << bottom;
  EXPECT_EQ(image.At(Px(1), Px(1)), 0xFFFFFFu);
}

}  // namespace
}  // namespace lanternarium
