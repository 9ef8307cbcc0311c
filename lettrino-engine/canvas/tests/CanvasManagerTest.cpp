/*
 * Checks the canvas manager's metrics, picture scaling, font settings and bullet replacement
 * against fixed numbers. Most tests build a LayoutHarness from a zoom and a view size, then read
 * results from its manager or from the log of its canvas. The bullet test builds its own manager
 * instead, because it needs a font manager that reports decorative fonts as missing. Expected
 * values are whole pixels or twips, so a change in rounding shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace {

using testing::LayoutHarness;

// The expected values are listed in the order in which ResolutionMetrics declares its fields;
// reordering that struct would silently shift each row.
struct MetricsCase {
  const char* name;
  double zoom;
  int width;
  int height;
  ResolutionMetrics expected;
};

// The rows can be checked by hand. One inch is 1440 twips divided by twipsPerPixel, rounded down:
// 1440 / 14 = 102, 1440 / 86 = 16, 1440 / 216 = 6. The tab interval is half of that. In the
// 100-pixel view 8640 / 100 gives the 86. The greatest picture height is the view height less 2,
// one margin at each end.
TEST(CanvasManagerMetrics, FollowTheMeasuringFontAndTheView) {
  // zoom 2.2: the 10-point measuring font is 22 pixels, a W 13 wide and a line 28 high.
  const std::vector<MetricsCase> cases = {
      {"800x480, W of 13", 2.2, 800, 480, {1, 28, 4, 14, 14, 14, 102, 51, 2, 478, 1}},
      {"tall view: one spacing divisor", 2.2, 800, 800, {1, 28, 4, 14, 14, 14, 102, 51, 1, 798, 1}},
      {"narrow view: twips per pixel from the reference width", 1.0, 100, 480, {1, 13, 2, 30, 30, 86, 16, 8, 1, 478, 1}},
      {"W wider than the view: s at least 1", 10.0, 40, 480, {1, 130, 20, 1, 1, 216, 6, 3, 2, 478, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each row, so no metrics carry over from the previous one.
    LayoutHarness h(c.zoom, c.width, c.height);
    ASSERT_EQ(NO_ERROR, h.initResult);
    const ResolutionMetrics& m = h.manager->Metrics();
    const ResolutionMetrics& e = c.expected;
    EXPECT_EQ(e.lineThickness, m.lineThickness);
    EXPECT_EQ(e.singleLineHeight, m.singleLineHeight);
    EXPECT_EQ(e.gapWidth, m.gapWidth);
    EXPECT_EQ(e.graphicTwipsPerPixel, m.graphicTwipsPerPixel);
    EXPECT_EQ(e.tableTwipsPerPixel, m.tableTwipsPerPixel);
    EXPECT_EQ(e.twipsPerPixel, m.twipsPerPixel);
    EXPECT_EQ(e.oneInch, m.oneInch);
    EXPECT_EQ(e.defaultTabInterval, m.defaultTabInterval);
    EXPECT_EQ(e.spacingDivisor, m.spacingDivisor);
    EXPECT_EQ(e.maxGraphicHeight, m.maxGraphicHeight);
    EXPECT_EQ(e.layoutMargin, m.layoutMargin);
  }
}

// A missing font (no width, no height) or a view without width divided by zero: the call fails and
// the metrics stay as they were.
TEST(CanvasManagerMetrics, KeepTheirValuesWhenTheyCannotBeComputed) {
  LayoutHarness h(2.2, 800, 480);
  ASSERT_EQ(NO_ERROR, h.initResult);
  EXPECT_EQ(wpViewErrInvalidParam, h.manager->RunResolutionDiagnostics(0, 480));
  EXPECT_EQ(14, h.manager->Metrics().twipsPerPixel);
  // The same 800 x 480 view was measured successfully at zoom 2.2, so the failure comes from the
  // zero zoom alone. The values checked afterwards are still those of the first measurement.
  h.manager->fontZoom = 0.0;
  EXPECT_EQ(wpViewErrInvalidParam, h.manager->RunResolutionDiagnostics(800, 480));
  EXPECT_EQ(14, h.manager->Metrics().graphicTwipsPerPixel);
  EXPECT_EQ(102, h.manager->Metrics().oneInch);
}

// Sets values that would change the result if they were used. The device's override must write 1
// and 8640 over them before computing, which keeps twipsPerPixel at 14.
TEST(CanvasManagerMetrics, DeviceForcesTheMarginToOne) {
  LayoutHarness h(2.2, 800, 480);
  h.manager->margin = 40;
  h.manager->referenceTwips = 100;
  ASSERT_EQ(NO_ERROR, h.manager->RunResolutionDiagnostics(800, 480));
  EXPECT_EQ(1, h.manager->margin);
  EXPECT_EQ(1, h.manager->Metrics().layoutMargin);
  EXPECT_EQ(14, h.manager->Metrics().twipsPerPixel);
}

// Sizes are divided by 14 first and then limited, rounding down. 1400 x 14000 twips is 100 x 1000
// pixels; the height drops to 478 and the width to 47. 28000 x 140000 is 2000 x 10000, limited to
// 100 x 500 by the width and then to 95 x 478 by the height. No side may come out below 1.
TEST(CanvasManagerPictures, ScaleIntoTheWidthAndHeight) {
  LayoutHarness h(2.2, 800, 480);  // 14 twips a pixel, pictures at most 478 high
  struct Case {
    int w, h, maxWidth, ew, eh;
  };
  const std::vector<Case> cases = {
      {1400, 700, 500, 100, 50},        // fits
      {14000, 1400, 500, 500, 50},      // too wide: height follows
      {1400, 14000, 500, 47, 478},      // too tall: width follows
      {28000, 140000, 100, 95, 478},     // both
      {5, 5, 500, 1, 1},                // below one pixel
      {-100, 0, 500, 1, 1},             // damaged sizes
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 478, 478},  // clamped, no overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    int w = 0, hgt = 0;
    ASSERT_EQ(NO_ERROR, h.manager->GetScaledGraphicDimensions(c.w, c.h, c.maxWidth, &w, &hgt));
    EXPECT_EQ(c.ew, w);
    EXPECT_EQ(c.eh, hgt);
  }
}

// The match is case-sensitive, as "symbol" shows, and a longer name such as "Wingdings 2" still
// counts. Empty and null names are accepted and are not decorative.
TEST(CanvasManagerFonts, DecorativeNames) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Symbol", true}, {"Wingdings 2", true}, {"Webdings", true}, {"Zapf Dingbats", true},
      {"symbol", false}, {"Times New Roman", false}, {"", false}, {nullptr, false}};
  for (const auto& [name, decorative] : cases) EXPECT_EQ(decorative, DCanvasManager::IsDecorativeFont(name)) << (name ? name : "null");
}

// The size in the log is points x 20 x zoom: 12 x 20 x 2.0 = 480, and 240 once zoom is disabled.
TEST(CanvasManagerFonts, StyleAndZoomReachTheCanvas) {
  LayoutHarness h(2.0, 800, 480);
  // Drops whatever the harness logged while setting up, so that index 0 is the first font set by
  // this test.
  h.canvas->log.clear();
  VString name;
  ASSERT_EQ(NO_ERROR, name.Copy("Arial", VString::kEncodingUTF8));
  ASSERT_EQ(NO_ERROR, h.manager->SetFontInfo(name, IBrmFontManager::kFontKindSansSerif, IBrmFontManager::kCharSetLatin,
                                             12, kFontStyleBold | kFontStyleItalic | kFontStyleCaps, 1.0f));
  ASSERT_EQ(1u, h.canvas->log.size());
  EXPECT_EQ("Font(Arial,3,480,bi,1)", h.canvas->log[0]);
  EXPECT_TRUE(h.manager->UpperCase());
  int width = 0;
  VString word;
  ASSERT_EQ(NO_ERROR, word.Copy("caps", VString::kEncodingUTF8));
  ASSERT_EQ(NO_ERROR, h.manager->GetStringWidth(&word, &width));
  // Four characters at 14 pixels each.
  EXPECT_EQ(4 * 14, width);
  h.manager->SetZoomEnable(false);
  ASSERT_EQ(NO_ERROR, h.manager->SetFontInfo(name, IBrmFontManager::kFontKindSansSerif, IBrmFontManager::kCharSetLatin,
                                             12, kFontStyleSmallCaps, 1.0f));
  EXPECT_EQ("Font(Arial,3,240,--,1)", h.canvas->log[1]);
  // Small capitals switch on the same upper-case flag as full capitals; the call with style 0
  // below must clear it again.
  EXPECT_TRUE(h.manager->UpperCase());
  ASSERT_EQ(NO_ERROR, h.manager->SetFontInfo(name, IBrmFontManager::kFontKindSansSerif, IBrmFontManager::kCharSetLatin,
                                             12, 0, 1.0f));
  EXPECT_FALSE(h.manager->UpperCase());
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// Decorative fonts are missing on the device unless named "Symbol".
class DecorativeFontManager : public officina::canvastest::ScriptFontManager {
 public:
  // Only a six-character name starting with S is reported as exact, which among the names used
  // here is "Symbol". The index is 0 for each request, so a missing font still resolves to
  // something.
  BrmResult MapFont(const DFontSpec& spec, unsigned* index, bool* exact) override {
    *index = 0;
    *exact = spec.name != nullptr && spec.name->GetNumChars() == 6 && spec.name->GetUCharAt(0) == 'S';
    return NO_ERROR;
  }
};

// Two conditions are needed for a replacement: a decorative name and a font the device lacks.
// "Symbol" fails the second and "Times New Roman" the first, so both keep their character.
// Webdings with 0xA7 becomes 0x95, showing that 0xA4 is reserved for Wingdings.
TEST(CanvasManagerBullets, DecorativeBulletsBecomeDeviceBullets) {
  struct Case {
    const char* font;
    unsigned short bullet;
    bool converted;
    unsigned short result;
  };
  const std::vector<Case> cases = {
      {"Wingdings", 0xA7, true, 0xA4},       {"Wingdings", 0x6E, true, 0x95},
      {"Webdings", 0xA7, true, 0x95},        {"Symbol", 0xB7, false, 0xB7},
      {"Times New Roman", 0xA7, false, 0xA7}, {"Zapf Dingbats", 0x6C, true, 0x95},
  };
  DecorativeFontManager fonts;
  auto* canvas = new officina::canvastest::TextRecordingCanvas();
  ASSERT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, 4, 4}, &fonts));
  auto* manager = new DMaemoCanvasManager();
  // Stored without taking a reference, so fonts must outlive the manager; it has to be set before
  // Init.
  manager->SetFontManager(&fonts);
  ASSERT_EQ(NO_ERROR, manager->Init(canvas));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    VString font, bullet;
    ASSERT_EQ(NO_ERROR, font.Copy(c.font, VString::kEncodingUTF8));
    ASSERT_EQ(NO_ERROR, bullet.Concat(c.bullet, VString::kEncodingUTF16LE));
    // Starts as the opposite of the expected answer, so a call that never writes the flag fails
    // the test.
    bool converted = !c.converted;
    ASSERT_EQ(NO_ERROR, manager->ConvertBulletCharacter(&bullet, font, &converted));
    EXPECT_EQ(c.converted, converted);
    ASSERT_EQ(1u, bullet.GetNumChars());
    if (c.converted) {
      // A converted bullet is compared as a Windows-1252 byte, the code page its expected code
      // belongs to; an unconverted one is compared as the UTF-16 unit that was put in.
      char out[4] = {};
      ASSERT_EQ(NO_ERROR, bullet.GetString(out, sizeof(out), VString::kEncodingWindows1252));
      EXPECT_EQ(c.result, static_cast<unsigned char>(out[0]));
    } else {
      EXPECT_EQ(c.result, bullet.GetUCharAt(0));
    }
  }
  // Two characters are not a bullet, so the text is left alone even though the font is decorative
  // and missing.
  VString two, font;
  ASSERT_EQ(NO_ERROR, two.Copy("ab", VString::kEncodingUTF8));
  ASSERT_EQ(NO_ERROR, font.Copy("Wingdings", VString::kEncodingUTF8));
  bool converted = true;
  ASSERT_EQ(NO_ERROR, manager->ConvertBulletCharacter(&two, font, &converted));
  EXPECT_FALSE(converted);
  // The destructor is protected, so the manager is given up through its reference count, which
  // starts at 1.
  manager->Release();
}

}  // namespace
}  // namespace lettrino
