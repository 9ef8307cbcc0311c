// The models' find and replace over scripted presentations: against a plain reference search, the
// procedure flags' statuses, replace-all's counts and its mode switch, calls without a find run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lanternarium-engine/model/DLNTRModelBase.h"
#include "lanternarium-engine/model/DPresFindResult.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "platform/core/VString.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;
using test::FakeTextBlock;

// Holds the model's first reference and releases it at the end of the scope, also when an ASSERT
// leaves the test early. Do not copy it: each copy would release the same reference.
struct ModelRef {
  FakeModel* model = new FakeModel();
  ~ModelRef() { model->Release(); }
  FakeModel* operator->() { return model; }
};

void Text(const std::u16string& text, VString* out) {
  EXPECT_EQ(out->SetString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<unsigned>(text.size()),
                           VString::kEncodingUTF16LE),
            NO_ERROR);
}

FakeSlideData Slide(uint32_t id, std::vector<FakeTextBlock> blocks, const std::u16string& note = u"") {
  FakeSlideData slide;
  slide.id = id;
  slide.blocks = std::move(blocks);
  slide.hasNote = !note.empty();
  slide.note = note;
  return slide;
}

// Sets the strings before the run is initialised. In options, bit 0 matches case and bit 1 asks
// for whole words, as ReferenceText reads them. A failed ASSERT here only leaves this helper, not
// the calling test.
void Start(FakeModel* model, const std::u16string& search, uint32_t options, uint32_t flags, int32_t startSlide = 0,
           uint32_t mode = 0, const std::u16string& replacement = u"") {
  VString s, r;
  Text(search, &s);
  Text(replacement, &r);
  ASSERT_EQ(model->SetFindReplaceParameters(&s, &r, options), NO_ERROR);
  ASSERT_EQ(model->InitializeFindReplace(mode, startSlide, flags), NO_ERROR);
}

// slide and block are indexes, with 0x8000 as the block of a slide's notes; start is the offset in
// that text.
struct Hit {
  uint32_t slide, block, start;
  bool operator==(const Hit& o) const { return slide == o.slide && block == o.block && start == o.start; }
};

std::ostream& operator<<(std::ostream& out, const Hit& h) {
  return out << "(" << h.slide << "," << h.block << "," << h.start << ")";
}

// Finds until the search stops; the hits in order and the last status.
std::vector<Hit> FindAll(FakeModel* model, lntr_find_status* last) {
  std::vector<Hit> hits;
  // The limit ends a search that never stops; last then stays LNTR_FIND_FOUND and the caller's
  // check for LNTR_FIND_FINISHED fails. The random rounds need far fewer calls: at most 4 slides
  // of 3 * 12 + 10 characters, 184 hits.
  for (int i = 0; i < 10000; ++i) {
    lntr_find_result result{};
    EXPECT_EQ(model->FindNext(last, &result), NO_ERROR);
    if (*last != LNTR_FIND_FOUND) break;
    const DPresFindResult* found = model->GetFindResult();
    hits.push_back(Hit{found->slide, found->block, found->start});
  }
  return hits;
}

// The reference: every block the flags admit, in reading order, then the slide's notes.
bool Admitted(const FakeTextBlock& block, uint32_t flags) {
  // Bit 0x02 leaves out blocks with flag bit 0 whatever their type, and type 4 as well.
  if ((block.flags & 1) != 0 && (flags & 0x02) != 0) return false;
  switch (block.type) {
    case 0: case 1: case 5: case 6: case 7: case 8: return true;
    case 2: return (flags & 0x04) == 0;
    case 3: return (flags & 0x01) == 0;
    case 4: return (flags & 0x02) == 0;
    default: return false;
  }
}

char16_t Up(char16_t c) { return static_cast<char16_t>(towupper(c)); }

bool Word(char16_t c) {
  const bool joiner = c == u'\'' || c == u'-' || c == u'.' || c == 0xAD || (c >= 0x2010 && c <= 0x2014) ||
                      c == 0x2019 || c == 0x2BC || c == 0x275C;
  // 0xD7 and 0xF7, the multiplication and division signs, sit among the Latin letters and are
  // taken out.
  return !joiner && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                     (c >= 0xC0 && c <= 0x241 && c != 0xD7 && c != 0xF7));
}

// The search must not be empty: it would match everywhere without moving i, and the loop would not
// end.
void ReferenceText(const std::u16string& text, const std::u16string& search, uint32_t options, uint32_t slide,
                   uint32_t block, std::vector<Hit>* hits) {
  size_t i = 0;
  while (i + search.size() <= text.size()) {
    bool match = true;
    for (size_t k = 0; k < search.size() && match; ++k) {
      match = (options & 1) != 0 ? text[i + k] == search[k] : Up(text[i + k]) == Up(search[k]);
    }
    if (match && (options & 2) != 0) {
      // Only the characters just outside the match count; the edge of the text is a word end too.
      match = !(i > 0 && Word(text[i - 1])) && !(i + search.size() < text.size() && Word(text[i + search.size()]));
    }
    if (match) {
      hits->push_back(Hit{slide, block, static_cast<uint32_t>(i)});
      // Goes on after the hit, so hits never overlap: "aa" in "aaaa" is found at 0 and 2.
      i += search.size();
    } else {
      ++i;
    }
  }
}

std::vector<Hit> Reference(const std::vector<FakeSlideData>& slides, const std::u16string& search, uint32_t options,
                           uint32_t flags) {
  std::vector<Hit> hits;
  for (uint32_t s = 0; s < slides.size(); ++s) {
    for (uint32_t b = 0; b < slides[s].blocks.size(); ++b) {
      if (Admitted(slides[s].blocks[b], flags)) ReferenceText(slides[s].blocks[b].text, search, options, s, b, &hits);
    }
    // Bit 0x04 turns off notes as it does type 2 blocks. Notes come after the slide's blocks,
    // since hits are compared in order.
    if ((flags & 0x04) == 0 && slides[s].hasNote) ReferenceText(slides[s].note, search, options, s, 0x8000, &hits);
  }
  return hits;
}

TEST(FindReplace, FromTheFirstSlideFindsWhatAPlainSearchFinds) {
  // The fixed seed repeats the same rounds on each run, so the round number in the trace is enough
  // to find a failing case again.
  std::mt19937 random(1234);
  const std::u16string alphabet = u"abcAB -'x\u00e9\u00c9";
  auto text = [&](size_t most) {
    std::u16string t(random() % (most + 1), u'a');
    for (char16_t& c : t) c = alphabet[random() % alphabet.size()];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    ModelRef model;
    const uint32_t slideCount = random() % 5;
    for (uint32_t s = 0; s < slideCount; ++s) {
      std::vector<FakeTextBlock> blocks(random() % 4);
      for (FakeTextBlock& block : blocks) {
        block.type = random() % 10;
        block.flags = random() % 4 == 0 ? 1 : 0;
        block.text = text(12);
      }
      model->slides.push_back(Slide(100 + s, blocks, random() % 2 ? text(10) : u""));
    }
    std::u16string search = text(3);
    if (search.empty()) search = u"a";
    const uint32_t options = random() % 4;
    // Only the three filter bits. From 0x08 on, the flags bring in further statuses, at which
    // FindAll would stop early.
    const uint32_t flags = random() % 8;
    SCOPED_TRACE("round " + std::to_string(round));
    Start(model.model, search, options, flags);
    lntr_find_status last = LNTR_FIND_FOUND;
    EXPECT_EQ(FindAll(model.model, &last), Reference(model->slides, search, options, flags));
    EXPECT_EQ(last, LNTR_FIND_FINISHED);
  }
}

// Case counts only with option bit 0: the three spellings of cat give 3 hits without it and none
// with it. With bit 1, "concatenate the cat" gives only its last word.
TEST(FindReplace, ChoicesLeftOpenAreMadeAsAUserExpects) {
  const struct {
    std::u16string text, search;
    uint32_t options;
    size_t hits;
  } cases[] = {
      {u"concatenate the cat", u"cat", 2, 1}, {u"hello", u"l", 0, 2}, {u"abab", u"ab", 0, 2},
      {u"CAT Cat cAt", u"cat", 0, 3},         {u"CAT Cat cAt", u"cat", 1, 0}, {u"cat's cat-like", u"cat", 2, 2},
      {u"cats", u"cat", 2, 0},
  };
  for (const auto& c : cases) {
    ModelRef model;
    model->slides.push_back(Slide(1, {FakeTextBlock{1, 0, c.text}}));
    Start(model.model, c.search, c.options, 0);
    lntr_find_status last;
    EXPECT_EQ(FindAll(model.model, &last).size(), c.hits);
    EXPECT_EQ(last, LNTR_FIND_FINISHED);
  }
}

// "cat" occurs once on each slide, on the second one only in the notes, so the slide of a hit
// tells how far the search has come.
std::vector<FakeSlideData> ThreeSlides() {
  return {Slide(1, {FakeTextBlock{0, 0, u"cat one"}}), Slide(2, {FakeTextBlock{1, 0, u"no"}}, u"a cat note"),
          Slide(3, {FakeTextBlock{1, 0, u"cat three"}})};
}

TEST(FindReplace, ProcedureFlagsGiveTheirStatuses) {
  {  // the current slide first: status 1, then the rest, then the start of the presentation
    ModelRef model;
    model->slides = ThreeSlides();
    // Starts at slide index 1, whose only hit is in its notes. The used-up range is reported by a
    // call of its own; the calls after it give slide 2, then slide 0, and then the end.
    Start(model.model, u"cat", 0, 0x08, 1);
    lntr_find_status status;
    lntr_find_result result{};
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
    EXPECT_EQ(result.view, 2u);  // a notes hit in the slide view
    // An index, not the id, which is 2 for this slide.
    EXPECT_EQ(result.slide, 1u);
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_RANGE_EXHAUSTED_1);
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
    EXPECT_EQ(result.slide, 2u);
    EXPECT_EQ(result.view, 0u);
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
    EXPECT_EQ(result.slide, 0u);
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FINISHED);
  }
  {  // stop at the end: status 3, then the wrap from the first slide, then 5
    ModelRef model;
    model->slides = ThreeSlides();
    // "three" stands only on the last slide. The second call reaches the end, and the third looks
    // through what lies before the start slide, finds nothing and finishes.
    Start(model.model, u"three", 0, 0x20, 1);
    lntr_find_status status;
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_RANGE_EXHAUSTED_3);
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FINISHED);
  }
  {  // the selection first: status 2
    ModelRef model;
    model->slides = ThreeSlides();
    // The selection holds no "one", so the first call uses it up without a hit; the second goes on
    // and finds the word after "cat".
    model->selection = test::FakeSelection{0, 0, 0, 0, 0, 3};
    Start(model.model, u"one", 0, 0x10, DLNTRModelBase::kFromSelection);
    lntr_find_status status;
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_RANGE_EXHAUSTED_2);
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
  }
  {  // from (0, 0, 0) the search finishes without wrapping; an empty search string gives 4
    ModelRef model;
    model->slides = ThreeSlides();
    // Starting at the first slide leaves nothing before it to wrap to, so the stop flag 0x20
    // brings no separate status.
    Start(model.model, u"dog", 0, 0x20, 0);
    lntr_find_status status;
    ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FINISHED);
    Start(model.model, u"", 0, 0);
    // A value no count here could give, so the later check proves that count was not written.
    uint32_t count = 77;
    ASSERT_EQ(model->DoReplaceAll(&status, &count), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_NOT_FOUND);
    EXPECT_EQ(count, 77u);
    lntr_find_result result{};
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(result.view, 3u);
  }
}

TEST(FindReplace, ReplaceAllTerminatesWithTheExpectedCounts) {
  // What a replacement puts in is not searched again: "aaaa" with "a" to "aa" makes 4 replacements
  // and 8 letters, and "xaby" does not match "ab" again.
  const struct {
    std::u16string text, search, replacement;
    uint32_t options;
    uint32_t count;
    std::u16string after;
  } cases[] = {
      {u"aaaa", u"a", u"aa", 0, 4, u"aaaaaaaa"}, {u"aaaa", u"aa", u"a", 0, 2, u"aa"},
      {u"ab ab", u"ab", u"xaby", 0, 2, u"xaby xaby"}, {u"Ab aB AB", u"ab", u"c", 0, 3, u"c c c"},
      {u"Ab aB AB", u"AB", u"c", 1, 1, u"Ab aB c"}, {u"none", u"z", u"y", 0, 0, u"none"},
  };
  for (const auto& c : cases) {
    ModelRef model;
    model->slides.push_back(Slide(1, {FakeTextBlock{1, 0, c.text}}));
    Start(model.model, c.search, c.options, 0, 0, 0, c.replacement);
    lntr_find_status status;
    uint32_t count = 0;
    ASSERT_EQ(model->DoReplaceAll(&status, &count), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FINISHED);
    EXPECT_EQ(count, c.count);
    EXPECT_TRUE(model->slides[0].blocks[0].text == c.after);
    EXPECT_FALSE(model->IsReplaceAllMode());
  }
}

// After a search has finished, find next goes round again; replace-all then makes one pass from where the
// search stands and ends, even when each replacement holds the searched text.
TEST(FindReplace, ReplaceAllAfterAFinishedSearchMakesOnePass) {
  // The text has two hits, so the third call finishes, the fourth is back at the first hit and the
  // fifth at the second. Both are replaced in each case, so replace-all also goes back for a hit
  // before its place.
  const struct {
    int finds;  // find next calls before replace-all: to the end, then round again to each hit
    uint32_t count;
    std::u16string after;
  } cases[] = {{3, 2, u"xaAa b xaAa"}, {4, 2, u"xaAa b xaAa"}, {5, 2, u"xaAa b xaAa"}};
  for (const auto& c : cases) {
    ModelRef model;
    model->slides.push_back(Slide(1, {FakeTextBlock{1, 0, u"a b a"}}));
    Start(model.model, u"a", 0, 0, 0, 0, u"xaAa");
    lntr_find_status status = LNTR_FIND_FOUND;
    for (int i = 0; i < c.finds; ++i) ASSERT_EQ(model->FindNext(&status, nullptr), NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(model->DoReplaceAll(&status, &count), NO_ERROR);
    EXPECT_EQ(count, c.count) << c.finds;
    EXPECT_TRUE(model->slides[0].blocks[0].text == c.after) << c.finds;
  }
}

TEST(FindReplace, ReplaceAllTurnsItsModeOffWhenAReplacementFails) {
  ModelRef model;
  model->slides.push_back(Slide(1, {FakeTextBlock{1, 0, u"a a a a"}}));
  // The third replacement fails after two have been made: the text keeps those two, while count
  // stays at its 99.
  model->failReplaceOnCall = 3;
  Start(model.model, u"a", 0, 0, 0, 0, u"b");
  lntr_find_status status;
  uint32_t count = 99;
  EXPECT_EQ(model->DoReplaceAll(&status, &count), generalErrUnknownError);
  EXPECT_FALSE(model->IsReplaceAllMode());
  EXPECT_EQ(count, 99u);
  EXPECT_TRUE(model->slides[0].blocks[0].text == u"b b a a");
}

TEST(FindReplace, CallsWithoutAFindRunAreRefused) {
  ModelRef model;
  model->slides = ThreeSlides();
  // The first pass calls before a run was ever started, the second after EndFindReplace has ended
  // one; both must be refused alike.
  for (int ended = 0; ended < 2; ++ended) {
    // Set to found before each call, so the check shows that the refused call wrote the status
    // itself.
    lntr_find_status status = LNTR_FIND_FOUND;
    lntr_find_result result{};
    bool replaced = true;
    uint32_t count = 5;
    EXPECT_EQ(model->FindNext(&status, &result), generalErrNotInitialized);
    EXPECT_EQ(status, LNTR_FIND_NOT_FOUND);
    status = LNTR_FIND_FOUND;
    EXPECT_EQ(model->DoReplace(&status, &result, &replaced), generalErrNotInitialized);
    EXPECT_EQ(status, LNTR_FIND_NOT_FOUND);
    status = LNTR_FIND_FOUND;
    EXPECT_EQ(model->DoReplaceAll(&status, &count), generalErrNotInitialized);
    EXPECT_EQ(status, LNTR_FIND_NOT_FOUND);
    EXPECT_EQ(count, 5u);
    EXPECT_FALSE(model->IsReplaceAllMode());
    Start(model.model, u"cat", 0, 0);
    ASSERT_EQ(model->FindNext(&status, &result), NO_ERROR);
    EXPECT_EQ(status, LNTR_FIND_FOUND);
    ASSERT_EQ(model->EndFindReplace(), NO_ERROR);
    EXPECT_EQ(model->GetFindResult(), nullptr);
  }
}

TEST(FindReplace, SlideCharacterRangeInTheSlideViewIsRefused) {
  ModelRef model;
  uint32_t first = 0, end = 0;
  // Naming the base class calls its own version even if FakeModel overrides it. View 0 is refused,
  // and 3 is accepted.
  EXPECT_EQ(model.model->DLNTRModelBase::GetSlideCharacterRange(0, 0, &first, &end), ssActionErrInvalidParam);
  EXPECT_EQ(model.model->DLNTRModelBase::GetSlideCharacterRange(3, 0, &first, &end), NO_ERROR);
}

}  // namespace
}  // namespace lanternarium
