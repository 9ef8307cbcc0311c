// Text of slide shapes on a recording canvas with fixed metrics (12-point default: characters 7
// pixels wide, lines 15 high) at 1:1 scale: breaks, alignment, anchoring, bullets, tabs, underlines
// and spacing, each as where the characters land.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/action/FindResultListMgr.h"
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "lanternarium-engine/render/SlideTextLayout.h"
#include "lanternarium-engine/render/tests/support/RecordedSlide.h"
#include "lanternarium-engine/render/tests/support/ScriptedDrawSlide.h"
#include "platform/core/VString.h"
#include "testsupport/TextRecordingCanvas.h"

namespace lanternarium {
namespace {

using officina::canvastest::TextRecordingCanvas;
using test::MakeShape;
using test::ScriptedDrawModel;
using test::ScriptedDrawSlide;
using test::ScriptedTextBlock;
using test::SetProp;

class TextDrawing : public test::RecordedSlide {
 protected:
  // A text box 0..327 wide (text from x 72, 255 pixels wide) and 0..99 high.
  static ShapeRenderData Box(int16_t right = 327) {
    ShapeRenderData box = MakeShape(202, 0, 0, right, 99);
    box.contentFlags2 |= kShapeHasTextAtom;
    box.textBlock = 0;
    SetProp(&box, kSlotLineBooleans, 0);
    SetProp(&box, kSlotFillBooleans, 0);
    return box;
  }
  // The characters drawn and underlines, in order.
  std::vector<std::string> Draw(const ScriptedTextBlock& block, const ShapeRenderData& box) {
    slide.blocks.assign(1, block);
    slide.shapes.assign(1, box);
    canvas->log.clear();
    EXPECT_EQ(rendering.RenderSlideThruTransitions(), NO_ERROR);
    std::vector<std::string> out;
    for (const auto& l : canvas->log) {
      if (l.rfind("Char", 0) == 0 || l.rfind("Line", 0) == 0) out.push_back(l);
    }
    return out;
  }
  static ScriptedTextBlock Text(const std::u16string& text) {
    ScriptedTextBlock block;
    block.text = text;
    return block;
  }
  static PowerPointParaFormat Para(uint32_t flags) {
    PowerPointParaFormat p{};
    p.flags = flags;
    return p;
  }
};

TEST_F(TextDrawing, WordsFollowOneAnotherOnTheBaseline) {
  EXPECT_EQ(Draw(Text(u"ab cd"), Box()),
            (std::vector<std::string>{"Char97(72,15)", "Char98(79,15)", "Char32(86,15)", "Char99(93,15)",
                                      "Char100(100,15)"}));
}

TEST_F(TextDrawing, WordsWrapAtTheTextWidthUnlessWrappingIsOff) {
  // 30 pixels of text width: "ab " fits, "cd" moves to the next line.
  const std::vector<std::string> wrapped = Draw(Text(u"ab cd"), Box(102));
  ASSERT_EQ(wrapped.size(), 5u);
  EXPECT_EQ(wrapped[3], "Char99(72,30)");
  ShapeRenderData box = Box(102);
  SetProp(&box, kSlotWrapText, 2);
  EXPECT_EQ(Draw(Text(u"ab cd"), box)[3], "Char99(93,15)");
  // A hyphenated pair splits after the hyphen.
  EXPECT_EQ(Draw(Text(u"abc-def"), Box(102))[4], "Char100(72,30)");
  // A word wider than the line starting it overflows there.
  EXPECT_EQ(Draw(Text(u"abcdefgh"), Box(102))[7], "Char104(121,15)");
}

TEST_F(TextDrawing, AlignmentsCentreAndRight) {
  ScriptedTextBlock block = Text(u"ab");
  PowerPointParaFormat centred = Para(kParaAlignment);
  centred.alignment = 1;
  block.paras = {{2, centred}};
  EXPECT_EQ(Draw(block, Box())[0], "Char97(192,15)");
  block.paras[0].format.alignment = 2;
  EXPECT_EQ(Draw(block, Box())[0], "Char97(312,15)");
  block.paras[0].format.alignment = 0;
  EXPECT_EQ(Draw(block, Box())[0], "Char97(72,15)");
}

TEST_F(TextDrawing, VerticalAnchorsTopMiddleBottom) {
  struct Case {
    int anchor;  // -1 unset
    std::string first;
  } cases[] = {
      {-1, "Char97(72,15)"},  {0, "Char97(72,15)"},   {1, "Char97(192,55)"}, {2, "Char97(72,96)"},
      {3, "Char97(192,15)"},  {5, "Char97(192,96)"},  {6, "Char97(72,15)"},  {10, "Char97(72,15)"},
  };
  for (const Case& c : cases) {
    ShapeRenderData box = Box();
    if (c.anchor >= 0) SetProp(&box, kSlotAnchorText, static_cast<uint32_t>(c.anchor));
    EXPECT_EQ(Draw(Text(u"ab"), box)[0], c.first) << c.anchor;
  }
}

TEST_F(TextDrawing, ParagraphsLineAndParagraphSpacing) {
  EXPECT_EQ(Draw(Text(u"a\rb"), Box())[1], "Char98(72,30)");
  // An empty paragraph takes a line of its own.
  EXPECT_EQ(Draw(Text(u"a\r\rb"), Box())[1], "Char98(72,45)");
  ScriptedTextBlock block = Text(u"a\rb");
  PowerPointParaFormat spaced = Para(kParaLineSpacing | kParaSpaceAfter | kParaSpaceBefore);
  spaced.lineSpacing = 200;
  spaced.spaceAfter = 50;
  spaced.spaceBefore = -16;  // two points in slide units
  block.paras = {{3, spaced}};
  // The first baseline at twice the line height; after it 30 + 7 (space after) + 16 (space before).
  const std::vector<std::string> log = Draw(block, Box());
  EXPECT_EQ(log[0], "Char97(72,30)");
  EXPECT_EQ(log[1], "Char98(72,83)");
  // A vertical tab breaks the line inside the paragraph at the left margin.
  PowerPointParaFormat margin = Para(kParaLeftMargin);
  margin.leftMargin = 20;
  block.text = u"a\vb";
  block.paras = {{3, margin}};
  EXPECT_EQ(Draw(block, Box())[1], "Char98(92,30)");
}

TEST_F(TextDrawing, SpacingAndTabArithmetic) {
  const DRatio one{640, 640}, half{320, 640};
  EXPECT_EQ(ComputeSpacingPixels(100, 15, one), 15u);
  EXPECT_EQ(ComputeSpacingPixels(150, 15, one), 22u);
  EXPECT_EQ(ComputeSpacingPixels(-160, 15, one), 160u);
  EXPECT_EQ(ComputeSpacingPixels(-165, 15, half), 80u);
  EXPECT_EQ(ComputeSpacingPixels(-7, 15, one), 0u);
  PowerPointParaFormat tabs = Para(kParaDefaultTab);
  tabs.defaultTabSize = 64;
  EXPECT_EQ(GetNextUnscaledTabPos(0, tabs), 64u);
  EXPECT_EQ(GetNextUnscaledTabPos(64, tabs), 128u);
  EXPECT_EQ(GetNextScaledTabPos(70, tabs, half), 96u);
  EXPECT_EQ(GetNextUnscaledTabPos(10, Para(0)), 720u);
  tabs.defaultTabSize = 0;  // counts as 720
  EXPECT_EQ(GetNextUnscaledTabPos(10, tabs), 720u);
  tabs.defaultTabSize = 1;  // scales to 0 pixels: one pixel apart
  EXPECT_EQ(GetNextScaledTabPos(10, tabs, half), 11u);
}

TEST_F(TextDrawing, TabsMoveToStopsAndWrapBeyondTheWidth) {
  ScriptedTextBlock block = Text(u"a\tb");
  PowerPointParaFormat tabs = Para(kParaDefaultTab);
  tabs.defaultTabSize = 64;
  block.paras = {{3, tabs}};
  EXPECT_EQ(Draw(block, Box())[1], "Char98(136,15)");
  tabs.defaultTabSize = 200;  // the second stop lies beyond the 255-pixel width: the next line's first
  block.text = u"a\tb\tc";
  block.paras = {{5, tabs}};
  const std::vector<std::string> log = Draw(block, Box());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "Char98(272,15)");
  EXPECT_EQ(log[2], "Char99(272,30)");
}

TEST_F(TextDrawing, UnderlineThicknessAndPlace) {
  ScriptedTextBlock block = Text(u"ab");
  PowerPointCharFormat underlined{};
  underlined.flags = kCharStyle;
  underlined.style = kStyleUnderline;
  block.chars = {{2, underlined}};
  const std::vector<std::string> log = Draw(block, Box());
  ASSERT_EQ(log.size(), 3u);
  // ceil(15 / 12) = 2 pixels thick, at the baseline + 1 + 1.
  EXPECT_EQ(log[2], "Line(72,17)(86,17)");
}

TEST_F(TextDrawing, BulletsMarginsAndSpecialRules) {
  ScriptedTextBlock block = Text(u"ab");
  block.autoNumber = u"\u2022";
  PowerPointParaFormat bullet = Para(kParaBulletFlags | kParaBulletChar | kParaLeftMargin | kParaIndent);
  bullet.bulletFlags = 1;
  bullet.bulletChar = 0x2022;
  block.paras = {{2, bullet}};
  // Equal margin and indent: the text starts 90 units right of the indent.
  std::vector<std::string> log = Draw(block, Box());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Char8226(72,15)");
  EXPECT_EQ(log[1], "Char97(162,15)");
  // In a bullet font whose name has "YingyDingSpecial", U+2022 shows as U+009F.
  model.fontName = u"MyYingyDingSpecialFont";
  EXPECT_EQ(Draw(block, Box())[0], "Char159(72,15)");
  model.fontName = u"Arial";
  // A bullet whose characters measure 0 wide becomes "-".
  block.autoNumber = u"\n";
  EXPECT_EQ(Draw(block, Box())[0], "Char45(72,15)");
  // No bullet in the title block, nor without the bullet flag.
  slide.titleBlock = 0;
  block.autoNumber = u"\u2022";
  EXPECT_EQ(Draw(block, Box())[0], "Char97(72,15)");
  slide.titleBlock = 0xFFFFFFFFu;
  block.paras[0].format.bulletFlags = 0;
  EXPECT_EQ(Draw(block, Box())[0], "Char97(72,15)");
}

TEST_F(TextDrawing, ACentredParagraphWithoutAVisibleBulletIsCentred) {
  ScriptedTextBlock block = Text(u"ab");
  PowerPointParaFormat hidden = Para(kParaBulletFlags | kParaBulletChar | kParaIndent | kParaAlignment);
  hidden.bulletFlags = 0;  // the character is set, the bullet is off
  hidden.bulletChar = 0x2022;
  hidden.alignment = 1;
  block.paras = {{2, hidden}};
  EXPECT_EQ(Draw(block, Box())[0], "Char97(192,15)");
}

TEST_F(TextDrawing, NumberedParagraphs) {
  ScriptedTextBlock block = Text(u"ab");
  block.autoNumber = u"1.";
  PowerPointParaFormat numbered = Para(kParaBulletFlags | kParaBulletChar | kParaIndent | kParaLeftMargin);
  numbered.bulletFlags = 1;
  numbered.bulletChar = '1';
  numbered.indent = 0;
  numbered.leftMargin = 40;
  block.paras = {{2, numbered}};
  PowerPointCharFormat sized{};
  sized.flags = kCharSize;
  sized.size = 2;  // 16 pixels at this scale: 9 wide, for the number and the text alike
  block.chars = {{2, sized}};
  const std::vector<std::string> log = Draw(block, Box());
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "Char49(72,20)");
  EXPECT_EQ(log[1], "Char46(81,20)");
  EXPECT_EQ(log[2], "Char97(112,20)");
}

TEST_F(TextDrawing, AdvancesBeyondAByteAreMeasuredAgain) {
  ScriptedTextBlock block = Text(u"aa");
  PowerPointCharFormat large{};
  large.flags = kCharSize;
  large.size = 60;  // 480 pixels at this scale: 288 wide, more than a cache byte holds
  block.chars = {{2, large}};
  const std::vector<std::string> log = Draw(block, Box());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("Char97(72,", 0), 0u);
  EXPECT_EQ(log[1].rfind("Char97(360,", 0), 0u) << log[1];
}

// Find hits: characters highlighted in the selection colour under the text, one rectangle per line.
std::vector<std::string> Regions(FindResultListMgr& hits) {
  FindRegion* regions = nullptr;
  int count = 0;
  EXPECT_EQ(hits.GetFindResultRegions(&regions, &count), NO_ERROR);
  std::vector<std::string> out;
  for (int k = 0; k < count; ++k) {
    for (uint32_t r = 0; r < regions[k].count; ++r) out.push_back(TextRecordingCanvas::R(&regions[k].rects[r]));
  }
  return out;
}

TEST_F(TextDrawing, FindHitsHighlightedAndReportedPerLine) {
  FindResultListMgr hits;
  VString search;
  ASSERT_EQ(search.Copy("b cd", VString::kEncodingUTF8), NO_ERROR);
  ASSERT_EQ(hits.SetSearchString(search), NO_ERROR);
  FindResultData hit;
  hit.textBlock = 0;
  hit.characterStart = 1;
  hit.slideId = slide.id;
  ASSERT_EQ(hits.AddFindResult(hit), NO_ERROR);
  rendering.SetFindHits(&hits);
  Draw(Text(u"ab cd"), Box());
  std::vector<std::string> fills;
  for (const auto& l : canvas->log) {
    if (l.rfind("Fill{", 0) == 0 && l.find("{0,0,640,480}") == std::string::npos) fills.push_back(l);
  }
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0], "Fill{79,5,7,15}51/153/255");
  EXPECT_EQ(Regions(hits), (std::vector<std::string>{"{79,5,28,15}"}));
  // Wrapped over two lines: two rectangles.
  hits.FreeRectangleArray();
  Draw(Text(u"ab cd"), Box(102));
  EXPECT_EQ(Regions(hits), (std::vector<std::string>{"{79,5,14,15}", "{72,20,14,15}"}));
  rendering.SetFindHits(nullptr);
}

TEST(TextClip, RectanglesCutToTheCanvas) {
  struct Case {
    DRect in, out;
  } cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}}, {{-5, 10, 20, 20}, {0, 10, 15, 20}},  {{90, 90, 20, 20}, {90, 90, 10, 10}},
      {{100, 0, 5, 5}, {-1, -1, -1, -1}},   {{-10, -10, 10, 10}, {-1, -1, -1, -1}}, {{0, -3, 5, 5}, {0, 0, 5, 2}},
  };
  for (const Case& c : cases) {
    const DRect r = ClipRectIfOutofSlideBoundary(c.in, 100, 100);
    EXPECT_EQ(TextRecordingCanvas::R(&r), TextRecordingCanvas::R(&c.out));
  }
}

TEST_F(TextDrawing, PreRenderMeasuresInSlideUnits) {
  slide.blocks.assign(1, Text(u"a\rb"));
  ShapeRenderData box = Box();
  uint32_t height = 7;
  ASSERT_EQ(rendering.PreRenderTextblock(slide, &box, 0, height), NO_ERROR);
  EXPECT_EQ(height, 15u + 18u);  // a line of 15, the last with its quarter
  height = 7;
  EXPECT_EQ(rendering.PreRenderTextblock(slide, &box, 3, height), NO_ERROR);
  EXPECT_EQ(height, 7u);
  slide.blocks[0].text.clear();
  EXPECT_EQ(rendering.PreRenderTextblock(slide, &box, 0, height), NO_ERROR);
  EXPECT_EQ(height, 0u);
}

TEST(TextFrame, InsetsWideningAndClipping) {
  const DRatio one{640, 640};
  ShapeRenderData box = MakeShape(202, 100, 50, 299, 149);
  TextFrame f = GetTextFrame(box, one, 640, 480);
  EXPECT_EQ(f.x0, 172);
  EXPECT_EQ(f.y0, 50);
  EXPECT_EQ(f.width, 127);
  EXPECT_EQ(f.height, 99);
  SetProp(&box, kSlotTextLeft, 12700 * 10 / 8 * 8);  // 10 points: 80 units
  SetProp(&box, kSlotTextRight, 914400);              // 576 units: wider than the shape, not taken
  f = GetTextFrame(box, one, 640, 480);
  EXPECT_EQ(f.x0, 252);
  EXPECT_EQ(f.width, 47);
  box.shapeFlags = kShapeFlagTextWidened;
  f = GetTextFrame(box, one, 640, 480);
  EXPECT_EQ(f.x0, 150);
  EXPECT_EQ(f.y0, 10);
  // Reaching the target's edge: cut one pixel inside.
  ShapeRenderData wide = MakeShape(202, 0, 0, 1000, 1000);
  f = GetTextFrame(wide, one, 640, 480);
  EXPECT_EQ(f.width, 640 - 72 - 1);
  EXPECT_EQ(f.height, 479);
}

}  // namespace
}  // namespace lanternarium
