/*
 * Checks how a styles part is read, offered as a list, resolved through its basedOn chains,
 * extended and restored. A style is addressed in three ways that must agree: by its position in
 * the document (istd), by its index in the sorted list of offered styles, and by its locale style
 * id. Each test wraps XML fragments in a styles root, loads them and asks the part. Chains are
 * applied over property structures supplied by the caller, and additions run between StartChange
 * and EndChange so that they can be undone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/tests/StylesNumberingFixture.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino::parts_test {
namespace {

// For readable comparisons of names. Each unit outside ASCII becomes one "?", so two names that
// differ only in such characters would look alike.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

// The document and the bytes are declared ahead of the part that is built over them, so that they
// are destroyed after it.
struct LoadedStyles {
  PartDocument doc;
  PartBytes bytes;
  std::unique_ptr<DXmlStylesPart> part;
  BrmResult loaded = -1;
  // With wrap off, the content is taken as the entire part. That is needed for damaged input and
  // for bytes that were already flushed from another part.
  explicit LoadedStyles(const std::string& body, bool wrap = true) : bytes(wrap ? StylesXml(body) : body) {
    part = LoadPartOver<DXmlStylesPart>(&doc, &bytes, &loaded, static_cast<DXmlFontsPart*>(nullptr));
  }
  // The offered list as "name/priority/inPart/kind/locale" lines.
  std::vector<std::string> List() const {
    // Flattens each record into one line, so that a failed comparison prints the entire record.
    // "Heading 1/9/in/1/1" is a style of priority 9 that is in the part, of kind 1, with locale
    // style id 1. A missing priority shows as "-".
    std::vector<std::string> out;
    for (unsigned i = 0; i < part->GetNumStyles(); ++i) {
      const DXmlStylesPart::XMLStyleInfo* info = part->GetStyleInfo(i);
      std::string priority = info->priority == DXmlStylesPart::kNoPriority ? "-" : std::to_string(info->priority);
      out.push_back(Narrow(info->name) + "/" + priority + "/" + (info->inPart ? "in" : "out") + "/" +
                    std::to_string(info->kind) + "/" + std::to_string(info->localeStyleId));
    }
    return out;
  }
  // Compares the name together with the slash after it, so "Title" does not match a longer name
  // that merely begins with it.
  bool Offers(const std::string& name) const {
    for (const std::string& line : List())
      if (line.compare(0, name.size() + 1, name + "/") == 0) return true;
    return false;
  }
  // Gives an empty string for a style that is not offered, which then fails an expected line with
  // a clear message.
  std::string Line(const std::string& name) const {
    for (const std::string& line : List())
      if (line.compare(0, name.size() + 1, name + "/") == 0) return line;
    return "";
  }
};

// The extra attributes are pasted right behind the type and therefore have to begin with a blank.
// The children are not escaped.
std::string Style(const char* type, const char* id, const std::string& children, const std::string& attributes = "") {
  return std::string("<w:style w:type=\"") + type + "\"" + attributes + " w:styleId=\"" + id + "\">" + children +
         "</w:style>";
}

// Inserted unescaped, so that a test can put entity and character references into a name.
std::string Name(const char* name) { return std::string("<w:name w:val=\"") + name + "\"/>"; }

TEST(DXmlStylesPart, BuiltInTablesAreSortedAndComplete) {
  ASSERT_EQ(DXmlStylesPart::mXmlStylesCount, 121u);
  ASSERT_EQ(DXmlStylesPart::mDefaultStylesCount, 16u);
  // Strictly less: besides the order, this rules out two ids that differ only in case.
  for (unsigned i = 1; i < DXmlStylesPart::mXmlStylesCount; ++i)
    EXPECT_LT(strcasecmp(DXmlStylesPart::mXMLStyleNamesByStyleId[i - 1].styleId,
                         DXmlStylesPart::mXMLStyleNamesByStyleId[i].styleId),
              0)
        << i;
  // Every id has to lead back to its own record, including the first and the last of the table.
  for (unsigned i = 0; i < DXmlStylesPart::mXmlStylesCount; ++i) {
    const char* id = DXmlStylesPart::mXMLStyleNamesByStyleId[i].styleId;
    EXPECT_EQ(DXmlStylesPart::FindBuiltInId(id), &DXmlStylesPart::mXMLStyleNamesByStyleId[i]) << id;
  }
  // The table is ordered without regard to case, but a match still needs the exact spelling, so
  // both comparisons are needed in a lookup.
  EXPECT_EQ(DXmlStylesPart::FindBuiltInId("heading1"), nullptr) << "case counts";
  EXPECT_EQ(DXmlStylesPart::FindBuiltInId("Mine"), nullptr);
  EXPECT_EQ(std::strlen(DXmlStylesPart::kDefaultParagraphFontXml), 188u);
}

TEST(DXmlStylesPart, StyleListEdgeCases) {
  struct Case {
    const char* name;
    std::string body;
    // Receives the loaded part, so each row can state its own expectations while loading and
    // tracing are shared.
    std::function<void(const LoadedStyles&)> check;
  };
  const Case cases[] = {
      {"no priorities: name order, case ignored",
       Style("paragraph", "zeta", Name("zeta"), " w:customStyle=\"1\"") +
           Style("paragraph", "Alpha", Name("Alpha"), " w:customStyle=\"1\"") +
           Style("character", "beta", Name("beta"), " w:customStyle=\"1\""),
       [](const LoadedStyles& s) {
         std::vector<std::string> names;
         for (const std::string& line : s.List()) names.push_back(line.substr(0, line.find('/')));
         for (size_t i = 1; i < names.size(); ++i) EXPECT_LE(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0);
         // The three custom styles come on top of the 16 default records, which are offered even
         // though the part contains none of them.
         EXPECT_EQ(s.part->GetNumStyles(), 19u);
         EXPECT_EQ(s.List().front(), "Alpha/-/in/1/168");
         EXPECT_EQ(s.Line("beta"), "beta/-/in/2/168");
       }},
      {"Heading1 with priority 9 takes over the default record",
       Style("paragraph", "Heading1", Name("heading 1") + "<w:uiPriority w:val=\"9\"/>"),
       [](const LoadedStyles& s) {
         // The document spells the name "heading 1", yet the list shows the built-in "Heading 1".
         // Its priority puts it ahead of the records that have none.
         EXPECT_EQ(s.List().front(), "Heading 1/9/in/1/1");
         EXPECT_EQ(s.part->GetNumStyles(), 16u) << "no second record";
         const DXmlStylesPart::XMLStyleInfo* info = s.part->GetStyleInfo(0);
         EXPECT_EQ(info->istd, 0u);
         EXPECT_EQ(info->styleId, "Heading1");
       }},
      {"semi-hidden Title removes the default record",
       Style("paragraph", "Title", Name("Title") + "<w:semiHidden/>"),
       [](const LoadedStyles& s) {
         EXPECT_FALSE(s.Offers("Title"));
         // One fewer than the 16 defaults: a built-in style that the document hides must not come
         // back through its default record.
         EXPECT_EQ(s.part->GetNumStyles(), 15u);
       }},
      {"linked character style not offered, its paragraph style is linked",
       Style("paragraph", "Heading1", Name("heading 1") + "<w:link w:val=\"Heading1Char\"/>") +
           Style("character", "Heading1Char", Name("Heading 1 Char") + "<w:link w:val=\"Heading1\"/>",
                 " w:customStyle=\"1\""),
       [](const LoadedStyles& s) {
         EXPECT_FALSE(s.Offers("Heading 1 Char"));
         unsigned index = 0;
         // The return value is a found flag, 1 or 0, and not a result code. The linked character
         // style has istd 1 but no place in the list, so the same call gives 0 for it below.
         ASSERT_EQ(s.part->GetStyleIndexFromIstd(0, &index), 1);
         unsigned kind = 0;
         ASSERT_EQ(s.part->GetStyleInformation(index, nullptr, &kind), NO_ERROR);
         // The link changes the kind: a paragraph style without one has kind 1 in the other rows.
         EXPECT_EQ(kind, 5u);
         EXPECT_EQ(s.part->GetStyleIndexFromIstd(1, &index), 0);
       }},
      {"custom styles by their w:name",
       Style("paragraph", "MyPara", Name("Mine"), " w:customStyle=\"1\"") +
           Style("character", "MyChar", Name("Yours"), " w:customStyle=\"true\"") +
           Style("paragraph", "Hidden", Name("Hidden") + "<w:hidden/>", " w:customStyle=\"1\"") +
           Style("paragraph", "Plain", Name("Plain")) +
           Style("paragraph", "PlainHidden", Name("PlainHidden") + "<w:semiHidden/>") +
           Style("table", "TableGrid", Name("Table Grid")),
       [](const LoadedStyles& s) {
         EXPECT_EQ(s.Line("Mine"), "Mine/-/in/1/168");
         EXPECT_EQ(s.Line("Yours"), "Yours/-/in/2/168");
         EXPECT_FALSE(s.Offers("Hidden"));
         EXPECT_EQ(s.Line("Plain"), "Plain/-/in/1/168");
         EXPECT_FALSE(s.Offers("PlainHidden"));
         EXPECT_FALSE(s.Offers("Table Grid"));
         // Just three of the six elements are offered, but hidden and table styles keep their istd
         // too. Skipping them would shift the position of each style after them.
         EXPECT_EQ(s.part->GetStyleCount(), 6u) << "every style element has an istd";
         EXPECT_EQ(s.part->GetIndexFromId("TableGrid"), 5u);
       }},
      {"names with entity and character references read as the text they stand for",
       Style("paragraph", "Figures", Name("Tables &amp; &#70;igures &lt;1&gt;"), " w:customStyle=\"1\"") +
           Style("character", "Quoted", Name("&quot;Quoted&quot; &#x41;&#66; it&apos;s"), " w:customStyle=\"1\""),
       [](const LoadedStyles& s) {
         // The references are decoded before the name is stored: &#70; gives F, &#x41; gives A and
         // &#66; gives B.
         EXPECT_EQ(s.Line("Tables & Figures <1>"), "Tables & Figures <1>/-/in/1/168");
         EXPECT_EQ(s.Line("\"Quoted\" AB it's"), "\"Quoted\" AB it's/-/in/2/168");
       }},
      {"latent-style priorities and the default priority",
       "<w:latentStyles w:defUIPriority=\"99\"><w:lsdException w:name=\"Title\" w:uiPriority=\"10\"/>"
       "<w:lsdException w:uiPriority=\"21\" w:name=\"Quote\"/><w:lsdException w:name=\"Strong\"/>"
       "</w:latentStyles>",
       [](const LoadedStyles& s) {
         // The part has no style elements, so the lines say "out" and the priorities come from the
         // latent styles alone. The exception for Quote has its attributes in reverse order, which
         // must not matter.
         EXPECT_EQ(s.List()[0], "Title/10/out/1/62");
         EXPECT_EQ(s.List()[1], "Quote/21/out/1/164");
         // An exception without a priority gets the default of 99, and so does Normal below, which
         // has no exception at all.
         EXPECT_EQ(s.Line("Strong"), "Strong/99/out/2/87");
         EXPECT_EQ(s.Line("Normal"), "Normal/99/out/1/0");
       }},
      {"latent styles without a default priority",
       "<w:latentStyles><w:lsdException w:name=\"Emphasis\" w:uiPriority=\"20\"/>"
       "<w:lsdException w:name=\"Strong\"/></w:latentStyles>",
       [](const LoadedStyles& s) {
         EXPECT_EQ(s.List()[0], "Emphasis/20/out/2/88");
         // Without a default priority, an exception that names none leaves the style without one,
         // so it sorts behind Emphasis.
         EXPECT_EQ(s.Line("Strong"), "Strong/-/out/2/87");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedStyles styles(c.body);
    ASSERT_EQ(styles.loaded, NO_ERROR);
    c.check(styles);
  }
}

TEST(DXmlStylesPart, DefaultParagraphStyleAndFlags) {
  struct Case {
    const char* value;
    bool isDefault;
  };
  const Case cases[] = {{"1", true}, {"on", true}, {"true", true}, {"0", false}, {"false", false}};
  for (const Case& c : cases) {
    // The marked style is the second, so that taking simply the first paragraph style would fail.
    // Neither is called Normal, which leaves no fallback when the flag is off.
    LoadedStyles s(Style("paragraph", "Other", Name("Other")) +
                   Style("paragraph", "Mine", Name("Mine"), std::string(" w:default=\"") + c.value + "\""));
    ASSERT_EQ(s.loaded, NO_ERROR);
    EXPECT_EQ(s.part->GetDefaultParagraphStyle(), c.isDefault ? 1u : DXmlStylesPart::kNoStyle) << c.value;
  }
  // No style has w:default here, which brings in the fallback to Normal. The font style's id is in
  // lower case to test how each lookup treats case.
  LoadedStyles normal(Style("paragraph", "Normal", Name("Normal")) + Style("character", "defaultparagraphfont", Name("x")));
  EXPECT_EQ(normal.part->GetDefaultParagraphStyle(), 0u) << "Normal is the default when no other is";
  EXPECT_TRUE(normal.part->HasNormal());
  EXPECT_TRUE(normal.part->HasDefaultParagraphFont()) << "case ignored";
  EXPECT_TRUE(normal.part->DoesStyleExists(DXmlStylesPart::kIndexDefaultParagraphFont));
  // An unknown id gives 0, which is also the istd of the first style. A caller cannot tell the two
  // apart from this value alone.
  EXPECT_EQ(normal.part->GetIndexFromId("Unknown"), 0u);
  EXPECT_EQ(normal.part->GetIndexFromId("defaultparagraphfont"), 1u);
  std::string id;
  EXPECT_TRUE(normal.part->GetIdFromIndex(1, &id));
  // The lookup by istd returns the spelling in the document, while the lookup through the sorted
  // index further down returns the built-in spelling.
  EXPECT_EQ(id, "defaultparagraphfont");
  EXPECT_FALSE(normal.part->GetIdFromIndex(7, &id));
  ASSERT_EQ(normal.part->GetStyleIdFromSortedIndex(DXmlStylesPart::kIndexNormal, &id), NO_ERROR);
  EXPECT_EQ(id, "Normal");
  ASSERT_EQ(normal.part->GetStyleIdFromSortedIndex(DXmlStylesPart::kIndexDefaultParagraphFont, &id), NO_ERROR);
  EXPECT_EQ(id, "DefaultParagraphFont");
  // The count itself is the first index out of range.
  EXPECT_EQ(normal.part->GetStyleInformation(normal.part->GetNumStyles(), nullptr, nullptr), generalErrIndexOutOfRange);
  EXPECT_EQ(normal.part->GetInsertionPosition(), normal.bytes.Bytes().rfind("</w:styles>"));
}

TEST(DXmlStylesPart, DocumentDefaultsBeforeAndAfterTheirElements) {
  // Without w:docDefaults, the built-in defaults apply: 200 after the paragraph, line spacing 276
  // and size 22.
  LoadedStyles none("");
  EXPECT_EQ(none.part->GetDefaultParagraphProperties().dyaAfter, 200u);
  EXPECT_EQ(none.part->GetDefaultParagraphProperties().dyaLine, 276);
  EXPECT_EQ(none.part->GetDefaultCharacterProperties().hps, 22);
  EXPECT_EQ(none.part->GetDefaultParagraphProperties().istd, DXmlStylesPart::kNoStyle);
  LoadedStyles given("<w:docDefaults><w:rPrDefault/><w:pPrDefault></w:pPrDefault><w:rPrDefault></w:rPrDefault>"
                     "</w:docDefaults>");
  ASSERT_EQ(given.loaded, NO_ERROR);
  EXPECT_EQ(given.part->GetDefaultParagraphProperties().dyaAfter, 0u);
  EXPECT_EQ(given.part->GetDefaultParagraphProperties().dyaLine, 240);
  EXPECT_EQ(given.part->GetDefaultCharacterProperties().hps, 20);
}

// Chains that come back to a style already in them end there; each resolves in bounded time.
TEST(DXmlStylesPart, BasedOnLoopsEnd) {
  // Each of these styles is based on the next, D0 on D1 and so on. D199 names D200, which does not
  // exist, and so ends up at style 0.
  std::string deep;
  for (int i = 0; i < 200; ++i)
    deep += Style("paragraph", ("D" + std::to_string(i)).c_str(),
                  "<w:basedOn w:val=\"D" + std::to_string(i + 1) + "\"/>");
  const std::string body =
      Style("paragraph", "Self", "<w:basedOn w:val=\"Self\"/>") +           // 0: unknown ids map here too
      Style("paragraph", "A", "<w:basedOn w:val=\"B\"/>") +                 // 1
      Style("paragraph", "B", "<w:basedOn w:val=\"A\"/>") +                 // 2
      Style("paragraph", "C", "<w:basedOn w:val=\"NoSuchStyle\"/>") + deep;  // 3, then 200 deep
  // Style 0 is based on itself, and ids that cannot be found also resolve to 0. Styles C and D199
  // therefore run into that loop without being part of it.
  LoadedStyles s(body);
  ASSERT_EQ(s.loaded, NO_ERROR);
  for (unsigned istd = 0; istd < s.part->GetStyleCount(); ++istd) {
    wdSmallPAP pap;
    wdSmallCHP chp;
    // Counting reads per style gives a bound that does not depend on the speed of the machine: at
    // most two for each step of the deepest chain allowed.
    const unsigned before = s.part->GetPartReadCount();
    ASSERT_EQ(s.part->ApplyStyle(istd, &pap, &chp), NO_ERROR) << istd;
    EXPECT_LE(s.part->GetPartReadCount() - before, 2 * DXmlStylesPart::kMaxChainDepth) << istd;
  }
  wdSmallPAP pap;
  // An istd past the end counts as success and applies nothing. The null shows that either output
  // may be left out.
  EXPECT_EQ(s.part->ApplyStyle(s.part->GetStyleCount(), &pap, nullptr), NO_ERROR) << "beyond the styles: nothing";
}

TEST(DXmlStylesPart, ChainsOverrideTheirBases) {
  // Normal, Body and Derived form a chain of three in which each overrides part of its base. LoopA
  // and LoopB are based on each other and disagree about bold, so the result tells which of them
  // was applied last.
  LoadedStyles s(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>" +
      Style("paragraph", "Normal",
            Name("Normal") + "<w:pPr><w:jc w:val=\"center\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                             "<w:spacing w:after=\"120\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr>") +
      Style("paragraph", "Body",
            "<w:basedOn w:val=\"Normal\"/><w:pPr><w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/>"
            "<w:tab w:val=\"right\" w:pos=\"1440\"/></w:tabs><w:ind w:left=\"360\" w:hanging=\"180\"/></w:pPr>"
            "<w:rPr><w:i/><w:color w:val=\"FF0000\"/></w:rPr>") +
      Style("paragraph", "Derived", "<w:basedOn w:val=\"Body\"/><w:rPr><w:b w:val=\"0\"/><w:sz w:val=\"18\"/></w:rPr>") +
      Style("paragraph", "LoopA", "<w:basedOn w:val=\"LoopB\"/><w:rPr><w:b/></w:rPr>") +
      Style("paragraph", "LoopB", "<w:basedOn w:val=\"LoopA\"/><w:rPr><w:i/><w:b w:val=\"off\"/></w:rPr>"));
  ASSERT_EQ(s.loaded, NO_ERROR);
  EXPECT_EQ(s.part->GetDefaultCharacterProperties().hps, 24);
  struct Case {
    const char* id;
    bool bold, italic;
    uint16_t size;
    uint32_t colour;
    uint8_t jc;
    int32_t left, firstLine;
    uint32_t after;
    std::vector<int16_t> tabs;
  };
  // Body clears the tab at 720 that Normal sets and adds one at 1440, so a single tab is left.
  // Derived turns bold off again and sets size 18, but keeps the italics and the colour of Body.
  // LoopB starts with LoopA's bold, then adds italics and switches bold off.
  const Case cases[] = {
      {"Normal", true, false, 30, 0, 1, 0, 0, 120, {720}},
      {"Body", true, true, 30, 0xFF0000, 1, 360, -180, 120, {1440}},
      {"Derived", false, true, 18, 0xFF0000, 1, 360, -180, 120, {1440}},
      {"LoopA", true, true, 24, 0, 0, 0, 0, 200, {}},  // LoopB, then LoopA over it; the loop ends there
      {"LoopB", false, true, 24, 0, 0, 0, 0, 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Starts from the document defaults, which show wherever a chain sets nothing: LoopA names
    // neither size nor spacing and ends with 24 and 200.
    wdSmallPAP pap = s.part->GetDefaultParagraphProperties();
    wdSmallCHP chp = s.part->GetDefaultCharacterProperties();
    ASSERT_EQ(s.part->ApplyStyle(s.part->GetIndexFromId(c.id), &pap, &chp), NO_ERROR);
    EXPECT_EQ((chp.flags & kChpBold) != 0, c.bold);
    EXPECT_EQ((chp.flags & kChpItalic) != 0, c.italic);
    EXPECT_EQ(chp.hps, c.size);
    EXPECT_EQ(chp.cv, c.colour);
    EXPECT_EQ(pap.jc, c.jc);
    EXPECT_EQ(pap.dxaLeft, c.left);
    EXPECT_EQ(pap.dxaLeft1, c.firstLine);
    EXPECT_EQ(pap.dyaAfter, c.after);
    // Only the first itbdMac entries of the array are in use, so the comparison stops there.
    EXPECT_EQ(std::vector<int16_t>(pap.rgdxaTab, pap.rgdxaTab + pap.itbdMac), c.tabs);
  }
}

TEST(DXmlStylesPart, ResolvedChainsAreCached) {
  std::string body;
  // Twelve styles, because the cache holds ten: applying the other eleven has to drop the entry
  // for style 3.
  for (int i = 0; i < 12; ++i) body += Style("paragraph", ("S" + std::to_string(i)).c_str(), Name("s"));
  LoadedStyles s(body);
  ASSERT_EQ(s.loaded, NO_ERROR);
  wdSmallCHP chp;
  unsigned before = s.part->GetPartReadCount();
  // The null paragraph output asks for character properties alone, and the result is cached all
  // the same.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(s.part->ApplyStyle(3, nullptr, &chp), NO_ERROR);
  const unsigned oneChain = s.part->GetPartReadCount() - before;
  EXPECT_GT(oneChain, 0u);
  EXPECT_LE(oneChain, 2u) << "eleven applications read the chain once";
  // Ten more styles push style 3 out of the ten entries; it is read again.
  for (unsigned istd = 0; istd < 12; ++istd)
    if (istd != 3) ASSERT_EQ(s.part->ApplyStyle(istd, nullptr, &chp), NO_ERROR);
  // Style 11 was applied last in the loop above, so it has to be among the ten entries that
  // remain.
  before = s.part->GetPartReadCount();
  ASSERT_EQ(s.part->ApplyStyle(11, nullptr, &chp), NO_ERROR);
  EXPECT_EQ(s.part->GetPartReadCount(), before) << "recent entry";
  ASSERT_EQ(s.part->ApplyStyle(3, nullptr, &chp), NO_ERROR);
  EXPECT_GT(s.part->GetPartReadCount(), before) << "dropped entry";
}

TEST(DXmlStylesPart, FollowStyles) {
  // A very long id that matches no style, to show that the length of a w:next value does no
  // damage.
  const std::string longId(5000, 'N');
  LoadedStyles s(Style("paragraph", "Normal", Name("Normal")) +
                 Style("paragraph", "Heading", "<w:next w:val=\"Body\"/>") + Style("paragraph", "Body", "") +
                 Style("paragraph", "Long", "<w:next w:val=\"" + longId + "\"/>") +
                 Style("paragraph", "Unknown", "<w:next w:val=\"Nope\"/>"));
  ASSERT_EQ(s.loaded, NO_ERROR);
  struct Case {
    unsigned short istd;
    unsigned follow;
  };
  // Heading leads to Body, and Body, which has no w:next, follows itself. An id that is not found
  // gives style 0. Istd 5 and 900 lie beyond the five styles and come back unchanged.
  const Case cases[] = {{1, 2}, {2, 2}, {3, 0}, {4, 0}, {5, 5}, {900, 900}};
  for (const Case& c : cases) {
    // Preset to a number that no row expects, so an output left unwritten fails the check.
    unsigned out = 77;
    ASSERT_EQ(s.part->GetFollowStyle(c.istd, &out), NO_ERROR) << c.istd;
    EXPECT_EQ(out, c.follow) << c.istd;
  }
  EXPECT_EQ(s.part->GetFollowStyle(1, nullptr), generalErrInvalidParameter);
}

TEST(DXmlStylesPart, AddingSubtitleAddsWhatItNeedsAndUndoes) {
  // The part has neither Normal nor the default paragraph font, so adding Subtitle has to bring in
  // both.
  LoadedStyles s(Style("paragraph", "Other", Name("Other"), " w:customStyle=\"1\""));
  ASSERT_EQ(s.loaded, NO_ERROR);
  const std::string before = s.bytes.Bytes();
  unsigned index = 0;
  ASSERT_EQ(s.part->GetStyleIndexFromLocaleStyleId(74, &index), 1);
  // The style is offered and has an index, but is not in the part yet. Being offered and existing
  // are separate things.
  ASSERT_FALSE(s.part->DoesStyleExists(index));
  ASSERT_EQ(s.part->StartChange(), NO_ERROR);
  ASSERT_EQ(s.part->AddStyle(index), NO_ERROR);
  ASSERT_EQ(s.part->EndChange(), NO_ERROR);
  ASSERT_EQ(s.part->Flush(), NO_ERROR);
  const std::string after = s.bytes.Bytes();
  const size_t at = before.rfind("</w:styles>");
  const char* subtitle = nullptr;
  const char* normal = nullptr;
  // Looks up the XML in the table by id, so the test does not depend on the order of the default
  // records.
  for (unsigned i = 0; i < DXmlStylesPart::mDefaultStylesCount; ++i) {
    if (std::strcmp(DXmlStylesPart::mDefaultStyles[i].styleId, "Subtitle") == 0) subtitle = DXmlStylesPart::mDefaultStyles[i].xml;
    if (std::strcmp(DXmlStylesPart::mDefaultStyles[i].styleId, "Normal") == 0) normal = DXmlStylesPart::mDefaultStyles[i].xml;
  }
  ASSERT_NE(subtitle, nullptr);
  // The additions go in front of the end tag with the bases first: the default paragraph font,
  // then Normal, then Subtitle. The rest of the bytes has to stay as it was.
  EXPECT_EQ(after, before.substr(0, at) + DXmlStylesPart::kDefaultParagraphFontXml + normal + subtitle + before.substr(at));
  // Other keeps istd 0 and the new styles count on from there in the order they were written, as a
  // fresh load would number them.
  EXPECT_EQ(s.part->GetIndexFromId("DefaultParagraphFont"), 1u);
  EXPECT_EQ(s.part->GetIndexFromId("Normal"), 2u);
  EXPECT_EQ(s.part->GetIndexFromId("Subtitle"), 3u);
  EXPECT_TRUE(s.part->DoesStyleExists(index));
  EXPECT_TRUE(s.part->HasNormal());
  EXPECT_TRUE(s.part->HasDefaultParagraphFont());
  EXPECT_EQ(s.part->GetInsertionPosition(), after.rfind("</w:styles>"));
  unsigned normalIndex = 0;
  ASSERT_EQ(s.part->GetStyleIndexFromLocaleStyleId(0, &normalIndex), 1);
  // Normal came in only as a base of Subtitle, yet its record too must now be marked as present.
  EXPECT_TRUE(s.part->DoesStyleExists(normalIndex));
  // A reload of the new bytes agrees with the part about every style.
  LoadedStyles reloaded(after, false);
  ASSERT_EQ(reloaded.loaded, NO_ERROR);
  // The XML for Subtitle also contains its linked character style, which takes the next istd but
  // is not offered.
  EXPECT_EQ(reloaded.part->GetIndexFromId("SubtitleChar"), 4u);
  EXPECT_FALSE(reloaded.Offers("Subtitle Char"));

  ASSERT_EQ(s.part->Undo(), NO_ERROR);
  ASSERT_EQ(s.part->Flush(), NO_ERROR);
  EXPECT_EQ(s.bytes.Bytes(), before);
  EXPECT_FALSE(s.part->DoesStyleExists(index));
  EXPECT_FALSE(s.part->HasNormal());
  EXPECT_EQ(s.part->GetStyleCount(), 1u);
  // Here 0 means not found, since the one style left at istd 0 is Other.
  EXPECT_EQ(s.part->GetIndexFromId("Subtitle"), 0u);
  ASSERT_EQ(s.part->Redo(), NO_ERROR);
  EXPECT_EQ(s.part->GetIndexFromId("SubtitleChar"), 4u) << "rebuilt from the bytes";
  EXPECT_EQ(s.part->AddStyle(s.part->GetNumStyles()), generalErrIndexOutOfRange);
}

TEST(DXmlStylesPart, UndoEmptiesTheResolvedCache) {
  LoadedStyles s(Style("paragraph", "Normal", Name("Normal")));
  ASSERT_EQ(s.loaded, NO_ERROR);
  wdSmallCHP chp;
  // Fills the cache. The second call below reads nothing, which proves that the entry exists
  // before the change is made.
  ASSERT_EQ(s.part->ApplyStyle(0, nullptr, &chp), NO_ERROR);
  unsigned before = s.part->GetPartReadCount();
  ASSERT_EQ(s.part->ApplyStyle(0, nullptr, &chp), NO_ERROR);
  EXPECT_EQ(s.part->GetPartReadCount(), before);
  ASSERT_EQ(s.part->StartChange(), NO_ERROR);
  // Adds a style that has nothing to do with style 0, so the new read at the end cannot be
  // explained by a change to the style itself.
  ASSERT_EQ(s.part->AddStyle(DXmlStylesPart::kIndexDefaultParagraphFont), NO_ERROR);
  ASSERT_EQ(s.part->EndChange(), NO_ERROR);
  ASSERT_EQ(s.part->Undo(), NO_ERROR);
  before = s.part->GetPartReadCount();
  ASSERT_EQ(s.part->ApplyStyle(0, nullptr, &chp), NO_ERROR);
  EXPECT_GT(s.part->GetPartReadCount(), before) << "the undo that changed the part emptied the cache";
}

TEST(DXmlStylesPart, DamagedPartsGiveResultCodes) {
  const std::string cases[] = {
      "",
      "<w:styles>",
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/>",
      "<w:styles><w:latentStyles w:defUIPriority=\"x\"><w:lsdException",
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"A\"/></w:style>",
      "garbage < > & \"",
  };
  for (const std::string& bytes : cases) {
    LoadedStyles s(bytes, false);
    // Runs whatever the load returned, since a part that failed to load must still answer. The
    // results are ignored; the style based on itself shows that the chain still ends.
    for (unsigned istd = 0; istd < s.part->GetStyleCount(); ++istd) {
      wdSmallCHP chp;
      s.part->ApplyStyle(istd, nullptr, &chp);
      unsigned follow = 0;
      s.part->GetFollowStyle(static_cast<unsigned short>(istd), &follow);
    }
    // A part without its end tag has to be refused, because new styles are inserted in front of
    // that tag. None of the rows above has one, so each of them must fail to load.
    if (bytes.find("</w:styles>") == std::string::npos) EXPECT_NE(s.loaded, NO_ERROR) << bytes;
  }
}

}  // namespace
}  // namespace lettrino::parts_test
