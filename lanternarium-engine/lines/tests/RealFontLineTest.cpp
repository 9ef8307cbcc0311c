// A notes line of Liberation Sans at 10 points (10 pixels an em at the canvas manager's 72 dots an
// inch) through the platform's cairo canvas puts each character where FreeType's advances
// (python3-freetype, testsupport/freetype_oracle.py) put it, within a pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

const char kLiberation[] = "/usr/share/fonts/truetype/liberation";

TEST(RealFontLine, CharactersSitWhereFreeTypesAdvancesPutThem) {
  const std::string font = std::string(kLiberation) + "/LiberationSans-Regular.ttf";
  // Without the font there is nothing to compare, so the test is skipped and does not fail.
  if (!std::ifstream(font).good()) GTEST_SKIP() << "Debian's Liberation fonts are not installed";
  const std::string text = "The quick brown fox jumps over the lazy dog, WAVE ill";

  std::vector<std::string> args{font, "10"};
  // The script takes the characters as decimal codes after the font and the size; the cast keeps a
  // code from becoming negative.
  for (char c : text) args.push_back(std::to_string(static_cast<unsigned char>(c)));
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/freetype_oracle.py", args,
                                               &out))
      << out;
  std::vector<double> expected;
  std::istringstream lines(out);
  double sum = 0;
  for (char c : text) {
    int code = 0, left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::string samples;
    // One record per character, in the order of the text; reading the fields before advance serves
    // to get to it.
    ASSERT_TRUE(static_cast<bool>(lines >> code >> left >> top >> width >> rows >> advance >> samples)) << c;
    ASSERT_EQ(static_cast<unsigned char>(c), code);
    // The sum is stored before this character's advance is added, so expected[i] is where
    // character i starts and the first is 0.
    expected.push_back(sum);
    // FreeType gives advances in 1/64 pixel: 356 is 5.5625 pixels. The sum keeps the fractions, so
    // rounding does not pile up along the line.
    sum += advance / 64.0;
  }

  const int width = 800, height = 200;
  std::vector<uint32_t> pixels(width * height);
  ILinuxClassFactory* factory = BrmLinuxClassFactory();
  void* made = nullptr;
  factory->GetInstance(kClassIdFontManager, &made);
  auto* fonts = static_cast<IBrmFontManager*>(made);
  ASSERT_EQ(fonts->Init(), NO_ERROR);
  // Set before the canvas is initialised with this font manager, so that the line is measured with
  // the same font file the script reads.
  static_cast<DFontManagerOrla*>(fonts)->SetFontPath(kLiberation);
  {
    // The inner scope destroys the canvas and the engine before the font manager handed to the
    // canvas is released.
    DOrlaCanvasManager canvas{nullptr};
    ASSERT_EQ(canvas.Init(pixels.data(), kPixelFormatARGB32, width, height, fonts), NO_ERROR);
    ASSERT_EQ(canvas.RunResolutionDiagnostics(width, height, width * 15, 4), NO_ERROR);
    auto* model = new test::FakeModel();
    test::FakeSlideData slide;
    slide.id = 1;
    slide.hasNote = true;
    slide.note.assign(text.begin(), text.end());
    model->slides.push_back(slide);
    ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
    DRenderEngine engine;
    ASSERT_EQ(engine.Init(model, &canvas), NO_ERROR);
    DRenderEngine::RenderSettings settings;
    settings.flattener = reinterpret_cast<DPowerPointFlattener*>(model->GetNotesViewFlattener());
    settings.start = 0;
    // One more than the text, for the position after the last character; LineEnd below has to
    // reach it, which shows that the whole text fitted on one line.
    settings.limit = static_cast<uint32_t>(text.size() + 1);
    settings.width = width;
    settings.leftMargin = 4;
    ASSERT_EQ(engine.PreRenderLine(settings), NO_ERROR);
    ASSERT_EQ(engine.LineEnd(), text.size() + 1);
    const int32_t origin = engine.Characters()[0].x;
    EXPECT_EQ(origin, 4);
    // Positions are compared relative to the first character, which takes the left margin of 4 out
    // of the comparison.
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_NEAR(engine.Characters()[i].x - origin, expected[i], 1.0) << i << " '" << text[i] << "'";
    }
    canvas.ReleaseCanvasObjects();
    model->Release();
  }
  fonts->ReleaseFontManager();
  factory->Release();
}

}  // namespace
}  // namespace lanternarium
