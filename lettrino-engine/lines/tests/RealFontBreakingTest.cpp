// Lines of Liberation Serif 12 points at 144 dots an inch break where a greedy breaker over
// FreeType's advances (python3-freetype, testsupport/freetype_oracle.py) breaks them: words stay whole, spaces hang,
// offset for offset. The scaler's own advances equal FreeType's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// The installation check, the fallback directory and the oracle's font path all use this one
// directory, so both sides measure the same font files.
const char kLiberation[] = "/usr/share/fonts/truetype/liberation";

// Holds one font manager, canvas and canvas manager for the test, so the engine's lines and the
// directly measured advances come from the same scaler.
class RealFontBreaking : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
      GTEST_SKIP() << "Debian's Liberation fonts are not installed";
    // Set before the font manager is created, so the directory is in place whenever the manager
    // reads it.
    setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
    fonts = new DFontManagerOrla();
    ASSERT_EQ(NO_ERROR, fonts->Init());
    canvas = new DCanvasOrlaCairo();
    ASSERT_EQ(NO_ERROR, canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, 16, 16}, 32, fonts));
    manager = new DMaemoCanvasManager();
    manager->SetFontManager(fonts);
    // At 72 points an inch, 144 dots make 2 pixels a point, so 12 points become the 24 pixels an
    // em that the oracle is asked for.
    manager->fontZoom = 2.0;  // 144 dots an inch
    ASSERT_EQ(NO_ERROR, manager->Init(canvas));
    ASSERT_EQ(NO_ERROR, manager->RunResolutionDiagnostics(800, 480));
  }
  // GoogleTest runs this even when SetUp skipped or stopped early, hence the null checks. The
  // manager goes before the font manager it was given.
  void TearDown() override {
    if (manager != nullptr) manager->Release();
    if (fonts != nullptr) fonts->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }
  // Measures with the font last set on the canvas, so SetFontInfo has to come first. The check is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value.
  int ScalerAdvance(char c) {
    unsigned width = 0;
    EXPECT_EQ(NO_ERROR, canvas->GetUCharPixWidth(static_cast<unsigned short>(c), &width));
    return static_cast<int>(width);
  }
  // FreeType's advances of the characters at 24 pixels an em in whole pixels, by character.
  void ReadOracleAdvances(const std::string& characters) {
    // The script's arguments are the font file, the pixel size and then one decimal character code
    // for each character.
    std::vector<std::string> args{std::string(kLiberation) + "/LiberationSerif-Regular.ttf", "24"};
    for (char c : characters) args.push_back(std::to_string(static_cast<unsigned char>(c)));
    std::string out;
    ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/freetype_oracle.py",
                                                 args, &out))
        << out;
    std::istringstream lines(out);
    // The records are read in the order the characters were asked for, and the code check catches
    // a slip. Fields that are not needed are still read, to keep the stream in step.
    for (char c : characters) {
      int code = 0, left = 0, top = 0, width = 0, rows = 0, advance = 0;
      std::string samples;
      ASSERT_TRUE(static_cast<bool>(lines >> code >> left >> top >> width >> rows >> advance >> samples)) << c;
      ASSERT_EQ(static_cast<unsigned char>(c), code);
      // FreeType gives advances in 64ths of a pixel, so the shift leaves whole pixels: 768 >> 6 is
      // 12.
      advances[static_cast<unsigned char>(c)] = advance >> 6;
    }
  }
  int Advance(char c) const { return advances[static_cast<unsigned char>(c)]; }

  int advances[256] = {};
  DFontManagerOrla* fonts = nullptr;
  DCanvasOrlaCairo* canvas = nullptr;
  DMaemoCanvasManager* manager = nullptr;
};

TEST_F(RealFontBreaking, GreedyOverFreeTypesAdvances) {
  // The fixed seed gives the same paragraphs on each run. The standard fixes this generator's
  // sequence but not that of its distributions, so the ranges below are cut with a plain
  // remainder.
  std::mt19937 random(144);
  // The i and l at the end are repeats, which doubles their chance of being picked next to the
  // wide W and M.
  const char letters[] = "abcdefghijklmnopqrstuvwxyzWMil";
  // An ASSERT inside the helper returns only from the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(ReadOracleAdvances(std::string(" ") + letters));
  size_t lines = 0;
  for (int round = 0; round < 20; ++round) {
    std::string text;
    const int words = 10 + static_cast<int>(random() % 40);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += ' ';
      const int length = 1 + static_cast<int>(random() % 9);
      for (int i = 0; i < length; ++i) text += letters[random() % (sizeof(letters) - 1)];
    }
    text += '\r';
    const int32_t width = 300 + static_cast<int32_t>(random() % 400);  // wider than any word

    testing::FakeDataProvider provider(text);
    wdSmallCHP chp;
    // The size is in half points, so 24 is the 12 points that SetFontInfo is given below.
    chp.hps = 24;
    provider.SetCharacters(0, static_cast<unsigned>(text.size()), chp);
    DRenderEngine engine;
    ASSERT_EQ(NO_ERROR, engine.Init(&provider));
    engine.SetCanvasManager(manager);
    std::vector<uint32_t> starts;
    uint32_t at = 0;
    // Each call reports where the next line starts, and that offset feeds the following call. The
    // check that it moved forward keeps a stuck engine from looping for ever.
    while (at < text.size()) {
      starts.push_back(at);
      DRenderEngine::RenderSettings settings;
      settings.story = 0;
      settings.lineStart = at;
      settings.rangeEnd = static_cast<uint32_t>(text.size());
      settings.width = width;
      uint32_t next = 0;
      int32_t height = 0;
      ASSERT_EQ(NO_ERROR, engine.RenderLineOfText(settings, &next, &height));
      ASSERT_GT(next, at);
      at = next;
    }

    // The oracle: FreeType's advances, words laid greedily; the scaler measures the same.
    VString name;
    // The oracle measured Liberation Serif, so the advances below agree only if the font manager
    // puts that font in place of the name asked for here.
    ASSERT_EQ(NO_ERROR, name.Copy("Times New Roman", VString::kEncodingUTF8));
    ASSERT_EQ(NO_ERROR, manager->SetFontInfo(name, IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin,
                                             12, 0, 1.0f));
    if (round == 0)
      for (char c : std::string(" ") + letters) EXPECT_EQ(Advance(c), ScalerAdvance(c)) << c;
    std::vector<uint32_t> expected{0};
    int pen = 0;
    size_t i = 0;
    // Stopping one short of the size keeps the closing paragraph mark out of the words and their
    // widths.
    while (i + 1 < text.size()) {
      size_t end = i;
      int wordWidth = 0;
      while (end + 1 < text.size() && text[end] != ' ') wordWidth += Advance(text[end++]);
      // Only a word can cause a break, never the space before it: with width 300, a pen at 297
      // goes to 303 over a 6 pixel space, and the next word then starts a new line. A word already
      // at a line's start stays there.
      if (pen > 0 && pen + wordWidth > width && expected.back() != i) {
        expected.push_back(static_cast<uint32_t>(i));
        pen = 0;
      }
      pen += wordWidth;
      if (end + 1 < text.size()) pen += Advance(' ');
      i = end + 1;
    }
    EXPECT_EQ(expected, starts) << "round " << round << " width " << width;
    lines += starts.size();
  }
  // Twenty paragraphs of one line each would give only 20, so passing 60 takes more than three
  // lines a paragraph on average.
  EXPECT_GT(lines, 60u);  // the paragraphs really break
}

}  // namespace
}  // namespace lettrino
