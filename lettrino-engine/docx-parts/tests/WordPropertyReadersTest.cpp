// The run, paragraph and section property readers over tables of XML fragments, and their value
// parsers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/tests/XmlPropertyTokens.h"
#include "testsupport/GermanLocale.h"

namespace {

using namespace lettrino;
using lettrino::test::XmlText;

// Each known id gets its own index, and neither 7 nor 12 matches the istd that a caller record
// starts with (3 for runs, 2 for paragraphs). An unknown id gives 0, so the "Unknown" style case
// can tell a failed lookup that was still stored from a property that was skipped.
class FakeStyles : public IXmlStyleLookup {
 public:
  uint16_t GetIndexFromId(const char* id) override {
    if (std::strcmp(id, "Heading1") == 0) return 7;
    if (std::strcmp(id, "Strong") == 0) return 12;
    return 0;
  }
};

// The indexes differ per name so that a case shows which of several font attributes won: with
// ascii "Calibri" and hAnsi "Arial", a result of 2 means ascii was used and 1 would mean hAnsi.
class FakeFonts : public IXmlFontLookup {
 public:
  uint16_t GetIndexFromName(const char* name) override {
    if (std::strcmp(name, "Arial") == 0) return 1;
    if (std::strcmp(name, "Calibri") == 0) return 2;
    if (std::strcmp(name, "MS Mincho") == 0) return 3;
    return 9;  // the default font
  }
  // Theme names give 20 or 21, apart from the indexes for plain names, so a result also shows
  // which lookup was called. "minorHAnsi" gives 20; a name without the "minor" prefix, such as
  // "majorEastAsia", gives 21.
  uint16_t GetIndexFromThemeName(const char* name) override { return std::strncmp(name, "minor", 5) == 0 ? 20 : 21; }
};

// Flattens a record so that one EXPECT_EQ compares it whole and prints the differences. Masks have
// the same type as values and go through here too. A field added to the record must be added to
// this list, or the table tests will not notice a reader that changes it.
std::vector<uint32_t> Fields(const wdSmallCHP& c) {
  return {c.flags, c.flags2, c.ftcAscii,         c.ftcFE,  c.ftcOther, c.hps,          c.issIco,
          c.fcPic, c.istd,   uint32_t(c.ftcSym), c.xchSym, c.cv,       c.icoHighlight, c.shd80,
          c.ipat,  c.cvFore, c.cvBack,           c.kul};
}

// The paragraph counterpart is signed because indents, line heights and tab positions can be
// negative. dyaBefore and dyaAfter are cast, so a stored uint32_t(-5) shows as -5 in a failure
// message.
std::vector<int32_t> Fields(const wdSmallPAP& p) {
  std::vector<int32_t> out = {p.istd,
                              p.jc,
                              p.fKeep,
                              p.fKeepFollow,
                              p.fPageBreakBefore,
                              p.ilvl,
                              p.fNoLnn,
                              p.ilfo,
                              p.fSideBySide,
                              p.fNoAutoHyph,
                              p.fWidowControl,
                              p.dxaRight,
                              p.dxaLeft,
                              p.dxaLeft1,
                              p.dyaLine,
                              p.fMultLinespace,
                              int32_t(p.dyaBefore),
                              int32_t(p.dyaAfter),
                              p.fInTable,
                              p.fTtp,
                              p.fInnerTableCell,
                              p.fInnerTtp,
                              p.itap,
                              p.itbdMac};
  // All kMaxTabStops slots are compared, not just the first itbdMac, so a reader that writes past
  // the end of its list or leaves shifted entries behind is caught.
  for (int i = 0; i < kMaxTabStops; ++i) out.push_back(p.rgdxaTab[i]);
  for (int i = 0; i < kMaxTabStops; ++i) out.push_back(p.rgtbd[i]);
  return out;
}

// A run record with values in every field, so that a reader that touches a field it should not shows.
wdSmallCHP CallerRun() {
  wdSmallCHP c;
  // Caps starts set, so the w:caps w:val="0" case has a bit to clear and the other flag cases show
  // that a neighbouring bit survives. Emboss plays the same part in flags2.
  c.flags = kChpCaps;
  c.flags2 = kChpEmboss;
  c.ftcAscii = 5;
  c.ftcFE = 6;
  c.ftcOther = 7;
  c.hps = 22;
  // The low three bits hold the vertical alignment and start at 0. The bits above them must
  // survive a w:vertAlign: superscript turns 0x0600 into 0x0601 and subscript into 0x0602, with
  // 0x7 as the mask.
  c.issIco = 0x0600;
  c.istd = 3;
  c.cv = 0x123456;
  c.icoHighlight = 0x21;
  c.ipat = 4;
  c.cvFore = 0x111111;
  c.cvBack = 0x222222;
  c.kul = 7;
  return c;
}

// The expect function edits copies of the starting value and mask, so a case states only what the
// fragment changes; anything it leaves out is required to stay as it was.
struct RunCase {
  const char* xml;  // the children of a w:rPr
  std::function<void(wdSmallCHP* value, wdSmallCHP* mask)> expect;
};

// Reads "<w:rPr>" + xml + "</w:rPr><w:next/>" into a caller record and checks every field, the mask and
// that the reader stopped right after the end tag.
void CheckRunCase(const RunCase& c) {
  SCOPED_TRACE(c.xml);
  XmlText text(std::string("<w:rPr>") + c.xml + "</w:rPr><w:next/>");
  ASSERT_TRUE(text.ok);
  // The property readers expect the tokenizer to stand just after the container's start tag, so
  // the test takes that tag itself before calling them.
  ASSERT_EQ("w:rPr", text.NextTagName());
  FakeStyles styles;
  FakeFonts fonts;
  wdSmallCHP value = CallerRun(), mask = EmptyChpMask();
  mask.ftcOther = 1;  // a mark the caller set stays
  // The copies are taken after the caller's ftcOther mark is set, so the expected mask carries
  // that mark and a reader that cleared the mask first would fail.
  wdSmallCHP expected = value, expectedMask = mask;
  c.expect(&expected, &expectedMask);
  TrackedElement insertion, deletion;
  // Tracked elements are passed even where a case is not about them, so the table also runs the
  // path that fills them, as in the case with w:ins and w:del.
  EXPECT_EQ(NO_ERROR, ParseCharacterProperties(&text.tokenizer, &styles, &fonts, &value, &mask, &insertion, &deletion));
  EXPECT_EQ(Fields(expected), Fields(value));
  EXPECT_EQ(Fields(expectedMask), Fields(mask));
  // Getting w:next proves that the reader consumed the w:rPr end tag and nothing after it,
  // including when properties had nested content of their own.
  EXPECT_EQ("w:next", text.NextTagName());
  // The reader stores copies of the attribute texts in the tracked elements and the caller owns
  // them, so they are released here.
  FreeTrackedElement(&insertion);
  FreeTrackedElement(&deletion);
}

// Builds the expectation for an on/off property in flags. Turning a property off marks the mask as
// well, because an explicit "off" differs from an absent element: with w:b w:val="0" the value
// stays kChpCaps, while the mask gains kChpBold.
auto Flag(uint16_t bit, bool on) {
  return [bit, on](wdSmallCHP* v, wdSmallCHP* m) {
    v->flags = on ? (v->flags | bit) : (v->flags & ~bit);
    m->flags |= bit;
  };
}

// Does the same for the properties kept in the second flag word; naming the wrong word in a case
// fails both the value and the mask comparison.
auto Flag2(uint16_t bit, bool on) {
  return [bit, on](wdSmallCHP* v, wdSmallCHP* m) {
    v->flags2 = on ? (v->flags2 | bit) : (v->flags2 & ~bit);
    m->flags2 |= bit;
  };
}

// For fragments that must leave the value and the mask alone, down to the mark that the caller had
// set.
void Nothing(wdSmallCHP*, wdSmallCHP*) {}

// An on/off property is off only for "0", "off" and "false", matched exactly. A bare element and
// other texts, even "no" and "False", turn it on. Content nested inside a property is passed over,
// so the inner w:sz of 40 does not replace the outer 30, and the old formatting inside w:rPrChange
// has no effect.
TEST(WordRunProperties, FragmentTable) {
  // A w:val that cannot be read still counts as given: size "x" and colour "ff8000" store 0 and
  // set the mask. Without w:val, w:sz changes nothing, but w:highlight stores 0x20 and w:u stores
  // 0, both marked. In w:rFonts, ascii or asciiTheme beats hAnsi in either attribute order, hAnsi
  // serves only when neither is there, and cs is not used. When a property is repeated, the later
  // one wins.
  const RunCase cases[] = {
      {"<w:b/>", Flag(kChpBold, true)},
      {"<w:b w:val=\"0\"/>", Flag(kChpBold, false)},
      {"<w:b w:val=\"off\"/>", Flag(kChpBold, false)},
      {"<w:b w:val=\"false\"/>", Flag(kChpBold, false)},
      {"<w:b w:val=\"on\"/>", Flag(kChpBold, true)},
      {"<w:b w:val=\"1\"/>", Flag(kChpBold, true)},
      {"<w:b w:val=\"true\"/>", Flag(kChpBold, true)},
      {"<w:b w:val=\"False\"/>", Flag(kChpBold, true)},  // names are compared as written
      {"<w:b w:val=\"no\"/>", Flag(kChpBold, true)},
      {"<w:i />", Flag(kChpItalic, true)},
      {"<w:caps w:val=\"0\"/>", Flag(kChpCaps, false)},
      {"<w:smallCaps/>", Flag(kChpSmallCaps, true)},
      {"<w:outline/>", Flag(kChpOutline, true)},
      {"<w:vanish/>", Flag(kChpVanish, true)},
      {"<w:strike/>", Flag(kChpStrike, true)},
      {"<w:shadow/>", Flag(kChpShadow, true)},
      {"<w:emboss w:val=\"false\"/>", Flag2(kChpEmboss, false)},
      {"<w:imprint/>", Flag2(kChpImprint, true)},
      {"<w:dstrike/>", Flag2(kChpDStrike, true)},
      {"<b/><x:b/><w:B/><w:bold/>", Nothing},  // prefixes and names as written
      {"<w:bCs/><w:iCs/><w:lang w:val=\"de-DE\"/>", Nothing},
      // A property written with an end tag is read the same; its content is passed over.
      {"<w:b>\n</w:b>", Flag(kChpBold, true)},
      {"<w:sz w:val=\"30\"><w:sz w:val=\"40\"/></w:sz>", [](wdSmallCHP* v, wdSmallCHP* m) { v->hps = 30, m->hps = 1; }},
      {"<w:rPrChange w:id=\"1\"><w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr></w:rPrChange>", Nothing},
      {"<!-- <w:b/> --><w:i/>", Flag(kChpItalic, true)},
      {"<w:sz w:val=\"24\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->hps = 24, m->hps = 1; }},
      {"<w:sz w:val=\"24.5\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->hps = 24, m->hps = 1; }},
      {"<w:sz w:val=\"x\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->hps = 0, m->hps = 1; }},
      {"<w:sz/>", Nothing},
      {"<w:color w:val=\"auto\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->cv = 0, m->cv = 1; }},
      {"<w:color w:val=\"FF8000\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->cv = 0xFF8000, m->cv = 1; }},
      {"<w:color w:val=\"ff8000\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->cv = 0, m->cv = 1; }},
      {"<w:color w:val=\"\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->cv = 0, m->cv = 1; }},
      {"<w:color w:val=\"1F497D\" w:themeColor=\"text2\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->cv = 0x1F497D, m->cv = 1; }},
      {"<w:highlight w:val=\"yellow\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->icoHighlight = 0x27, m->icoHighlight = 1; }},
      {"<w:highlight w:val=\"none\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->icoHighlight = 0x20, m->icoHighlight = 1; }},
      {"<w:highlight/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->icoHighlight = 0x20, m->icoHighlight = 1; }},
      {"<w:vertAlign w:val=\"superscript\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->issIco = 0x0601, m->issIco = 0x7; }},
      {"<w:vertAlign w:val=\"subscript\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->issIco = 0x0602, m->issIco = 0x7; }},
      {"<w:vertAlign w:val=\"superscript\"/><w:vertAlign w:val=\"baseline\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->issIco = 0x0600, m->issIco = 0x7; }},
      {"<w:u w:val=\"double\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->kul = 3, m->kul = 1; }},
      {"<w:u w:val=\"none\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->kul = 0, m->kul = 1; }},
      {"<w:u/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->kul = 0, m->kul = 1; }},
      {"<w:u w:color=\"FF0000\" w:val=\"wave\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->kul = 11, m->kul = 1; }},
      {"<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"auto\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) {
         // "auto" means different things in the two colour attributes: the foreground becomes 0,
         // the background white, 0x00FFFFFF. "pct10" is pattern 3.
         v->ipat = 3, v->cvFore = 0, v->cvBack = 0x00FFFFFF;
         // Each part of w:shd has its own mark, so a w:shd with only a fill sets cvBack alone, as
         // the next case expects.
         m->ipat = m->cvFore = m->cvBack = 1;
       }},
      {"<w:shd w:fill=\"00FF00\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->cvBack = 0xFF00, m->cvBack = 1; }},
      {"<w:shd w:val=\"bogus\" w:color=\"12AB00\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ipat = 0, v->cvFore = 0x12AB00, m->ipat = m->cvFore = 1; }},
      {"<w:rStyle w:val=\"Strong\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->istd = 12, m->istd = 1; }},
      {"<w:rStyle w:val=\"Unknown\"/>", [](wdSmallCHP* v, wdSmallCHP* m) { v->istd = 0, m->istd = 1; }},
      {"<w:rFonts w:hAnsi=\"Arial\" w:ascii=\"Calibri\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ftcAscii = 2, m->ftcAscii = 1; }},
      {"<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Arial\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ftcAscii = 2, m->ftcAscii = 1; }},
      {"<w:rFonts w:hAnsi=\"Arial\" w:cs=\"Calibri\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ftcAscii = 1, m->ftcAscii = 1; }},
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsi=\"Arial\" w:eastAsia=\"MS Mincho\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ftcAscii = 20, v->ftcFE = 3, m->ftcAscii = m->ftcFE = 1; }},
      {"<w:rFonts w:eastAsiaTheme=\"majorEastAsia\" w:ascii=\"Nowhere\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->ftcAscii = 9, v->ftcFE = 21, m->ftcAscii = m->ftcFE = 1; }},
      {"<w:rFonts ascii=\"Arial\" W:ascii=\"Arial\"/>", Nothing},
      {"<w:ins w:id=\"1\"/><w:del w:id=\"2\"/>", Nothing},
      {"<w:b/><w:b w:val=\"0\"/><w:sz w:val=\"10\"/><w:sz w:val=\"12\"/>",
       [](wdSmallCHP* v, wdSmallCHP* m) { v->flags &= ~kChpBold, m->flags |= kChpBold, v->hps = 12, m->hps = 1; }},
  };
  for (const RunCase& c : cases) CheckRunCase(c);
}

// Covers what the table cannot: optional arguments left null, ownership of the tracked change
// texts, and what remains in the records when the input breaks off.
TEST(WordRunProperties, NullArgumentsTrackedChangesAndDamage) {
  {  // no mask, no lookups, no tracked elements
    // With null lookups the style and font elements are read without a crash and without an index
    // from either fake; w:ins with nowhere to go is passed over. The italic flag shows that
    // reading goes on after the skipped properties.
    XmlText text(
        "<w:rPr><w:rStyle w:val=\"Strong\"/><w:rFonts w:ascii=\"Arial\"/><w:i/><w:ins w:id=\"3\"/></w:rPr><w:x/>");
    ASSERT_EQ("w:rPr", text.NextTagName());
    wdSmallCHP value;
    EXPECT_EQ(NO_ERROR, ParseCharacterProperties(&text.tokenizer, nullptr, nullptr, &value, nullptr, nullptr, nullptr));
    EXPECT_EQ(kChpItalic, value.flags);
    // Without a lookup istd ends at 10 and ftcAscii at 0, not at the 12 and 1 that the fakes would
    // have supplied for "Strong" and "Arial".
    EXPECT_EQ(10, value.istd);
    EXPECT_EQ(0, value.ftcAscii);
    EXPECT_EQ("w:x", text.NextTagName());
  }
  {
    // Unlike the lookups, the mask and the tracked elements, the value record and the tokenizer
    // are required, and each is refused on its own when null.
    XmlText text("<w:rPr/>");
    EXPECT_EQ(generalErrInvalidParameter,
              ParseCharacterProperties(&text.tokenizer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    wdSmallCHP value;
    EXPECT_EQ(generalErrInvalidParameter,
              ParseCharacterProperties(nullptr, nullptr, nullptr, &value, nullptr, nullptr, nullptr));
  }
  {  // tracked changes: texts copied, a second element replaces the first, date packed
    // Attribute texts are copied as written, so "&amp;" is not decoded and a caller that shows the
    // author must do that itself.
    XmlText text(
        "<w:rPr><w:ins w:id=\"4\" w:author=\"A &amp; B\" w:date=\"2009-03-12T10:15:00Z\"/>"
        "<w:del w:author=\"X\"/><w:del w:author=\"Y\" w:id=\"7\"/></w:rPr>");
    ASSERT_EQ("w:rPr", text.NextTagName());
    wdSmallCHP value;
    TrackedElement insertion, deletion;
    EXPECT_EQ(NO_ERROR,
              ParseCharacterProperties(&text.tokenizer, nullptr, nullptr, &value, nullptr, &insertion, &deletion));
    ASSERT_NE(nullptr, insertion.identifier);
    EXPECT_STREQ("4", insertion.identifier);
    EXPECT_STREQ("A &amp; B", insertion.author);
    // The packed date holds minutes from bit 0, hours from bit 6, the day from bit 11, the month
    // from bit 16 and the year minus 1900 from bit 20, so 2009 becomes 109. Shifts bind tighter
    // than |, so the expression needs no brackets.
    EXPECT_EQ(15u | 10u << 6 | 12u << 11 | 3u << 16 | 109u << 20, insertion.date);
    // Id 7 and author "Y" both come from the second w:del. It carries no w:date, so the date is 0.
    EXPECT_STREQ("7", deletion.identifier);
    EXPECT_STREQ("Y", deletion.author);
    EXPECT_EQ(0u, deletion.date);
    FreeTrackedElement(&insertion);
    FreeTrackedElement(&deletion);
    // Freeing also resets the pointer, so a released element looks the same as one that was never
    // filled.
    EXPECT_EQ(nullptr, insertion.identifier);
  }
  // Damaged fragments end with the tokenizer's code; the mask still names what was read.
  for (const char* xml : {"<w:rPr><w:b/><w:i", "<w:rPr><w:b/><w:rPrChange><w:b/>",
                          "<w:rPr><w:b/><w:sz w:val=24/></w:rPr>", "<w:rPr><w:b/>"}) {
    // The fragments break in four ways: inside a tag, inside an element that is being passed over,
    // at an attribute value without quotes, and by ending before the w:rPr end tag.
    SCOPED_TRACE(xml);
    XmlText text(xml);
    ASSERT_EQ("w:rPr", text.NextTagName());
    wdSmallCHP value, mask = EmptyChpMask();
    EXPECT_NE(NO_ERROR, ParseCharacterProperties(&text.tokenizer, nullptr, nullptr, &value, &mask, nullptr, nullptr));
    // Results are written as each property is read and are not taken back on an error, so a caller
    // that must not keep half-read formatting has to drop the record itself.
    EXPECT_EQ(kChpBold, mask.flags);
  }
}

// A paragraph record with values in every field.
wdSmallPAP CallerParagraph() {
  wdSmallPAP p;
  p.istd = 2;
  p.jc = 1;
  p.fKeep = 1;
  p.ilvl = 3;
  p.ilfo = 4;
  p.dxaRight = 11;
  p.dxaLeft = 12;
  p.dxaLeft1 = 13;
  // A positive dyaLine lets the "exact" cases show their change of sign, and 300 differs from the
  // 240 used there.
  p.dyaLine = 300;
  p.dyaBefore = 14;
  p.dyaAfter = 15;
  p.itbdMac = 1;
  // One tab of kind 2 (right) at 1000 is already present, so the tab cases show that w:tabs merges
  // into the caller's list and does not replace it.
  p.rgdxaTab[0] = 1000;
  p.rgtbd[0] = 2;
  return p;
}

// Works as RunCase does: expect changes copies of the caller's value and mask, and whatever it
// does not touch must stay the same.
struct ParagraphCase {
  const char* xml;  // the children of a w:pPr
  std::function<void(wdSmallPAP* value, wdSmallPAP* mask)> expect;
};

void CheckParagraphCase(const ParagraphCase& c) {
  SCOPED_TRACE(c.xml);
  XmlText text(std::string("<w:pPr>") + c.xml + "</w:pPr><w:next/>");
  ASSERT_EQ("w:pPr", text.NextTagName());
  FakeStyles styles;
  wdSmallPAP value = CallerParagraph(), mask = EmptyPapMask();
  // Marks a field that no fragment sets, so the table also shows that marks from an earlier read
  // are kept.
  mask.fKeep = 1;
  wdSmallPAP expected = value, expectedMask = mask;
  c.expect(&expected, &expectedMask);
  // The mark, section and tracked element records are null here, so a w:rPr or w:sectPr in a
  // fragment must be passed over without disturbing the paragraph; the filled variants are in
  // NestedRecordsAndNullRecords.
  EXPECT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, &styles, nullptr, &value, &mask, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(Fields(expected), Fields(value));
  EXPECT_EQ(Fields(expectedMask), Fields(mask));
  EXPECT_EQ("w:next", text.NextTagName());
}

void NoChange(wdSmallPAP*, wdSmallPAP*) {}

// Takes the whole expected list in ascending order, including the caller's own tab at 1000. The
// second number holds the kind in the low three bits and the leader from bit 3: a right tab with
// dots is 2 | 1 << 3, which is 10. A cleared tab stays in the list as 0x80.
auto Tabs(std::vector<std::pair<int16_t, uint8_t>> tabs) {
  return [tabs](wdSmallPAP* v, wdSmallPAP* m) {
    // In the value itbdMac is the number of tabs; in the mask, set below, it is a plain mark of 1
    // whatever that number is.
    v->itbdMac = static_cast<int16_t>(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) v->rgdxaTab[i] = tabs[i].first, v->rgtbd[i] = tabs[i].second;
    m->itbdMac = 1;
  };
}

// An alignment that is not known, such as "start", marks jc but keeps the old value. Hanging beats
// firstLine in either order and is stored as a negative first line indent, 360 becoming -360.
// Attributes named start and end on w:ind are not read.
TEST(WordParagraphProperties, FragmentTable) {
  // In the tab cases an entry without w:pos is ignored, and one without w:val counts as left, kind
  // 0. A "bogus" w:val after "center" leaves the tab centred: 1 | 3 << 3 with its underscore
  // leader. Clearing 1000 changes the caller's entry to 0x80 in place, between 500 and 2000.
  const ParagraphCase cases[] = {
      {"<w:pStyle w:val=\"Heading1\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->istd = 7, m->istd = 1; }},
      {"<w:jc w:val=\"left\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->jc = 0, m->jc = 1; }},
      {"<w:jc w:val=\"right\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->jc = 2, m->jc = 1; }},
      {"<w:jc w:val=\"both\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->jc = 3, m->jc = 1; }},
      {"<w:jc w:val=\"distribute\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->jc = 4, m->jc = 1; }},
      {"<w:jc w:val=\"start\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { m->jc = 1; }},
      {"<w:pageBreakBefore/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->fPageBreakBefore = 1, m->fPageBreakBefore = 1; }},
      {"<w:pageBreakBefore w:val=\"false\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->fPageBreakBefore = 0, m->fPageBreakBefore = 1; }},
      {"<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"5\"/></w:numPr>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->ilvl = 2, v->ilfo = 5, m->ilvl = m->ilfo = 1; }},
      {"<w:numPr><w:ins w:id=\"1\"><w:x/></w:ins><w:numId w:val=\"0\"/></w:numPr>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->ilfo = 0, m->ilfo = 1; }},
      {"<w:numPr/>", NoChange},
      {"<w:jc w:val=\"center\"><w:jc w:val=\"right\"/></w:jc><w:numPr><w:ilvl w:val=\"4\"></w:ilvl></w:numPr>"
       "<w:tabs><w:tab w:val=\"right\" w:pos=\"300\"><w:x/></w:tab></w:tabs>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         // The new tab at 300 sorts before the caller's tab, which moves to slot 1 with its kind
         // 2. The w:jc nested inside the first one is passed over, so jc is 1 (center) and not 2.
         v->jc = 1, v->ilvl = 4, v->itbdMac = 2, v->rgdxaTab[0] = 300, v->rgtbd[0] = 2, v->rgdxaTab[1] = 1000,
         v->rgtbd[1] = 2;
         m->jc = m->ilvl = m->itbdMac = 1;
       }},
      {"<w:ind w:left=\"720\" w:right=\"-20\" w:firstLine=\"240\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         v->dxaLeft = 720, v->dxaRight = -20, v->dxaLeft1 = 240;
         m->dxaLeft = m->dxaRight = m->dxaLeft1 = 1;
       }},
      {"<w:ind w:hanging=\"360\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->dxaLeft1 = -360, m->dxaLeft1 = 1; }},
      {"<w:ind w:hanging=\"360\" w:firstLine=\"100\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->dxaLeft1 = -360, m->dxaLeft1 = 1; }},
      {"<w:ind w:firstLine=\"100\" w:hanging=\"360\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->dxaLeft1 = -360, m->dxaLeft1 = 1; }},
      {"<w:ind w:start=\"720\" w:end=\"720\"/>", NoChange},
      {"<w:spacing w:lineRule=\"exact\" w:line=\"240\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         // An exact height is stored as a negative dyaLine, 240 becoming -240. lineRule comes
         // before line here and after it in the next case, so the sign cannot depend on the order
         // of the attributes.
         v->dyaLine = -240, v->fMultLinespace = 0, m->dyaLine = m->fMultLinespace = 1;
       }},
      {"<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         v->dyaLine = -240, v->fMultLinespace = 0, m->dyaLine = m->fMultLinespace = 1;
       }},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         // "atLeast" keeps the height positive. With fMultLinespace at 0 the sign is all that
         // separates it from "exact".
         v->dyaLine = 300, v->fMultLinespace = 0, m->dyaLine = m->fMultLinespace = 1;
       }},
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\" w:before=\"120\" w:after=\"-5\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) {
         // "auto" sets fMultLinespace, which makes the line value a multiple and not a height. The
         // negative after spacing wraps in its unsigned field to 4294967291 and is kept, not
         // clamped to 0. Without a lineRule, as in the next case, fMultLinespace is neither
         // changed nor marked.
         v->dyaLine = 360, v->fMultLinespace = 1, v->dyaBefore = 120, v->dyaAfter = uint32_t(-5);
         m->dyaLine = m->fMultLinespace = m->dyaBefore = m->dyaAfter = 1;
       }},
      {"<w:spacing w:line=\"276\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { v->dyaLine = 276, m->dyaLine = 1; }},
      {"<w:spacing w:after=\"0\" w:afterAutospacing=\"1\"/>",
       [](wdSmallPAP* v, wdSmallPAP* m) { v->dyaAfter = 0, m->dyaAfter = 1; }},
      {"<w:tabs><w:tab w:val=\"center\" w:pos=\"4680\"/><w:tab w:val=\"right\" w:leader=\"dot\" "
       "w:pos=\"9360\"/></w:tabs>",
       Tabs({{1000, 2}, {4680, 1}, {9360, 2 | 1 << 3}})},
      {"<w:tabs><w:tab w:val=\"decimal\" w:pos=\"500\"/><w:tab w:val=\"bar\" w:pos=\"2000\" w:leader=\"middleDot\"/>"
       "<w:tab w:val=\"clear\" w:pos=\"1000\"/></w:tabs>",
       Tabs({{500, 3}, {1000, 0x80}, {2000, 4 | 5 << 3}})},
      {"<w:tabs><w:tab w:val=\"left\" w:leader=\"hyphen\"/></w:tabs>", NoChange},  // no position
      {"<w:tabs><w:tab w:val=\"center\" w:val=\"bogus\" w:pos=\"1500\" w:leader=\"underscore\"/></w:tabs>",
       Tabs({{1000, 2}, {1500, 1 | 3 << 3}})},
      {"<w:tabs><w:tab w:pos=\"1500\" w:leader=\"heavy\"/><w:tab w:pos=\"-300\" w:leader=\"none\"/></w:tabs>",
       Tabs({{-300, 0}, {1000, 2}, {1500, 4 << 3}})},
      {"<w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr><w:pPrChange><w:pPr><w:jc "
       "w:val=\"right\"/></w:pPr></w:pPrChange>",
       NoChange},
      {"<w:keepNext/><w:widowControl/><w:suppressAutoHyphens/><w:outlineLvl w:val=\"1\"/>", NoChange},
      {"<jc w:val=\"right\"/><w:jc val=\"right\"/>", [](wdSmallPAP* v, wdSmallPAP* m) { m->jc = 1; }},
  };
  for (const ParagraphCase& c : cases) CheckParagraphCase(c);
}

// A list longer than the array must stop growing at kMaxTabStops without failing the read or
// losing the place in the text.
TEST(WordParagraphProperties, TabListLimit) {
  std::string xml = "<w:pPr><w:tabs>";
  // The positions run downwards from 7000 to 100, so each tab read belongs in front of those
  // already stored. That exercises the shifting on every insertion and makes "first read" differ
  // from "lowest position".
  for (int i = 0; i < 70; ++i) xml += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(100 * (70 - i)) + "\"/>";
  xml += "</w:tabs></w:pPr><w:next/>";
  XmlText text(xml);
  ASSERT_EQ("w:pPr", text.NextTagName());
  wdSmallPAP value, mask = EmptyPapMask();
  ASSERT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, nullptr, nullptr, &value, &mask, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(kMaxTabStops, value.itbdMac);
  EXPECT_EQ(1, mask.itbdMac);
  // The first 64 read are kept, in ascending order: 700 ... 7000.
  EXPECT_EQ(700, value.rgdxaTab[0]);
  // Tab 64 has i = 63 and position 100 * (70 - 63) = 700, so the six dropped tabs are 600 down to
  // 100, although they would sort first.
  EXPECT_EQ(7000, value.rgdxaTab[kMaxTabStops - 1]);
  for (int i = 1; i < kMaxTabStops; ++i) EXPECT_LT(value.rgdxaTab[i - 1], value.rgdxaTab[i]);
  EXPECT_EQ("w:next", text.NextTagName());
}

TEST(WordParagraphProperties, NestedRecordsAndNullRecords) {
  // The w:jc stands after both nested containers, so it is read only if the paragraph reader takes
  // over again exactly where the run and section readers stopped. The header reference and the
  // columns are section content that has to be passed over.
  const std::string xml =
      "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:rPr><w:ins w:id=\"9\" w:author=\"M\"/><w:b/><w:sz w:val=\"28\"/></w:rPr>"
      "<w:sectPr w:rsidR=\"1\"><w:headerReference w:id=\"rId1\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:cols><w:col/></w:cols></w:sectPr><w:jc w:val=\"center\"/></w:pPr><w:next/>";
  {  // every record
    XmlText text(xml);
    ASSERT_EQ("w:pPr", text.NextTagName());
    FakeStyles styles;
    wdSmallPAP pap, papMask = EmptyPapMask();
    wdSmallCHP mark, markMask = EmptyChpMask();
    wdSmallSEP sep, sepMask = EmptySepMask();
    TrackedElement insertion, deletion;
    // A single call fills three value records with their masks, and passes the tracked elements on
    // to the reading of the paragraph mark's run properties.
    EXPECT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, &styles, nullptr, &pap, &papMask, &mark, &markMask,
                                                 &sep, &sepMask, &insertion, &deletion));
    EXPECT_EQ(7, pap.istd);
    EXPECT_EQ(1, pap.jc);
    EXPECT_EQ(kChpBold, mark.flags);
    EXPECT_EQ(kChpBold, markMask.flags);
    EXPECT_EQ(28, mark.hps);
    EXPECT_EQ(11906, sep.xaPage);
    EXPECT_EQ(16838, sep.yaPage);
    EXPECT_EQ(1, sepMask.xaPage);
    EXPECT_EQ(1, sepMask.yaPage);
    // The w:ins sits inside the nested w:rPr, so its texts arriving here show that the elements
    // were handed down.
    EXPECT_STREQ("9", insertion.identifier);
    // With no w:del in the text the element stays empty, which is why only the insertion is freed
    // below.
    EXPECT_EQ(nullptr, deletion.identifier);
    EXPECT_EQ("w:next", text.NextTagName());
    FreeTrackedElement(&insertion);
  }
  {  // no records at all: everything passed over, stopping at the same place
    XmlText text(xml);
    ASSERT_EQ("w:pPr", text.NextTagName());
    // Only the tokenizer is required here, unlike in ParseCharacterProperties, where a null value
    // record is refused.
    EXPECT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("w:next", text.NextTagName());
  }
  {  // only the mark and the section
    XmlText text(xml);
    ASSERT_EQ("w:pPr", text.NextTagName());
    wdSmallCHP mark;
    wdSmallSEP sep;
    // Each nested record is optional by itself: the mark and the section are filled although the
    // paragraph record and all masks are null.
    EXPECT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, nullptr, nullptr, nullptr, nullptr, &mark, nullptr,
                                                 &sep, nullptr, nullptr, nullptr));
    EXPECT_EQ(kChpBold, mark.flags);
    EXPECT_EQ(11906, sep.xaPage);
    EXPECT_EQ("w:next", text.NextTagName());
  }
  {  // damage inside the nested run properties ends the read with the tokenizer's code
    // The unquoted value is two levels down. Its error must come back through the paragraph reader
    // unchanged, not be taken for an unknown property and passed over.
    XmlText text("<w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b w:val=x/></w:rPr></w:pPr>");
    ASSERT_EQ("w:pPr", text.NextTagName());
    wdSmallPAP pap, papMask = EmptyPapMask();
    wdSmallCHP mark;
    EXPECT_EQ(unsigned(xmlTokenizerMalformedAttribute),
              ParseParagraphProperties(&text.tokenizer, nullptr, nullptr, &pap, &papMask, &mark, nullptr, nullptr,
                                       nullptr, nullptr, nullptr));
    // The alignment was read before the damage and its mark stays, as with damaged run properties.
    EXPECT_EQ(1, papMask.jc);
  }
  EXPECT_EQ(generalErrInvalidParameter, ParseParagraphProperties(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, nullptr, nullptr, nullptr, nullptr));
}

// Width and height are read and marked independently, so a w:pgSz with only one of them leaves the
// other at the caller's value.
TEST(WordSectionProperties, PageSize) {
  struct Case {
    const char* xml;
    int16_t width, height;
    int16_t widthMark, heightMark;
  } cases[] = {
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"portrait\"/>", 12240, 15840, 1, 1},
      {"<w:pgSz w:h=\"1000\"/>", 500, 1000, 0, 1},
      {"<w:pgSz/><w:pgMar w:top=\"1440\"/>", 500, 600, 0, 0},
      {"<w:pgSz><w:x/></w:pgSz>", 500, 600, 0, 0},
      {"<w:pgSz w:w=\"10\"><w:pgSz w:w=\"20\"/></w:pgSz>", 10, 600, 1, 0},
      {"<pgSz w:w=\"1\"/>", 500, 600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlText text(std::string("<w:sectPr>") + c.xml + "</w:sectPr><w:next/>");
    ASSERT_EQ("w:sectPr", text.NextTagName());
    wdSmallSEP sep, mask = EmptySepMask();
    // The starting sizes, 500 and 600, appear in no fragment, so finding them afterwards means the
    // field was not written.
    sep.xaPage = 500;
    sep.yaPage = 600;
    EXPECT_EQ(NO_ERROR, ParseSectionProperties(&text.tokenizer, &sep, &mask));
    EXPECT_EQ(c.width, sep.xaPage);
    EXPECT_EQ(c.height, sep.yaPage);
    EXPECT_EQ(c.widthMark, mask.xaPage);
    EXPECT_EQ(c.heightMark, mask.yaPage);
    EXPECT_EQ("w:next", text.NextTagName());
  }
  // The text ends before the w:sectPr end tag: the read reports the end of the input, but the
  // width from the complete w:pgSz is already stored.
  XmlText text("<w:sectPr><w:pgSz w:w=\"1\"/>");
  ASSERT_EQ("w:sectPr", text.NextTagName());
  wdSmallSEP sep;
  EXPECT_EQ(unsigned(xmlTokenizerEndOfInput), ParseSectionProperties(&text.tokenizer, &sep, nullptr));
  EXPECT_EQ(1, sep.xaPage);
  EXPECT_EQ(generalErrInvalidParameter, ParseSectionProperties(&text.tokenizer, nullptr, nullptr));
}

TEST(WordPropertyValues, Tables) {
  // The values have gaps (thick is 6, dottedHeavy 20), so they cannot be derived from the position
  // in the table. The last rows check that case and full length count: "singles" and
  // "dashDotDotHeavyX" start with a known name and still give 0.
  const std::pair<const char*, uint16_t> underlines[] = {
      {"single", 1},
      {"words", 2},
      {"double", 3},
      {"dotted", 4},
      {"thick", 6},
      {"dash", 7},
      {"dotDash", 9},
      {"dotDotDash", 10},
      {"wave", 11},
      {"dottedHeavy", 20},
      {"dashedHeavy", 23},
      {"dashDotHeavy", 25},
      {"dashDotDotHeavy", 26},
      {"wavyHeavy", 27},
      {"dashLong", 39},
      {"wavyDouble", 43},
      {"dashLongHeavy", 55},
      {"none", 0},
      {"Single", 0},
      {"", 0},
      {"singles", 0},
      {"dashDotDotHeavyX", 0},
  };
  for (const auto& u : underlines) EXPECT_EQ(u.second, UnderlineTypeFromText(u.first, std::strlen(u.first))) << u.first;
  // The order matters: a name's value is its position plus one. "yellow", at position 6, gives 7,
  // which the run reader stores as 0x27; an unknown name gives 0, stored as 0x20.
  const char* const highlights[] = {"black",   "blue",       "cyan",     "green",    "magenta",   "red",
                                    "yellow",  "white",      "darkBlue", "darkCyan", "darkGreen", "darkMagenta",
                                    "darkRed", "darkYellow", "darkGray", "lightGray"};
  for (uint16_t i = 0; i < 16; ++i)
    EXPECT_EQ(i + 1, HighlightColorFromText(highlights[i], std::strlen(highlights[i]))) << highlights[i];
  EXPECT_EQ(0, HighlightColorFromText("none", 4));
  EXPECT_EQ(0, HighlightColorFromText("Yellow", 6));
  // The percentages do not run in one sequence: pct10 is 3 and pct20 is 4, while pct12 and pct15
  // are 37 and 38. "nil" and unknown names share 0 with "clear", so a caller cannot tell them
  // apart by the result.
  const std::pair<const char*, uint16_t> shadings[] = {
      {"clear", 0},
      {"solid", 1},
      {"pct5", 2},
      {"pct10", 3},
      {"pct20", 4},
      {"pct25", 5},
      {"pct30", 6},
      {"pct40", 7},
      {"pct50", 8},
      {"pct60", 9},
      {"pct70", 10},
      {"pct75", 11},
      {"pct80", 12},
      {"pct90", 13},
      {"horzStripe", 14},
      {"vertStripe", 15},
      {"diagStripe", 16},
      {"reverseDiagStripe", 17},
      {"horzCross", 18},
      {"diagCross", 19},
      {"thinHorzStripe", 20},
      {"thinVertStripe", 21},
      {"thinDiagStripe", 22},
      {"thinReverseDiagStripe", 23},
      {"thinHorzCross", 24},
      {"thinDiagCross", 25},
      {"pct12", 37},
      {"pct15", 38},
      {"pct35", 43},
      {"pct37", 44},
      {"pct45", 46},
      {"pct55", 49},
      {"pct62", 51},
      {"pct65", 52},
      {"pct85", 57},
      {"pct87", 58},
      {"pct95", 60},
      {"nil", 0},
      {"pct100", 0},
  };
  for (const auto& s : shadings) EXPECT_EQ(s.second, ShadingPatternFromText(s.first, std::strlen(s.first))) << s.first;
  // A -1 stands for a name that must be refused.
  const std::pair<const char*, int> justifications[] = {{"left", 0},       {"center", 1}, {"right", 2}, {"both", 3},
                                                        {"distribute", 4}, {"start", -1}, {"end", -1},  {"Left", -1}};
  for (const auto& j : justifications) {
    // 99 is no valid alignment, so it shows that the output is left alone on refusal. The
    // paragraph reader's "start" case, which keeps the old jc, agrees with this.
    uint8_t jc = 99;
    EXPECT_EQ(j.second >= 0, JustificationFromText(j.first, std::strlen(j.first), &jc)) << j.first;
    EXPECT_EQ(j.second >= 0 ? j.second : 99, jc) << j.first;
  }
  // "clear" is 0x80, outside the three bits of the other kinds, so it cannot be mistaken for a
  // kind combined with a leader.
  const std::pair<const char*, int> kinds[] = {{"left", 0}, {"center", 1},   {"right", 2}, {"decimal", 3},
                                               {"bar", 4},  {"clear", 0x80}, {"num", -1},  {"start", -1}};
  for (const auto& k : kinds) {
    uint8_t kind = 99;
    EXPECT_EQ(k.second >= 0, TabKindFromText(k.first, std::strlen(k.first), &kind)) << k.first;
    EXPECT_EQ(k.second >= 0 ? k.second : 99, kind) << k.first;
  }
  // Unlike kinds and alignments, leaders have no refusal: an unknown name gives 0, the same as
  // "none".
  const std::pair<const char*, uint8_t> leaders[] = {{"dot", 1},       {"hyphen", 2}, {"underscore", 3}, {"heavy", 4},
                                                     {"middleDot", 5}, {"none", 0},   {"Dot", 0}};
  for (const auto& l : leaders) EXPECT_EQ(l.second, TabLeaderFromText(l.first, std::strlen(l.first))) << l.first;
}

TEST(WordPropertyValues, HexBooleanAndAttributeIndexes) {
  // Only digits and capital A to F count, and one other character makes the whole result 0 and not
  // the part before it: "12G4" gives 0, not 0x12. Eight digits fill the 32 bits.
  const std::pair<const char*, uint32_t> hex[] = {
      {"", 0},   {"0", 0}, {"FF", 0xFF}, {"1F497D", 0x1F497D}, {"1f497d", 0}, {"12G4", 0}, {"FFFFFFFF", 0xFFFFFFFF},
      {" FF", 0}};
  for (const auto& h : hex) EXPECT_EQ(h.second, ParseHexString(h.first, std::strlen(h.first))) << h.first;
  EXPECT_EQ(0u, ParseHexString(nullptr, 3));
  XmlText text(
      "<w:x w:val=\"0\" a=\"off\" b=\"false\" c=\"1\" d=\"of\" e=\"falsy\" f=\"\" g=\"00\" h=\"yellow\" i=\"wave\" "
      "j=\"pct5\"/>");
  DXMLTokenizerItem item{};
  ASSERT_TRUE(text.NextTag(&item));
  // The checks below address attributes by index, 0 to 10, so a different count would make them
  // meaningless and ends the test.
  ASSERT_EQ(11u, item.attributeCount);
  // Near misses of the off words, such as "of", "falsy", "00" and the empty text, count as true;
  // only an exact "0", "off" or "false" is false.
  const bool truths[] = {false, false, false, true, true, true, true, true};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(truths[i], GetXMLBooleanAttrValue(item, i)) << i;
  // An index past the last attribute gives true, which fits a bare w:b turning bold on.
  EXPECT_TRUE(GetXMLBooleanAttrValue(item, 99));
  EXPECT_EQ(7, ParseHighlightColor(item, 8));
  EXPECT_EQ(11, ParseUnderlineType(item, 9));
  EXPECT_EQ(2, ParseShadingPattern(item, 10));
  // Index 11 is one past the last attribute, the nearest index that must not be read; the colour,
  // underline and shading parsers answer 0 for such an index.
  EXPECT_EQ(0, ParseHighlightColor(item, 11));
  EXPECT_EQ(0, ParseUnderlineType(item, 1000));
  EXPECT_EQ(0, ParseShadingPattern(item, 0));
}

TEST(WordPropertyValues, DateTimes) {
  // Builds the expected number from plain parts. A year of 0 stands for one that cannot be stored
  // and leaves the year bits at 0, which is also what 1900 gives.
  const auto packed = [](uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi) {
    return mi | h << 6 | d << 11 | mo << 16 | (y == 0 ? 0 : y - 1900) << 20;
  };
  // Years from 1900 to 2411 fit: 2411 gives 511, while 2412 would need 512 and gets year bits of
  // 0. A bad part becomes 0 without spoiling the others, so 1899 keeps its month, day and time.
  // Parts are read at fixed places, so "2009-3-12" keeps only the year. An hour without minutes is
  // dropped, and "2009" needs its dash to count at all.
  const std::pair<const char*, uint32_t> dates[] = {
      {"2009-03-12T10:15:00Z", packed(2009, 3, 12, 10, 15)},
      {"2009-03-12", packed(2009, 3, 12, 0, 0)},
      {"2009-03-12T10:15Z", packed(2009, 3, 12, 10, 15)},
      {"2009-03-12T10", packed(2009, 3, 12, 0, 0)},
      {"1900-01-01T00:00:00Z", packed(1900, 1, 1, 0, 0)},
      {"2411-12-31T23:59:59Z", packed(2411, 12, 31, 23, 59)},
      {"2412-12-31T23:59:59Z", packed(0, 12, 31, 23, 59)},
      {"1899-12-31T23:59:59Z", packed(0, 12, 31, 23, 59)},
      {"-0044-03-15T12:00:00Z", packed(0, 3, 15, 12, 0)},
      {"2009-13-32T24:60:00Z", packed(2009, 0, 0, 0, 0)},
      {"2009-00-00T00:00:00Z", packed(2009, 0, 0, 0, 0)},
      {"2009-ab-cdTef:gh:00Z", packed(2009, 0, 0, 0, 0)},
      {"2009", 0},
      {"", 0},
      {"-", 0},
      {"2009-", packed(2009, 0, 0, 0, 0)},
      {"2009-3-12T10:15:00Z", packed(2009, 0, 0, 0, 0)},
  };
  for (const auto& d : dates) EXPECT_EQ(d.second, ParseDateTime(d.first, std::strlen(d.first))) << d.first;
  EXPECT_EQ(0u, ParseDateTime(nullptr, 10));
  // A length that stops inside the text reads no further.
  EXPECT_EQ(packed(2009, 3, 12, 0, 0), ParseDateTime("2009-03-12T10:15:00Z", 10));
}

// Numbers read the same under a locale whose decimal point is a comma.
TEST(WordPropertyNumbers, IgnoreTheProcessLocale) {
  // Covers both separators: a point or a comma ends the whole part, so "1.5" gives 1, "2,5" gives
  // 2 and "21,5" gives 21.
  const std::string xml =
      "<w:pPr><w:ind w:left=\"1440\" w:hanging=\"720\"/><w:spacing w:line=\"276\" w:before=\"1.5\"/>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"2,5\"/></w:tabs><w:rPr><w:sz w:val=\"21,5\"/></w:rPr></w:pPr>";
  // Each call tokenizes the text anew, because a read uses up its tokenizer. A failed ASSERT
  // leaves only this lambda, not the test around it.
  const auto read = [&xml](wdSmallPAP* pap, wdSmallCHP* chp) {
    XmlText text(xml);
    ASSERT_EQ("w:pPr", text.NextTagName());
    ASSERT_EQ(NO_ERROR, ParseParagraphProperties(&text.tokenizer, nullptr, nullptr, pap, nullptr, chp, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr));
  };
  wdSmallPAP plainPap;
  wdSmallCHP plainChp;
  // The reference read has to come before the locale object below is created, so that its results
  // come from the ordinary locale.
  read(&plainPap, &plainChp);
  EXPECT_EQ(1440, plainPap.dxaLeft);
  EXPECT_EQ(-720, plainPap.dxaLeft1);
  EXPECT_EQ(1u, plainPap.dyaBefore);
  EXPECT_EQ(2, plainPap.rgdxaTab[0]);
  EXPECT_EQ(21, plainChp.hps);
  officina::test::GermanNumericLocale german;
  // The comma locale may not be available on a machine; the checks above have run by then, and
  // only the comparison is skipped.
  if (!german.active()) GTEST_SKIP() << german.why();
  wdSmallPAP pap;
  wdSmallCHP chp;
  read(&pap, &chp);
  EXPECT_EQ(Fields(plainPap), Fields(pap));
  EXPECT_EQ(Fields(plainChp), Fields(chp));
  // Dates are checked under this locale too, against the same packed number as in the tracked
  // changes test.
  EXPECT_EQ(15u | 10u << 6 | 12u << 11 | 3u << 16 | 109u << 20, ParseDateTime("2009-03-12T10:15:00Z", 20));
}

}  // namespace
