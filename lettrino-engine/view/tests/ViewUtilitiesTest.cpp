/*
 * Runs the view's helper functions on small inputs and compares the outputs with values worked out
 * by hand. Helpers that need no document get plain numbers and strings. Those that ask one get a
 * FakeDataProvider, whose text, textboxes, protected and hidden ranges the test sets, or a
 * SectionedProvider, which answers section ends and page widths from a list and counts the
 * questions. Offsets count characters from 0 within one story, and ranges leave out their end,
 * except for the last character GetAdjustedRange reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/view/EditableRangeCache.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"

namespace lettrino {
namespace {

using testing::FakeDataProvider;

// The array index is the input. Stories 2, 6, 7 and 8 have no view of their own and map to mode 5;
// on the way back, modes 5 and 6 both give kDomainNone.
TEST(ViewUtilitiesTest, StoriesAndViewModes) {
  const uint32_t modes[] = {0, 1, 5, 2, 3, 4, 5, 5, 5};
  for (uint32_t story = 0; story < 9; ++story) EXPECT_EQ(modes[story], MapDomainToViewMode(story)) << story;
  const DomainType stories[] = {kDomainMain, kDomainFootnote, kDomainComment, kDomainEndnote,
                                kDomainTextbox, kDomainNone, kDomainNone};
  for (uint32_t mode = 0; mode < 7; ++mode) EXPECT_EQ(stories[mode], MapViewModeToDomain(mode)) << mode;
  // Bit n of the mask stands for mode n: 31 holds modes 0 to 4, and 16 holds mode 4 alone. Modes
  // from 5 up are refused even with all bits set (-1), so the mode's range counts as well as the
  // mask.
  struct Case {
    int32_t mask;
    uint32_t mode;
    bool specified;
  } cases[] = {{31, 4, true}, {31, 5, false}, {1, 0, true}, {1, 1, false}, {16, 4, true},
               {-1, 5, false}, {-1, 31, false}, {-1, 200, false}, {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(c.specified, IsViewSpecified(c.mask, c.mode)) << c.mask << " " << c.mode;
}

// Identifiers are decimal strings worked on as text. Incrementing keeps leading zeros ("0099"
// gives "0100"), grows when the carry runs out of digits ("99" gives "100"), starts a null string
// at "0" and leaves an empty one empty.
TEST(ViewUtilitiesTest, IdentifierStrings) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{nullptr, "0"}, {"0", "1"}, {"99", "100"}, {"", ""}, {"199", "200"}, {"9", "10"}, {"123", "124"},
               {"0099", "0100"}};
  for (const Case& c : cases) {
    // The helper takes the address of the string, since "99" needs a longer buffer for its result.
    // The string must therefore come from the malloc family, and the test frees whatever pointer
    // it gets back.
    char* number = c.before == nullptr ? nullptr : strdup(c.before);
    ASSERT_EQ(NO_ERROR, IncrementIntegerString(&number));
    ASSERT_NE(nullptr, number);
    EXPECT_STREQ(c.after, number);
    free(number);
  }
  // A longer digit string wins before any digit is compared, so "010" replaces "99" although its
  // value is smaller. A candidate that is null, empty or has a non-digit leaves the maximum alone,
  // even when that is still null.
  struct MaxCase {
    const char* maximum;
    const char* candidate;
    const char* after;
  } maxima[] = {{"12", "9", "12"},   {"12", "13", "13"},  {"12", "1a", "12"}, {nullptr, "5", "5"},
                {"99", "010", "010"}, {"12", "", "12"},   {"12", nullptr, "12"}, {"12", "12", "12"},
                {nullptr, "x", nullptr}};
  for (const MaxCase& m : maxima) {
    char* maximum = m.maximum == nullptr ? nullptr : strdup(m.maximum);
    ASSERT_EQ(NO_ERROR, GetMaxIntegerId(m.candidate, &maximum));
    if (m.after == nullptr) {
      EXPECT_EQ(nullptr, maximum);
    } else {
      EXPECT_STREQ(m.after, maximum);
    }
    free(maximum);
  }
}

// Narrows each character to one byte, which gives the right text for ASCII only; the links in the
// cases below keep to that.
std::string Utf8(const VString& s) {
  std::string out;
  for (unsigned i = 0; i < s.GetNumChars(); ++i) out.push_back(static_cast<char>(s.GetUCharAt(i)));
  return out;
}

TEST(ViewUtilitiesTest, EnsureLinkHasProtocol) {
  struct Case {
    const char* link;
    const char* result;
  } cases[] = {
      {"http://example.org", "http://example.org"}, {"see ftp://x", "see ftp://x"},
      {"mailto:a@b.c", "mailto:a@b.c"},              {"someone@example.org", "mailto:someone@example.org"},
      {"www.example.org", "http://www.example.org"}, {"x mailto:a", "http://x mailto:a"},
      {"MAILTO:a", "MAILTO:a"},                      {"HTTPS://x", "HTTPS://x"},
      {"", "http://"},
  };
  for (const Case& c : cases) {
    VString link, result;
    ASSERT_EQ(NO_ERROR, link.SetString(c.link, static_cast<unsigned>(strlen(c.link)), VString::kEncodingUTF8));
    // The result starts with old text to show that the helper replaces it and does not append.
    ASSERT_EQ(NO_ERROR, result.SetString("old", 3, VString::kEncodingUTF8));
    ASSERT_EQ(NO_ERROR, EnsureLinkHasProtocol(link, &result));
    EXPECT_EQ(c.result, Utf8(result)) << c.link;
  }
}

TEST(ViewUtilitiesTest, AdjustedAndRestrictedRanges) {
  uint32_t first = 0, last = 0;
  // The half-open range 3 to 7 becomes first 3 and last 6. An empty range at 5 stands for
  // character 5, or for character 4 when the flag is set. The first character is also the return
  // value, so its pointer may be null.
  EXPECT_EQ(3u, GetAdjustedRange(3, 7, false, &first, &last));
  EXPECT_EQ(6u, last);
  EXPECT_EQ(4u, GetAdjustedRange(5, 5, true, &first, &last));
  EXPECT_EQ(4u, last);
  EXPECT_EQ(5u, GetAdjustedRange(5, 5, false, nullptr, &last));
  EXPECT_EQ(5u, last);
  uint32_t start = 2, end = 50;
  RestrictVisibleBounds(5, 40, &start, &end);
  EXPECT_EQ(5u, start);
  EXPECT_EQ(40u, end);
  start = 2, end = 50;
  // Limits of 0x7ffe7ffe leave both bounds untouched, where a plain clip would have raised start
  // from 2.
  RestrictVisibleBounds(0x7ffe7ffe, 0x7ffe7ffe, &start, &end);
  EXPECT_EQ(2u, start);
  EXPECT_EQ(50u, end);
  RestrictVisibleBounds(1, 60, &start, nullptr);
  EXPECT_EQ(2u, start);

  // "One two" fills 0 to 7 with its mark at 7, and "Three" with its mark fills 8 to 14. In the
  // textbox story the first box covers 0 to 7 and its closing mark is character 7.
  FakeDataProvider model("One two\rThree\r");
  model.SetStory(kDomainTextbox, "box one\rsecond\r");
  model.AddTextbox(0, 7);
  model.AddTextbox(8, 14);
  EXPECT_EQ(NO_ERROR, GetAdjustedTextboxRange(&model, kDomainTextbox, 3, &start, &end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(7u, end);
  // A caret at a textbox's end: its closing mark.
  EXPECT_EQ(NO_ERROR, GetAdjustedTextboxRange(&model, kDomainTextbox, 7, &start, &end));
  EXPECT_EQ(7u, start);
  EXPECT_EQ(8u, end);
  EXPECT_EQ(NO_ERROR, GetRestrictedVisibleParagraphBounds(&model, kDomainTextbox, 0, 2, &start, &end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(7u, end);  // the paragraph [0, 8) clipped to its textbox
  // The main text has no textbox to clip to, so the paragraph keeps its mark and ends at 14.
  EXPECT_EQ(NO_ERROR, GetRestrictedVisibleParagraphBounds(&model, kDomainMain, 0, 9, &start, &end));
  EXPECT_EQ(8u, start);
  EXPECT_EQ(14u, end);
  EXPECT_EQ(NO_ERROR, GetRestrictedVisibleWordBounds(&model, kDomainTextbox, 0, 5, true, &start, &end));
  EXPECT_EQ(4u, start);
  EXPECT_EQ(7u, end);
  // Offset 99 lies past the text: the call fails and sets start to 0, which held 4 from the word
  // before.
  EXPECT_EQ(generalErrInvalidParameter, GetRestrictedVisibleParagraphBounds(&model, kDomainMain, 0, 99, &start, &end));
  EXPECT_EQ(0u, start);
}

// FIELD covers 4 to 9 and is protected; "de" covers 10 to 12 and is hidden.
TEST(ViewUtilitiesTest, EditableRangesAndHiddenText) {
  FakeDataProvider model("abc FIELD def\r");
  model.Protect(4, 9);
  model.Hide(10, 12);
  // The second argument is the moving end. Selecting forward from 2 to 5 checks character 4, the
  // last one taken in; with a caret or a backward selection it is the character at the moving end.
  EXPECT_EQ(4u, GetSelectionCharToCheck(2, 5));
  EXPECT_EQ(5u, GetSelectionCharToCheck(5, 5));
  EXPECT_EQ(5u, GetSelectionCharToCheck(7, 5));
  // Only offsets strictly inside the protected range move: 6 goes to 4 or 9 by direction, while 4
  // and 9 are already editable places.
  struct Slide {
    uint32_t offset;
    bool towardStart;
    uint32_t after;
  } slides[] = {{2, true, 2}, {6, true, 4}, {6, false, 9}, {4, false, 4}, {9, true, 9}, {14, false, 14}};
  EditableRangeCache cache;
  for (const Slide& s : slides) {
    uint32_t offset = s.offset;
    ASSERT_EQ(NO_ERROR, SlideToEditableOffset(&model, &cache, kDomainMain, &offset, s.towardStart));
    EXPECT_EQ(s.after, offset) << s.offset;
  }
  EXPECT_EQ(wpViewErrInvalidParam, SlideToEditableOffset(&model, &cache, kDomainMain, nullptr, true));
  // A hit does not ask the model again.
  ASSERT_EQ(NO_ERROR, SetEditableRangeCache(&model, &cache, kDomainMain, 5));
  EXPECT_EQ(4u, cache.cachedStart);
  EXPECT_EQ(9u, cache.cachedEnd);
  EXPECT_FALSE(cache.cachedEditable);
  // A range is hidden only if all its characters are: 9 to 12 fails on the visible space at 9. An
  // empty range takes the answer of the character at its start, so 10 is hidden and 12 is not.
  struct Hidden {
    uint32_t start, end;
    bool hidden;
  } ranges[] = {{10, 12, true}, {10, 10, true}, {9, 12, false}, {12, 12, false}, {11, 12, true}, {0, 14, false}};
  for (const Hidden& h : ranges) {
    // Preset to the wrong answer, so a call that leaves the output unwritten fails the test.
    bool hidden = !h.hidden;
    ASSERT_EQ(NO_ERROR, IsRangeHidden(&model, kDomainMain, h.start, h.end, &hidden));
    EXPECT_EQ(h.hidden, hidden) << h.start << "-" << h.end;
  }
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// Sections of the main text as a table: each answers its end and page width; a damaged table may
// answer an end that does not lie past the position asked.
class SectionedProvider : public testing::FakeDataProvider {
 public:
  struct Section {
    unsigned end;
    int16_t width;
  };
  SectionedProvider(const std::string& text, std::vector<Section> sections)
      : FakeDataProvider(text), sections(std::move(sections)) {}
  BrmResult GetSectionProperties(DomainType, unsigned cp, unsigned* start, unsigned* end, wdSmallSEP* sep) override {
    ++asked;
    unsigned from = 0;
    for (const Section& s : sections) {
      // The last section answers for any later position too, which lets a table give an end at or
      // before cp. The address comparison needs s to be a reference into the vector.
      if (cp < s.end || &s == &sections.back()) {
        *start = from;
        *end = s.end;
        sep->xaPage = s.width;
        return NO_ERROR;
      }
      from = s.end;
    }
    return generalErrInvalidParameter;
  }
  std::vector<Section> sections;
  int asked = 0;
};

// The walk asks at 0, then at each answered end, and keeps the largest width. With ends 3 and 1 it
// asks at 0 and 3; the second answer, 1, does not move on, so the walk stops, yet its width of
// 15000 still counts. 40000 is stored as -25536 in 16 bits and must be read back unsigned.
TEST(ViewUtilitiesTest, MaximumPageWidthWalksTheSections) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<SectionedProvider::Section> sections;
    int32_t width;
    int maxAsked;
  };
  const Case cases[] = {
      {"one letter page", "One\r", {{4, 12240}}, 12240, 1},
      {"the widest of three", "a\rb\rc\r", {{2, 12240}, {4, 15840}, {6, 11906}}, 15840, 3},
      {"a width above 32767 read unsigned", "a\rb\r", {{2, 12240}, {4, static_cast<int16_t>(40000)}}, 40000, 2},
      {"an end that stays put ends the walk", "a\rb\rc\r", {{2, 12240}, {2, 9999}}, 12240, 3},
      {"an end behind the position ends the walk", "a\rb\rc\r", {{3, 12240}, {1, 15000}}, 15000, 3},
      {"an empty main text", "", {{0, 12240}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionedProvider model(c.text, c.sections);
    int32_t width = -1;
    EXPECT_EQ(NO_ERROR, GetMaximumPageWidth(&model, &width));
    EXPECT_EQ(c.width, width);
    // Limits the number of questions; for empty text the provider must not be asked at all.
    EXPECT_LE(model.asked, c.maxAsked);
  }
  int32_t width = 0;
  EXPECT_EQ(generalErrInvalidParameter, GetMaximumPageWidth(nullptr, &width));
}

// The box runs from the smallest left and top to the largest right and bottom: tops start at 20
// and the lowest bottom is 30 + 5 = 35, hence height 15. No rectangles give an empty box.
TEST(ViewUtilitiesTest, BoundsOfRectangles) {
  const ofc_rect rects[] = {{10, 20, 30, 5}, {0, 25, 100, 5}, {0, 30, 7, 5}};
  const ofc_rect all = BoundsOfRects(rects, 3);
  EXPECT_EQ(0, all.x);
  EXPECT_EQ(20, all.y);
  EXPECT_EQ(100, all.width);
  EXPECT_EQ(15, all.height);
  const ofc_rect one = BoundsOfRects(rects, 1);
  EXPECT_EQ(10, one.x);
  EXPECT_EQ(30, one.width);
  const ofc_rect none = BoundsOfRects(rects, 0);
  EXPECT_EQ(0, none.width);
  EXPECT_EQ(0, none.height);
}

}  // namespace
}  // namespace lettrino
