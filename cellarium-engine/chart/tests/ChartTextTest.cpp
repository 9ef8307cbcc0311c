// Chart text: fonts switched per character set, aligned text cut with "...", and vertical titles
// one character per line, on the recording canvas (a 12-point character is 7 pixels wide, a CJK
// ideograph 12; the 12-point line is 15 pixels, 14 apart in a vertical title).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/chart/tests/ChartDrawFixture.h"

namespace {

using chart_test::ChartFixture;
using chart_test::Wide;

// The tests call the text methods directly, without a Render, so the fixture hands its canvas to
// the renderer itself. It empties the log last, so a test can compare the whole log with what its
// own calls drew.
struct TextFixture : ChartFixture {
  TextFixture() : ChartFixture(CHART_FAMILY_BAR) {
    renderer.canvas = canvas;
    canvas->log.clear();
  }
};

TEST(ChartText, OneFontForOneScriptAndAFontPerCharacterForMixedOnes) {
  TextFixture t;
  // The font height is logged in twentieths of a point, so 12 points become 240. Text of one
  // script goes out as a single Text call after a single Font call.
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string(Wide(u"abc").data(), DRGBValue{0, 1, 2, 3}, 10, 20, 12, true));
  EXPECT_EQ((std::vector<std::string>{"Font(Arial,3,240,b-,1)", "Text(10,20)'abc'1/2/3"}), t.canvas->log);
  t.canvas->log.clear();
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string(Wide(u"a\u4e2db").data(), kChartBlack, 10, 20, 12, false));
  // Mixed scripts are drawn character by character, each moved on by the width of the one before:
  // 10 + 7 = 17 after the "a", then 17 + 12 = 29 after the ideograph. The last field of Font
  // changes from 1 to 2 and back, so the font is set again at every switch.
  EXPECT_EQ((std::vector<std::string>{"Font(Arial,3,240,--,1)", "Char97(10,20)", "Font(Arial,3,240,--,2)",
                                      "Char20013(17,20)", "Font(Arial,3,240,--,1)", "Char98(29,20)"}),
            t.canvas->log);
  t.canvas->log.clear();
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string(Wide(u"").data(), kChartBlack, 10, 20, 12, false));
  // An empty string does not even select a font.
  EXPECT_TRUE(t.canvas->log.empty());
}

TEST(ChartText, FontsFollowTheZoom) {
  TextFixture t;
  t.renderer.set_zoom_percentage(50);
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string(Wide(u"x").data(), kChartBlack, 0, 0, 12, false));
  // Half of 240 at a zoom of 50.
  EXPECT_EQ("Font(Arial,3,120,--,1)", t.canvas->log.front());
}

TEST(ChartText, AlignedTextIsPlacedAndCut) {
  struct Case {
    const char* name;
    std::u16string text;
    uint32_t halign, valign, max_width;
    std::string drawn;
    CanvasTextAnchorPoint anchor;
  };
  // "ABCD" is 4 * 7 = 28 pixels wide, so centring starts at 100 - 14 = 86 and right alignment at
  // 100 - 28 = 72. A maximum width of 0 means no limit. At 40 the dots take 21 and leave 19, room
  // for two letters; "AB..." is 35 wide and starts at 100 - 17 = 83. At 21 the dots alone fill the
  // width.
  const Case cases[] = {
      {"left top", u"ABCD", 0, 0, 0, "Text(100,50)'ABCD'0/0/0", kTextAnchorTop},
      {"centred middle", u"ABCD", 1, 1, 0, "Text(86,50)'ABCD'0/0/0", kTextAnchorMiddle},
      {"right bottom", u"ABCD", 2, 2, 0, "Text(72,50)'ABCD'0/0/0", kTextAnchorBottom},
      {"other alignment keeps the anchor", u"ABCD", 7, 9, 0, "Text(100,50)'ABCD'0/0/0", kTextAnchorBaseline},
      {"fits", u"ABCD", 1, 1, 100, "Text(86,50)'ABCD'0/0/0", kTextAnchorMiddle},
      {"cut", u"ABCDEFGHIJ", 1, 1, 40, "Text(83,50)'AB...'0/0/0", kTextAnchorMiddle},
      {"no room beside the dots", u"ABCDEFGHIJ", 0, 0, 21, "Text(100,50)'...'0/0/0", kTextAnchorTop},
  };
  for (const Case& c : cases) {
    TextFixture t;
    // The anchor starts at a value that none of the known vertical alignments sets, so the case
    // with valign 9 shows that an unknown alignment leaves it alone.
    t.canvas->SetTextAnchorPoint(kTextAnchorBaseline);
    ASSERT_EQ(NO_ERROR, t.renderer.draw_string_aligned(Wide(c.text).data(), DPoint{100, 50}, 12, c.halign, c.valign,
                                                       c.max_width));
    EXPECT_EQ(c.drawn, t.Logged("Text").back()) << c.name;
    CanvasTextAnchorPoint anchor{};
    t.canvas->GetTextAnchorPoint(&anchor);
    EXPECT_EQ(c.anchor, anchor) << c.name;
  }
}

TEST(ChartText, VerticalTitlesOneCharacterPerLine) {
  struct Case {
    const char* name;
    uint32_t valign, max_height;
    std::vector<std::string> chars;
  };
  // "Units" at 12 points centred on y 200: five lines of 14 pixels make 70.
  const Case cases[] = {
      {"whole, centred", 1, 100,
       {"Char85(47,165)", "Char110(47,179)", "Char105(47,193)", "Char116(47,207)", "Char115(47,221)"}},
      {"whole, from the top", 0, 0,
       {"Char85(47,200)", "Char110(47,214)", "Char105(47,228)", "Char116(47,242)", "Char115(47,256)"}},
      {"cut to 40: one character and three dots", 1, 40,
       {"Char85(47,193)", "Char46(47,200)", "Char46(47,207)", "Char46(47,214)"}},
      {"cut to the dots alone", 2, 21, {"Char46(47,193)", "Char46(47,200)", "Char46(47,207)"}},
  };
  for (const Case& c : cases) {
    TextFixture t;
    ASSERT_EQ(NO_ERROR, t.renderer.draw_string_vertical(Wide(u"Units").data(), DPoint{50, 200}, 12, c.valign,
                                                        c.max_height));
    EXPECT_EQ(c.chars, t.Logged("Char")) << c.name;
  }
}

TEST(ChartText, AVerticalTitleWithoutLineHeightDrawsNothing) {
  TextFixture t;
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string_vertical(Wide(u"Units").data(), DPoint{50, 200}, 0, 1, 40));
  EXPECT_TRUE(t.Logged("Char").empty());
  // A zoom of 0 takes the line height away just as a size of 0 does. The log is not cleared in
  // between, so the last check covers both calls.
  t.renderer.set_zoom_percentage(0);
  ASSERT_EQ(NO_ERROR, t.renderer.draw_string_vertical(Wide(u"Units").data(), DPoint{50, 200}, 12, 1, 0));
  EXPECT_TRUE(t.Logged("Char").empty());
}

TEST(ChartText, NoCanvasIsAnError) {
  // A chart built without the fixture has no canvas, and each of the three text methods reports
  // that instead of drawing.
  CELChart chart;
  EXPECT_EQ(generalErrNULLPointer, chart.draw_string(Wide(u"a").data(), kChartBlack, 0, 0, 12, false));
  EXPECT_EQ(generalErrNULLPointer, chart.draw_string_aligned(Wide(u"a").data(), DPoint{}, 12, 0, 0, 0));
  EXPECT_EQ(generalErrNULLPointer, chart.draw_string_vertical(Wide(u"a").data(), DPoint{}, 12, 0, 0));
}

}  // namespace
