/*
 * Checks the colour matching, the format objects and the converters that fill them from small
 * property records. A converter called with false fills a format from one record; called again
 * with true on the same format, it merges a second record and marks differing attributes as
 * indeterminate, so the merge tests depend on the order of their calls. Revisions and paragraph
 * marks are checked at the end.
 */
#include <gtest/gtest.h>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/DSectionFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/format/ParagraphMarks.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/store/format/WdColors.h"

namespace lettrino {
namespace {

// Accepts istd 0 to 49 and adds 1000, so a test can tell an index that went through the provider
// (1003) from a bare istd (3).
class FakeStyles : public IStyleInfoProvider {
 public:
  int GetStyleIndexFromIstd(unsigned istd, unsigned* index) override {
    if (istd >= 50) return 0;
    *index = istd + 1000;
    return 1;
  }
  unsigned GetIstdFromStyleIndex(unsigned index) override { return index - 1000; }
};

TEST(WdColors, IndexTableAndNearestColour) {
  EXPECT_EQ(0xFFFFFFu, WdColorIdx2RGB(0));
  EXPECT_EQ(0x0000FFu, WdColorIdx2RGB(2));
  EXPECT_EQ(0xC0C0C0u, WdColorIdx2RGB(16));
  EXPECT_EQ(0u, WdColorIdx2RGB(17));
  // 0xF0F0F0 is 45 from white and 144 from 0xC0C0C0, so it becomes 8; 0xC8C8C8 is 24 from that
  // grey, so it becomes 16; 0x7F0000 is 1 from 0x800000, so it becomes 13.
  const struct {
    uint32_t colour;
    unsigned ico;
  } cases[] = {{0xFFFFFF, 8}, {0xF0F0F0, 8}, {0xC8C8C8, 16}, {0x000001, 1}, {0xFF0000, 6},
               {0x000000, 1}, {0x7F0000, 13}, {0x00FF00, 4}, {0xFFFF00, 7}};
  for (const auto& c : cases) EXPECT_EQ(c.ico, RGB2WdColorIdx(c.colour)) << std::hex << c.colour;
  for (unsigned ico = 1; ico <= 16; ++ico) {
    if (ico == 8) continue;  // white is ico 8, the first white
    EXPECT_EQ(ico, RGB2WdColorIdx(WdColorIdx2RGB(ico)));
  }
  EXPECT_EQ(45 + 0, RGBdelta(0xF0F0F0, 0xFFFFFF));
  // Each byte differs by 55, above the limit of 32, so 256 is added once: 421.
  EXPECT_EQ(3 * 55 + 256, RGBdelta(0xC8C8C8, 0xFFFFFF));
}

TEST(FormatMasks, ChangeClearsIndeterminate) {
  DParaFormat p;
  p.SetAttributeIndeterminate(0, true);
  p.SetAttributeChange(0, true);
  EXPECT_TRUE(p.GetAttributeChange(0));
  EXPECT_FALSE(p.GetAttributeIndeterminate(0));
  // Attribute 10 maps to bit 11, so a flag is not simply 1 shifted by the attribute number; 13 has
  // no flag and gives 0.
  EXPECT_EQ(0x0800u, DParaFormat::AttributeToFlag(10));
  EXPECT_EQ(0u, DParaFormat::AttributeToFlag(13));
  DCharFormat c;
  c.SetAttributeChange(DCharFormat::kSubscript, true);
  EXPECT_TRUE(c.GetAttributeChange(DCharFormat::kSuperscript));
  EXPECT_EQ(0u, DCharFormat::AttributeToFlag(15));
  DSectionFormat s;
  s.SetAttributeChange(DSectionFormat::kPageHeight, true);
  EXPECT_EQ(2u, s.changeMask);
}

TEST(FormatConverters, ParagraphFill) {
  // The first row has a hanging indent: the left indent becomes 720 - 360 = 360 and the first line
  // indent 0. Line spacing with mult 0 is exact when negative (-300 gives 300) and a minimum when
  // positive; with mult 1 neither flag is set.
  const struct {
    int32_t dxaLeft, dxaLeft1;
    int16_t dyaLine, mult;
    int32_t left, first, hanging;
    uint32_t spacing;
    bool exactly, atLeast;
  } cases[] = {{720, -360, -300, 0, 360, 0, 360, 300, true, false},
               {720, 360, 240, 1, 720, 360, 0, 240, false, false},
               {0, 0, 360, 0, 0, 0, 0, 360, false, true}};
  for (const auto& c : cases) {
    wdSmallPAP pap;
    pap.dxaLeft = c.dxaLeft;
    pap.dxaLeft1 = c.dxaLeft1;
    pap.dyaLine = c.dyaLine;
    pap.fMultLinespace = c.mult;
    DParaFormat f;
    ASSERT_EQ(NO_ERROR, ConvertPapToParaFormat(&pap, &f, false, nullptr));
    EXPECT_EQ(c.left, f.leftIndent);
    EXPECT_EQ(c.first, f.firstLineIndent);
    EXPECT_EQ(c.hanging, f.hangingIndent);
    EXPECT_EQ(c.spacing, f.lineSpacing);
    EXPECT_EQ(c.exactly, f.lineSpacingExactly != 0);
    EXPECT_EQ(c.atLeast, f.lineSpacingAtLeast != 0);
    EXPECT_EQ(DParaFormat::kNoStyle, f.styleIndex);
  }
}

TEST(FormatConverters, ParagraphMergeMarksDifferences) {
  FakeStyles styles;
  wdSmallPAP a, b;
  a.istd = 3;
  b.istd = 3;
  b.dxaLeft1 = 200;
  b.ilfo = 2;
  DParaFormat f;
  ConvertPapToParaFormat(&a, &f, false, &styles);
  EXPECT_EQ(1003, f.styleIndex);
  ConvertPapToParaFormat(&b, &f, true, &styles);
  // One differing dxaLeft1 marks both indents, since its sign decides which of them it feeds; a
  // differing ilfo marks the level along with the list.
  EXPECT_TRUE(f.GetAttributeIndeterminate(DParaFormat::kFirstLineIndent));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DParaFormat::kHangingIndent));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DParaFormat::kList));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DParaFormat::kListLevel));
  EXPECT_FALSE(f.GetAttributeIndeterminate(DParaFormat::kAlignment));
  EXPECT_EQ(1003, f.styleIndex);
  b.istd = 4;
  ConvertPapToParaFormat(&b, &f, true, &styles);
  EXPECT_EQ(DParaFormat::kNoStyle, f.styleIndex);
  EXPECT_EQ(DParaFormat::kNoStyle, f.istd);
}

TEST(FormatConverters, CharacterFillAndMerge) {
  FakeStyles styles;
  wdSmallCHP chp;
  chp.flags = kChpBold | kChpCaps;
  chp.flags2 = kChpDStrike;
  // The low byte holds the vertical position, the high byte the ico of the colour: 6 gives
  // 0xFF0000.
  chp.issIco = 2 | (6 << 8);
  chp.icoHighlight = 7 | 0x20;
  // Shading packs the foreground ico from bit 0, the background ico from bit 5 and the pattern
  // from bit 10.
  chp.shd80 = 3 | (4 << 5) | (2 << 10);
  chp.kul = 1;
  chp.hps = 28;
  chp.istd = 12;
  DCharFormat f;
  ASSERT_EQ(NO_ERROR, ConvertChpToCharFormat(&chp, &f, false, &styles));
  EXPECT_EQ(1, f.bold);
  EXPECT_EQ(1, f.allCaps);
  EXPECT_EQ(1, f.doubleStrike);
  EXPECT_EQ(2, f.verticalPosition);
  EXPECT_EQ(0xFF0000u, f.colour);
  EXPECT_EQ(0xFFFF00u, f.highlight);
  EXPECT_EQ(0x00FFFFu, f.shadeForeground);
  EXPECT_EQ(0x00FF00u, f.shadeBackground);
  EXPECT_EQ(2, f.shadePattern);
  EXPECT_EQ(28u, f.size);
  EXPECT_EQ(1012, f.styleIndex);
  EXPECT_EQ(0u, f.changeMask);

  wdSmallCHP other = chp;
  other.flags = kChpCaps;
  other.cv = 0x123456;
  other.icoHighlight = 0;
  ASSERT_EQ(NO_ERROR, ConvertChpToCharFormat(&other, &f, true, &styles));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DCharFormat::kBold));
  // An indeterminate value is reset too, so 0 here does not mean that the text is not bold; the
  // mask must be read first.
  EXPECT_EQ(0, f.bold);
  EXPECT_FALSE(f.GetAttributeIndeterminate(DCharFormat::kAllCaps));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DCharFormat::kColour));
  EXPECT_TRUE(f.GetAttributeIndeterminate(DCharFormat::kBackground));
  EXPECT_FALSE(f.GetAttributeIndeterminate(DCharFormat::kSize));
  EXPECT_EQ(1012, f.styleIndex);

  wdSmallCHP plain;
  DCharFormat none;
  ConvertChpToCharFormat(&plain, &none, false, nullptr);
  EXPECT_EQ(DCharFormat::kNoColour, none.highlight);
  EXPECT_EQ(DCharFormat::kNoColour, none.shadeBackground);
  EXPECT_EQ(0u, none.shadeForeground);
}

TEST(FormatObjects, CopyApplyAndBackgrounds) {
  DCharFormat a, b;
  a.fontName.SetString("Old", 3, VString::kEncodingWindows1252);
  b.fontName.SetString("New", 3, VString::kEncodingWindows1252);
  b.bold = 1;
  a.Copy(b);
  // Copy takes the font name only when the source marks it as changed, while bold is copied
  // without a mark.
  EXPECT_STREQ("Old", a.fontName.GetNarrowStringPointer());
  EXPECT_EQ(1, a.bold);
  b.SetAttributeChange(DCharFormat::kFontName, true);
  a.Copy(b);
  EXPECT_STREQ("New", a.fontName.GetNarrowStringPointer());
  bool equal = false;
  ASSERT_EQ(NO_ERROR, a.IsEqual(b, &equal));
  EXPECT_TRUE(equal);

  DCharFormat target, source;
  source.verticalPosition = 2;
  source.italic = 1;
  source.styleIndex = 5;
  source.SetSimpleTextBackground(0x00FF00);
  // Italic and style were assigned without a change mark; applying finds them by their values and
  // marks them in the target, while the untouched bold stays unmarked.
  target.ApplyChangedAttributes(source);
  EXPECT_TRUE(target.GetAttributeChange(DCharFormat::kSubscript));
  EXPECT_TRUE(target.GetAttributeChange(DCharFormat::kItalic));
  EXPECT_TRUE(target.GetAttributeChange(DCharFormat::kBackground));
  EXPECT_TRUE(target.GetAttributeChange(DCharFormat::kStyle));
  EXPECT_FALSE(target.GetAttributeChange(DCharFormat::kBold));
  EXPECT_EQ(0x00FF00u, target.GetSimpleTextBackground());

  DCharFormat shaded;
  uint32_t fore = 0x0000FF, back = 0x00FF00;
  uint16_t solid = 1, clear = 0;
  shaded.SetAdvancedTextBackground(nullptr, &fore, &back, &solid);
  EXPECT_EQ(0x0000FFu, shaded.GetSimpleTextBackground());
  // The null pointers keep the colours of the call before; only the pattern changes, from solid,
  // which shows the foreground, to clear, which shows the background.
  shaded.SetAdvancedTextBackground(nullptr, nullptr, nullptr, &clear);
  EXPECT_EQ(0x00FF00u, shaded.GetSimpleTextBackground());

  DParaFormat p, q;
  q.SetLineSpacing(300, true, true);
  EXPECT_EQ(0, q.lineSpacingAtLeast);
  q.istd = 0x7FFF7FFF;
  p.ApplyChangedAttributes(q);
  EXPECT_TRUE(p.GetAttributeChange(DParaFormat::kLineSpacing));
  EXPECT_FALSE(p.GetAttributeChange(DParaFormat::kIstd));
}

TEST(FormatObjects, SectionsRevisionsAndMarks) {
  wdSmallSEP sep;
  sep.xaPage = 16838;
  DSectionFormat s;
  ConvertSepToSectionFormat(&sep, &s, false);
  EXPECT_EQ(16838, s.pageWidth);
  sep.yaPage = 100;
  ConvertSepToSectionFormat(&sep, &s, true);
  EXPECT_TRUE(s.GetAttributeIndeterminate(DSectionFormat::kPageHeight));
  EXPECT_FALSE(s.GetAttributeIndeterminate(DSectionFormat::kPageWidth));

  Revision r;
  // Minute from bit 0, hour from bit 6, day from bit 11, month from bit 16 and years since 1900
  // from bit 20: 1900 + 124 = 2024.
  r.SetDate(5u | (14u << 6) | (3u << 11) | (7u << 16) | (124u << 20));
  EXPECT_EQ(5, r.minute);
  EXPECT_EQ(14, r.hour);
  EXPECT_EQ(3, r.day);
  EXPECT_EQ(7, r.month);
  EXPECT_EQ(2024, r.year);
  r.authorName.SetString("Ann", 3, VString::kEncodingWindows1252);
  Revision copy;
  ASSERT_EQ(NO_ERROR, CopyRevision(r, &copy));
  EXPECT_EQ(2024, copy.year);
  EXPECT_STREQ("Ann", copy.authorName.GetNarrowStringPointer());
  EXPECT_EQ(generalErrInvalidParameter, CopyRevision(r, nullptr));
  ASSERT_EQ(NO_ERROR, ClearRevision(&copy));
  EXPECT_EQ(-1, copy.authorIndex);
  EXPECT_EQ(0, copy.year);

  VString text;
  GetEop(&text, false);
  EXPECT_TRUE(IsEop(&text));
  // A second argument of 1 gives character 7, which is no paragraph end; 2 gives a mark that IsEop
  // accepts.
  GetEoc(&text, 1, true);
  EXPECT_EQ(7, text.GetUCharAt(0));
  EXPECT_FALSE(IsEop(&text));
  GetEoc(&text, 2, true);
  EXPECT_TRUE(IsEop(&text));
  // No assertion follows: the check is that a null destination returns without a crash.
  GetEop(nullptr, true);
}

}  // namespace
}  // namespace lettrino
