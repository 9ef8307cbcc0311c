// Paragraph and run properties into the format records: only what the XML gives, with its flags.
#include <gtest/gtest.h>

#include <string>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"

namespace {

using namespace lanternarium;
using drawingml_test::DrawingBench;

// Reads a:pPr, a:rPr and the levels of a style sheet into paragraph and character records and
// checks both the values and the flag bits that say which of them the XML gave. Lengths come as
// EMU and are converted to 576ths of an inch, 1587.5 EMU each, so 342900 gives 216. Paragraph
// cases go through a helper with new records, while run cases load the part themselves, because
// they need a starting style or several reads from one part. A reader adds to the record it is
// given, so a record used again has to be reset first.
std::string TextSnippet(const std::string& body) { return "<p:txBody xmlns:a=\"a\">" + body + "</p:txBody>"; }

struct ParaResult {
  PowerPointParaFormat para{};
  PowerPointCharFormat chars{};
  BrmResult result = 0;
};

ParaResult ReadParagraph(DrawingBench& bench, const std::string& xml) {
  ParaResult out;
  auto part = bench.Load<DXmlCommonPart>(TextSnippet(xml));
  if (part == nullptr) return out;
  DXMLTokenizerItem item{};
  if (!part->At("a:pPr", &item)) return out;
  out.result = part->ParseParagraphProperties(&item, "a:pPr", &out.para, &out.chars);
  // A reader ends on the closing tag, or on the tag itself when it is empty, so that Next then
  // goes on to what follows.
  EXPECT_TRUE(item.type == xmlItemEndTag || item.type == xmlItemEmptyElementTag) << xml;
  return out;
}

}  // namespace

TEST(DrawingText, IndentsAndBulletedDefaults) {
  const struct {
    const char* xml;
    // indent is the position of the first line: the margin plus a negative indent attribute, while
    // a positive one adds nothing. 342900 with -342900 gives 216 - 216 = 0, and 342900 with 228600
    // stays at 216. Negative results wrap in the unsigned field, hence the casts.
    uint16_t margin, indent;
    // A bullet fills in whichever attribute is absent, 347663 for the margin and -342900 for the
    // indent: (347663 - 342900) / 1587.5 gives 3.
    int32_t marginEmu, indentEmu;
    // Either attribute alone sets both bits of 0x3000, and a bullet sets them through its defaults
    // together with 0x3.
    uint32_t flags;
  } cases[] = {
      {"<a:pPr marL=\"342900\" indent=\"-342900\"><a:buChar char=\"&#8226;\"/></a:pPr>", 216, 0, 342900, -342900,
       0x3003},
      {"<a:pPr marL=\"342900\" indent=\"228600\"><a:buChar char=\"-\"/></a:pPr>", 216, 216, 342900, 228600, 0x3003},
      {"<a:pPr><a:buChar char=\"&#8226;\"/></a:pPr>", 219, 3, 347663, -342900, 0x3003},
      {"<a:pPr marL=\"0\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>", 0, static_cast<uint16_t>(-216), 0, -342900,
       0x3003},
      {"<a:pPr marL=\"457200\"/>", 288, 288, 457200, 0, 0x3000},
      {"<a:pPr indent=\"-228600\"/>", 0, static_cast<uint16_t>(-144), 0, -228600, 0x3000},
      {"<a:pPr/>", 0, 0, 0, 0, 0},
      {"<a:pPr><a:buNone/></a:pPr>", 0, 0, 0, 0, 0},
  };
  DrawingBench bench;
  for (const auto& c : cases) {
    const ParaResult read = ReadParagraph(bench, c.xml);
    EXPECT_EQ(read.result, NO_ERROR) << c.xml;
    EXPECT_EQ(read.para.flags & 0x3003, c.flags) << c.xml;
    EXPECT_EQ(read.para.leftMargin, c.margin) << c.xml;
    EXPECT_EQ(read.para.indent, c.indent) << c.xml;
    EXPECT_EQ(read.para.leftMarginEmu, c.marginEmu) << c.xml;
    EXPECT_EQ(read.para.indentEmu, c.indentEmu) << c.xml;
  }
}

TEST(DrawingText, BulletsNumbersSpacingAndAlignment) {
  DrawingBench bench;
  ParaResult read = ReadParagraph(bench,
                                  "<a:pPr algn=\"ctr\" defTabSz=\"914400\" lvl=\"1\"><a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc>"
                                  "<a:spcBef><a:spcPts val=\"600\"/></a:spcBef><a:spcAft><a:spcPct val=\"0\"/></a:spcAft>"
                                  "<a:buClr><a:srgbClr val=\"FF0000\"/></a:buClr><a:buSzPct val=\"75000\"/>"
                                  "<a:buFont typeface=\"Wingdings\" pitchFamily=\"2\" charset=\"2\"/>"
                                  "<a:buAutoNum type=\"romanUcPeriod\" startAt=\"3\"/><a:tabLst><a:tab pos=\"1\"/></a:tabLst>"
                                  "<a:defRPr sz=\"1800\" b=\"1\"/></a:pPr>");
  ASSERT_EQ(read.result, NO_ERROR);
  EXPECT_EQ(read.para.alignment, 1);
  EXPECT_EQ(read.para.defaultTabSize, 576);
  EXPECT_EQ(read.para.lineSpacing, 90);
  // Positive spacing is a percentage, negative an absolute distance at 8 units to the point: 600
  // is 6 points and gives -48.
  EXPECT_EQ(read.para.spaceBefore, -48);
  EXPECT_EQ(read.para.spaceAfter, 0);
  EXPECT_EQ(read.para.bulletColor, 0x000000FFu);
  EXPECT_EQ(read.para.bulletSize, 75);
  EXPECT_EQ(read.para.bulletFont, 1);  // after Arial
  EXPECT_EQ(read.para.bulletFlags, 1);
  EXPECT_EQ(read.para.bulletChar, 0x2022);
  // Start number in the upper half, scheme in the second byte; in the low byte 0x1 stands for
  // automatic numbering and 0x2 for a start that was taken.
  EXPECT_EQ(read.para.autoNumber, 0x00030703u);
  EXPECT_EQ(read.para.flags, 0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x20u | 0x200u | 0x400u | 0x800u | 0x3000u | 0x4000u);
  EXPECT_EQ(read.chars.size, 18);
  EXPECT_EQ(read.chars.style, kStyleBold);
  char name[17];
  DXmlCommonPart::GetNumberType(&read.para, name);
  EXPECT_STREQ(name, "romanUcPeriod");

  const struct {
    const char* xml;
    // Starts of 0 and 40000 are dropped together with the 0x2 bit, while 32767 is still taken.
    uint32_t autoNumber;
    uint16_t bulletSize;
    uint16_t alignment;
  } cases[] = {
      {"<a:pPr><a:buAutoNum type=\"alphaLcPeriod\" startAt=\"0\"/></a:pPr>", 0x00000001, 0, 0},
      {"<a:pPr><a:buAutoNum type=\"arabicPlain\" startAt=\"40000\"/></a:pPr>", 0x00000D01, 0, 0},
      {"<a:pPr><a:buAutoNum type=\"hebrew2Minus\" startAt=\"32767\"/></a:pPr>", 0x7FFF1003, 0, 0},
      {"<a:pPr algn=\"r\"><a:buSzPts val=\"1400\"/></a:pPr>", 0, static_cast<uint16_t>(-112), 2},
      {"<a:pPr algn=\"just\"/>", 0, 0, 0},
  };
  for (const auto& c : cases) {
    read = ReadParagraph(bench, c.xml);
    EXPECT_EQ(read.para.autoNumber, c.autoNumber) << c.xml;
    EXPECT_EQ(read.para.bulletSize, c.bulletSize) << c.xml;
    EXPECT_EQ(read.para.alignment, c.alignment) << c.xml;
  }
  PowerPointParaFormat unknown{};
  unknown.autoNumber = 16 << 8;
  DXmlCommonPart::GetNumberType(&unknown, name);
  EXPECT_STREQ(name, "arabicPeriod");
  // A bullet character that is no UTF-8 is damaged XML; what was read before stays.
  read = ReadParagraph(bench, "<a:pPr algn=\"r\"><a:buChar char=\"\xC3\"/></a:pPr>");
  EXPECT_EQ(read.result, ssdmErrInvalidXml);
  EXPECT_EQ(read.para.alignment, 2);
  EXPECT_EQ(read.para.flags & 0x1u, 0u);
  // A bullet turned off clears its flag.
  read = ReadParagraph(bench, "<a:pPr><a:buChar char=\"o\"/><a:buNone/></a:pPr>");
  EXPECT_EQ(read.para.bulletFlags, 0);
  EXPECT_EQ(read.para.flags & 0x1u, 0u);
  // The character outlives a:buNone, so it counts only while the bullet flag is set.
  EXPECT_EQ(read.para.bulletChar, 'o');
}

TEST(DrawingText, RunPropertiesSetAndClearTheirBits) {
  const struct {
    const char* xml;
    // Preset so that the cases show both directions: an attribute sets or clears its own bit and
    // leaves the others, and lang alone changes nothing.
    uint32_t startStyle;
    uint32_t style;
    // 0x1 says that a style attribute was given, even one that only clears; 0x2 is the size. The
    // font reference +mn-lt sets no flag here.
    uint32_t flags;
    // Hundredths of a point cut to whole points: 1050 gives 10.
    uint16_t size;
  } cases[] = {
      {"<a:rPr b=\"1\" sz=\"2400\"><a:latin typeface=\"+mn-lt\"/></a:rPr>", 0, 0x1, 0x3, 24},
      {"<a:rPr u=\"sng\"/>", 0, 0x4, 0x1, 0},
      {"<a:rPr u=\"none\"/>", 0x4, 0, 0x1, 0},
      {"<a:rPr b=\"0\" i=\"true\"/>", 0x1, 0x2, 0x1, 0},
      {"<a:rPr b=\"false\" i=\"0\" u=\"none\"/>", 0x7, 0, 0x1, 0},
      {"<a:rPr lang=\"en-US\"/>", 0x3, 0x3, 0, 0},
      {"<a:rPr sz=\"1050\"/>", 0, 0, 0x2, 10},
  };
  DrawingBench bench;
  for (const auto& c : cases) {
    auto part = bench.Load<DXmlCommonPart>(TextSnippet(c.xml));
    ASSERT_NE(part, nullptr);
    DXMLTokenizerItem item{};
    ASSERT_TRUE(part->At("a:rPr", &item));
    PowerPointCharFormat chars{};
    chars.style = c.startStyle;
    EXPECT_EQ(part->ParseCharacterProperties(&item, "a:rPr", &chars), NO_ERROR) << c.xml;
    EXPECT_EQ(chars.style, c.style) << c.xml;
    EXPECT_EQ(chars.flags, c.flags) << c.xml;
    EXPECT_EQ(chars.size, c.size) << c.xml;
  }
}

TEST(DrawingText, RunFontsAndColoursShareThePackageTables) {
  DrawingBench bench;
  auto theme = bench.Load<DXmlThemePart>(drawingml_test::kTheme);
  auto part = bench.Load<DXmlCommonPart>(TextSnippet(
      "<a:rPr><a:solidFill><a:schemeClr val=\"tx2\"/></a:solidFill><a:latin typeface=\"Calibri\"/>"
      "<a:ea typeface=\"MS Gothic\"/><a:hlinkClick r:id=\"x\"><a:extLst/></a:hlinkClick></a:rPr>"
      "<a:rPr><a:latin typeface=\"Calibri\" charset=\"0\"/></a:rPr><a:rPr><a:latin typeface=\"calibri\"/></a:rPr>"));
  ASSERT_TRUE(theme && part);
  ASSERT_EQ(theme->Parse(), NO_ERROR);  // registers Calibri Light (1) and Calibri (2)
  part->SetTheme(theme.get());
  // tx2 reaches the theme's dk2 through this entry; the colour 1F497D is expected below as the
  // word 0x007D491F.
  part->GetColorMap()[kSchemeTx2] = kSchemeDk2;
  DXMLTokenizerItem item{};
  ASSERT_TRUE(part->At("a:rPr", &item));
  uint16_t fonts[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // No search here: the next tag has to be the following a:rPr, which holds only when the
      // reader has passed over the hyperlink and its children.
      ASSERT_TRUE(part->Next(&item));
    }
    PowerPointCharFormat chars{};
    ASSERT_EQ(part->ParseCharacterProperties(&item, "a:rPr", &chars), NO_ERROR);
    EXPECT_EQ(chars.flags & kCharFont, kCharFont);
    fonts[k] = chars.font;
    if (k == 0) {
      EXPECT_EQ(chars.flags & kCharColor, kCharColor);
      EXPECT_EQ(chars.color, 0x007D491Fu);
    }
  }
  EXPECT_EQ(fonts[0], 2);
  EXPECT_EQ(fonts[1], 2);
  EXPECT_EQ(fonts[2], 3);
  // Arial, the theme's two and calibri, which differs by case. MS Gothic from a:ea is not
  // registered.
  EXPECT_EQ(bench.fonts.GetCount(), 4u);
}

TEST(DrawingText, StyleSheetLevelsWrittenEitherWay) {
  const char* xml =
      "<p:txStyles xmlns:a=\"a\"><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"/></a:lvl1pPr>"
      "</p:titleStyle><p:bodyStyle><a:lvl1pPr marL=\"228600\" indent=\"-228600\"/>"
      "<a:lvl2pPr algn=\"r\"><a:defRPr sz=\"2000\"/></a:lvl2pPr><a:lvl9pPr algn=\"ctr\"/></p:bodyStyle></p:txStyles>";
  DrawingBench bench;
  auto part = bench.Load<DXmlCommonPart>(xml);
  ASSERT_NE(part, nullptr);
  const std::string text = xml;
  // ParseStyleSheet takes the byte offset of the section's opening tag and starts from there at
  // each call, so level 2 can be read after level 8 from the same part.
  const uint32_t title = static_cast<uint32_t>(text.find("<p:titleStyle>"));
  const uint32_t body = static_cast<uint32_t>(text.find("<p:bodyStyle>"));
  PowerPointParaFormat para{};
  PowerPointCharFormat chars{};
  ASSERT_EQ(part->ParseStyleSheet(0, title, "p:titleStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.alignment, 1);
  EXPECT_EQ(chars.size, 44);
  para = {};
  chars = {};
  ASSERT_EQ(part->ParseStyleSheet(0, body, "p:bodyStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.leftMargin, 144);
  EXPECT_EQ(para.indent, 0);
  EXPECT_EQ(para.flags, 0x3000u);
  para = {};
  chars = {};
  ASSERT_EQ(part->ParseStyleSheet(1, body, "p:bodyStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.alignment, 2);
  EXPECT_EQ(chars.size, 20);
  para = {};
  ASSERT_EQ(part->ParseStyleSheet(8, body, "p:bodyStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.alignment, 1);
  para = {};
  // Levels count from 0, so 8 is a:lvl9pPr. Level 9 has no element at all and level 2 is not in
  // this sheet: both succeed and leave the record as it was.
  ASSERT_EQ(part->ParseStyleSheet(9, body, "p:bodyStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.flags, 0u);
  ASSERT_EQ(part->ParseStyleSheet(2, body, "p:bodyStyle", &para, &chars), NO_ERROR);
  EXPECT_EQ(para.flags, 0u);
}
