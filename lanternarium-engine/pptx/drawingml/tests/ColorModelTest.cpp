// Colour elements read through the part's own tokenizer and processed through its colour map and
// theme: byte order, preset and scheme names, the fixed order of the lightness transforms and the
// integer HLS arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"

namespace {

using namespace lanternarium;
using drawingml_test::DrawingBench;
using drawingml_test::kTheme;

// Checks colour reading from XML text to the final colour word, and the helper functions below it.
// The snippet tests wrap a colour element in a small slide, load it as a part, move the tokenizer
// to the element and compare what the reader stored with what processing makes of it. Themed cases
// borrow a theme that the test has parsed beforehand and that must outlive its use by the part.
// Processed colours are words with blue in the high byte and red in the low one, so the text
// 1F497D is expected as 0x007D491F.
std::string ColourSnippet(const std::string& body) {
  return "<p:sld xmlns:a=\"a\" xmlns:p=\"p\">" + body + "</p:sld>";
}

// One colour element and the answers expected for it. A kind of 0 means that no colour was read;
// processed is then not compared.
struct ColorCase {
  const char* xml;
  bool themed;
  bool mapped;  // bg1 mapped to lt1, tx1 to dk1
  uint32_t kind;
  uint32_t processed;
};

}  // namespace

TEST(DrawingColors, ColourElementsGiveTheirProcessedColourWords) {
  // The grey results follow from a lightness scale of 0 to 240. White has L 240; lumMod 75000
  // makes it 180, and 180 * 255 / 240 is 191, or 0xBF. Black with lumMod and lumOff of 50000 gets
  // 0 + 120, which gives 127, or 0x7F. The alpha rows expect no change of colour beyond the
  // rounding of the trip through HLS, which turns 0x80 into 0x7F but keeps white and the pure
  // primaries.
  const ColorCase cases[] = {
      {"<a:srgbClr val=\"FF0000\"/>", false, false, 0x10, 0x000000FF},
      {"<a:srgbClr val=\"1F497D\"></a:srgbClr>", false, false, 0x10, 0x007D491F},
      {"<a:srgbClr/>", false, false, 0, 0},
      {"<a:prstClr val=\"aquamarine\"/>", false, false, 0x02, 0x00D4FF7F},
      {"<a:prstClr val=\"aqua\"/>", false, false, 0x02, 0x00FFFF00},
      {"<a:prstClr val=\"dkOrchid\"/>", false, false, 0x02, 0x00CC3299},
      {"<a:prstClr val=\"darkOrchid\"/>", false, false, 0x02, 0},
      {"<a:sysClr val=\"windowText\" lastClr=\"123456\"/>", false, false, 0x20, 0x00563412},
      {"<a:schemeClr val=\"bg1\"/>", true, true, 0x04, 0x00FFFFFF},
      {"<a:schemeClr val=\"bg1\"/>", true, false, 0x04, 0x00FFFFFF},
      {"<a:schemeClr val=\"tx1\"/>", true, true, 0x04, 0},
      {"<a:schemeClr val=\"dk2\"/>", true, false, 0x04, 0x007D491F},
      {"<a:schemeClr val=\"accent6\"/>", true, false, 0x04, 0x0000A5FF},
      {"<a:schemeClr val=\"phClr\"/>", true, true, 0x04, 0x00CCCCCC},
      {"<a:schemeClr val=\"nosuch\"/>", true, false, 0x04, 0x00BD814F},  // accent1
      {"<a:schemeClr/>", true, false, 0x04, 0x00BD814F},
      {"<a:schemeClr val=\"dk2\"/>", false, false, 0x04, 0},  // no theme: black
      {"<a:srgbClr val=\"FFFFFF\"><a:lumMod val=\"75000\"/></a:srgbClr>", false, false, 0x10, 0x00BFBFBF},
      {"<a:srgbClr val=\"000000\"><a:lumMod val=\"50000\"/><a:lumOff val=\"50000\"/></a:srgbClr>", false, false, 0x10,
       0x007F7F7F},
      // The file's order does not count: lumMod before lumOff (60 would be 0x3F3F3F).
      {"<a:srgbClr val=\"000000\"><a:lumOff val=\"50000\"/><a:lumMod val=\"50000\"/></a:srgbClr>", false, false, 0x10,
       0x007F7F7F},
      {"<a:srgbClr val=\"4F81BD\"><a:tint val=\"0\"/></a:srgbClr>", false, false, 0x10, 0x00FFFFFF},
      {"<a:srgbClr val=\"000000\"><a:tint val=\"100000\"/></a:srgbClr>", false, false, 0x10, 0},
      {"<a:srgbClr val=\"FFFFFF\"><a:shade val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x007F7F7F},
      {"<a:srgbClr val=\"808080\"><a:alpha val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x007F7F7F},
      {"<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x000000FF},
      {"<a:srgbClr val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x0000FF00},
      {"<a:srgbClr val=\"0000FF\"><a:alpha val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x00FF0000},
      {"<a:srgbClr val=\"FFFFFF\"><a:alpha val=\"50000\"/></a:srgbClr>", false, false, 0x10, 0x00FFFFFF},
      // A negative offset darkens: L 120 - 24 = 96.
      {"<a:srgbClr val=\"808080\"><a:lumOff val=\"-10000\"/></a:srgbClr>", false, false, 0x10, 0x00666666},
      {"<a:srgbClr val=\"000000\"><a:lumOff val=\"-50000\"/></a:srgbClr>", false, false, 0x10, 0},
      {"<a:schemeClr val=\"bg1\"><a:lumMod val=\"75000\"/></a:schemeClr>", true, true, 0x04, 0x00BFBFBF},
      {"<a:srgbClr val=\"FFFFFF\"><a:lumMod val=\"75000\"><a:extra/></a:lumMod></a:srgbClr>", false, false, 0x10,
       0x00BFBFBF},
      // Only a first attribute named val counts: the flag stands with the value 0.
      {"<a:srgbClr val=\"FFFFFF\"><a:lumMod foo=\"1\" val=\"75000\"/></a:srgbClr>", false, false, 0x10, 0},
      {"<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>", false, false, 0, 0},
  };
  DrawingBench bench;
  auto theme = bench.Load<DXmlThemePart>(kTheme);
  ASSERT_NE(theme, nullptr);
  ASSERT_EQ(theme->Parse(), NO_ERROR);
  for (const ColorCase& c : cases) {
    auto part = bench.Load<DXmlCommonPart>(ColourSnippet(c.xml));
    ASSERT_NE(part, nullptr);
    // Without a theme a scheme colour still keeps its kind, but processes to black.
    if (c.themed) part->SetTheme(theme.get());
    // The theme array has one slot for bg1 and lt1, so the bg1 rows expect the same white with and
    // without the mapping.
    if (c.mapped) {
      part->GetColorMap()[kSchemeBg1] = kSchemeLt1;
      part->GetColorMap()[kSchemeTx1] = kSchemeDk1;
    }
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("p:sld", &item));
    // One step past the p:sld tag stands the colour element itself, which is where the reader
    // starts in this test.
    ASSERT_TRUE(part->Next(&item));
    XmlColorData color{};
    EXPECT_EQ(part->ParseColorData(&item, &color), NO_ERROR) << c.xml;
    EXPECT_EQ(color.kind, c.kind) << c.xml;
    // A marker value: when the kind is 0, processing has to succeed and leave the output
    // untouched.
    uint32_t out = 0x12345678;
    EXPECT_EQ(part->GetProcessedColorFromXmlColorData(color, out), NO_ERROR);
    EXPECT_EQ(out, c.kind != 0 ? c.processed : 0x12345678u) << c.xml;
    // The reader stops at the colour element's end.
    EXPECT_TRUE(item.type == xmlItemEndTag || item.type == xmlItemEmptyElementTag) << c.xml;
  }
}

// Values are stored in whole units: 150000 becomes 150 percent, and the hue offset 5400000, in
// 60000ths of a degree, becomes 90. Signs survive, as the -10 shows.
TEST(DrawingColors, TransformsAreKeptWithTheirValues) {
  DrawingBench bench;
  auto part = bench.Load<DXmlCommonPart>(ColourSnippet(
      "<a:solidFill><a:schemeClr val=\"accent2\"><a:satMod val=\"150000\"/><a:hueOff val=\"5400000\"/>"
      "<a:gray/><a:lumOff val=\"-10000\"/><a:shade val=\"40000\"/></a:schemeClr></a:solidFill><a:next/>"));
  ASSERT_NE(part, nullptr);
  DXMLTokenizerItem item{};
  // Here the reader starts on the enclosing a:solidFill instead of the colour, and has to consume
  // everything up to that element's end tag.
  ASSERT_TRUE(part->At("a:solidFill", &item));
  XmlColorData color{};
  ASSERT_EQ(part->ParseColorData(&item, &color), NO_ERROR);
  EXPECT_EQ(item.type, static_cast<uint32_t>(xmlItemEndTag));
  EXPECT_STREQ(item.text, "a:solidFill");
  EXPECT_EQ(color.kind, 0x04u);
  EXPECT_EQ(color.value, 2u);
  // One flag for each of the five transforms, a:gray included although it has no value.
  EXPECT_EQ(color.transforms.flags, 0x1000000u | 0x4000u | 0x100u | 0x80000u | 0x4000000u);
  EXPECT_EQ(color.transforms.values[ColorTransformSlot(0x1000000u)], 150);
  EXPECT_EQ(color.transforms.values[ColorTransformSlot(0x4000u)], 90);
  EXPECT_EQ(color.transforms.values[ColorTransformSlot(0x80000u)], -10);
  EXPECT_EQ(color.transforms.values[ColorTransformSlot(0x4000000u)], 40);
  // A flag without a value has no slot. Slots are therefore not bit numbers: bit 27 lies in slot
  // 22.
  EXPECT_EQ(ColorTransformSlot(0x100u), -1);
  EXPECT_EQ(ColorTransformSlot(0x1u), 0);
  EXPECT_EQ(ColorTransformSlot(0x8000000u), 22);
  // Shows that nothing after the fill was consumed.
  ASSERT_TRUE(part->Next(&item));
  EXPECT_STREQ(item.text, "a:next");
}

// An unforced call computes only while processedColor is 0. Black is stored as 0 too, so it cannot
// be told from a colour not yet computed and is worked out again on each call. After a change of
// theme, other colours need the forced call.
TEST(DrawingColors, TheProcessedColourStandsUntilForced) {
  DrawingBench bench;
  auto theme = bench.Load<DXmlThemePart>(kTheme);
  auto other = bench.Load<DXmlThemePart>(
      "<a:theme><a:themeElements><a:clrScheme><a:accent1><a:srgbClr val=\"00FF00\"/></a:accent1>"
      "<a:dk1><a:srgbClr val=\"FFFFFF\"/></a:dk1></a:clrScheme></a:themeElements></a:theme>");
  auto part = bench.Load<DXmlCommonPart>(ColourSnippet(""));
  ASSERT_TRUE(theme && other && part);
  ASSERT_EQ(theme->Parse(), NO_ERROR);
  ASSERT_EQ(other->Parse(), NO_ERROR);
  part->SetTheme(theme.get());
  // Built by hand, without the reader, so both colours start with a processedColor of 0.
  XmlColorData accent{};
  accent.kind = kColorScheme;
  accent.value = kSchemeAccent1;
  XmlColorData dark = accent;
  dark.value = kSchemeDk1;
  part->ProcessColorModifications(accent, false);
  part->ProcessColorModifications(dark, false);
  EXPECT_EQ(accent.processedColor, 0x00BD814Fu);
  EXPECT_EQ(accent.schemeColor, 0x00BD814Fu);
  EXPECT_EQ(dark.processedColor, 0u);
  part->SetTheme(other.get());
  part->ProcessColorModifications(accent, false);
  part->ProcessColorModifications(dark, false);
  EXPECT_EQ(accent.processedColor, 0x00BD814Fu);  // kept
  EXPECT_EQ(dark.processedColor, 0x00FFFFFFu);    // black is computed again
  part->ProcessColorModifications(accent, true);
  EXPECT_EQ(accent.processedColor, 0x0000FF00u);
}

// This is the reader that fills a theme's colour slots. It ignores transforms, so white with
// lumMod 50000 stays white, and it takes lastClr for a system colour.
TEST(DrawingColors, ColourDataToIntTakesDirectColoursOnly) {
  const struct {
    const char* xml;
    uint32_t out;
  } cases[] = {
      {"<a:dk1><a:srgbClr val=\"FFFFFF\"><a:lumMod val=\"50000\"/></a:srgbClr></a:dk1>", 0x00FFFFFF},
      {"<a:dk1><a:sysClr val=\"windowText\" lastClr=\"0000FF\"/></a:dk1>", 0x00FF0000},
      {"<a:dk1><a:prstClr val=\"red\"/></a:dk1>", 0x000000FF},
      {"<a:dk1><a:schemeClr val=\"accent1\"/></a:dk1>", 0xAAAAAAAA},
      {"<a:dk1/>", 0xAAAAAAAA},
  };
  DrawingBench bench;
  for (const auto& c : cases) {
    auto part = bench.Load<DXmlCommonPart>(ColourSnippet(c.xml));
    ASSERT_NE(part, nullptr);
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("a:dk1", &item));
    // No 24-bit colour has this top byte, so finding it again proves that a scheme colour or an
    // empty element wrote nothing.
    uint32_t out = 0xAAAAAAAA;
    EXPECT_EQ(part->ParseColorDataToInt(&item, out), NO_ERROR);
    EXPECT_EQ(out, c.out) << c.xml;
  }
}

// Preset values are in RGB order, unlike the processed words: medBlue is 0x0000CD here. Unknown,
// partial, wrongly cased and null names give 0, the same answer as black.
TEST(DrawingColors, NamesCompareWhole) {
  EXPECT_EQ(GetPresetColorType("dkGray"), 0xA9A9A9u);
  EXPECT_EQ(GetPresetColorType("ltGray"), 0xD3D3D3u);
  EXPECT_EQ(GetPresetColorType("medBlue"), 0x0000CDu);
  EXPECT_EQ(GetPresetColorType("black"), 0u);
  EXPECT_EQ(GetPresetColorType("Red"), 0u);
  EXPECT_EQ(GetPresetColorType("re"), 0u);
  EXPECT_EQ(GetPresetColorType(nullptr), 0u);
  const struct {
    const char* name;
    uint32_t index;
  } schemes[] = {{"accent1", 1}, {"accent6", 6}, {"bg1", 7}, {"bg2", 8}, {"folHlink", 9}, {"hlink", 10},
                 {"tx1", 11},    {"tx2", 12},    {"lt1", 13}, {"lt2", 14}, {"phClr", 15},   {"dk1", 16},
                 {"dk2", 17},    {"dk3", 1},     {"", 1},     {"TX1", 1}};
  // An unknown scheme name falls back to 1, the index of accent1, and case counts here too.
  for (const auto& s : schemes) EXPECT_EQ(GetSchemeColorType(s.name), s.index) << s.name;
  // The name alone gives grey; the white of the theme's window colour comes from its lastClr.
  EXPECT_EQ(GetSystemColor("window"), 0xCCCCCCu);
}

// Hue, lightness and saturation run on a scale of 240, with red at 0, green at 80 and blue at 160.
// Greys report hue 160 and saturation 0. For 0x00BD814F the largest and smallest channels are 189
// and 79: lightness is 268 * 240 / 510 = 126 and saturation 110 * 240 / 242 = 109.
TEST(DrawingColors, HlsArithmetic) {
  const struct {
    uint32_t color;
    int hue, lightness, saturation;
    uint32_t back;
  } cases[] = {
      {0x000000FF, 0, 120, 240, 0x000000FF},   {0x0000FF00, 80, 120, 240, 0x0000FF00},
      {0x00FF0000, 160, 120, 240, 0x00FF0000}, {0x00000000, 160, 0, 0, 0},
      {0x00FFFFFF, 160, 240, 0, 0x00FFFFFF},   {0x00808080, 160, 120, 0, 0x007F7F7F},
      {0x00BD814F, 142, 126, 109, 0x00BD814F},
  };
  for (const auto& c : cases) {
    int h = -1, l = -1, s = -1;
    ConvertBGRtoHLS(c.color, h, l, s);
    EXPECT_EQ(h, c.hue) << std::hex << c.color;
    EXPECT_EQ(l, c.lightness) << std::hex << c.color;
    EXPECT_EQ(s, c.saturation) << std::hex << c.color;
    uint32_t back = 0xDEADBEEF;
    // The way back truncates: for 0x808080, 120 * 255 / 240 is 127.5 and becomes 0x7F.
    ConvertHLStoBGR(h, l, s, back);
    EXPECT_EQ(back, c.back) << std::hex << c.color;
  }
  EXPECT_EQ(HueToRGB(0, 240, -10), 0);  // 230 after wrapping
  // On the rising edge, below 40, the value is 240 * 20 / 40 = 120; from there to 120 it stays at
  // the maximum.
  EXPECT_EQ(HueToRGB(0, 240, 20), 120);
  EXPECT_EQ(HueToRGB(0, 240, 100), 240);
  // The falling edge mirrors it: 240 * (160 - 140) / 40 = 120, and past 160 the minimum stands.
  EXPECT_EQ(HueToRGB(0, 240, 140), 120);
  EXPECT_EQ(HueToRGB(0, 240, 200), 0);
}
