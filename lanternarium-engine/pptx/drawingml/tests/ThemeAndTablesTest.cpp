// The theme part, the table-style part and the package's font and picture tables.
#include <gtest/gtest.h>

#include <string>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"

namespace {

using namespace lanternarium;
using drawingml_test::DrawingBench;
using drawingml_test::kTheme;
using drawingml_test::NewRenderData;
using drawingml_test::PropOf;

// Checks what the theme and table-style readers keep after Parse and how the font and picture
// tables hand out ids. A theme answers with finished colour words, font ids and the offsets of its
// style lists, and a line reference picks one entry of such a list. Table styles stay unresolved
// instead: a region holds scheme indices and transforms, not final colours. Themes loaded from one
// bench register fonts in the same table, so ids run on from part to part. A fault gives a code,
// but what was read before it can still be asked for.
constexpr int kRefLineColor = 0x01C0, kRefLineWidth = 0x01CB, kRefLineBooleans = 0x01FF;

// Each 16-bit unit is narrowed to a char, which suits only the ASCII names used here. An id that
// is not in the table gives a question mark.
std::string Name(DXmlFontTable& fonts, uint32_t id) {
  const uint16_t* name = nullptr;
  uint32_t length = 0;
  if (fonts.GetFont(id, &name, &length, nullptr, nullptr, nullptr) != NO_ERROR) return "?";
  return std::string(name, name + length);
}

}  // namespace

TEST(DrawingTheme, SchemeColoursFontsAndStyleLists) {
  DrawingBench bench;
  auto theme = bench.Load<DXmlThemePart>(kTheme);
  ASSERT_NE(theme, nullptr);
  ASSERT_EQ(theme->Parse(), NO_ERROR);
  // Words with red in the low byte: 0xBD814F is the colour 4F81BD. Entries 7 and 8 repeat 13 and
  // 14, and 16 and 17 repeat 11 and 12.
  const uint32_t expected[18] = {0xCCCCCC, 0xBD814F, 0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x00A5FF,
                                 0xFFFFFF, 0xE1ECEE, 0x800080, 0xFF0000, 0x000000, 0x7D491F, 0xFFFFFF,
                                 0xE1ECEE, 0xCCCCCC, 0x000000, 0x7D491F};
  for (uint32_t index = 0; index < 18; ++index) EXPECT_EQ(theme->GetSchemeColor(index), expected[index]) << index;
  EXPECT_EQ(theme->GetSchemeColor(18), 0xCCCCCCu);
  EXPECT_EQ(theme->GetSchemeColor(0xFFFFFFFF), 0xCCCCCCu);
  EXPECT_EQ(Name(bench.fonts, theme->GetMajorFont()), "Calibri Light");
  EXPECT_EQ(Name(bench.fonts, theme->GetMinorFont()), "Calibri");
  const std::string text = kTheme;
  // Offsets count from the start of the part to the bracket of the opening tag, which is what find
  // returns.
  EXPECT_EQ(theme->GetFillStyles(), text.find("<a:fillStyleLst>"));
  EXPECT_EQ(theme->GetLineStyles(), text.find("<a:lnStyleLst>"));
  EXPECT_EQ(theme->GetEffectStyles(), text.find("<a:effectStyleLst>"));
  EXPECT_EQ(theme->GetBackgroundFillStyles(), text.find("<a:bgFillStyleLst>"));

  // Line references: the n-th line of the list, phClr black through the theme itself.
  const struct {
    // Counts from 1. 0 means no line, and 4 lies past the three lines of the list; both succeed
    // without turning the line on.
    uint32_t index;
    bool on;
    uint32_t width;
    uint32_t color;
  } refs[] = {{0, false, 0, 0xABCDEF}, {1, true, 6350, 0}, {2, true, 12700, 0x0000FF00},
              {3, true, 19050, 0xABCDEF}, {4, false, 0, 0xABCDEF}};
  for (const auto& r : refs) {
    ShapeRenderData render = NewRenderData();
    // A marker colour: the first line really sets 0, while the third sets a width and leaves the
    // colour alone.
    render.props[GetPropIndex(kRefLineColor)].value = 0xABCDEF;
    ASSERT_EQ(theme->ProcessLineRef(r.index, &render), NO_ERROR) << r.index;
    EXPECT_EQ((PropOf(render, kRefLineBooleans).value & 0x00080008u) == 0x00080008u, r.on) << r.index;
    EXPECT_EQ(PropOf(render, kRefLineWidth).value, r.width) << r.index;
    EXPECT_EQ(PropOf(render, kRefLineColor).value, r.color) << r.index;
  }
}

TEST(DrawingTheme, OverridesPlusFontsAndDamagedParts) {
  DrawingBench bench;
  // An override has its own root element with the colour scheme directly inside, without
  // a:themeElements.
  auto override = bench.Load<DXmlThemePart>(
      "<?xml version=\"1.0\"?><a:themeOverride xmlns:a=\"a\"><a:clrScheme name=\"x\">"
      "<a:dk1><a:srgbClr val=\"102030\"/></a:dk1><a:accent1><a:schemeClr val=\"dk1\"/></a:accent1>"
      "<a:folHlink><a:sysClr val=\"x\" lastClr=\"0A0B0C\"/></a:folHlink></a:clrScheme></a:themeOverride>");
  ASSERT_NE(override, nullptr);
  ASSERT_EQ(override->Parse(), NO_ERROR);
  EXPECT_EQ(override->GetSchemeColor(kSchemeDk1), 0x302010u);
  EXPECT_EQ(override->GetSchemeColor(kSchemeAccent1), 0u);  // a scheme colour leaves the slot 0
  // A system colour is taken from lastClr, not from its name in val.
  EXPECT_EQ(override->GetSchemeColor(kSchemeFolHlink), 0x0C0B0Au);
  EXPECT_EQ(override->GetMajorFont(), 0u);
  EXPECT_EQ(override->GetLineStyles(), DXmlCommonPart::kUnset);
  ShapeRenderData render = NewRenderData();
  EXPECT_EQ(override->ProcessLineRef(1, &render), NO_ERROR);
  // Without a list of line styles the reference succeeds and the upper half stays 0, so the line
  // is neither turned on nor off.
  EXPECT_EQ(PropOf(render, kRefLineBooleans).value, 0x1Eu);

  auto references = bench.Load<DXmlThemePart>(
      "<a:theme><a:themeElements><a:fontScheme><a:majorFont><a:latin typeface=\"+mj-lt\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Aptos\"></a:latin></a:minorFont></a:fontScheme></a:themeElements></a:theme>");
  ASSERT_EQ(references->Parse(), NO_ERROR);
  // A reference in place of a font name gives kUnset, whereas the part above, without a font
  // scheme, gives 0.
  EXPECT_EQ(references->GetMajorFont(), DXmlCommonPart::kUnset);
  EXPECT_EQ(Name(bench.fonts, references->GetMinorFont()), "Aptos");

  // A wrong or absent root is not recognised as a theme; a fault behind a valid root, such as a
  // missing end tag or an unclosed quote, is invalid XML.
  const struct {
    const char* xml;
    BrmResult result;
  } damaged[] = {
      {"<a:notATheme/>", ssdmErrFileNotRecognized},
      {"", ssdmErrFileNotRecognized},
      {"<a:theme><a:themeElements><a:clrScheme><a:dk1><a:srgbClr val=\"FF0000\"/>", ssdmErrInvalidXml},
      {"<a:theme><a:themeElements><a:clrScheme><a:dk1><a:srgbClr val=\"FF0000/>", ssdmErrInvalidXml},
  };
  for (const auto& d : damaged) {
    auto part = bench.Load<DXmlThemePart>(d.xml);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Parse(), d.result) << d.xml;
  }
  auto cut = bench.Load<DXmlThemePart>("<a:theme><a:themeElements><a:clrScheme><a:lt1><a:srgbClr val=\"00FF00\"/></a:lt1><a:dk1>");
  EXPECT_NE(cut->Parse(), NO_ERROR);
  EXPECT_EQ(cut->GetSchemeColor(kSchemeLt1), 0x00FF00u);  // read before the fault
}

TEST(DrawingTableStyles, RegionsStayUnresolved) {
  DrawingBench bench;
  auto part = bench.Load<DXmlTableStylePart>(
      "<a:tblStyleLst xmlns:a=\"a\" def=\"{X}\">"
      "<a:tblStyle styleId=\"{5940675A-B579-460E-94D1-54222C63F5DA}\" styleName=\"redefined\">"
      "<a:wholeTbl><a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:fill></a:tcStyle></a:wholeTbl>"
      "</a:tblStyle>"
      "<a:tblStyle styleId=\"{A}\" styleName=\"first\"><a:tblBg><a:fillRef idx=\"2\"><a:schemeClr val=\"accent2\"/></a:fillRef></a:tblBg>"
      "<a:wholeTbl><a:tcTxStyle><a:fontRef idx=\"minor\"><a:prstClr val=\"black\"/></a:fontRef>"
      "<a:schemeClr val=\"dk1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:tcTxStyle>"
      "<a:tcStyle><a:tcBdr><a:left><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill></a:ln></a:left>"
      "<a:insideH><a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln></a:insideH>"
      "<a:bottom><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef></a:bottom></a:tcBdr>"
      "<a:fill><a:solidFill><a:schemeClr val=\"lt1\"><a:tint val=\"20000\"/></a:schemeClr></a:solidFill></a:fill></a:tcStyle>"
      "</a:wholeTbl>"
      "<a:firstRow><a:tcTxStyle b=\"on\" i=\"off\"/><a:tcStyle><a:tcBdr><a:top><a:ln><a:solidFill><a:srgbClr val=\"0000FF\"/>"
      "</a:solidFill></a:ln></a:top></a:tcBdr></a:tcStyle><a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"123456\"/>"
      "</a:solidFill></a:fill></a:tcStyle></a:firstRow></a:tblStyle>"
      "<a:tblStyle styleId=\"{A}\" styleName=\"second\"><a:wholeTbl><a:tcTxStyle b=\"on\"/></a:wholeTbl></a:tblStyle>"
      "<a:tblStyle styleId=\"{0123456789-0123456789-0123456789-0123456789}\"><a:band1H/></a:tblStyle>"
      "<a:tblStyle styleName=\"no id\"/></a:tblStyleLst>");
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->Parse(), NO_ERROR);
  // The built-in style, the first {A} and the overlong id. The second definition of the built-in
  // id, the second {A} and the style without an id add nothing.
  EXPECT_EQ(part->GetCount(), 3u);
  const XmlTableStyle* builtIn = nullptr;
  ASSERT_EQ(part->GetStyleFromGuid(DXmlTableStylePart::kBuiltInStyleId, &builtIn), 1);
  EXPECT_EQ(builtIn->Region(kCellWholeTbl).fill.kind, 0u);
  EXPECT_EQ(builtIn->Region(kCellWholeTbl).text.value, kSchemeTx1);
  EXPECT_EQ(builtIn->Region(kCellWholeTbl).bottom.value, kSchemeDk1);
  const XmlTableStyle* style = nullptr;
  ASSERT_EQ(part->GetStyleFromGuid("{A}", &style), 1);
  const XmlTableRegionStyle& whole = style->Region(kCellWholeTbl);
  EXPECT_FALSE(whole.bold);
  EXPECT_EQ(whole.text.kind, 0x04u);
  // From the a:schemeClr; the black inside a:fontRef before it is not taken.
  EXPECT_EQ(whole.text.value, kSchemeDk1);
  EXPECT_EQ(whole.text.transforms.flags, static_cast<uint32_t>(kTransformLumMod));
  // The index and its lumMod are kept apart, and no colour is worked out from them here.
  EXPECT_EQ(whole.text.processedColor, 0u);
  EXPECT_EQ(whole.fill.value, kSchemeLt1);
  EXPECT_EQ(whole.fill.transforms.flags, static_cast<uint32_t>(kTransformTint));
  EXPECT_EQ(whole.left.value, kSchemeLt1);
  EXPECT_EQ(whole.bottom.kind, 0u);  // a line reference is not read
  EXPECT_EQ(whole.right.kind, 0u);
  EXPECT_EQ(style->background.value, 2u);
  const XmlTableRegionStyle& first = style->Region(kCellFirstRow);
  EXPECT_TRUE(first.bold);
  EXPECT_FALSE(first.italic);
  EXPECT_EQ(first.fill.value, 0x563412u);
  EXPECT_EQ(first.top.kind, 0u);  // the second a:tcStyle, with only a fill, clears the borders
  // Region returns a reference into the style's own array, so these compare addresses and pin the
  // slot of each region.
  EXPECT_EQ(&style->Region(kCellFirstRow), &style->regions[6]);
  EXPECT_EQ(&style->Region(kCellNeCell), &style->regions[0]);
  // A cut id names no style: the built-in one answers.
  EXPECT_EQ(part->GetStyleFromGuid("{0123456789-0123456789-0123456789-0123456789}", nullptr), 0);
  // The stored id is cut after 38 characters, the length of a GUID in braces, so only the cut form
  // finds it.
  EXPECT_EQ(part->GetStyleFromGuid("{0123456789-0123456789-0123456789-0123", nullptr), 1);
  // An unknown or null id gets the built-in style and 1 when there is a pointer to fill. Without
  // one, an unknown id gives 0, as {a} shows, whose case differs from {A}.
  ASSERT_EQ(part->GetStyleFromGuid("{B}", &style), 1);
  EXPECT_EQ(style, builtIn);
  ASSERT_EQ(part->GetStyleFromGuid(nullptr, &style), 1);
  EXPECT_EQ(style, builtIn);
  EXPECT_EQ(part->GetStyleFromGuid("{a}", nullptr), 0);
}

TEST(DrawingTableStyles, EmptyAndDamagedParts) {
  DrawingBench bench;
  auto empty = bench.Load<DXmlTableStylePart>("<?xml version=\"1.0\"?>");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Parse(), ssdmErrFileNotRecognized);
  const XmlTableStyle* style = nullptr;
  // The built-in style answers even after a Parse that failed.
  EXPECT_EQ(empty->GetStyleFromGuid("{X}", &style), 1);
  EXPECT_STREQ(style->styleId, DXmlTableStylePart::kBuiltInStyleId);
  auto none = bench.Load<DXmlTableStylePart>("<a:tblStyleLst def=\"{X}\"/>");
  EXPECT_NE(none->Parse(), NO_ERROR);  // an empty list element has no end tag to read to
  auto cut = bench.Load<DXmlTableStylePart>(
      "<a:tblStyleLst><a:tblStyle styleId=\"{C}\"><a:band1H><a:tcTxStyle b=\"on\"/></a:band1H><a:band2H><a:tcStyle>");
  // The cut lies in a:band2H, after a:band1H was complete, and the style being read at that time
  // stays in the list.
  EXPECT_EQ(cut->Parse(), ssdmErrInvalidXml);
  ASSERT_EQ(cut->GetStyleFromGuid("{C}", &style), 1);  // kept with what was read
  EXPECT_TRUE(style->Region(kCellBand1H).bold);
}

TEST(DrawingTables, FontsAndPicturesGetPackageWideIds) {
  DXmlFontTable fonts;
  uint32_t id = 99;
  ASSERT_EQ(fonts.AddFont("Arial", 0, 0, &id), NO_ERROR);
  EXPECT_EQ(id, 0u);
  // 0x22 holds two fields: the low bits are the pitch and the high four the family, both 2 here.
  ASSERT_EQ(fonts.AddFont("Calibri", 0, 0x22, &id), NO_ERROR);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(fonts.AddFont("Calibri", 2, 0, &id), NO_ERROR);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(fonts.AddFont("calibri", 0, 0, &id), NO_ERROR);
  EXPECT_EQ(id, 2u);
  ASSERT_EQ(fonts.AddFont("Arial", 0, 0, &id), NO_ERROR);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(fonts.AddFont("Gill Sans &amp; Co \xC3\xA9", 0, 0, &id), NO_ERROR);
  EXPECT_EQ(id, 3u);
  uint32_t charset = 9, pitch = 9, family = 9, length = 0;
  const uint16_t* name = nullptr;
  ASSERT_EQ(fonts.GetFont(1, &name, &length, &charset, &pitch, &family), NO_ERROR);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name), length), u"Calibri");
  // The first entry stands: adding Calibri again with charset 2 gave the same id and changed
  // nothing.
  EXPECT_EQ(charset, 0u);
  EXPECT_EQ(pitch, 2u);
  EXPECT_EQ(family, 2u);
  ASSERT_EQ(fonts.GetFont(3, &name, &length, nullptr, nullptr, nullptr), NO_ERROR);
  // Names come back decoded: the entity is a plain ampersand and the two bytes C3 A9 are one
  // UTF-16 unit.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name), length), u"Gill Sans & Co \u00e9");
  EXPECT_EQ(fonts.GetFont(4, &name, &length, &charset, &pitch, &family), ssdmErrInvalidFontIndex);
  EXPECT_EQ(pitch, 2u);
  id = 77;
  EXPECT_EQ(fonts.AddFont("\xFF\xFE", 0, 0, &id), ssdmErrInvalidXml);
  // A rejected name sets the id to 0, which is also Arial's, so only the result code tells them
  // apart.
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(fonts.GetCount(), 4u);

  DXmlPicTable pictures;
  ASSERT_EQ(pictures.AddPic("ppt/media/image1.png", &id), NO_ERROR);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(pictures.AddPic("ppt/media/image2.png", &id), NO_ERROR);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(pictures.AddPic("ppt/media/image1.png", &id), NO_ERROR);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(pictures.AddPic("ppt/media/Image1.png", &id), NO_ERROR);
  EXPECT_EQ(id, 2u);
  const char* path = "untouched";
  ASSERT_EQ(pictures.GetPic(0, &path), NO_ERROR);
  EXPECT_STREQ(path, "ppt/media/image1.png");
  // Set again, because the call before filled it; a bad index leaves the pointer as it was.
  path = "untouched";
  EXPECT_EQ(pictures.GetPic(3, &path), ssdmErrInvalidPictureIndex);
  EXPECT_STREQ(path, "untouched");
}
