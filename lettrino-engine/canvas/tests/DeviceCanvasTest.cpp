// The device canvas manager over the program's pixel buffers, drawing with the platform's cairo
// canvas and the Liberation faces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

const char kLiberation[] = "/usr/share/fonts/truetype/liberation";
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class DeviceCanvas : public ::testing::Test {
 protected:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 60;

  void SetUp() override {
    if (!std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
    factory = BrmLinuxClassFactory();
    void* fonts = nullptr;
    ASSERT_EQ(NO_ERROR, factory->GetInstance(kClassIdFontManager, &fonts));
    fontManager = static_cast<IBrmFontManager*>(fonts);
    manager = new DMaemoCanvasManager();
    screen.assign(kWidth * kHeight, kWhite);
    ASSERT_EQ(NO_ERROR, manager->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kHeight}, fontManager,
                                      factory));
    ASSERT_EQ(NO_ERROR, manager->RunResolutionDiagnostics(800, 480));
    pixels.assign(kWidth * kHeight, kWhite);
    ASSERT_EQ(NO_ERROR, manager->InitRenderingCanvas(pixels.data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kHeight}));
  }
  void TearDown() override {
    if (manager != nullptr) manager->Release();
    if (fontManager != nullptr) fontManager->ReleaseFontManager();
    if (factory != nullptr) factory->Release();
  }
  uint32_t At(int x, int y) const { return pixels[y * kWidth + x]; }

  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fontManager = nullptr;
  DMaemoCanvasManager* manager = nullptr;
  std::vector<uint32_t> screen;
  std::vector<uint32_t> pixels;
};

TEST_F(DeviceCanvas, MeasuresWithTheLiberationFacesAndForcesTheMargin) {
  manager->margin = 40;
  ASSERT_EQ(NO_ERROR, manager->RunResolutionDiagnostics(800, 480));
  EXPECT_EQ(1, manager->Metrics().layoutMargin);
  EXPECT_GT(manager->Metrics().singleLineHeight, 0);
  VString::EncodeType encoding = VString::kEncodingUTF16LE;
  EXPECT_EQ(NO_ERROR, manager->GetDeviceEncoding(&encoding));
  EXPECT_EQ(VString::kEncodingUTF8, encoding);
  EXPECT_EQ(generalErrInvalidParameter, manager->GetDeviceEncoding(nullptr));
}

// The metrics of an 800 × 480 view follow the W of Liberation Serif at 10 pt as FreeType measures it
// and the face's line height (freetype_oracle.py: the W's advance, and the Windows ascent and descent
// and the typographic line gap of the face's OS/2 table, rounded up, at least one pixel above the
// size): the gap is a third of the W's advance, the twips per
// pixel come from how many W fit, the line spacing from how many lines fit.
TEST_F(DeviceCanvas, ResolutionMetricsFollowFreeTypesW) {
  constexpr int kPoints = 10;
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/freetype_oracle.py",
                                               {std::string(kLiberation) + "/LiberationSerif-Regular.ttf",
                                                std::to_string(kPoints), std::to_string('W')},
                                               &out))
      << out;
  int code = 0, left = 0, top = 0, width = 0, rows = 0, advance26 = 0;
  int em = 0, winAscent = 0, winDescent = 0, typoGap = 0;
  char samples[4096] = {};
  ASSERT_EQ(7, std::sscanf(out.c_str(), "%d %d %d %d %d %d %4095s", &code, &left, &top, &width, &rows, &advance26,
                           samples))
      << out;
  const size_t metrics = out.find("metrics ");
  ASSERT_NE(std::string::npos, metrics) << out;
  ASSERT_EQ(4, std::sscanf(out.c_str() + metrics, "metrics %d %d %d %d", &em, &winAscent, &winDescent, &typoGap))
      << out;
  ASSERT_GT(em, 0);
  const int advance = advance26 >> 6;
  const int lineHeight =
      std::max((kPoints * (winAscent + winDescent + std::max(typoGap, 0)) + em - 1) / em, kPoints + 1);
  ASSERT_GT(advance, 0);
  const ResolutionMetrics& m = manager->Metrics();
  const int fitting = (800 - 2 * 1) / advance;
  const int s = std::max(1, fitting * 8640 / (45 * 800));
  EXPECT_EQ(advance / 3, m.gapWidth);
  EXPECT_EQ(s, m.graphicTwipsPerPixel);
  EXPECT_EQ(s, m.tableTwipsPerPixel);
  EXPECT_EQ(std::max(s, 8640 / 800), m.twipsPerPixel);
  EXPECT_EQ(1440 / m.twipsPerPixel, m.oneInch);
  EXPECT_EQ(720 / m.twipsPerPixel, m.defaultTabInterval);
  EXPECT_EQ(lineHeight, m.singleLineHeight);
  EXPECT_EQ(480 / m.singleLineHeight > 19 ? 1 : 2, m.spacingDivisor);
}

// A line with a selection drawn into the buffer: nothing outside the clip, the selection's pixels
// exactly its colour where no glyph covers them, ink of the text inside the line.
TEST_F(DeviceCanvas, LineInkStaysInsideTheClipAndSelectionPixelsAreExact) {
  testing::FakeDataProvider provider("Hello world\r");
  provider.selections = {{6, 11}};
  DRenderEngine engine;
  ASSERT_EQ(NO_ERROR, engine.Init(&provider));
  engine.SetCanvasManager(manager);
  manager->selectionColour = DRGBValue{0, 0, 0, 200};
  DRenderEngine::RenderSettings settings;
  settings.story = 0;
  settings.lineStart = 0;
  settings.rangeEnd = 12;
  settings.width = 200;
  DRenderEngine::DrawSettings draw;
  draw.target = DRect{10, 5, 200, 50};
  draw.markSelection = true;
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, engine.RenderLineOfText(settings, draw, &next, &height));
  ASSERT_GT(height, 0);
  ASSERT_LT(5 + height, kHeight);
  const int selectionLeft = 10 + engine.Chars()[6].x, selectionRight = 10 + engine.Chars()[11].x;
  int ink = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inClip = x >= 10 && x < 210 && y >= 5 && y < 5 + height;
      if (!inClip) {
        ASSERT_EQ(kWhite, At(x, y)) << x << "," << y;
        continue;
      }
      const bool selected = x >= selectionLeft && x < selectionRight;
      if (!selected && At(x, y) != kWhite) ++ink;
    }
  }
  EXPECT_GT(ink, 20);
  // The top row of the clip holds no glyph: the selection colour exactly (opaque blue 200).
  for (int x = selectionLeft; x < selectionRight; ++x) EXPECT_EQ(0xFF0000C8u, At(x, 5)) << x;
  EXPECT_EQ(kWhite, At(selectionLeft - 1, 5));
  EXPECT_EQ(kWhite, At(selectionRight, 5));
  EXPECT_EQ(NO_ERROR, manager->UnInitRenderingCanvas());
}

TEST_F(DeviceCanvas, RulesGreyScreenAndInvertedRectanglesLandInTheBuffer) {
  ASSERT_EQ(NO_ERROR, manager->DrawBlackRect(DRect{2, 3, 4, 1}));
  for (int x = 2; x < 6; ++x) EXPECT_EQ(0xFF000000u, At(x, 3));
  EXPECT_EQ(kWhite, At(6, 3));
  const DRect grey{20, 20, 3, 3};
  ASSERT_EQ(NO_ERROR, manager->DrawGrayScreen(&grey));
  EXPECT_EQ(0xFFE6E6E6u, At(21, 21));
  ASSERT_EQ(NO_ERROR, manager->InvertRect(manager->GetActiveCanvas(), DRect{21, 20, 5, 1}));
  EXPECT_EQ(0xFF191919u, At(21, 20));
  EXPECT_EQ(0xFF000000u, At(25, 20));  // white inverted
  EXPECT_EQ(generalErrInvalidParameter, manager->InvertRect(nullptr, grey));
  manager->SetForeColor(DRGBValue{0, 10, 20, 30});
  ASSERT_EQ(NO_ERROR, manager->DrawFullRect(DRect{40, 40, 2, 2}));
  EXPECT_EQ(0xFF0A141Eu, At(40, 40));
  ASSERT_EQ(NO_ERROR, manager->EraseRect(DRect{40, 40, 1, 1}));
  EXPECT_EQ(kWhite, At(40, 40));
  EXPECT_EQ(0xFF0A141Eu, At(41, 40));
}

// Without an icon file the icons measure 20 × 20 and draw a grey square; other ids fail.
TEST_F(DeviceCanvas, IconsWithoutFilesAndUnknownIcons) {
  int w = 0, h = 0;
  EXPECT_EQ(NO_ERROR, manager->GetIconDimensions(DResourceManager::kIconUnsupportedFeature, &w, &h));
  EXPECT_EQ(20, w);
  EXPECT_EQ(20, h);
  int uw = 0, uh = 0;
  EXPECT_EQ(NO_ERROR, manager->GetDefaultUnsupportedGraphicIconDimensions(&uw, &uh));
  EXPECT_EQ(60, uw);
  EXPECT_EQ(60, uh);
  EXPECT_EQ(wpResourcesErrInvalidParam,
            manager->DrawIconImage(static_cast<DResourceManager::IconID>(5), DPoint{0, 0}));
  EXPECT_EQ(kWhite, At(0, 0));
  EXPECT_EQ(NO_ERROR, manager->DrawIconImage(DResourceManager::kIconTextBoxAnchor, DPoint{0, 0}));
  EXPECT_EQ(0xFF646464u, At(19, 19));
  EXPECT_EQ(kWhite, At(20, 20));
}

// The engine's icons drawn into the build tree (share/icons/ofc beside the test programs' folder).
std::string BuiltIconFolder() {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/share/icons/ofc";
}

TEST_F(DeviceCanvas, IconsFromTheIconFolder) {
  const std::string folder = BuiltIconFolder();
  if (!std::ifstream(folder + "/UnsupportedFeature.png").good()) GTEST_SKIP() << "the icons are not drawn";
  setenv("OFFICINA_ICON_DIR", folder.c_str(), 1);
  DLinuxResourceManager resources;
  auto* device = new DMaemoCanvasManager(&resources);
  std::vector<uint32_t> screen(64, kWhite);
  ASSERT_EQ(NO_ERROR, device->Init(screen.data(), kPixelFormatARGB32, DRect{0, 0, 8, 8}, fontManager, factory));
  int w = 0, h = 0;
  EXPECT_EQ(NO_ERROR, device->GetIconDimensions(DResourceManager::kIconUnsupportedFeature, &w, &h));
  EXPECT_EQ(16, w);
  EXPECT_EQ(16, h);
  int uw = 0, uh = 0;
  EXPECT_EQ(NO_ERROR, device->GetDefaultUnsupportedGraphicIconDimensions(&uw, &uh));
  EXPECT_EQ(48, uw);
  EXPECT_EQ(48, uh);
  EXPECT_EQ(NO_ERROR, device->GetIconDimensions(DResourceManager::kIconTextBoxAnchor, &w, &h));
  EXPECT_EQ(14, w);
  ASSERT_EQ(NO_ERROR, device->InitRenderingCanvas(pixels.data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kHeight}));
  EXPECT_EQ(NO_ERROR, device->DrawIconImage(DResourceManager::kIconUnsupportedFeature, DPoint{10, 10}));
  EXPECT_EQ(0xFF787878u, At(10, 10));  // the tile's grey frame
  EXPECT_EQ(0xFF787878u, At(25, 25));
  EXPECT_EQ(kWhite, At(9, 10));
  EXPECT_EQ(kWhite, At(26, 26));
  // Partly outside the buffer: still a success.
  EXPECT_EQ(NO_ERROR, device->DrawIconImage(DResourceManager::kIconUnsupportedFeature, DPoint{kWidth - 8, 10}));
  device->Release();
  unsetenv("OFFICINA_ICON_DIR");
}

// A picture is decoded once into the cache at its display size and copied into the buffer;
// selected, it is drawn inverted.
TEST_F(DeviceCanvas, PicturesAreDecodedOnceAndCopiedIntoTheBuffer) {
  const std::string folder = BuiltIconFolder();
  std::vector<uint8_t> png;
  if (!officina::test::ReadFileBytes(folder + "/UnsupportedFeature.png", &png)) GTEST_SKIP() << "the icons are not drawn";
  officina::test::MemoryStream stream(png);
  const int32_t k = manager->Metrics().graphicTwipsPerPixel;
  const GraphicType picture{42, GraphicType::kPng, 16 * k, 16 * k, &stream};
  int w = 0, h = 0;
  ASSERT_EQ(NO_ERROR, manager->GetGraphicDimensions(&picture, 200, &w, &h));
  EXPECT_EQ(16, w);
  ASSERT_EQ(NO_ERROR, manager->DrawGraphic(&picture, DPoint{5, 5}, false, 200));
  EXPECT_EQ(0xFF787878u, At(5, 5));
  EXPECT_EQ(kWhite, At(4, 5));
  ASSERT_EQ(1u, manager->Graphics().Entries().size());
  ASSERT_EQ(NO_ERROR, manager->DrawGraphic(&picture, DPoint{40, 5}, true, 200));
  EXPECT_EQ(1u, manager->Graphics().Entries().size());
  EXPECT_EQ(0xFF878787u, At(40, 5));  // inverted
  // Hanging over the left edge: the visible part at the edge.
  ASSERT_EQ(NO_ERROR, manager->DrawGraphic(&picture, DPoint{-15, 30}, false, 200));
  EXPECT_EQ(0xFF787878u, At(0, 30));
  EXPECT_EQ(kWhite, At(1, 31));
  // A kind no canvas draws: the unsupported box, grey.
  const GraphicType odd{43, 9, 16 * k, 16 * k, &stream};
  ASSERT_EQ(NO_ERROR, manager->DrawGraphic(&odd, DPoint{100, 5}, false, 200));
  EXPECT_EQ(0xFFC0C0C0u, At(107, 8));  // the box has the picture's size, 16 x 16
}

}  // namespace
}  // namespace lettrino
