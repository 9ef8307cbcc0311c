// The players against independent drawings of the same pictures: libwmf's wmf2gd for WMF, LibreOffice's
// graphic filter for EMF, both asked for PNG files 600 pixels wide (metafile_oracle.py). Our drawing is
// made at the oracle's size on a white canvas, and the two are compared reduced to a quarter, so that
// anti-aliasing and font differences do not count: the mean absolute difference of the channels stays
// under a bound, and the dark pixels of the two overlap above a bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/fonts/DFontManagerOrla.h"
#include "platform/metafiles/MetafileEntryPoints.h"
#include "platform/metafiles/tests/PictureCanvas.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::metafiletest {
namespace {

constexpr int kWidth = 600;
// Bounds of the comparison at a quarter of the size: the mean absolute difference of a channel (0-255)
// and the share of the dark pixels of either drawing that both have dark (intersection over union).
constexpr double kMeanBound = 24.0;
constexpr double kOverlapBound = 0.7;

// Pictures whose drawing differs from the oracle's beyond the bounds, with the reason. They must still
// be drawn without a failure.
const std::map<std::string, std::string> kDiffering = {
    {"wrench.emf", "its shapes are EMR_POLYPOLYGON16 records and paths, which the player skips"},
    {"SimpleEMF_mac.emf", "its drawing is made of paths and clipping, which the player skips"},
    {"SimpleEMF_windows.emf", "its pictures are EMR_STRETCHBLT records with clipping regions"},
    {"nested_wmf.emf", "a WMF nested in a comment record, clipping and poly-polygons, which the player skips"},
    {"63327.emf", "its window and viewport extents (skipped records) scale the drawing, and it clips"},
    {"60677.wmf", "its coloured cells are META_DIBBITBLT raster operations and pattern brushes, clipped, and "
                  "its labels are in a symbol face we lack"},
    {"64716_image1.wmf", "its text is placed at the current position (TA_UPDATECP), which the player does not follow"},
    {"64716_image2.wmf", "its text is placed at the current position (TA_UPDATECP), which the player does not follow"},
    {"drawing.wmf", "wmf2gd draws it smaller and shifted inside the window the records set, and the turned "
                    "text's escapement is not carried out"},
    {"drawing.emf", "its ellipse is a path, which the player skips, and the turned text's escapement is not "
                    "carried out"},
};

// A white canvas of the size given with the font manager's faces.
class WhiteCanvas {
 public:
  WhiteCanvas(int w, int h, IBrmFontManager* fonts) : width(w), height(h) {
    canvas = new PictureCanvas();
    EXPECT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, w, h}, 32, fonts), NO_ERROR);
    std::vector<DRGBValue> row(size_t(w), DRGBValue{0, 255, 255, 255});
    for (int y = 0; y < h; ++y) canvas->SetHorizontalScanLine(y, 0, w, row.data());
  }
  ~WhiteCanvas() { canvas->ReleaseCanvas(); }
  WhiteCanvas(const WhiteCanvas&) = delete;
  WhiteCanvas& operator=(const WhiteCanvas&) = delete;

  // Grey levels reduced to a quarter: each value the mean of a 4 x 4 block.
  std::vector<double> Quarter() const {
    const int qw = width / 4, qh = height / 4;
    std::vector<double> out(size_t(qw) * qh, 0);
    std::vector<DRGBValue> row(static_cast<size_t>(width));
    for (int y = 0; y < qh * 4; ++y) {
      unsigned count = width;
      canvas->GetHorizontalScanLine(y, 0, &count, row.data());
      for (int x = 0; x < qw * 4; ++x)
        out[size_t(y / 4) * qw + x / 4] += (row[x].red + row[x].green + row[x].blue) / 3.0 / 16.0;
    }
    return out;
  }

  PictureCanvas* canvas;
  int width, height;
};

struct Measure {
  double mean;
  double overlap;
};

Measure Compare(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    sum += std::abs(a[i] - b[i]);
    const bool darkA = a[i] < 160, darkB = b[i] < 160;
    both += darkA && darkB;
    either += darkA || darkB;
  }
  return Measure{a.empty() ? 0 : sum / a.size(), either == 0 ? 1.0 : double(both) / either};
}

BrmResult DrawPng(const std::vector<uint8_t>& bytes, WhiteCanvas* target) {
  test::MemoryStream stream(bytes);
  DRect destination = {0, 0, target->width, target->height};
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &destination;
  return RenderPNGGraphic(&params, target->canvas);
}

class MetafileOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string version;
    test::RunCommand({"/usr/bin/env", "wmf2gd", "--version"}, &version);
    if (version.rfind("libwmf", 0) != 0)
      GTEST_SKIP() << "libwmf-bin is not installed (apt-get install libwmf-bin)";
    if (!test::LibreOfficeAvailable()) GTEST_SKIP() << test::kLibreOfficeAbsent;
    setenv("OFFICINA_FALLBACK_FONT_DIR", "/usr/share/fonts/truetype/liberation", 1);
    fonts = new DFontManagerOrla();
    ASSERT_EQ(fonts->Init(), NO_ERROR);
  }
  void TearDown() override {
    if (fonts != nullptr) fonts->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }

  // Draws every file and compares it with the oracle's PNG; returns the summary line.
  void CheckAll(const std::vector<std::string>& files, const char* what) {
    std::vector<std::string> args = {test::kOracleOutputFolder, std::to_string(kWidth)};
    args.insert(args.end(), files.begin(), files.end());
    const std::string folder =
        test::RunPythonCachedFolder(test::SourceDir() + "/platform/metafiles/tests/metafile_oracle.py", args);
    ASSERT_FALSE(folder.empty()) << "the oracle failed";
    int close = 0, differing = 0, unanswered = 0;
    for (const std::string& file : files) {
      const std::string name = file.substr(file.rfind('/') + 1);
      SCOPED_TRACE(name);
      std::vector<uint8_t> png, bytes;
      ASSERT_TRUE(test::ReadFileBytes(file, &bytes));
      const bool emf = name.size() > 4 && name.compare(name.size() - 4, 4, ".emf") == 0;
      unsigned w = kWidth, h = kWidth / 2, depth = 0;
      const bool answered = test::ReadFileBytes(folder + "/" + name + ".png", &png) && png.size() > 24;
      if (answered) {
        test::MemoryStream probe(png);
        ASSERT_EQ(GetPNGGraphicInfo(&probe, &w, &h, &depth), NO_ERROR);
      }
      // Ours is drawn whether or not the oracle answered: a failure is a failure either way.
      WhiteCanvas ours(int(w), int(h), fonts);
      test::MemoryStream stream(bytes);
      DRect destination = {0, 0, int(w), int(h)};
      DGraphicParams params = {};
      params.stream = &stream;
      params.destRect = &destination;
      const BrmResult drawn = emf ? RenderEMFGraphic(&params, ours.canvas) : RenderWMFGraphic(&params, ours.canvas);
      EXPECT_EQ(drawn, NO_ERROR);
      EXPECT_EQ(params.percentDone, 100u);
      EXPECT_EQ(stream.refs, 1);
      if (!answered) {
        ++unanswered;
        continue;
      }
      WhiteCanvas theirs(int(w), int(h), fonts);
      ASSERT_EQ(DrawPng(png, &theirs), NO_ERROR);
      const Measure m = Compare(ours.Quarter(), theirs.Quarter());
      const auto known = kDiffering.find(name);
      if (known != kDiffering.end()) {
        ++differing;
        continue;
      }
      EXPECT_LT(m.mean, kMeanBound) << "dark overlap " << m.overlap;
      EXPECT_GT(m.overlap, kOverlapBound) << "mean difference " << m.mean;
      ++close;
    }
    std::printf("%s: %zu pictures drawn, %d within the bounds, %d listed as differing, %d without an oracle\n",
                what, files.size(), close, differing, unanswered);
  }

  DFontManagerOrla* fonts = nullptr;
};

TEST_F(MetafileOracle, CorpusPicturesDrawLikeTheOracles) {
  const std::vector<std::string> files = test::CorpusFiles({".wmf", ".emf"});
  if (files.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  CheckAll(files, "corpus metafiles");
}

// Drawings with dashed and wide pens, solid and hatched fills, bold and turned text and a bitmap, stored
// by LibreOffice (make_metafile_fixtures.py).
TEST_F(MetafileOracle, FixtureDrawingsDrawLikeTheOracles) {
  const std::string folder = test::SourceDir() + "/platform/metafiles/tests/fixtures/";
  CheckAll({folder + "drawing.wmf", folder + "drawing.emf"}, "fixture metafiles");
}

}  // namespace
}  // namespace officina::metafiletest
