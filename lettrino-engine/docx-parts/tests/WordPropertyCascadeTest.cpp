/*
 * Checks how marked properties from one record are laid over another, and how a run's final
 * character format is put together. The first two tests are tables: each case fills a mask, edits
 * a copy of the target into the expected result, applies the cascade to the target and compares
 * the two records. The third test loads a small styles part from XML and rebuilds the expected
 * format by applying the same layers by hand, from document defaults up to direct properties.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/tests/StylesNumberingFixture.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino::parts_test {
namespace {

// Field by field: the records have padding, and tab slots past the count mean nothing.
bool SameChp(const wdSmallCHP& a, const wdSmallCHP& b) {
  // Both flag words are compared whole, so a case also fails when the cascade changes a toggle bit
  // it did not mark.
  return a.flags == b.flags && a.flags2 == b.flags2 && a.ftcAscii == b.ftcAscii && a.ftcFE == b.ftcFE &&
         a.ftcOther == b.ftcOther && a.hps == b.hps && a.issIco == b.issIco && a.fcPic == b.fcPic &&
         a.istd == b.istd && a.ftcSym == b.ftcSym && a.xchSym == b.xchSym && a.cv == b.cv &&
         a.icoHighlight == b.icoHighlight && a.shd80 == b.shd80 && a.ipat == b.ipat && a.cvFore == b.cvFore &&
         a.cvBack == b.cvBack && a.kul == b.kul;
}

bool SamePap(const wdSmallPAP& a, const wdSmallPAP& b) {
  // The counts must match before the loop, which uses a's count to index both tab arrays.
  if (a.itbdMac != b.itbdMac) return false;
  for (int i = 0; i < a.itbdMac; ++i)
    if (a.rgdxaTab[i] != b.rgdxaTab[i] || a.rgtbd[i] != b.rgtbd[i]) return false;
  // The keep fields are compared although the cascade leaves them alone; that is how a wrongly
  // copied fKeep would show up.
  return a.istd == b.istd && a.jc == b.jc && a.fKeep == b.fKeep && a.fKeepFollow == b.fKeepFollow &&
         a.fPageBreakBefore == b.fPageBreakBefore && a.ilvl == b.ilvl && a.ilfo == b.ilfo &&
         a.dxaRight == b.dxaRight && a.dxaLeft == b.dxaLeft && a.dxaLeft1 == b.dxaLeft1 && a.dyaLine == b.dyaLine &&
         a.fMultLinespace == b.fMultLinespace && a.dyaBefore == b.dyaBefore && a.dyaAfter == b.dyaAfter;
}

// The values differ from those the character test puts in its target, so a copied field can be
// told from an untouched one. Italic and emboss are left out here because the target has them,
// which lets the cases check that a marked toggle can also be cleared.
wdSmallCHP SampleChp() {
  wdSmallCHP chp;
  chp.flags = kChpBold | kChpCaps | kChpSpec;
  chp.flags2 = kChpImprint;
  chp.ftcAscii = 3;
  chp.ftcFE = 4;
  chp.ftcOther = 5;
  chp.hps = 31;
  // The low three bits hold 2 and the rest 0x0500. Over a target of 0x0301 the vertical position
  // case expects 0x0302: only the low bits move.
  chp.issIco = 0x0502;
  chp.istd = 7;
  chp.cv = 0x123456;
  chp.icoHighlight = 0x27;
  chp.shd80 = 0x0421;
  chp.ipat = 8;
  chp.cvFore = 0xFF;
  chp.cvBack = 0xABCDEF;
  chp.kul = 11;
  return chp;
}

TEST(WordPropertyCascade, CharacterPropertiesTable) {
  const wdSmallCHP source = SampleChp();
  struct Case {
    const char* name;
    // A nonzero mask field asks for that field to be taken from the source. In the two flag words
    // the mark is per bit, so the source decides just the marked toggles.
    std::function<void(wdSmallCHP*)> mark;    // on the used-mask
    std::function<void(wdSmallCHP*)> expect;  // on a copy of the untouched target
    wdSmallCHP sourceOverride = SampleChp();
  };
  // Only the background is marked in the case that uses this record, yet the expected shading word
  // becomes 33, neither the source's 0x0421 nor the target's 0x77.
  wdSmallCHP emptyFill = SampleChp();
  emptyFill.cvBack = 0;
  const Case cases[] = {
      {"all-zero mask", [](wdSmallCHP*) {}, [](wdSmallCHP*) {}},
      {"bold on", [](wdSmallCHP* u) { u->flags = kChpBold; }, [](wdSmallCHP* t) { t->flags |= kChpBold; }},
      {"italic cleared", [](wdSmallCHP* u) { u->flags = kChpItalic; }, [](wdSmallCHP* t) { t->flags &= ~kChpItalic; }},
      {"unlisted toggle bit ignored", [](wdSmallCHP* u) { u->flags = kChpSpec | kChpObj; }, [](wdSmallCHP*) {}},
      {"second toggle word", [](wdSmallCHP* u) { u->flags2 = kChpEmboss | kChpImprint; },
       [](wdSmallCHP* t) { t->flags2 = static_cast<uint16_t>((t->flags2 & ~kChpEmboss) | kChpImprint); }},
      {"fonts", [](wdSmallCHP* u) { u->ftcAscii = u->ftcFE = u->ftcOther = 1; },
       [](wdSmallCHP* t) { t->ftcAscii = 3, t->ftcFE = 4, t->ftcOther = 5; }},
      {"size", [](wdSmallCHP* u) { u->hps = 1; }, [](wdSmallCHP* t) { t->hps = 31; }},
      {"vertical position keeps the colour index", [](wdSmallCHP* u) { u->issIco = 1; },
       [](wdSmallCHP* t) { t->issIco = static_cast<uint16_t>((t->issIco & ~0x7) | 2); }},
      {"style", [](wdSmallCHP* u) { u->istd = 1; }, [](wdSmallCHP* t) { t->istd = 7; }},
      {"colour and highlight", [](wdSmallCHP* u) { u->cv = 1, u->icoHighlight = 1; },
       [](wdSmallCHP* t) { t->cv = 0x123456, t->icoHighlight = 0x27; }},
      {"shading", [](wdSmallCHP* u) { u->ipat = 1, u->cvFore = 1, u->cvBack = 1; },
       [](wdSmallCHP* t) { t->ipat = 8, t->cvFore = 0xFF, t->cvBack = 0xABCDEF; }},
      {"underline", [](wdSmallCHP* u) { u->kul = 1; }, [](wdSmallCHP* t) { t->kul = 11; }},
      {"empty fill sets shading word 33", [](wdSmallCHP* u) { u->cvBack = 1; },
       [](wdSmallCHP* t) { t->cvBack = 0, t->shd80 = 33; }, emptyFill},
  };
  for (const Case& c : cases) {
    wdSmallCHP target;
    // The source lacks vanish and no case marks it, so this bit has to survive every application.
    target.flags = kChpItalic | kChpVanish;
    target.flags2 = kChpEmboss;
    target.issIco = 0x0301;
    target.shd80 = 0x77;
    // The copy is taken before the call, so whatever a case's expect function leaves alone is
    // required to stay as it was.
    wdSmallCHP expected = target;
    c.expect(&expected);
    wdSmallCHP used = EmptyChpMask();
    c.mark(&used);
    ApplyUsedCharacterProperties(&target, c.sourceOverride, used);
    EXPECT_TRUE(SameChp(target, expected)) << c.name;
  }
  ApplyUsedCharacterProperties(nullptr, source, EmptyChpMask());  // no target: nothing happens
}

TEST(WordPropertyCascade, ParagraphPropertiesTable) {
  wdSmallPAP source;
  source.istd = 4;
  source.jc = 2;
  source.fPageBreakBefore = 1;
  source.ilvl = 3;
  source.ilfo = 9;
  source.dxaRight = 100;
  source.dxaLeft = 200;
  source.dxaLeft1 = -300;
  source.dyaLine = -240;
  source.fMultLinespace = 0;
  source.dyaBefore = 120;
  source.dyaAfter = 60;
  // Set so that the page break case means something: it marks fKeep as well, but expects the
  // target to keep its own value.
  source.fKeep = 1;
  // The second argument describes the stop, and its bit 7 decides what the cascade does with it:
  // 0x01 adds a stop at 720, while 0x80 takes away the target's stop at 1440.
  InsertTabStop(720, 0x01, &source);
  InsertTabStop(1440, 0x80, &source);
  struct Case {
    const char* name;
    std::function<void(wdSmallPAP*)> mark;
    std::function<void(wdSmallPAP*)> expect;
  };
  const Case cases[] = {
      {"all-zero mask", [](wdSmallPAP*) {}, [](wdSmallPAP*) {}},
      {"style and alignment", [](wdSmallPAP* u) { u->istd = 1, u->jc = 1; }, [](wdSmallPAP* t) { t->istd = 4, t->jc = 2; }},
      {"list", [](wdSmallPAP* u) { u->ilvl = 1, u->ilfo = 1; }, [](wdSmallPAP* t) { t->ilvl = 3, t->ilfo = 9; }},
      {"indents", [](wdSmallPAP* u) { u->dxaRight = u->dxaLeft = u->dxaLeft1 = 1; },
       [](wdSmallPAP* t) { t->dxaRight = 100, t->dxaLeft = 200, t->dxaLeft1 = -300; }},
      {"spacing", [](wdSmallPAP* u) { u->dyaLine = u->fMultLinespace = 1, u->dyaBefore = u->dyaAfter = 1; },
       [](wdSmallPAP* t) { t->dyaLine = -240, t->fMultLinespace = 0, t->dyaBefore = 120, t->dyaAfter = 60; }},
      {"page break, keep not cascaded", [](wdSmallPAP* u) { u->fPageBreakBefore = 1, u->fKeep = 1; },
       [](wdSmallPAP* t) { t->fPageBreakBefore = 1; }},
      {"tabs: bit 7 removes, others insert", [](wdSmallPAP* u) { u->itbdMac = 1; },
       [](wdSmallPAP* t) {
         // The target starts with stops at 1440 and 2880. Removing 1440 and adding 720 leaves 720
         // and 2880, so the lists are merged, not replaced.
         RemoveTabStop(1440, t);
         InsertTabStop(720, 0x01, t);
       }},
  };
  for (const Case& c : cases) {
    wdSmallPAP target;
    InsertTabStop(1440, 0x02, &target);
    InsertTabStop(2880, 0x00, &target);
    wdSmallPAP expected = target;
    c.expect(&expected);
    wdSmallPAP used = EmptyPapMask();
    c.mark(&used);
    ApplyUsedParagraphProperties(&target, source, used);
    EXPECT_TRUE(SamePap(target, expected)) << c.name;
  }
  wdSmallPAP noTabs;
  wdSmallPAP target;
  InsertTabStop(500, 0, &target);
  wdSmallPAP used = EmptyPapMask();
  // In a mask this field is a mark and not a count. Replacing the list would bring the target's
  // count down to 0, and the expectation of 1 rules that out.
  used.itbdMac = 1;
  ApplyUsedParagraphProperties(&target, noTabs, used);
  EXPECT_EQ(target.itbdMac, 1) << "a marked but empty tab list changes nothing";
}

// Default paragraph style "Normal" (bold, size 30), paragraph style "Body" (italic), character
// style "Emph" (size 40).
const char kCascadeStyles[] =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:i/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emph\"/><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>";

TEST(WordPropertyCascade, FinalCharacterFormatFollowsTheStyles) {
  PartDocument doc;
  PartBytes bytes(StylesXml(kCascadeStyles));
  // Starts as something other than success, so the assertion below passes only if the load stores
  // its result.
  BrmResult loaded = -1;
  auto styles = LoadPartOver<DXmlStylesPart>(&doc, &bytes, &loaded, static_cast<DXmlFontsPart*>(nullptr));
  ASSERT_EQ(loaded, NO_ERROR);
  // The literal style index 0 used further down relies on this.
  ASSERT_EQ(styles->GetDefaultParagraphStyle(), 0u);
  const unsigned body = styles->GetIndexFromId("Body");
  const unsigned emph = styles->GetIndexFromId("Emph");
  wdSmallCHP direct = EmptyChpMask();
  wdSmallCHP used = EmptyChpMask();
  wdSmallCHP out;
  // Without a paragraph style the default paragraph style's properties apply.
  ASSERT_EQ(ConstructFinalCharFormat(styles.get(), 0x7FFF, direct, used, &out), NO_ERROR);
  // Order matters: the defaults give size 24 and the style then overwrites it with 30.
  wdSmallCHP expected = styles->GetDefaultCharacterProperties();
  ASSERT_EQ(styles->ApplyStyle(0, nullptr, &expected), NO_ERROR);
  EXPECT_TRUE(SameChp(out, expected));
  // Paragraph style, then the run's character style, then its direct properties.
  direct.istd = static_cast<uint16_t>(emph);
  // The mark makes the run's character style count; the index in the direct record is only a value
  // until it is marked.
  used.istd = 1;
  direct.cv = 0xFF0000;
  used.cv = 1;
  ASSERT_EQ(ConstructFinalCharFormat(styles.get(), static_cast<short>(body), direct, used, &out), NO_ERROR);
  // The size goes from 24 to 30 through Body's base style Normal, then to 40 through Emph. The
  // direct colour and style index come last because later layers win.
  expected = styles->GetDefaultCharacterProperties();
  ASSERT_EQ(styles->ApplyStyle(body, nullptr, &expected), NO_ERROR);
  ASSERT_EQ(styles->ApplyStyle(emph, nullptr, &expected), NO_ERROR);
  expected.cv = 0xFF0000;
  expected.istd = static_cast<uint16_t>(emph);
  EXPECT_TRUE(SameChp(out, expected));
  EXPECT_EQ(out.flags & (kChpBold | kChpItalic), kChpBold | kChpItalic) << "Normal's bold under Body's italic";
  EXPECT_EQ(out.hps, 40) << "the character style's size";
  EXPECT_EQ(out.cv, 0xFF0000u) << "the direct colour";
  // Without a paragraph style: the default paragraph style (Normal) over the document defaults.
  ASSERT_EQ(ConstructFinalCharFormat(styles.get(), 0x7FFF, EmptyChpMask(), EmptyChpMask(), &out), NO_ERROR);
  // The output record still holds italic and size 40 from the previous call, so this also shows
  // that the old contents are replaced.
  EXPECT_EQ(out.flags & (kChpBold | kChpItalic), kChpBold);
  EXPECT_EQ(out.hps, 30);
  EXPECT_EQ(ConstructFinalCharFormat(nullptr, 0, direct, used, &out), generalErrInvalidParameter);
  EXPECT_EQ(ConstructFinalCharFormat(styles.get(), 0, direct, used, nullptr), generalErrInvalidParameter);
}

}  // namespace
}  // namespace lettrino::parts_test
