// Fills and lines read into a render record's drawing properties, looked up through their property ids.
#include <gtest/gtest.h>

#include <string>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"

namespace {

using namespace lanternarium;
using drawingml_test::DrawingBench;
using drawingml_test::NewRenderData;
using drawingml_test::PropOf;

// Feeds small XML snippets to the gradient, solid-fill and line readers and checks what they leave
// in a render record. Each test loads a snippet, moves an item to the opening tag, calls a reader
// and looks the results up by the ids below. Colour words keep red in the low byte, so FF0000 in
// the XML is expected as 0x000000FF. In the boolean words the upper half says which bits of the
// lower half are given, so a line is on only when both 0x00080000 and 0x00000008 are set. Fill
// readers also write the line word, so the order of reading matters.
enum : int {
  kFillType = 0x0180,
  kFillColor = 0x0181,
  kFillBackColor = 0x0183,
  kFillAngle = 0x018B,
  kFillFocus = 0x018C,
  kFillToRight = 0x018F,
  kFillToBottom = 0x0190,
  kFillBooleans = 0x01BF,
  kLineColor = 0x01C0,
  kLineWidth = 0x01CB,
  kStartArrow = 0x01D0,
  kEndArrow = 0x01D1,
  kStartArrowWidth = 0x01D2,
  kStartArrowLength = 0x01D3,
  kEndArrowWidth = 0x01D4,
  kEndArrowLength = 0x01D5,
  kLineBooleans = 0x01FF,
};

std::string ShapeSnippet(const std::string& body) { return "<p:spPr xmlns:a=\"a\">" + body + "</p:spPr>"; }

const std::string kRedBlue =
    "<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/>"
    "</a:gs></a:gsLst>";

struct GradientCase {
  std::string xml;
  uint32_t type;  // 0: not set
  // Degrees in 16.16 fixed point: 0xFFA60000 is -90.
  uint32_t angle;
  bool angleSet;
  // The stop at 100000, unless the angle exchanges the two; without such a stop 0x00FF00FF is
  // expected.
  uint32_t color;
  uint32_t backColor;
};

}  // namespace

TEST(DrawingFills, GradientsGiveKindAngleAndTwoColours) {
  const auto lin = [](const char* ang) { return std::string("<a:lin ang=\"") + ang + "\" scaled=\"1\"/>"; };
  // a:lin counts in 60000ths of a degree. The expected angle is -(ang + 90), raised by half turns
  // until it is above -180, and directions from 135 to 270 degrees exchange the colours as well:
  // 2700000 is 45 degrees and gives -135, while 8100000 is 135 degrees and gives -225 + 180 = -45
  // with the colours exchanged.
  const GradientCase cases[] = {
      {kRedBlue + lin("5400000"), 7, 0, true, 0x00FF0000, 0x000000FF},
      {kRedBlue + lin("16200000"), 7, 0, true, 0x000000FF, 0x00FF0000},
      {kRedBlue + lin("0"), 7, 0xFFA60000, true, 0x00FF0000, 0x000000FF},
      {kRedBlue + lin("2700000"), 7, 0xFF790000, true, 0x00FF0000, 0x000000FF},
      {kRedBlue + lin("8100000"), 7, 0xFFD30000, true, 0x000000FF, 0x00FF0000},
      {kRedBlue + lin("10800000"), 7, 0xFFA60000, true, 0x000000FF, 0x00FF0000},
      {kRedBlue + lin("13500000"), 7, 0xFF790000, true, 0x000000FF, 0x00FF0000},
      {kRedBlue + lin("18900000"), 7, 0xFFD30000, true, 0x00FF0000, 0x000000FF},
      {kRedBlue + lin("27000000"), 7, 0, true, 0x00FF0000, 0x000000FF},  // 450 degrees: 90
      {kRedBlue, 0, 0, false, 0x00FF0000, 0x000000FF},
      {kRedBlue + "<a:path path=\"circle\"/>", 6, 0, false, 0x00FF0000, 0x000000FF},
      {kRedBlue + "<a:path path=\"rect\"><a:fillToRect l=\"50000\"/></a:path>", 5, 0, false, 0x00FF0000, 0x000000FF},
      {"<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"50000\"><a:srgbClr val=\"00FF00\"/>"
       "</a:gs></a:gsLst>" + lin("5400000"),
       7, 0, true, 0x00FF00FF, 0x000000FF},
  };
  DrawingBench bench;
  for (const GradientCase& c : cases) {
    // The a:x after the gradient would show a reader that runs too far: the item has to stay on a
    // tag named a:gradFill.
    auto part = bench.Load<DXmlCommonPart>(ShapeSnippet("<a:gradFill rotWithShape=\"1\">" + c.xml + "</a:gradFill><a:x/>"));
    ASSERT_NE(part, nullptr);
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("a:gradFill", &item));
    ShapeRenderData render = NewRenderData();
    XmlColorData end{}, start{};
    ASSERT_EQ(part->ParseGradientFill(&item, &render, &end, &start), NO_ERROR) << c.xml;
    EXPECT_STREQ(item.text, "a:gradFill");
    const dff_prop& type = PropOf(render, kFillType);
    EXPECT_EQ(type.flags & kPropSet, c.type != 0 ? kPropSet : 0) << c.xml;
    if (c.type != 0) EXPECT_EQ(type.value, c.type) << c.xml;
    EXPECT_EQ(PropOf(render, kFillColor).value, c.color) << c.xml;
    EXPECT_EQ(PropOf(render, kFillBackColor).value, c.backColor) << c.xml;
    EXPECT_EQ((PropOf(render, kFillAngle).flags & kPropSet) != 0, c.angleSet) << c.xml;
    if (c.angleSet) EXPECT_EQ(PropOf(render, kFillAngle).value, c.angle) << c.xml;
    EXPECT_EQ(PropOf(render, kFillFocus).flags & kPropSet, 0) << c.xml;
    const bool shape = c.type == 6;
    EXPECT_EQ(PropOf(render, kFillToRight).value, shape ? 0x8000u : 0u) << c.xml;
    EXPECT_EQ(PropOf(render, kFillToBottom).value, shape ? 0x8000u : 0u) << c.xml;
    EXPECT_EQ(PropOf(render, kFillBooleans).value, 0x001F001Eu);
    EXPECT_EQ(PropOf(render, kFillBooleans).mask, 0xFFFF001Eu);
    // The line's use bit is set and its value bit clear, so reading a gradient turns the line off
    // explicitly.
    EXPECT_EQ(PropOf(render, kLineBooleans).value, 0x00080016u);
    EXPECT_EQ(render.shapeType, 1);
    EXPECT_EQ(render.shapeId, 0xC01u);
    EXPECT_EQ(render.shapeFlags, 0xC00u);
    // The outs hold the unprocessed records, swapped like the colours.
    EXPECT_EQ(end.processedColor, 0u);
    EXPECT_EQ(start.processedColor, 0u);
    // The last case has no stop at 100000, so its end record stays at kind 0 and cannot match the
    // fill colour.
    if (end.kind != 0) EXPECT_EQ(end.value, c.color) << c.xml;
    EXPECT_EQ(start.value, c.backColor) << c.xml;
  }
}

TEST(DrawingFills, SolidFillMarksTheShapeFilledWithoutALine) {
  DrawingBench bench;
  auto part = bench.Load<DXmlCommonPart>(ShapeSnippet(
      "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"
      "<a:solidFill><a:srgbClr val=\"00FF00\"><a:lumMod val=\"50000\"/></a:srgbClr></a:solidFill>"));
  ASSERT_NE(part, nullptr);
  ShapeRenderData render = NewRenderData();
  DXMLTokenizerItem item{};
  ASSERT_TRUE(part->At("a:ln", &item));
  ASSERT_EQ(part->ParseLine(&item, &render), NO_ERROR);
  EXPECT_EQ(PropOf(render, kLineBooleans).value & 0x00080008u, 0x00080008u);
  EXPECT_STREQ(item.text, "a:ln");  // at its end tag
  // Works only because ParseLine stopped on its own end tag; one tag further and the solid fill
  // would be passed over.
  ASSERT_TRUE(part->Next(&item));
  ASSERT_STREQ(item.text, "a:solidFill");
  XmlColorData out{};
  ASSERT_EQ(part->ParseSolidFill(&item, &render, &out), NO_ERROR);
  // lumMod 50000 halves the lightness, which takes the green byte from FF to 80.
  EXPECT_EQ(PropOf(render, kFillColor).value, 0x00008000u);
  EXPECT_EQ(PropOf(render, kFillBackColor).value, 0x08000005u);
  EXPECT_EQ(PropOf(render, kFillBooleans).value, 0x0010001Cu);
  EXPECT_EQ(PropOf(render, kFillBooleans).mask, 0xFFFF0010u);
  EXPECT_EQ(PropOf(render, kLineBooleans).value, 0x00080016u);  // the line is off again
  EXPECT_EQ(out.kind, 0x10u);
  // Unlike the gradient's outs, this one carries the colour with its transforms applied.
  EXPECT_EQ(out.processedColor, 0x00008000u);
}

struct LineCase {
  const char* xml;
  bool on;
  uint32_t width;  // 0: not set
  uint32_t color;  // 0xFFFFFFFF: untouched
};

TEST(DrawingFills, LinesWidthsColoursAndNoFill) {
  // A width alone turns the line on, an empty a:ln does not, and a:noFill turns it off even after
  // a solid fill, whose colour stays. A gradient gives the colour of its stop at 100000, or 0 when
  // it has no stops.
  const LineCase cases[] = {
      {"<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>", true,
       12700, 0},
      {"<a:ln><a:noFill/></a:ln>", false, 0, 0},
      {"<a:ln w=\"9525\"/>", true, 9525, 0xFFFFFFFF},
      {"<a:ln/>", false, 0, 0xFFFFFFFF},
      {"<a:ln w=\"6350\"><a:gradFill/><a:round/></a:ln>", true, 6350, 0},
      {"<a:ln><a:gradFill><a:gsLst><a:gs pos=\"100000\"><a:srgbClr val=\"00FF00\"/></a:gs></a:gsLst></a:gradFill></a:ln>",
       true, 0, 0x0000FF00},
      {"<a:ln><a:solidFill><a:prstClr val=\"red\"/></a:solidFill><a:noFill/></a:ln>", false, 0, 0x000000FF},
  };
  DrawingBench bench;
  for (const LineCase& c : cases) {
    auto part = bench.Load<DXmlCommonPart>(ShapeSnippet(c.xml));
    ASSERT_NE(part, nullptr);
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("a:ln", &item));
    ShapeRenderData render = NewRenderData();
    // The marker tells a colour that was never written from black, which is 0.
    render.props[GetPropIndex(kLineColor)].value = 0xFFFFFFFF;
    EXPECT_EQ(part->ParseLine(&item, &render), NO_ERROR) << c.xml;
    EXPECT_EQ((PropOf(render, kLineBooleans).value & 0x00080008u) == 0x00080008u, c.on) << c.xml;
    EXPECT_EQ(PropOf(render, kLineWidth).value, c.width) << c.xml;
    EXPECT_EQ(PropOf(render, kLineColor).value, c.color) << c.xml;
  }
}

TEST(DrawingFills, ArrowHeads) {
  // One property per case, so the same XML comes back for its kind, width and length. The sizes
  // sm, med and lg are 0, 1 and 2, and the unknown size huge counts as lg; stealth and arrow share
  // kind 1 with triangle.
  const struct {
    const char* xml;
    int property;
    uint32_t value;
  } cases[] = {
      {"<a:headEnd type=\"triangle\" w=\"lg\" len=\"sm\"/>", kStartArrow, 1},
      {"<a:headEnd type=\"triangle\" w=\"lg\" len=\"sm\"/>", kStartArrowWidth, 2},
      {"<a:headEnd type=\"triangle\" w=\"lg\" len=\"sm\"/>", kStartArrowLength, 0},
      {"<a:tailEnd type=\"diamond\" w=\"med\" len=\"med\"/>", kEndArrow, 3},
      {"<a:tailEnd type=\"diamond\" w=\"med\" len=\"med\"/>", kEndArrowWidth, 1},
      {"<a:tailEnd type=\"diamond\" w=\"med\" len=\"med\"/>", kEndArrowLength, 1},
      {"<a:tailEnd type=\"oval\" w=\"huge\"/>", kEndArrow, 4},
      {"<a:tailEnd type=\"oval\" w=\"huge\"/>", kEndArrowWidth, 2},
      {"<a:tailEnd type=\"stealth\"/>", kEndArrow, 1},
      {"<a:tailEnd type=\"arrow\"/>", kEndArrow, 1},
      {"<a:headEnd type=\"none\"/>", kStartArrow, 0},
  };
  DrawingBench bench;
  for (const auto& c : cases) {
    auto part = bench.Load<DXmlCommonPart>(ShapeSnippet(std::string("<a:ln w=\"1\">") + c.xml + "</a:ln>"));
    ASSERT_NE(part, nullptr);
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("a:ln", &item));
    ShapeRenderData render = NewRenderData();
    ASSERT_EQ(part->ParseLine(&item, &render), NO_ERROR);
    // a:headEnd with type none has value 0 as well, so the flag is what tells it from an absent
    // arrow.
    EXPECT_EQ(PropOf(render, c.property).flags & kPropSet, kPropSet) << c.xml;
    EXPECT_EQ(PropOf(render, c.property).value, c.value) << c.xml;
  }
}

TEST(DrawingFills, DamagedXmlGivesACodeAndKeepsWhatWasRead) {
  DrawingBench bench;
  // a:x is never closed, so the reader meets the end of the text after width and colour are
  // already stored.
  auto part = bench.Load<DXmlCommonPart>("<p:spPr><a:ln w=\"500\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:x>");
  ASSERT_NE(part, nullptr);
  DXMLTokenizerItem item{};
  ASSERT_TRUE(part->At("a:ln", &item));
  ShapeRenderData render = NewRenderData();
  EXPECT_NE(part->ParseLine(&item, &render), NO_ERROR);
  EXPECT_EQ(PropOf(render, kLineWidth).value, 500u);
  EXPECT_EQ(PropOf(render, kLineColor).value, 0x000000FFu);
  auto gradient = bench.Load<DXmlCommonPart>("<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/>");
  ASSERT_NE(gradient, nullptr);
  ASSERT_TRUE(gradient->At("a:gradFill", &item));
  ShapeRenderData untouched = NewRenderData();
  XmlColorData end{};
  // Nothing of a cut gradient reaches the record or the outs, so this preset kind survives the
  // failure. The start record is optional and passed as null.
  end.kind = 0x77;
  EXPECT_NE(gradient->ParseGradientFill(&item, &untouched, &end, nullptr), NO_ERROR);
  EXPECT_EQ(end.kind, 0x77u);
  EXPECT_EQ(PropOf(untouched, kFillColor).value, 0xFFFFFFu);  // the set's default stands
}
