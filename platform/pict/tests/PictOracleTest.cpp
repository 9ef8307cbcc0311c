// The corpus PICT picture against LibreOffice's graphic filter, which stores it as PNG at a size of its
// own choosing; the player draws it at that size and the two are compared by their differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/GraphicEntryPoints.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::picttest {
namespace {

// A white canvas of its own image with a picture drawn over it by the entry point; its pixels as RGB.
std::vector<uint8_t> DrawOnWhite(BrmResult (*render)(DGraphicParams*, ICanvas*), const std::vector<uint8_t>& bytes,
                                 int width, int height, DRect destination, BrmResult* result) {
  auto* canvas = new DCanvasOrlaCairo();
  canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, width, height}, 32, nullptr);
  std::vector<DRGBValue> row(size_t(width), DRGBValue{0, 255, 255, 255});
  for (int y = 0; y < height; ++y) canvas->SetHorizontalScanLine(unsigned(y), 0, unsigned(width), row.data());
  test::MemoryStream stream(bytes);
  DGraphicParams params{};
  params.stream = &stream;
  params.destRect = &destination;
  *result = render == nullptr ? NO_ERROR : render(&params, canvas);
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    unsigned count = unsigned(width);
    canvas->GetHorizontalScanLine(unsigned(y), 0, &count, row.data());
    for (const DRGBValue& p : row) rgb.insert(rgb.end(), {p.red, p.green, p.blue});
  }
  canvas->ReleaseCanvas();
  return rgb;
}

struct Measure {
  double rmse = 0;
  double far = 0;  // the share of pixels with a channel more than 96 levels apart
};

// The bounds: the player strokes every outline one pixel wide at any size, where LibreOffice scales the
// pen with the picture; at a third of the picture's size its outlines are lighter (RMSE 49, 7 % of the
// pixels far apart). A picture drawn 4 pixels askew lies at RMSE 119, 29 %.
constexpr double kBoundRmse = 60;
constexpr double kBoundFar = 0.10;

Measure Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Measure m;
  double sum = 0;
  size_t far = 0;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k) {
      const int d = int(a[i + k]) - int(b[i + k]);
      sum += double(d) * d;
      largest = std::max(largest, std::abs(d));
    }
    far += largest > 96 ? 1 : 0;
  }
  m.rmse = std::sqrt(sum / double(a.size()));
  m.far = double(far) / double(a.size() / 3);
  return m;
}

TEST(PictOracle, CowMatchesLibreOfficesGraphicFilter) {
  if (!test::LibreOfficeAvailable()) GTEST_SKIP() << test::kLibreOfficeAbsent;
  const std::string cow = test::CorpusDir().empty() ? "" : test::CorpusDir() + "/slideshow/cow.pict";
  std::vector<uint8_t> pict;
  if (cow.empty() || !test::ReadFileBytes(cow, &pict)) GTEST_SKIP() << "slideshow/cow.pict is not in ../shared/corpus";
  const std::string folder = test::RunPythonCachedFolder(test::SourceDir() + "/platform/pict/tests/lo_pict_png.py",
                                                         {test::kOracleOutputFolder, "0", "0", cow});
  std::vector<uint8_t> png;
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(test::ReadFileBytes(folder + "/cow.png", &png));
  unsigned width = 0, height = 0;
  test::MemoryStream sizes(png);
  ASSERT_EQ(GetPNGGraphicInfo(&sizes, &width, &height, nullptr), NO_ERROR);
  const DRect all{0, 0, int(width), int(height)};
  BrmResult result = NO_ERROR;
  const std::vector<uint8_t> expected = DrawOnWhite(RenderPNGGraphic, png, all.width, all.height, all, &result);
  ASSERT_EQ(result, NO_ERROR);
  const std::vector<uint8_t> drawn = DrawOnWhite(RenderPICTGraphic, pict, all.width, all.height, all, &result);
  ASSERT_EQ(result, NO_ERROR);
  // A picture drawn shifted by a few pixels, or not at all, lies far beyond the bounds.
  const std::vector<uint8_t> shifted =
      DrawOnWhite(RenderPICTGraphic, pict, all.width, all.height, DRect{4, 3, all.width, all.height}, &result);
  const std::vector<uint8_t> blank = DrawOnWhite(nullptr, pict, all.width, all.height, all, &result);
  const Measure m = Compare(drawn, expected), s = Compare(shifted, expected), b = Compare(blank, expected);
  std::printf("cow.pict at %ux%u against LibreOffice: RMSE %.2f, %.2f %% of pixels far apart (shifted: %.2f, %.2f %%; "
              "blank: %.2f, %.2f %%)\n",
              width, height, m.rmse, m.far * 100, s.rmse, s.far * 100, b.rmse, b.far * 100);
  EXPECT_LT(m.rmse, kBoundRmse);
  EXPECT_LT(m.far, kBoundFar);
  EXPECT_GT(s.rmse, kBoundRmse);
  EXPECT_GT(b.rmse, kBoundRmse);
}

}  // namespace
}  // namespace officina::picttest
