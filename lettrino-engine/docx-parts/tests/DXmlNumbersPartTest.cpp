/*
 * Builds small numbering parts from XML strings, loads them, and checks what each level resolves
 * to, what is cached and what is written back. A level is asked for by instance id and level
 * index; the part goes from the instance to its abstract definition, through a numbering style
 * where one is linked, and lets the instance's overrides win. Changes run between StartChange and
 * EndChange, and bytes are compared after a flush. The list format tests at the end put
 * reference-counted formats over such a part, or over none for predefined lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/docx-parts/DXmlListFormat.h"
#include "lettrino-engine/docx-parts/DXmlListManager.h"
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/tests/StylesNumberingFixture.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "platform/core/VString.h"

namespace lettrino::parts_test {
namespace {

// The part is built over pointers to doc and bytes, so both are declared before it: members are
// destroyed in reverse order, and the part goes first. The load result is kept in loaded for the
// test to judge, because some tests feed damaged input on purpose.
struct LoadedNumbers {
  PartDocument doc;
  PartBytes bytes;
  std::unique_ptr<DXmlNumbersPart> part;
  BrmResult loaded = -1;
  // Passes neither a styles part nor a fonts part, so a w:numStyleLink has no style to go through
  // here. The test of linked numbering styles builds its own pair of parts instead.
  explicit LoadedNumbers(const std::string& content) : bytes(content) {
    part = LoadPartOver<DXmlNumbersPart>(&doc, &bytes, &loaded, static_cast<DXmlStylesPart*>(nullptr),
                                         static_cast<DXmlFontsPart*>(nullptr));
  }
  // Flushes first, so that changes still held by the part are in the bytes. The check is an EXPECT
  // because a gtest ASSERT can't be used in a function that returns a value.
  std::string Bytes() {
    EXPECT_EQ(part->Flush(), NO_ERROR);
    return bytes.Bytes();
  }
};

// A copy of one resolved level, independent of the part's own storage, so that two levels can be
// held and compared. The 9 in overridden is a value no test expects, which makes a flag that was
// left unwritten show up.
struct Level {
  BrmResult result = -1;
  std::u16string text;
  wdLVLF lvlf;
  uint8_t overridden = 9;
};

// Copies the text by its length, not up to a terminator: the placeholder for level 0 is the code
// unit 0, so "%1." arrives as U+0000 followed by a full stop. On an error the pointer is not
// touched and the text stays empty.
Level Resolve(DXmlNumbersPart* part, uint32_t numId, unsigned level) {
  Level out;
  const uint16_t* text = nullptr;
  uint16_t length = 0;
  out.result = part->GetNumberDefinition(numId, level, &text, &length, &out.lvlf, &out.overridden);
  if (out.result == NO_ERROR) out.text.assign(reinterpret_cast<const char16_t*>(text), length);
  return out;
}

// The children go in as they are, unescaped, which lets a test pass references such as &#61623; or
// deliberately odd content.
std::string Lvl(int ilvl, const std::string& children) {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">" + children + "</w:lvl>";
}

std::string Abstract(int id, const std::string& children) {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + children + "</w:abstractNum>";
}

// Overrides follow the w:abstractNumId element. The abstract id need not exist: instance 6 below
// names 99 to get a dangling reference.
std::string Num(int numId, int abstractId, const std::string& overrides = "") {
  return "<w:num w:numId=\"" + std::to_string(numId) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstractId) +
         "\"/>" + overrides + "</w:num>";
}

// Instances 2, 7 and 8 share abstract definition 3, so any difference between them comes from
// their overrides. Instance 5 uses definition 4, and instance 6 points at a definition that does
// not exist. The ids have gaps and are out of order, so a lookup by position instead of by id
// would give wrong answers.
const std::string kTwoLists = NumberingXml(
    Abstract(3, "<w:nsid w:val=\"1\"/>" +
                    Lvl(0, "<w:start w:val=\"3\"/><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/>"
                           "<w:lvlJc w:val=\"right\"/><w:suff w:val=\"space\"/>") +
                    Lvl(1, "<w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2\"/>"
                           "<w:lvlRestart w:val=\"0\"/>") +
                    Lvl(2, "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"&#61623;\"/><w:lvlRestart w:val=\"5\"/>"
                           "<w:suff w:val=\"nothing\"/><w:lvlJc w:val=\"center\"/>")) +
    Abstract(4, Lvl(0, "<w:numFmt w:val=\"cardinalText\"/><w:lvlText w:val=\"\"/>")) +
    Num(2, 3) +
    Num(7, 3,
        "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>" +
            Lvl(0, "<w:start w:val=\"3\"/><w:numFmt w:val=\"lowerRoman\"/>") + "</w:lvlOverride>") +
    Num(8, 3, "<w:lvlOverride w:ilvl=\"0\">" + Lvl(0, "<w:start w:val=\"9\"/><w:numFmt w:val=\"ordinal\"/>") +
                  "</w:lvlOverride><w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"4\"/></w:lvlOverride>") +
    Num(5, 4) + Num(6, 99));

TEST(DXmlNumbersPart, LevelsResolveAsTheDocumentDefinesThem) {
  LoadedNumbers n(kTwoLists);
  ASSERT_EQ(n.loaded, NO_ERROR);
  // The highest id counts definitions that exist: instance 6 refers to 99, but the answer is still
  // 4.
  EXPECT_EQ(n.part->GetHighestAbstractNumId(), 4u);
  EXPECT_EQ(n.part->GetHighestNumId(), 8u);
  struct Case {
    uint32_t numId;
    unsigned level;
    std::u16string text;
    int32_t start;
    uint8_t format, alignment, follow, restart, overridden;
  };
  // Formats, alignments and followers are compared as the codes stored in the level. Instance 7
  // shows the merge at level 0: the override gives lowerRoman (2) and start 5, while the text, the
  // right alignment (2) and the space after the number (1) still come from definition 3. Without a
  // w:lvlRestart, the restart value is the level's own index, as at level 5; an explicit 0 is
  // kept, as at level 1.
  const Case cases[] = {
      {2, 0, std::u16string(u"\u0000.", 2), 3, 1, 2, 1, 0, 0},
      {2, 1, std::u16string(u"\u0000.\u0001", 3), 1, 4, 0, 0, 0, 0},
      {2, 2, u"\uF0B7", 0, 23, 1, 2, 2, 0},  // restart 5 above level 2 is ignored
      {2, 5, u"", 0, 0, 0, 0, 5, 0},         // a level the definition lacks
      {7, 0, std::u16string(u"\u0000.", 2), 5, 2, 2, 1, 0, 1},  // startOverride wins over the override's own w:start
      {8, 0, std::u16string(u"\u0000.", 2), 3, 5, 2, 1, 0, 0},  // the override's w:start does not count
      {8, 1, std::u16string(u"\u0000.\u0001", 3), 4, 4, 0, 0, 0, 1},
      {5, 0, u"", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Names the failing row, for example "7/0", since the checks below are shared by all rows.
    SCOPED_TRACE(std::to_string(c.numId) + "/" + std::to_string(c.level));
    const Level got = Resolve(n.part.get(), c.numId, c.level);
    ASSERT_EQ(got.result, NO_ERROR);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.lvlf.startValue, c.start);
    EXPECT_EQ(got.lvlf.numberFormat, c.format);
    // Only the low two bits of flags hold the alignment; the mask keeps other flag bits out of the
    // comparison.
    EXPECT_EQ(got.lvlf.flags & 3, c.alignment);
    EXPECT_EQ(got.lvlf.follower, c.follow);
    EXPECT_EQ(got.lvlf.restartLimit, c.restart);
    EXPECT_EQ(got.overridden, c.overridden);
  }
  // A missing definition is an error, whereas a missing level of an existing definition, as in the
  // {2, 5} row, resolves successfully to an empty one.
  EXPECT_EQ(Resolve(n.part.get(), 6, 0).result, wdmErrCorruptedLVLFData) << "abstract definition missing";
  EXPECT_EQ(Resolve(n.part.get(), 1, 0).result, wdmErrCorruptedLVLFData) << "unknown numId";
  uint32_t abstractId = 0;
  EXPECT_EQ(n.part->GetLstIDFromLfoID(7, &abstractId), NO_ERROR);
  EXPECT_EQ(abstractId, 3u);
  EXPECT_EQ(n.part->GetLstIDFromLfoID(1, &abstractId), wdmErrCorruptedLVLFData);
  // With no instances at all, the lookup must still report the id as unknown.
  LoadedNumbers empty(NumberingXml(""));
  EXPECT_EQ(empty.part->GetLstIDFromLfoID(1, &abstractId), wdmErrCorruptedLVLFData) << "empty map";
}

// A definition that links to a numbering style takes its levels from the list the style names; the
// level's own paragraph and character properties apply where it sets them.
TEST(DXmlNumbersPart, NumberingStyleLinksAndLevelProperties) {
  // The numbering part receives a pointer to the styles part, so the styles are loaded first and,
  // being declared first, are destroyed after it. Both parts belong to the same document.
  PartDocument doc;
  // Outline names instance 2. Nowhere is a numbering style without a w:numPr, so following it
  // leads to no list.
  PartBytes styleBytes(StylesXml(
      "<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:name w:val=\"Outline\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"numbering\" w:styleId=\"Nowhere\"><w:name w:val=\"Nowhere\"/></w:style>"));
  BrmResult loaded = -1;
  auto styles = LoadPartOver<DXmlStylesPart>(&doc, &styleBytes, &loaded, static_cast<DXmlFontsPart*>(nullptr));
  ASSERT_EQ(loaded, NO_ERROR);
  // Instance 1 takes the long way: definition 1 links to Outline, Outline names instance 2, and
  // that uses definition 0, where level 0 starts at 4. Instance 3 uses definition 2, whose link to
  // Nowhere leads to no list, so its own level with start 8 must count.
  PartBytes numberingBytes(NumberingXml(
      Abstract(0, Lvl(0, "<w:start w:val=\"4\"/><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%1:\"/>"
                         "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr><w:rPr><w:b/></w:rPr>")) +
      Abstract(1, "<w:numStyleLink w:val=\"Outline\"/>") + Abstract(2, "<w:numStyleLink w:val=\"Nowhere\"/>" +
                                                                     Lvl(0, "<w:start w:val=\"8\"/>")) +
      Num(1, 1) + Num(2, 0) + Num(3, 2)));
  auto numbers = LoadPartOver<DXmlNumbersPart>(&doc, &numberingBytes, &loaded, styles.get(),
                                               static_cast<DXmlFontsPart*>(nullptr));
  ASSERT_EQ(loaded, NO_ERROR);
  const Level linked = Resolve(numbers.get(), 1, 0);
  ASSERT_EQ(linked.result, NO_ERROR);
  EXPECT_EQ(linked.lvlf.startValue, 4);
  EXPECT_EQ(linked.lvlf.numberFormat, 3);
  EXPECT_EQ(linked.text, std::u16string(u"\u0000:", 2));
  EXPECT_EQ(Resolve(numbers.get(), 3, 0).lvlf.startValue, 8) << "a style naming no list links nowhere";
  // The right indent is preset to a value the level does not mention, to show that applying a
  // level writes just the properties it sets. A hanging indent of 360 is stored as a first-line
  // offset of -360 from the left indent of 720.
  wdSmallPAP pap;
  pap.dxaRight = 55;
  // Instance 1 has no levels of its own, so the indents can only arrive through the style link.
  ASSERT_EQ(numbers->ApplyNumberParaFormat(1, 0, &pap), NO_ERROR);
  EXPECT_EQ(pap.dxaLeft, 720);
  EXPECT_EQ(pap.dxaLeft1, -360);
  EXPECT_EQ(pap.dxaRight, 55) << "not set by the level";
  wdSmallCHP chp;
  ASSERT_EQ(numbers->ApplyNumberCharFormat(2, 0, &chp), NO_ERROR);
  EXPECT_EQ(chp.flags & kChpBold, kChpBold);
  // An unknown instance is reported with the same code as in a plain level lookup, while the null
  // output below is refused as a bad parameter.
  EXPECT_EQ(numbers->ApplyNumberCharFormat(9, 0, &chp), wdmErrCorruptedLVLFData);
  EXPECT_EQ(numbers->ApplyNumberParaFormat(1, 0, nullptr), generalErrInvalidParameter);
}

// Decoding needs no loaded part: it takes the raw attribute bytes and their length, turns %1 to %9
// into the code units 0 to 8, and resolves entities and UTF-8 on the way.
TEST(DXmlNumbersPart, LevelTextTable) {
  struct Case {
    std::string value;
    std::u16string text;
    BrmResult result;
  };
  // "%a%0%%1" keeps five characters as text, because neither "a", "0" nor a second "%" makes a
  // placeholder, and only then reads %1 as the unit 0: six units in all. An unknown entity and a
  // character beyond 16 bits each become one "_". The UTF-8 bytes of U+F0B7 decode to U+00B7,
  // although the character reference in kTwoLists keeps U+F0B7.
  const Case cases[] = {
      {"%1.%2", std::u16string(u"\u0000.\u0001", 3), NO_ERROR},
      {"%9)", std::u16string(u"\u0008)", 2), NO_ERROR},
      {"", u"", NO_ERROR},
      {"50%", u"50%", NO_ERROR},                    // "%" at the end is text
      {"%a%0%%1", std::u16string(u"%a%0%\u0000", 6), NO_ERROR},  // only %1 to %9 are placeholders
      {"&amp;&lt;&#65;&bogus;", u"&<A_", NO_ERROR},
      {"\xC3\xA9\xE2\x80\x93", u"\u00E9\u2013", NO_ERROR},
      {"\xEF\x82\xB7", u"\u00B7", NO_ERROR},
      {"a\xF0\x9F\x98\x80z", u"a_z", NO_ERROR},
      {"\xF8\x88\x80\x80\x80z", u"_z", NO_ERROR},
      {"ab\x80z", u"ab", DXmlNumbersPart::kMalformedLevelText},
      {"\xFC", u"", DXmlNumbersPart::kMalformedLevelText},
      {"x\xE2\x80", u"x", DXmlNumbersPart::kMalformedLevelText},  // cut short: never read past the value
      {"\xF0\x9F", u"_", NO_ERROR},
  };
  for (const Case& c : cases) {
    std::u16string text;
    // The text is compared on failures as well, because what was decoded before the bad byte is
    // kept: "ab\x80z" gives an error together with "ab".
    EXPECT_EQ(DXmlNumbersPart::DecodeLevelText(c.value.data(), c.value.size(), &text), c.result) << c.value;
    EXPECT_EQ(text, c.text) << c.value;
  }
}

// Counts part reads to tell a cache hit from a new parse. Entries are kept per instance and level,
// so level 0 of instances 1 and 2 takes up two entries although both use definition 0.
TEST(DXmlNumbersPart, TenLevelsAreCachedUntilTheNextChange) {
  std::string levels;
  for (int i = 0; i < 9; ++i) levels += Lvl(i, "<w:start w:val=\"" + std::to_string(i + 1) + "\"/>");
  LoadedNumbers n(NumberingXml(Abstract(0, levels) + Num(1, 0) + Num(2, 0)));
  ASSERT_EQ(n.loaded, NO_ERROR);
  unsigned before = n.part->GetPartReadCount();
  ASSERT_EQ(Resolve(n.part.get(), 1, 0).result, NO_ERROR);
  // Measured on the first lookup, while nothing is cached yet, and used at the end as the price of
  // parsing one level again.
  const unsigned perLevel = n.part->GetPartReadCount() - before;
  EXPECT_EQ(perLevel, 2u) << "the abstract definition and the instance";
  before = n.part->GetPartReadCount();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Resolve(n.part.get(), 1, 0).result, NO_ERROR);
  EXPECT_EQ(n.part->GetPartReadCount(), before) << "a cached level reads nothing";
  // Ten more different levels: the first is dropped and parsed again.
  for (unsigned level = 1; level < 9; ++level) ASSERT_EQ(Resolve(n.part.get(), 1, level).result, NO_ERROR);
  // Levels 0 to 8 of instance 1 plus this one make ten entries, which fills the cache without
  // dropping any.
  ASSERT_EQ(Resolve(n.part.get(), 2, 0).result, NO_ERROR);
  before = n.part->GetPartReadCount();
  EXPECT_EQ(Resolve(n.part.get(), 1, 0).lvlf.startValue, 1) << "the tenth most recent is kept";
  EXPECT_EQ(n.part->GetPartReadCount(), before);
  // Level (1, 0) was used just above and is dropped all the same: a hit does not renew an entry,
  // and the one stored first goes first.
  ASSERT_EQ(Resolve(n.part.get(), 2, 1).result, NO_ERROR);  // the eleventh pushes the first, (1, 0), out
  before = n.part->GetPartReadCount();
  // Checked before (1, 0), because parsing that one again stores a new entry and would push out
  // (1, 1), by then the oldest.
  EXPECT_EQ(Resolve(n.part.get(), 1, 1).lvlf.startValue, 2);
  EXPECT_EQ(n.part->GetPartReadCount(), before);
  EXPECT_EQ(Resolve(n.part.get(), 1, 0).lvlf.startValue, 1);
  EXPECT_EQ(n.part->GetPartReadCount(), before + perLevel);
}

// Builds nine levels that differ from their neighbours in start, format and alignment, so that a
// mix-up between levels shows. Level i lists the placeholders 0 to i, separated by full stops and
// closed by a bracket: level 1 becomes "%1.%2)" once written.
DXmlNumbersPart::ListDefinition Outline() {
  DXmlNumbersPart::ListDefinition format;
  format.type = 2;
  for (unsigned i = 0; i < DXmlNumbersPart::kLevels; ++i) {
    format.levels[i].start = i + 1;
    format.levels[i].numberFormat = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 4 : 2);
    format.levels[i].alignment = static_cast<uint8_t>(i % 3);
    for (unsigned k = 0; k <= i; ++k) {
      format.levels[i].text.push_back(static_cast<char16_t>(k));
      format.levels[i].text.push_back(k == i ? u')' : u'.');
    }
  }
  // The last level swaps its placeholders for characters that must be escaped in an attribute,
  // plus one that takes two bytes in UTF-8.
  format.levels[8].text = u"<\"&\u00E9>";
  return format;
}

TEST(DXmlNumbersPart, EmptyNumberingIsRewrittenThenExtended) {
  const std::string root = std::string("<w:numbering xmlns:w=\"") + kMainNamespace + "\"";
  // A self-closing root has no end tag to insert before, so loading opens it up. Just the slash
  // goes; the XML declaration, the namespace and the blank before the slash stay as they were.
  LoadedNumbers n("<?xml version=\"1.0\"?>\n" + root + " />");
  ASSERT_EQ(n.loaded, NO_ERROR);
  const std::string rewritten = "<?xml version=\"1.0\"?>\n" + root + " ></w:numbering>";
  EXPECT_EQ(n.Bytes(), rewritten);
  // With neither definitions nor instances present, both insertion points fall on the end tag.
  // They part once there are definitions, which have to stand before the instances.
  EXPECT_EQ(n.part->GetAbstractInsertionPosition(), rewritten.find("</w:numbering>"));
  EXPECT_EQ(n.part->GetInstanceInsertionPosition(), rewritten.find("</w:numbering>"));
  const DXmlNumbersPart::ListDefinition format = Outline();
  unsigned short numId = 0;
  ASSERT_EQ(n.part->StartChange(), NO_ERROR);
  ASSERT_EQ(n.part->CreateListDefinition(&format, &numId), NO_ERROR);
  ASSERT_EQ(n.part->EndChange(), NO_ERROR);
  EXPECT_EQ(numId, 1);
  const std::string after = n.Bytes();
  // Level 0 has number format 0 and is written without a w:numFmt, while level 1 with format 4
  // gets lowerLetter. The level text is turned back from code units into %1 and %2.
  EXPECT_NE(after.find("<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"multilevel\"/>"
                       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:lvlText w:val=\"%1)\"/><w:lvlJc w:val=\"left\"/>"
                       "</w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/><w:numFmt w:val=\"lowerLetter\"/>"
                       "<w:lvlText w:val=\"%1.%2)\"/><w:lvlJc w:val=\"center\"/></w:lvl>"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("<w:lvlText w:val=\"&lt;&quot;&amp;\xC3\xA9&gt;\"/>"), std::string::npos);
  EXPECT_NE(after.find("</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>"),
            std::string::npos);
  // The new definition resolves like one the document had.
  for (unsigned level = 0; level < 9; ++level) {
    // Reads back what was just written. It also fills the cache with these levels, which the check
    // after the undo relies on.
    const Level got = Resolve(n.part.get(), 1, level);
    ASSERT_EQ(got.result, NO_ERROR);
    EXPECT_EQ(got.text, format.levels[level].text) << level;
    EXPECT_EQ(got.lvlf.startValue, static_cast<int32_t>(format.levels[level].start));
    EXPECT_EQ(got.lvlf.numberFormat, format.levels[level].numberFormat);
    EXPECT_EQ(got.lvlf.flags & 3, format.levels[level].alignment);
  }
  // The opened root was written during loading, outside the change, so undo returns to that state
  // and not to the self-closing form.
  ASSERT_EQ(n.part->Undo(), NO_ERROR);
  EXPECT_EQ(n.Bytes(), rewritten) << "the repair stays, the definition goes";
  EXPECT_EQ(Resolve(n.part.get(), 1, 0).result, wdmErrCorruptedLVLFData) << "map and cache rebuilt";
  ASSERT_EQ(n.part->Redo(), NO_ERROR);
  EXPECT_EQ(Resolve(n.part.get(), 1, 0).result, NO_ERROR);
}

TEST(DXmlNumbersPart, CreationIntoAPartWithLists) {
  LoadedNumbers n(kTwoLists);
  ASSERT_EQ(n.loaded, NO_ERROR);
  const std::string before = n.Bytes();
  // Only the source instance is set; the levels stay at their defaults. The written result must
  // therefore come from definition 3, which instance 7 uses, and not from this object.
  DXmlNumbersPart::ListDefinition copy;
  copy.loadedFromNumId = 7;
  DXmlNumbersPart::ListDefinition broken = Outline();
  broken.loadedFromNumId = 6;  // its definition is missing: built from the levels instead
  unsigned short first = 0, second = 0;
  // Both lists are created within one change, so the single Undo at the end has to remove the two
  // together.
  ASSERT_EQ(n.part->StartChange(), NO_ERROR);
  ASSERT_EQ(n.part->CreateListDefinition(&copy, &first), NO_ERROR);
  ASSERT_EQ(n.part->CreateListDefinition(&broken, &second), NO_ERROR);
  ASSERT_EQ(n.part->EndChange(), NO_ERROR);
  // New ids continue from the highest in use: instances 9 and 10 after 8, definitions 5 and 6
  // after 4.
  EXPECT_EQ(first, 9);
  EXPECT_EQ(second, 10);
  EXPECT_EQ(n.part->GetHighestAbstractNumId(), 6u);
  const std::string after = n.Bytes();
  // Everything up to the last definition is unchanged, so an offset found in the old bytes also
  // holds in the new ones. The new definition has to begin exactly there, ahead of the instances.
  const size_t lastAbstract = before.rfind("</w:abstractNum>") + std::strlen("</w:abstractNum>");
  const std::string newStart = "<w:abstractNum w:abstractNumId=\"5\">";
  EXPECT_EQ(after.compare(lastAbstract, newStart.size(), newStart), 0) << after;
  // The w:nsid shows that the copy takes over the content of definition 3; only the id in the
  // start tag is new.
  EXPECT_NE(after.find("<w:abstractNum w:abstractNumId=\"5\"><w:nsid w:val=\"1\"/>"), std::string::npos);
  // Instance 9 has no w:lvlOverride, so the overrides of instance 7 are not copied along with its
  // definition.
  EXPECT_NE(after.find("<w:num w:numId=\"9\"><w:abstractNumId w:val=\"5\"/></w:num><w:num w:numId=\"10\">"
                       "<w:abstractNumId w:val=\"6\"/></w:num></w:numbering>"),
            std::string::npos);
  const Level copied = Resolve(n.part.get(), 9, 1);
  ASSERT_EQ(copied.result, NO_ERROR);
  EXPECT_EQ(copied.text, std::u16string(u"\u0000.\u0001", 3));
  EXPECT_EQ(copied.lvlf.numberFormat, 4);
  // This list was built from Outline, where level 3 starts at 3 + 1 = 4.
  EXPECT_EQ(Resolve(n.part.get(), 10, 3).lvlf.startValue, 4);
  unsigned short numId = 0;
  EXPECT_EQ(n.part->CreateListDefinition(nullptr, &numId), generalErrInvalidParameter);
  ASSERT_EQ(n.part->Undo(), NO_ERROR);
  EXPECT_EQ(n.Bytes(), before);
  EXPECT_EQ(n.part->GetInstances().size(), 5u);
}

TEST(DXmlNumbersPart, DamagedPartsGiveResultCodes) {
  const std::string cases[] = {
      "",
      "<w:numbering>",
      "<w:numbering><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\">",
      "<w:numbering><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/>",
      "<w:numbering><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"\x80\"/></w:lvl>"
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>",
      "<w:numbering><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>",
  };
  // The results are ignored on purpose: this loop only demands that each lookup returns. It runs
  // after failed loads too, so a part object has to exist even then.
  for (const std::string& bytes : cases) {
    LoadedNumbers n(bytes);
    for (const auto& instance : n.part->GetInstances())
      for (unsigned level = 0; level < 9; ++level) Resolve(n.part.get(), instance.numId, level);
  }
  // Level text is decoded when a level is resolved, not at load time. This part is well-formed
  // apart from a stray byte in its text, so it loads and fails only on the lookup.
  LoadedNumbers bad(cases[4]);
  ASSERT_EQ(bad.loaded, NO_ERROR);
  EXPECT_EQ(Resolve(bad.part.get(), 1, 0).result, DXmlNumbersPart::kMalformedLevelText);
  EXPECT_NE(LoadedNumbers(cases[1]).loaded, NO_ERROR);
}


// List formats over the numbering part: predefined ones, and the lists of the document.
struct ListFormatRef {
  // Holds one reference. The destructor expects its Release to be the last, so a test that takes
  // further references has to give them back first.
  lettrino::DXmlListFormat* format;
  explicit ListFormatRef(DXmlNumbersPart* numbers) : format(new lettrino::DXmlListFormat(nullptr, nullptr, numbers)) {}
  ~ListFormatRef() { EXPECT_EQ(format->Release(), 0u); }
  // Converts to UTF-8 before reading the narrow pointer. A null pointer becomes an empty string,
  // because a std::string must not be built from null.
  std::string Preview(uint32_t level, uint32_t count) {
    VString text;
    EXPECT_EQ(format->GetPreviewString(level, count, &text), NO_ERROR);
    EXPECT_EQ(text.Convert(VString::kEncodingUTF8), NO_ERROR);
    return text.GetNarrowStringPointer() != nullptr ? text.GetNarrowStringPointer() : "";
  }
};

TEST(XmlListFormat, PredefinedLists) {
  ListFormatRef bullets(nullptr), numbered(nullptr), outline(nullptr);
  ASSERT_EQ(bullets.format->CreateBulletedList(0), NO_ERROR);
  ASSERT_EQ(numbered.format->CreateNumberedList(0), NO_ERROR);
  ASSERT_EQ(outline.format->CreateOutlineNumberedList(1), NO_ERROR);
  EXPECT_EQ(bullets.format->GetListFormatType(), lettrino::kListFormatBulleted);
  EXPECT_EQ(numbered.format->GetListFormatType(), lettrino::kListFormatNumbered);
  EXPECT_EQ(outline.format->GetListFormatType(), lettrino::kListFormatOutline);
  for (uint32_t level = 0; level < 9; ++level) {
    SCOPED_TRACE(level);
    uint8_t format = 0;
    ASSERT_EQ(bullets.format->GetNumberFormatType(level, &format), NO_ERROR);
    EXPECT_EQ(format, 23);
    EXPECT_EQ(bullets.format->GetLevel(level).start, 1u);
    EXPECT_EQ(bullets.format->GetLevel(level).restart, level);
    lettrino::DParaFormat* para = nullptr;
    lettrino::DCharFormat* chars = nullptr;
    ASSERT_EQ(numbered.format->GetParaFormat(level, &para), NO_ERROR);
    ASSERT_EQ(numbered.format->GetCharFormat(level, &chars), NO_ERROR);
    EXPECT_NE(para, nullptr);
    EXPECT_NE(chars, nullptr);
    EXPECT_GT(outline.format->GetLevel(level).textLength, 0u);
  }
  EXPECT_EQ(numbered.Preview(0, 3), "3.");
  // The preview uses the last level when the index is too high, unlike GetParaFormat and
  // GetNumberFormatType, which refuse level 9 in the next test.
  EXPECT_EQ(numbered.Preview(42, 1), numbered.Preview(8, 1)) << "a level beyond the last shows the last";
  EXPECT_FALSE(*bullets.format == *numbered.format);
  ListFormatRef again(nullptr);
  ASSERT_EQ(again.format->CreateNumberedList(0), NO_ERROR);
  // Equality goes by content: two separately created lists of the same kind are equal.
  EXPECT_TRUE(*again.format == *numbered.format);
  // Paired with the Release below, which brings the count back to 1 for the destructor.
  EXPECT_EQ(again.format->AddRef(), 2u);
  EXPECT_EQ(again.format->Release(), 1u);
  VString text;
  ListFormatRef empty(nullptr);
  EXPECT_EQ(empty.format->GetPreviewString(0, 1, &text), wdmErrMemoryError) << "no text";
  EXPECT_EQ(numbered.format->GetPreviewString(0, 1, nullptr), wdmErrMemoryError);
  EXPECT_EQ(empty.format->GetListFormatType(), lettrino::kListFormatCustom);
}

TEST(XmlListFormat, ListsOfTheDocument) {
  LoadedNumbers n(kTwoLists);
  ASSERT_EQ(n.loaded, NO_ERROR);
  ListFormatRef first(n.part.get()), second(n.part.get()), other(n.part.get());
  ASSERT_EQ(first.format->LoadExistingList(2), NO_ERROR);
  ASSERT_EQ(second.format->LoadExistingList(2), NO_ERROR);
  ASSERT_EQ(other.format->LoadExistingList(7), NO_ERROR);
  EXPECT_EQ(first.format->GetNumId(), 2u);
  EXPECT_EQ(first.format->GetListFormatType(), lettrino::kListFormatCustom);
  EXPECT_TRUE(*first.format == *second.format);
  // Both use definition 3; instance 7 differs through its overrides, so the comparison has to be
  // made on resolved levels.
  EXPECT_FALSE(*first.format == *other.format) << "its start override";
  const lettrino::DXmlListFormat::Level& level0 = first.format->GetLevel(0);
  EXPECT_EQ(level0.start, 3u);
  EXPECT_EQ(level0.numberFormat, 1);
  EXPECT_EQ(level0.alignment, 2);
  EXPECT_EQ(level0.follow, 1);
  EXPECT_EQ(first.format->GetLevel(2).numberFormat, 23);
  // A count of 2 shows the second number on both levels: the outer one starts at 3 and reads IV,
  // the inner one starts at 1 and reads b.
  EXPECT_EQ(first.Preview(1, 2), "IV.b");
  EXPECT_EQ(other.Preview(0, 1), "v.");
  // A marker address that is compared but never dereferenced; it shows that a refused level leaves
  // the output pointer alone.
  lettrino::DParaFormat* para = reinterpret_cast<lettrino::DParaFormat*>(0x1);
  EXPECT_EQ(first.format->GetParaFormat(9, &para), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(para, reinterpret_cast<lettrino::DParaFormat*>(0x1)) << "left unchanged";
  uint8_t format = 0;
  EXPECT_EQ(first.format->GetNumberFormatType(9, &format), wdmErrEntryIndexOutOfRange);
  // The same definition read into a list format made by the manager.
  lettrino::DXmlListManager manager;
  ASSERT_EQ(manager.Init(nullptr, n.part.get(), nullptr, nullptr), NO_ERROR);
  lettrino::IListFormat* made = manager.CreateListFormat();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(manager.LoadExistingListFormat(made, 2), NO_ERROR);
  EXPECT_TRUE(*made == *first.format);
  // Changing one level's start makes them differ.
  const_cast<lettrino::DXmlListFormat::Level&>(second.format->GetLevel(4)).start = 2;
  EXPECT_FALSE(*first.format == *second.format);
  // Reuses the format that was loaded from instance 2: creating a numbered list in it replaces the
  // custom type.
  EXPECT_EQ(manager.CreateNumberedList(made, 1), NO_ERROR);
  EXPECT_EQ(made->GetListFormatType(), lettrino::kListFormatNumbered);
  // CreateListFormat hands its caller the one reference, so this Release has to bring the count to
  // zero.
  EXPECT_EQ(made->Release(), 0u);
  lettrino::IListFormat* bullets = nullptr;
  ASSERT_EQ(manager.GetDefaultListFormat(lettrino::kListFormatBulleted, &bullets), NO_ERROR);
  ASSERT_NE(bullets, nullptr);
  EXPECT_EQ(bullets->GetListFormatType(), lettrino::kListFormatBulleted);
  bullets->Release();
  // A definition the part lacks is the numbering part's error.
  ListFormatRef missing(n.part.get());
  EXPECT_NE(missing.format->LoadExistingList(42), NO_ERROR);
}

}  // namespace
}  // namespace lettrino::parts_test
