// List numbers of the format-independent model over a paragraph-level cache and list levels given
// by a table: restarts, levels without paragraphs, no-restart levels, start-at overrides, lists
// interrupted by others, bullets of symbol fonts and damaged levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/tests/support/FakeWordModel.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// Fixed length, so a CP divided by 10 is its paragraph's index: CP 12 lies in paragraph 1.
constexpr uint32_t kParagraphLength = 10;

// The defaults also stand in for levels that a list does not define: Arabic, no text, starting at
// 1.
struct Level {
  uint8_t format = lists::kFormatArabic;
  std::u16string text;
  int32_t start = 1;
  uint8_t flags = 0;
  uint8_t restartLimit = 0;
};

// A list override: its list id and, per level, a start value it sets (absent: the list's own).
struct Override {
  uint32_t lsid;
  std::map<unsigned, int32_t> starts;
};

// A paragraph: its list override (0: none) and level as its properties give them, and cache flags.
struct Paragraph {
  uint16_t lfo;
  // May exceed 8 on purpose, to test levels that are outside lists.
  uint8_t level;
  uint8_t flags = 0;
};

// Works on a copy because Convert changes the string it is called on. Characters are copied by
// count, so embedded zeros survive.
std::u16string Text(const VString& text) {
  VString copy;
  copy.Copy(text);
  copy.Convert(VString::kEncodingUTF16LE);
  std::u16string out;
  for (unsigned i = 0; i < copy.GetNumChars(); ++i) out += static_cast<char16_t>(copy.GetUCharAt(i));
  return out;
}

// The model over one main story of ten-character paragraphs.
class ListModel : public test::FakeWordModel {
 public:
  // Builds the paragraph cache in two steps: a stored image with the right boundaries and zeroed
  // entries is loaded, then each entry is set by index. Two paragraphs give three 4-byte CPs (0,
  // 10 and 20 plus the slack), low byte first, and two 8-byte entries, 28 bytes in all.
  ListModel(const std::vector<Paragraph>& paragraphs, std::map<uint32_t, std::vector<Level>> lists,
            std::map<uint16_t, Override> overrides)
      : FakeWordModel({static_cast<int32_t>(kParagraphLength * paragraphs.size()), 0, 0, 0, 0, 0, 0},
                      officina::test::MakeTempDir()),
        paragraphs(paragraphs),
        lists(std::move(lists)),
        overrides(std::move(overrides)) {
    std::vector<uint8_t> stored;
    const uint32_t count = static_cast<uint32_t>(paragraphs.size());
    for (uint32_t i = 0; i <= count; ++i) {
      const uint32_t cp = i * kParagraphLength + (i == count ? DLvc::kFinalSlack : 0);
      for (int b = 0; b < 4; ++b) stored.push_back(static_cast<uint8_t>(cp >> (8 * b)));
    }
    stored.resize(stored.size() + 8 * count, 0);
    EXPECT_EQ(cache.LoadStored(DLvc::kKind, stored.data(), stored.size()), NO_ERROR);
    std::map<uint32_t, bool> started;
    for (uint32_t i = 0; i < count; ++i) {
      const Paragraph& p = paragraphs[i];
      LvcEntry entry;
      // The parameter of the same name has been moved from, so the member must be named through
      // this. A paragraph without an override, or with one the table does not know, keeps the
      // default entry.
      if (p.lfo != 0 && this->overrides.count(p.lfo) != 0) {
        entry.lfo = p.lfo;
        entry.lsid = this->overrides.at(p.lfo).lsid;
        entry.SetLevel(p.level);
        entry.flags |= p.flags;
        // The start flag goes to the first paragraph of each list id, not of each override, so a
        // second override of the same list gets none. A paragraph whose level is out of range does
        // not use the flag up.
        if (!started[entry.lsid] && p.level <= LvcEntry::kMaxLevel) entry.Set(LvcEntry::kListStart, true);
        started[entry.lsid] = started[entry.lsid] || p.level <= LvcEntry::kMaxLevel;
      }
      EXPECT_EQ(cache.SetRangeByIndex(i, nullptr, nullptr, &entry), NO_ERROR);
    }
    lvc = &cache;
  }

  // The end is exclusive, and a CP past the last paragraph fails: with two paragraphs, CP 20 is
  // already outside.
  BrmResult GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) override {
    const uint32_t i = cp / kParagraphLength;
    if (i >= paragraphs.size()) return wdmErrOffsetOutsideDomain;
    if (start != nullptr) *start = i * kParagraphLength;
    if (end != nullptr) *end = (i + 1) * kParagraphLength;
    if (pap != nullptr) {
      *pap = wdSmallPAP();
      pap->ilfo = paragraphs[i].lfo;
      pap->ilvl = paragraphs[i].level;
    }
    return NO_ERROR;
  }
  // Plays the part of the stored list tables: the override number leads to a list id, and that to
  // the levels. An unknown override, an unknown list or a level past the last possible one gives
  // wdmErrCorruptedLVLFData.
  BrmResult GetFullLevelData(unsigned lfo, unsigned level, wdLVLF* lvlf, uint16_t** text, uint16_t* length,
                             bool* startOverridden) override {
    auto o = overrides.find(static_cast<uint16_t>(lfo));
    if (o == overrides.end() || level >= lists::kListLevels) return wdmErrCorruptedLVLFData;
    auto list = lists.find(o->second.lsid);
    if (list == lists.end()) return wdmErrCorruptedLVLFData;
    const std::vector<Level>& levels = list->second;
    const Level l = level < levels.size() ? levels[level] : Level{};
    *lvlf = wdLVLF();
    lvlf->numberFormat = l.format;
    lvlf->startValue = l.start;
    lvlf->flags = l.flags;
    lvlf->restartLimit = l.restartLimit;
    lvlf->follower = 1;
    const bool overridden = o->second.starts.count(level) != 0;
    // The override's start replaces the list's own before the record goes back, and the flag tells
    // the caller that this happened. Override 2 with {0, 10} thus reports 10 for level 0 and
    // leaves the other levels alone.
    if (overridden) lvlf->startValue = o->second.starts.at(level);
    if (startOverridden != nullptr) *startOverridden = overridden;
    if (length != nullptr) *length = static_cast<uint16_t>(l.text.size());
    // The extra zeroed unit terminates the text. Nothing here keeps the pointer, so freeing the
    // array falls to the receiver.
    if (text != nullptr) {
      *text = new uint16_t[l.text.size() + 1]();
      for (size_t i = 0; i < l.text.size(); ++i) (*text)[i] = l.text[i];
    }
    ++levelReads;
    return NO_ERROR;
  }
  // Derived from the full data so that both views of a level agree. Passing a null text avoids an
  // allocation that would have to be freed here.
  BrmResult GetBasicLevelData(unsigned lfo, unsigned level, BasicAutoNumberData* data) override {
    wdLVLF lvlf;
    bool overridden = false;
    BrmResult rc = GetFullLevelData(lfo, level, &lvlf, nullptr, nullptr, &overridden);
    if (rc != NO_ERROR) return rc;
    data->startValue = lvlf.startValue;
    data->numberFormat = lvlf.numberFormat;
    data->flags = lvlf.flags;
    data->restartWord = lvlf.restartLimit;
    data->startOverridden = overridden;
    return NO_ERROR;
  }
  // Uses the rule of DLvl instead of a copy of it, so the restart cases below exercise that rule
  // too.
  BrmResult GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* after) override {
    *after = DLvl::GetRestartAfterLevel(level, data);
    return NO_ERROR;
  }

  // The number of every paragraph, "-" for a failed one.
  std::vector<std::u16string> Numbers() {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < paragraphs.size(); ++i) {
      VString text;
      // Filled beforehand so that a call which succeeds without touching the text shows up as
      // "stale" instead of passing for an empty number.
      text.Copy("stale", VString::kEncodingUTF8);
      BrmResult rc = GetAutoNumber(kDomainMain, i * kParagraphLength + 3, &text, nullptr, nullptr, nullptr, nullptr);
      out.push_back(rc == NO_ERROR ? Text(text) : u"-");
    }
    return out;
  }

  DLvc cache;
  std::vector<Paragraph> paragraphs;
  std::map<uint32_t, std::vector<Level>> lists;
  std::map<uint16_t, Override> overrides;
  int levelReads = 0;
};

// A level text with "%k" for the placeholder of level k.
std::u16string L(const std::u16string& text) {
  // "%1)" becomes the unit 0x0001 followed by ")". "%0" becomes a zero unit, which is why level
  // texts are handled by length and not by terminator. A percent sign at the very end is kept as
  // it is.
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) out += static_cast<char16_t>(text[++i] - u'0');
    else out += text[i];
  }
  return out;
}

// Lists by id: 1 numbered (1. a) i.), 2 legal (1. 1.1. 1.1.1.), 3 numbered whose level 1 never
// restarts, 4 a bullet of a symbol font, 5 upper roman.
const std::map<uint32_t, std::vector<Level>> kLists = {
    {1, {{lists::kFormatArabic, L(u"%0."), 1}, {lists::kFormatLowerLetter, L(u"%1)"), 1},
         {lists::kFormatLowerRoman, L(u"%2."), 1}}},
    {2, {{lists::kFormatArabic, L(u"%0."), 1}, {lists::kFormatArabic, L(u"%0.%1."), 1},
         {lists::kFormatArabic, L(u"%0.%1.%2."), 1}}},
    {3, {{lists::kFormatArabic, L(u"%0."), 1}, {lists::kFormatLowerLetter, L(u"%1)"), 1, lists::kLvlNoRestart, 0}}},
    {4, {{lists::kFormatBullet, u"\xF0B7", 1}}},
    {5, {{lists::kFormatUpperRoman, L(u"%0."), 1}}},
};

// Every case numbers a whole document and compares all paragraphs at once, so a wrong restart also
// shows in the numbers after it.
TEST(AutoNumber, NumbersOfListParagraphs) {
  struct Case {
    const char* name;
    std::map<uint16_t, Override> overrides;
    std::vector<Paragraph> paragraphs;
    // One entry per paragraph. An empty string means success without a number; a failure would
    // appear as "-".
    std::vector<std::u16string> expected;
  };
  // Two cases need a closer look. A level 2 paragraph directly under level 0 is 1.1.1., which
  // counts the skipped level 1 as one, so the first real level 1 paragraph is 1.2. and not 1.1.
  // Overrides of one list share their count: after 10. and 11. under the second override, the
  // first override goes on with 12.
  const std::vector<Case> cases = {
      {"levels 0 1 1 0 1", {{1, {1, {}}}}, {{1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}}, {u"1.", u"a)", u"b)", u"2.", u"a)"}},
      {"a list starting at level 1 counts an item above it",
       {{1, {2, {}}}},
       {{0, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}},
       {u"", u"1.1.", u"1.2.", u"2.", u"2.1."}},
      {"a level without paragraphs between two counts one",
       {{1, {2, {}}}},
       {{1, 0}, {1, 2}, {1, 2}, {1, 1}},
       {u"1.", u"1.1.1.", u"1.1.2.", u"1.2."}},
      {"a no-restart level keeps counting across level 0",
       {{1, {3, {}}}},
       {{1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 1}},
       {u"1.", u"a)", u"b)", u"2.", u"c)"}},
      {"a second override of the list starting at 10",
       {{1, {1, {}}}, {2, {1, {{0, 10}}}}},
       {{1, 0}, {1, 0}, {2, 0}, {2, 0}},
       {u"1.", u"2.", u"10.", u"11."}},
      {"the first override again after the restarted one",
       {{1, {1, {}}}, {2, {1, {{0, 10}}}}},
       {{1, 0}, {2, 0}, {2, 0}, {1, 0}},
       {u"1.", u"10.", u"11.", u"12."}},
      {"another list between two paragraphs of one list",
       {{1, {1, {}}}, {2, {5, {}}}},
       {{1, 0}, {2, 0}, {2, 0}, {1, 0}, {0, 0}, {1, 0}},
       {u"1.", u"I.", u"II.", u"2.", u"", u"3."}},
      {"a bullet of a symbol font", {{1, {4, {}}}}, {{1, 0}, {1, 0}}, {u"\u00B7", u"\u00B7"}},
      {"a level above 8 is outside lists",
       {{1, {1, {}}}},
       {{1, 0}, {1, 9}, {1, 0}, {1, 12}},
       {u"1.", u"", u"2.", u""}},
      {"a section break alone takes no number",
       {{1, {1, {}}}},
       {{1, 0}, {1, 0, LvcEntry::kSectionBreakAlone}, {1, 0}},
       {u"1.", u"1.", u"2."}},
      {"an override the tables do not know is outside lists", {{1, {1, {}}}}, {{7, 0}, {1, 0}}, {u"", u"1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListModel model(c.paragraphs, kLists, c.overrides);
    EXPECT_EQ(model.Numbers(), c.expected);
  }
}

TEST(AutoNumber, OutputsOfALevel) {
  ListModel model({{1, 0}, {1, 0}}, kLists, {{1, {4, {}}}, {2, {1, {}}}});
  VString text, levelText;
  // Preset to 9, a value the test does not expect, so the checks below prove that both outputs
  // were written. The expected follow of 1 is the follower GetFullLevelData sets.
  unsigned alignment = 9, follow = 9;
  signed char format = 0;
  ASSERT_EQ(model.GetAutoNumber(kDomainMain, 12, &text, &alignment, &follow, &format, &levelText), NO_ERROR);
  EXPECT_EQ(Text(text), u"\u00B7");
  EXPECT_EQ(Text(levelText), u"\u00B7") << "the level text is adjusted too";
  EXPECT_EQ(alignment, 0u);
  EXPECT_EQ(follow, 1u);
  EXPECT_EQ(format, static_cast<signed char>(lists::kFormatBullet));
  // Every output may be absent.
  EXPECT_EQ(model.GetAutoNumber(kDomainMain, 12, nullptr, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  // Outside the story.
  EXPECT_EQ(model.GetAutoNumber(kDomainMain, 20, &text, nullptr, nullptr, nullptr, nullptr), wdmErrOffsetOutsideDomain);
  // The text still held the bullet of the first call, so this shows that a failing call empties
  // it.
  EXPECT_EQ(Text(text), u"");
}

// Override 2 is known, so the cache puts the paragraph into a list, but reading that list's levels
// fails. An unknown override differs: it is outside lists and gives an empty number with NO_ERROR.
TEST(AutoNumber, ALevelThatCannotBeReadFailsWithItsCode) {
  // Paragraph 1's override names list 9, which has no levels.
  ListModel model({{1, 0}, {2, 1}}, kLists, {{1, {1, {}}}, {2, {9, {}}}});
  VString text;
  text.Copy("stale", VString::kEncodingUTF8);
  EXPECT_NE(model.GetAutoNumber(kDomainMain, 12, &text, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(Text(text), u"");
}

// A level is reported when a selection touches a paragraph of that level; paragraphs outside lists
// add nothing.
TEST(AutoNumber, SelectedListLevels) {
  // Paragraphs at 0..10, 10..20, ...: list levels 0, 1, outside, 2, level 9 (outside), 1.
  ListModel model({{1, 0}, {1, 1}, {0, 0}, {1, 2}, {1, 9}, {1, 1}}, kLists, {{1, {1, {}}}});
  struct Case {
    const char* name;
    std::vector<DSelection> selections;
    std::vector<unsigned> levels;
  };
  // The range 5 to 20 touches paragraphs 0 and 1, as its end is exclusive, while an empty range
  // still counts for the paragraph it stands in. The backward range 35 to 12 covers paragraphs 1,
  // 2 and 3, of which the middle one is outside lists, leaving levels 1 and 2.
  const std::vector<Case> cases = {
      {"a caret in the first paragraph", {{3, 3}}, {0}},
      {"a range ending at a paragraph's start leaves that paragraph out", {{5, 20}}, {0, 1}},
      {"a backward range over three paragraphs", {{35, 12}}, {1, 2}},
      {"a caret in a paragraph outside lists", {{25, 25}}, {}},
      {"a level beyond the ninth is outside lists", {{41, 45}}, {}},
      {"two selections", {{3, 3}, {55, 56}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(model.SetSelection(kDomainMain, static_cast<unsigned>(c.selections.size()), c.selections.data(),
                                 static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit),
              NO_ERROR);
    bool levels[lists::kListLevels];
    // Filled with true so that the call has to clear the unused levels itself; a call that only
    // sets the used ones would fail.
    std::fill(levels, levels + lists::kListLevels, true);
    ASSERT_EQ(model.GetSelectedListLevels(levels), NO_ERROR);
    // Collected in rising order, so the expected levels must be listed that way too, whatever the
    // order of the selections.
    std::vector<unsigned> used;
    for (unsigned k = 0; k < lists::kListLevels; ++k)
      if (levels[k]) used.push_back(k);
    EXPECT_EQ(used, c.levels);
  }
  EXPECT_EQ(model.GetSelectedListLevels(nullptr), generalErrNULLPointer);
}

}  // namespace
}  // namespace lettrino
