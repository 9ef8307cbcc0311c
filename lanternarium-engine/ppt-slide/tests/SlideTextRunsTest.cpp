/*
 * Builds style, ruler and extended atoms byte by byte and checks what the run readers make of
 * them: lengths, levels, formats laid over master styles, default sizes, extended style indexes,
 * automatic numbers and colour words. StyleBody and Entry encode the atom bodies, Block places
 * them in a small stream and fills in the TextBlockRuns that the readers take, and FakeMasters
 * stands in for the master styles with values that betray the level asked for. Most tests need no
 * masters and pass a null pointer for them. Truncated bodies and null outputs are tried as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "lanternarium-engine/ppt-slide/tests/support/SlideStreamFile.h"
#include "lanternarium-engine/ppt-slide/tests/support/TextParagraphs.h"
#include "lanternarium-engine/ppt/PptMasterStyles.h"
#include "platform/core/VString.h"

namespace lanternarium {
namespace {

using test::Add16;
using test::Add32;
using test::StreamBytes;

constexpr uint16_t kStyleTextPropType = 0x0FA1;
constexpr uint16_t kRulerType = 0x0FA2;
constexpr uint16_t kProp9Type = 0x0FAC;

// Master styles whose level n gives font 100 + n and, for paragraphs, bullet font 200 + n.
class FakeMasters final : public IMasterTextStyles {
 public:
  // The request is noted as type * 10 + level, so type 1 at level 2 is 12. The flag is added to
  // those already in the format, and the font number shows afterwards which level answered.
  BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) override {
    asked.push_back(textType * 10 + level);
    format->flags |= kParaBulletFont;
    format->bulletFont = static_cast<uint16_t>(200 + level);
    return NO_ERROR;
  }
  BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) override {
    asked.push_back(textType * 10 + level);
    format->flags |= kCharFont;
    format->font = static_cast<uint16_t>(100 + level);
    return NO_ERROR;
  }
  BrmResult GetMasterExtendedParaStyle(uint16_t, uint16_t, PowerPointExtendedParaFormat* format) override {
    *format = extended;
    return NO_ERROR;
  }
  std::vector<unsigned> asked;
  PowerPointExtendedParaFormat extended = {};
};

// One paragraph run as it is stored. The words must match the mask in number and order, since
// StyleBody writes them as given and checks nothing.
struct ParaRun {
  uint32_t count;
  uint16_t level;
  uint32_t mask;
  std::vector<uint16_t> words;  // the fields, as u16 words in order
};

// Unlike a paragraph run it has no level; the reader takes that from the paragraph in which the
// run starts.
struct CharRun {
  uint32_t count;
  uint32_t mask;
  std::vector<uint16_t> words;
};

// Paragraph runs come first and character runs straight after, with no separator, so a reader
// finds the second kind by adding up the counts of the first. A paragraph run without fields takes
// 4 + 2 + 4 = 10 bytes, a character run 8.
StreamBytes StyleBody(const std::vector<ParaRun>& paragraphs, const std::vector<CharRun>& characters) {
  StreamBytes body;
  for (const ParaRun& run : paragraphs) {
    Add32(&body, run.count);
    Add16(&body, run.level);
    Add32(&body, run.mask);
    for (uint16_t word : run.words) Add16(&body, word);
  }
  for (const CharRun& run : characters) {
    Add32(&body, run.count);
    Add32(&body, run.mask);
    for (uint16_t word : run.words) Add16(&body, word);
  }
  return body;
}

// An extended entry: mask, its fields, then the 8 bytes of its character and special-info parts.
StreamBytes Entry(uint32_t mask, std::vector<uint16_t> words) {
  StreamBytes entry;
  Add32(&entry, mask);
  for (uint16_t word : words) Add16(&entry, word);
  // The trailing zeros belong to the entry's size: Entry(0, {}) is 12 bytes and an entry with one
  // word is 14.
  entry.resize(entry.size() + 8, 0);
  return entry;
}

// A stream of a StyleTextPropAtom, and optionally a ruler and an extended atom; the block's runs.
struct Block {
  // An offset of 0 in the runs stands for an atom that is absent. The style record, if there is
  // one, is the first after the 8 leading zeros and so lies at 8. The runs point at the stream
  // held by this same object, so a copied Block would still refer to the first one's stream.
  Block(const StreamBytes& style, uint32_t characters, uint32_t textType, const StreamBytes* ruler = nullptr,
        const StreamBytes* extended = nullptr)
      : file(Build(style, ruler, extended)) {
    runs = {&file.file, style.empty() ? 0u : 8u, rulerAt, extendedAt, characters, textType};
  }
  StreamBytes Build(const StreamBytes& style, const StreamBytes* ruler, const StreamBytes* extended) {
    StreamBytes stream(8, 0);  // nothing lies at offset 0
    if (!style.empty()) test::Append(&stream, test::RecordBytes(0, kStyleTextPropType, style));
    // The position is taken before the append, when the stream's size is still the offset at which
    // the new record will begin.
    if (ruler != nullptr) rulerAt = uint32_t(stream.size()), test::Append(&stream, test::RecordBytes(0, kRulerType, *ruler));
    if (extended != nullptr)
      extendedAt = uint32_t(stream.size()), test::Append(&stream, test::RecordBytes(0, kProp9Type, *extended));
    return stream;
  }
  // These two must be declared before the file. Build runs while the file is initialised and sets
  // them; declared after it, their initialisers would put them back to 0.
  uint32_t rulerAt = 0;
  uint32_t extendedAt = 0;
  test::StreamFile file;
  TextBlockRuns runs;
};

// With no style atom the one run has the 12 characters of the text itself, without the extra one
// for the closing paragraph mark that stored runs count. The level starts as 9 to show that 0 is
// written.
TEST(SlideTextRuns, ABlockWithoutStyleAtomIsOneRunOfEachKindWithTheMasterStylesOfLevelZero) {
  Block block({}, 12, 1);
  FakeMasters masters;
  uint32_t count = 0;
  uint16_t level = 9;
  PowerPointParaFormat para;
  ASSERT_EQ(GetParaFmtRun(block.runs, &masters, 0, &count, &level, &para), NO_ERROR);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(para.bulletFont, 200);
  PowerPointCharFormat character;
  ASSERT_EQ(GetCharFmtRun(block.runs, &masters, 0, &count, &character), NO_ERROR);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(character.font, 100);
  // One request for the paragraph and one for the characters, both for type 1 at level 0: 1 * 10 +
  // 0 = 10.
  EXPECT_EQ(masters.asked, (std::vector<unsigned>{10, 10}));
  // An empty block has no run to give, so even run 0 is refused.
  block.runs.characters = 0;
  EXPECT_EQ(GetCharFmtRun(block.runs, &masters, 0, &count, &character), ssdmErrInvalidTextLength);
}

// With neither a master nor a size in the run, the text type decides: type 0 gives 42 and type 6
// gives 54. Types 1 and 7 have no default, so the size flag must stay clear and the size 0.
TEST(SlideTextRuns, DefaultSizesByTextType) {
  struct Case {
    uint32_t textType;
    bool sized;
    uint16_t size;
  };
  const Case cases[] = {{0, true, 42}, {6, true, 54}, {5, true, 30}, {4, true, 18}, {1, false, 0}, {7, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textType);
    Block block(StyleBody({{5, 0, 0, {}}}, {{5, 0, {}}}), 4, c.textType);
    uint32_t count = 0;
    PowerPointCharFormat format;
    ASSERT_EQ(GetCharFmtRun(block.runs, nullptr, 0, &count, &format), NO_ERROR);
    EXPECT_EQ((format.flags & kCharSize) != 0, c.sized);
    EXPECT_EQ(format.size, c.size);
  }
  // A run's own size stands.
  Block sized(StyleBody({{5, 0, 0, {}}}, {{5, 0x20000, {24}}}), 4, 0);
  uint32_t count = 0;
  PowerPointCharFormat format;
  ASSERT_EQ(GetCharFmtRun(sized.runs, nullptr, 0, &count, &format), NO_ERROR);
  // The stored 24 wins over the 42 that type 0 would otherwise give.
  EXPECT_EQ(format.size, 24);
}

// The stored index has too few bits for long lists, so the reader counts the times it falls from
// one run to the next. The stored values 14, 15, 0, 1 fall once, between 15 and 0, and read as 14,
// 15, 0 + 16 and 1 + 16. Run 3 can therefore be resolved only by looking at the runs before it.
TEST(SlideTextRuns, ExtendedStyleIndexesRiseBySixteenAtEachDecrease) {
  std::vector<CharRun> characters;
  // The value sits from bit 10 up, so 14 is stored as 0x3800. Bit 0 of the mask keeps the style
  // word announced even when the value is 0.
  for (uint32_t value : {14u, 15u, 0u, 1u}) characters.push_back({2, (value << 10) | 1, {uint16_t(value << 10)}});
  Block block(StyleBody({{9, 0, 0, {}}}, characters), 8, 1);
  const uint32_t expected[] = {14, 15, 16, 17};
  for (uint16_t run = 0; run < 4; ++run) {
    uint32_t count = 0;
    PowerPointCharFormat format;
    ASSERT_EQ(GetCharFmtRun(block.runs, nullptr, run, &count, &format), NO_ERROR);
    EXPECT_EQ(format.extendedStyleIndex, expected[run]) << run;
    EXPECT_EQ(count, 2u);
  }
}

TEST(SlideTextRuns, EachRunIsLaidOverTheMasterStyleOfItsParagraphsLevel) {
  // Paragraphs of 5 and 6 characters at levels 0 and 2; character runs of 3, 4 and 5.
  const StreamBytes style = StyleBody({{5, 0, 0x800, {1}}, {6, 2, 0x1000, {uint16_t(-20)}}},
                                      {{3, 0x1, {0x1}}, {4, 0x40000, {0x0003, 0x0800}}, {4, 0x10000, {7}}});
  // Ten characters need counts that add up to 11: 5 + 6 for the paragraphs and 3 + 4 + 4 for the
  // characters. The character runs start at 0, 3 and 7, and the second paragraph at 5.
  Block block(style, 10, 1);
  FakeMasters masters;
  struct Expect {
    uint32_t count;
    uint16_t font;
    uint32_t flags;
  };
  // The flags are the union of the master's and the run's own. The last run sets the font that the
  // master also gives, so 7 replaces 102 and no second flag appears.
  const Expect chars[] = {{3, 100, kCharFont | kCharStyle}, {4, 100, kCharFont | kCharColor}, {4, 7, kCharFont}};
  for (uint16_t run = 0; run < 3; ++run) {
    uint32_t count = 0;
    PowerPointCharFormat format;
    ASSERT_EQ(GetCharFmtRun(block.runs, &masters, run, &count, &format), NO_ERROR);
    EXPECT_EQ(count, chars[run].count);
    EXPECT_EQ(format.font, chars[run].font) << run;
    EXPECT_EQ(format.flags, chars[run].flags) << run;
  }
  uint32_t count = 0;
  PowerPointCharFormat colour;
  ASSERT_EQ(GetCharFmtRun(block.runs, &masters, 1, &count, &colour), NO_ERROR);
  // The words 0x0003 and 0x0800 are stored low word first and join to 0x08000003.
  EXPECT_EQ(colour.color, 0x08000003u);
  // The third character run starts inside the second paragraph: the master of level 2, then its own font.
  masters.asked.clear();
  ASSERT_EQ(GetCharFmtRun(block.runs, &masters, 2, &count, &colour), NO_ERROR);
  // The log was emptied just before, so a single 12 proves that one request was made, for type 1
  // at level 2, the level of the paragraph holding character 7.
  EXPECT_EQ(masters.asked, std::vector<unsigned>{12});
  uint16_t level = 0;
  PowerPointParaFormat para;
  ASSERT_EQ(GetParaFmtRun(block.runs, &masters, 1, &count, &level, &para), NO_ERROR);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(para.bulletFont, 202);
  // The spacing was stored as an unsigned word and has to come back with its sign.
  EXPECT_EQ(para.lineSpacing, -20);
  EXPECT_EQ(para.flags, uint32_t(kParaBulletFont | kParaLineSpacing));
  // Runs from characters.
  uint16_t run = 0;
  ASSERT_EQ(GetParaFmtRunAt(block.runs, &masters, 7, &run, &count, &level, &para), NO_ERROR);
  // Character 7 lies in the second paragraph, which covers 5 to 10.
  EXPECT_EQ(run, 1);
  ASSERT_EQ(GetCharFmtRunAt(block.runs, &masters, 3, &run, &count, &colour), NO_ERROR);
  // The first run covers characters 0 to 2, so character 3 already belongs to the next one.
  EXPECT_EQ(run, 1);
  EXPECT_EQ(GetCharFmtRunAt(block.runs, &masters, 3, nullptr, &count, &colour), ssdmErrMemoryError);
}

TEST(SlideTextRuns, TheRulerGivesTheLevelsMarginsAndTheDefaultTab) {
  StreamBytes ruler;
  // The mask is 0x215: the default tab, the tab list, and the left margin and indent of level 1,
  // whose bits are those of level 0 shifted left by one. The fields follow in the order tab size,
  // tab count, tab stop, margin, indent.
  Add32(&ruler, 0x1 | 0x4 | (0x8 << 1) | (0x100 << 1));
  Add16(&ruler, 576);
  Add16(&ruler, 1);
  Add32(&ruler, 0x00000120);
  Add16(&ruler, 300);
  Add16(&ruler, 150);
  Block block(StyleBody({{2, 0, 0, {}}, {3, 1, 0, {}}}, {{5, 0, {}}}), 4, 1, &ruler);
  uint32_t count = 0;
  uint16_t level = 0;
  PowerPointParaFormat format;
  // Run 1 is the paragraph of level 1 and so receives 300 and 150 as well as the default tab.
  ASSERT_EQ(GetParaFmtRun(block.runs, nullptr, 1, &count, &level, &format), NO_ERROR);
  EXPECT_EQ(format.defaultTabSize, 576);
  EXPECT_EQ(format.leftMargin, 300);
  EXPECT_EQ(format.indent, 150);
  EXPECT_EQ(format.flags, uint32_t(kParaDefaultTab | kParaLeftMargin | kParaIndent));
  ASSERT_EQ(GetParaFmtRun(block.runs, nullptr, 0, &count, &level, &format), NO_ERROR);
  // The ruler has no margin or indent for level 0; their flags must stay clear so that nobody
  // takes leftover values for real ones.
  EXPECT_EQ(format.flags, uint32_t(kParaDefaultTab));
  PowerPointRuler parsed;
  ParseTextRulerAtom(DByteView(ruler.data(), ruler.size()), &parsed);
  EXPECT_EQ(parsed.tabCount, 1);
  EXPECT_EQ(parsed.tabStops[0], 0x120u);
}

// The body has 4 + 2 + 4 bytes of count, level and mask and four words, 18 in all. Each shorter
// prefix, from 0 to 17 bytes, must be refused, wherever the cut falls.
TEST(SlideTextRuns, RunsAreNeverReadBeyondTheirAtom) {
  const StreamBytes whole = StyleBody({{5, 0, 0x0F | 0x80 | 0x20, {1, 0x2022, 0x0001, 0x0800}}}, {});
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const StreamBytes body(whole.begin(), whole.begin() + cut);
    uint32_t count = 0, size = 0;
    uint16_t level = 0;
    PowerPointParaFormat format = {};
    EXPECT_EQ(ParseStyleTextPropAtomParaAtts(1, DByteView(body.data(), body.size()), 0, &count, &level, &format, &size),
              ssdmErrInvalidTextLength)
        << cut;
  }
  uint32_t count = 0, size = 0;
  StreamBytes special;
  // A count of 3 with mask 8: the reader has no size for that field and so cannot step over it,
  // and says so.
  Add32(&special, 3);
  Add32(&special, 8);
  EXPECT_EQ(ParseTextSpecInfoAtomAtts(DByteView(special.data(), special.size()), 0, &count, &size),
            ssdmErrUnsupportedAttributeFlags);
  special = {};
  Add32(&special, 3);
  Add32(&special, 5);
  Add16(&special, 1);
  Add16(&special, 2);
  ASSERT_EQ(ParseTextSpecInfoAtomAtts(DByteView(special.data(), special.size()), 0, &count, &size), NO_ERROR);
  // Count and mask take 8 bytes and the two words 4 more, the distance to the next entry.
  EXPECT_EQ(size, 12u);
}

// The table is indexed by family and is not in step with it: families 1, 2 and 3 give kinds 2, 3
// and 1, and the rest tried give 0.
TEST(SlideTextRuns, FontKindsByFamily) {
  const uint32_t kinds[] = {0, 2, 3, 1, 0, 0};
  for (uint16_t family = 0; family < 6; ++family) EXPECT_EQ(GetFontKindFromPptFontFamily(family), kinds[family]);
}

// Announces two words in a paragraph run, the bullet flags and the bullet character, which
// AutomaticNumbers fills with 1 and 0x2022.
constexpr uint32_t kBulletMask = 0x0F | 0x80;

// A list: one paragraph per entry of (level, extended entry), each "x\r" but the last "x".
struct ListCase {
  // The second number of a paragraph is an index into the entries, so several paragraphs may share
  // one entry, as in the case with start number 3.
  const char* name;
  std::vector<std::pair<uint16_t, uint16_t>> paragraphs;
  std::vector<StreamBytes> entries;
  std::vector<std::string> numbers;
  std::vector<bool> bullets;
};

TEST(SlideTextRuns, AutomaticNumbers) {
  const uint16_t numbered = 1;
  // The words are the numbering switch, the scheme and the start number; the mask bit 0x2000000
  // brings the first and 0x1000000 the other two.
  const StreamBytes scheme3 = Entry(0x1000000 | 0x2000000, {numbered, 3, 1});
  const StreamBytes scheme13from3 = Entry(0x1000000 | 0x2000000, {numbered, 13, 3});
  const StreamBytes pictureBullet = Entry(0x800000, {2});
  const StreamBytes plain = Entry(0, {});
  const ListCase cases[] = {
      {"a deeper sub-paragraph between two items", {{0, 0}, {1, 1}, {0, 2}}, {scheme3, plain, scheme3},
       {"1.", "\x95", "2."}, {false, true, false}},
      {"start number 3 in scheme 13", {{0, 0}, {0, 0}}, {scheme13from3}, {"3", "4"}, {false, false}},
      {"a picture bullet", {{0, 0}}, {pictureBullet}, {std::string(1, char(0x95))}, {true}},
      {"a shallower paragraph ends the count", {{1, 0}, {0, 1}, {1, 2}}, {scheme3, plain, scheme3},
       {"1.", "\x95", "1."}, {false, true, false}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text;
    std::vector<ParaRun> paras;
    std::vector<CharRun> chars;
    for (size_t k = 0; k < c.paragraphs.size(); ++k) {
      // Each paragraph counts 2 characters, the last by way of its implied mark. Three paragraphs
      // make the text "x\rx\rx" of 5 characters with counts of 6, and paragraph k starts at 2 * k.
      text += k + 1 < c.paragraphs.size() ? u"x\r" : u"x";
      paras.push_back({2, c.paragraphs[k].first, kBulletMask, {1, 0x2022}});
      const uint16_t index = c.paragraphs[k].second;
      // The index travels in the style word of the character run, which is how a paragraph finds
      // its extended entry.
      chars.push_back({2, (uint32_t(index) << 10) | 1, {uint16_t(index << 10)}});
    }
    StreamBytes extended;
    for (const StreamBytes& entry : c.entries) test::Append(&extended, entry);
    Block block(StyleBody(paras, chars), static_cast<uint32_t>(text.size()), 1, nullptr, &extended);
    test::TextParagraphs bounds(text);
    for (size_t k = 0; k < c.paragraphs.size(); ++k) {
      VString number;
      bool bullet = false;
      ASSERT_EQ(GetTextBlockAutoNumber(block.runs, nullptr, &bounds, uint32_t(2 * k), &number, &bullet), NO_ERROR);
      // Numbers count back over earlier paragraphs of the same level. Levels 0, 1, 0 give "1." and
      // "2.", because the deeper one between does not interrupt, while levels 1, 0, 1 give "1."
      // twice. A paragraph without numbering gives its bullet, where 0x95 is the narrow form of
      // 0x2022.
      EXPECT_EQ(test::Narrow(number), c.numbers[k]) << k;
      EXPECT_EQ(bullet, c.bullets[k]) << k;

    }
  }
}

// The entries take 14, 14 and 12 bytes, so their number cannot come from a division: the reader
// has to step through them.
TEST(SlideTextRuns, ExtendedEntriesAreCountedAndFilledFromTheMaster) {
  StreamBytes extended;
  test::Append(&extended, Entry(0x800000, {4}));
  test::Append(&extended, Entry(0x2000000, {0}));
  test::Append(&extended, Entry(0, {}));
  Block block(StyleBody({{3, 0, 0, {}}}, {{3, 0, {}}}), 2, 1, nullptr, &extended);
  uint32_t count = 0;
  ASSERT_EQ(GetNumExtendedParaStyles(block.runs, &count), NO_ERROR);
  EXPECT_EQ(count, 3u);
  FakeMasters masters;
  masters.extended.flags = kExtNumbering | kExtPictureBullet;
  masters.extended.numbering = 0x00050001;
  masters.extended.pictureBullet = 7;
  PowerPointExtendedParaFormat format;
  ASSERT_EQ(GetExtendedParaFmtAt(block.runs, &masters, 0, 0, &format), NO_ERROR);
  // The entry's own picture bullet 4 stands against the master's 7, and the numbering it lacks is
  // filled in from the master.
  EXPECT_EQ(format.pictureBullet, 4);
  EXPECT_EQ(format.numbering, 0x00050001u);
  EXPECT_EQ(format.flags, uint32_t(kExtPictureBullet | kExtNumbering));
  EXPECT_EQ(GetExtendedParaFmtAt(block.runs, &masters, 0, 0, nullptr), ssdmErrMemoryError);
  // An entry whose start number is 0 has no picture bullet.
  PowerPointExtendedParaFormat zero = {};
  uint32_t size = 0;
  const StreamBytes entry = Entry(0x800000 | 0x2000000, {4, 0});
  ASSERT_EQ(ParseStyleTextExtendedParaAtts(DByteView(entry.data(), entry.size()), 0, &zero, &size), NO_ERROR);
  // Both words are read, 4 + 2 + 2 + 8 = 16 bytes, even though the 0 in the second cancels the
  // picture bullet and leaves no flag set.
  EXPECT_EQ(size, entry.size());
  EXPECT_EQ(zero.pictureBullet, 0);
  EXPECT_EQ(zero.flags, 0u);
}

}  // namespace
}  // namespace lanternarium

namespace lanternarium {
namespace {

// A text colour's index byte 0-7 names a scheme colour whatever its other bytes; 0xFE a plain colour.
TEST(SlideTextRuns, StoredTextColoursBecomeColourWords) {
  const struct {
    uint32_t stored;
    uint32_t word;
  } cases[] = {{0x00000000, 0x08000000}, {0x00123456, 0x08000000}, {0x03000000, 0x08000003},
               {0x07FFFFFF, 0x08000007}, {0xFE123456, 0xFE123456}, {0x08000003, 0x08000003},
               {0xFF000000, 0xFF000000}};
  // For 0x00123456 the top byte 0 is the scheme index and the lower bytes are dropped, giving
  // 0x08000000. A value that is already a word, such as 0x08000003, passes unchanged, so
  // converting twice does no harm.
  for (const auto& c : cases) EXPECT_EQ(TextColourWord(c.stored), c.word) << std::hex << c.stored;
  // Both run readers and the master styles store the word.
  const uint8_t master[] = {0x00, 0x00, 0x04, 0x00, 0x56, 0x34, 0x12, 0x00};
  PowerPointCharFormat format = {};
  // The bytes are little-endian: the mask 0x00040000 announces a colour, and 0x00123456 follows.
  // All 8 bytes must be used.
  EXPECT_EQ(ParseTxMasterStyleCharProps(master, sizeof master, &format), sizeof master);
  EXPECT_EQ(format.color, 0x08000000u);
}

}  // namespace
}  // namespace lanternarium
