/*
 * Checks how a canvas turns text settings into font-manager calls, measurements and character
 * draws, using a fake manager and a canvas that record what they are asked. A font request goes
 * through the manager's mapping, loading and sizing steps, whose log the tests read; drawing
 * leaves entries in the canvas's own log instead. Tests clear a log before a step whose entries
 * they examine from the start. The fixture also counts references to the manager and its font, so
 * every test ends with a check that the canvas gave back what it took.
 */
#include <gtest/gtest.h>

#include "platform/canvas/tests/FakeFonts.h"
#include "testsupport/RecordingCanvas.h"
#include "platform/core/VString.h"

using officina::canvastest::FakeFontManager;
using officina::canvastest::RecordingCanvas;

namespace {

class CanvasTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = new RecordingCanvas();
    ASSERT_EQ(canvas->Init(kCanvasTypeImage, DRect{0, 0, 200, 100}, &manager), NO_ERROR);
    // The canvas holds its own reference to the manager from Init until its release.
    EXPECT_EQ(manager.refs, 2);
  }
  // The canvas must be released before the counts are read, since it still holds references until
  // then.
  void TearDown() override {
    if (canvas != nullptr) canvas->ReleaseCanvas();
    EXPECT_EQ(manager.refs, 1);
    EXPECT_EQ(manager.font.refs, 1);
  }
  DFontSpec Spec(int size) {
    return DFontSpec{
        nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindSerif, size, true, false,
        1.5f};
  }
  // Stores single-byte text. Measuring converts the string in place to UTF-16LE, so a test that
  // changes its text calls this again.
  static void Set(VString* s, const char* text) {
    s->SetString(text, static_cast<unsigned>(std::strlen(text)), VString::kEncodingWindows1252);
  }
  FakeFontManager manager;
  RecordingCanvas* canvas = nullptr;
};

// 12 points are 12 * 20 = 240 twips, the size used for mapping and reported back. Only the size
// given to the loaded font is scaled: 240 * 1/2 = 120.
TEST_F(CanvasTextTest, PointsBecomeTwipsAndTheFontGetsTheScaledSize) {
  canvas->SetScaling(DRatio{1, 2});
  bool exact = false;
  ASSERT_EQ(canvas->SetFont(Spec(12), &exact), NO_ERROR);
  EXPECT_TRUE(exact);
  ASSERT_GE(manager.log.size(), 3u);
  EXPECT_EQ(manager.log[0], "MapFont 240");
  EXPECT_EQ(manager.log[1], "Load 3");
  EXPECT_EQ(manager.log[2], "SetSizeInTwips 120");
  DFontSpec out{};
  VString name;
  out.name = &name;
  unsigned short ascent = 0, descent = 0, line = 0;
  bool scalable = false;
  ASSERT_EQ(canvas->GetCurrentFontPropertiesInTwips(&out, &ascent, &descent, &line, &scalable),
            NO_ERROR);
  EXPECT_EQ(out.size, 240);
  EXPECT_EQ(out.kind, IBrmFontManager::kFontKindSerif);
  EXPECT_TRUE(out.bold);
  EXPECT_FLOAT_EQ(out.horizontalScale, 1.5f);
  EXPECT_EQ(ascent, 10);
  EXPECT_EQ(descent, 4);
  EXPECT_EQ(line, 14);
  EXPECT_TRUE(scalable);
  name.Convert(VString::kEncodingWindows1252);
  EXPECT_STREQ(name.GetNarrowStringPointer(), "Fixture Sans");
  EXPECT_TRUE(manager.font.bold);
  EXPECT_FLOAT_EQ(manager.font.scale, 1.5f);
}

// 249 twips are 12.45 points and give 12; 250 are exactly 12.5 and give 13.
TEST_F(CanvasTextTest, PointsRoundHalfUp) {
  canvas->SetFontInTwips(Spec(249), nullptr);
  DFontSpec out{};
  canvas->GetCurrentFontProperties(&out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(out.size, 12);
  canvas->SetFontInTwips(Spec(250), nullptr);
  canvas->GetCurrentFontProperties(&out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(out.size, 13);
}

// A mapping failure is not passed on to the caller: family 0 is loaded in place of a mapped one.
TEST_F(CanvasTextTest, UnmappedNameTakesTheFirstFamily) {
  manager.mapAnswer = fontErrFontMapFailed;
  ASSERT_EQ(canvas->SetFont(Spec(10), nullptr), NO_ERROR);
  EXPECT_EQ(manager.log[1], "Load 0");
  manager.mapAnswer = fontErrFontLoadFailed;
  EXPECT_EQ(canvas->SetFont(Spec(10), nullptr), NO_ERROR);
}

// Without a font, asking for a metric fails, while asking only for the specification succeeds with
// an empty name and the default size of 10.
TEST_F(CanvasTextTest, MetricsWithoutAFontAnswerACode) {
  unsigned short ascent = 0;
  EXPECT_EQ(canvas->GetCurrentFontPropertiesInTwips(nullptr, &ascent, nullptr, nullptr, nullptr),
            fontErrNoActiveFont);
  DFontSpec out{};
  VString name;
  out.name = &name;
  EXPECT_EQ(canvas->GetCurrentFontPropertiesInTwips(&out, nullptr, nullptr, nullptr, nullptr),
            NO_ERROR);
  EXPECT_EQ(name.GetNumBytes(), 0u);
  EXPECT_EQ(name.GetEncoding(), VString::kEncodingWindows1252);
  EXPECT_EQ(out.size, 10);
}

TEST_F(CanvasTextTest, AnchorsMoveTheBaseline) {
  canvas->SetFont(Spec(10), nullptr);
  VString text;
  Set(&text, "A");
  DPoint at{20, 100};
  // With ascent 10 and descent 4, top adds 10, middle adds (10 - 4) / 2 = 3 and bottom takes off
  // 4. An unknown anchor leaves the point as it is.
  const std::pair<CanvasTextAnchorPoint, int> cases[] = {
      {kTextAnchorTop, 110},
      {kTextAnchorMiddle, 103},
      {kTextAnchorBaseline, 100},
      {kTextAnchorBottom, 96},
      {static_cast<CanvasTextAnchorPoint>(9), 100}};
  for (auto [anchor, baseline] : cases) {
    canvas->SetTextAnchorPoint(anchor);
    DPoint p{20, 100};
    canvas->AdjustPoint(&p);
    EXPECT_EQ(p.y, baseline) << anchor;
  }
  canvas->SetTextAnchorPoint(kTextAnchorTop);
  at = DPoint{20, 50};
  canvas->log.clear();
  ASSERT_EQ(canvas->DrawCharsAt(&text, 0, 1, &at), NO_ERROR);
  EXPECT_EQ(canvas->Joined(), "Char65(20,60);");
}

// Spacing is added after each character, the last included, and the sum is rounded once at the
// end: 3 * 5.5 = 16.5 gives 17. Rounding each advance first would give 18.
TEST_F(CanvasTextTest, MeasuringWithSpacing) {
  canvas->advances['a'] = 5;
  canvas->advances[' '] = 5;
  VString text;
  Set(&text, "aaa");
  canvas->SetCharSpacing(0.5f);
  unsigned width = 0;
  ASSERT_EQ(canvas->GetTextCharsBounds(&text, 0, 3, &width), NO_ERROR);
  EXPECT_EQ(width, 17u);
  EXPECT_EQ(text.GetEncoding(), VString::kEncodingUTF16LE);
  ASSERT_EQ(canvas->GetTextCharsBounds(&text, 1, 0, &width), NO_ERROR);
  EXPECT_EQ(width, 0u);
  // A range past the end measures what is there.
  ASSERT_EQ(canvas->GetTextCharsBounds(&text, 2, 0xFFFFFFFF, &width), NO_ERROR);
  EXPECT_EQ(width, 6u);
  canvas->SetCharSpacing(0.0f);
  canvas->SetWordSpacing(4.0f);
  canvas->SetScaling(DRatio{1, 2});
  Set(&text, "a a");
  // Word spacing is scaled but the advances are not: 3 * 5 + 4 * 1/2 = 17, with the spacing added
  // for the one space.
  ASSERT_EQ(canvas->GetTextCharsBounds(&text, 0, 3, &width), NO_ERROR);
  EXPECT_EQ(width, 17u);
}

TEST_F(CanvasTextTest, CharsInWidth) {
  canvas->advances['a'] = 5;
  VString text;
  Set(&text, "aaa");
  unsigned fitting = 9;
  // Text that fills the width exactly does not count as fitting: two characters need 10 of 10, so
  // just one is reported, while 15 of 16 lets all three in.
  ASSERT_EQ(canvas->GetCharsInWidth(&text, 0, 10, &fitting), NO_ERROR);
  EXPECT_EQ(fitting, 1u);
  ASSERT_EQ(canvas->GetCharsInWidth(&text, 0, 0, &fitting), NO_ERROR);
  EXPECT_EQ(fitting, 0u);
  ASSERT_EQ(canvas->GetCharsInWidth(&text, 0, 16, &fitting), NO_ERROR);
  EXPECT_EQ(fitting, 3u);
  EXPECT_EQ(canvas->GetCharsInWidth(nullptr, 0, 16, &fitting), generalErrInvalidParameter);
}

TEST_F(CanvasTextTest, DrawingStopsAtTheAreaEdge) {
  canvas->SetFont(Spec(10), nullptr);
  canvas->advances['a'] = 5;
  canvas->SetCharSpacing(0.5f);
  VString text;
  Set(&text, "aaaa");
  DPoint at{180, 50};
  ASSERT_EQ(canvas->DrawCharsAt(&text, 0, 4, &at), NO_ERROR);
  // Pen positions 185.5, 191 and 196.5 round up; every start stays left of
  // column 199.
  EXPECT_EQ(canvas->Joined(), "Char97(180,50);Char97(186,50);Char97(191,50);Char97(197,50);");
  canvas->log.clear();
  at = DPoint{199, 50};
  EXPECT_EQ(canvas->DrawCharsAt(&text, 0, 4, &at), NO_ERROR);
  EXPECT_TRUE(canvas->log.empty());
  DRect clip{0, 60, 200, 40};
  canvas->SetClipRect(&clip);
  at = DPoint{0, 40};  // line box 30..44 lies above the clip
  EXPECT_EQ(canvas->DrawCharsAt(&text, 0, 4, &at), NO_ERROR);
  EXPECT_TRUE(canvas->log.empty());
  // The line box 60..74 now reaches into the clip, and the oversized count is cut to the four
  // characters present.
  at = DPoint{0, 70};
  EXPECT_EQ(canvas->DrawCharsAt(&text, 0, 0xFFFFFFFF, &at), NO_ERROR);
  EXPECT_EQ(canvas->log.size(), 4u);
}

TEST_F(CanvasTextTest, StateKeepsTheFontAcrossPushAndPop) {
  canvas->SetFont(Spec(12), nullptr);
  ASSERT_EQ(canvas->PushState(), NO_ERROR);
  canvas->SetFont(Spec(30), nullptr);
  manager.log.clear();
  ASSERT_EQ(canvas->PopState(), NO_ERROR);
  ASSERT_FALSE(manager.log.empty());
  // Popping maps the font again from the saved specification, 12 * 20 = 240 twips, rather than
  // leaving the 30-point font active.
  EXPECT_EQ(manager.log[0], "MapFont 240");
  DFontSpec out{};
  VString name;
  out.name = &name;
  canvas->GetCurrentFontProperties(&out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(out.size, 12);
  name.Convert(VString::kEncodingWindows1252);
  EXPECT_STREQ(name.GetNarrowStringPointer(), "Fixture Sans");
}

TEST_F(CanvasTextTest, ReleaseFontForgetsIt) {
  canvas->SetFont(Spec(12), nullptr);
  EXPECT_EQ(manager.font.refs, 2);
  EXPECT_EQ(canvas->ReleaseFont(), NO_ERROR);
  EXPECT_EQ(manager.font.refs, 1);
  // A second release succeeds without dropping another reference; the count in TearDown would
  // otherwise fall below 1.
  EXPECT_EQ(canvas->ReleaseFont(), NO_ERROR);
}

}  // namespace
