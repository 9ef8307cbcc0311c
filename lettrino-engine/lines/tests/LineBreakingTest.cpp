/*
 * Checks the line engine from break positions to character positions and line heights, using a
 * story held by a fake provider and a canvas with fixed metrics, so that expected pixels can be
 * worked out by hand. Layout ties the pieces together: it initialises the engine with the
 * provider, hands it the canvas manager, then lays out single lines or walks a whole story, each
 * line starting where the last one ended. The table tests build a new provider and Layout for each
 * case, so no layout state passes between cases.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"

namespace lettrino {
namespace {

using testing::FakeDataProvider;
using testing::LayoutHarness;

// On the fixed-metric canvas at zoom 1 and 800 × 480: 10-point characters are 6 pixels wide, a
// line is 13 high (ascent 11, descent 2), 31 twips make a pixel, an inch is 46 pixels, default
// tab stops come every 23 pixels and the paragraph-end mark is 2 wide.
struct Layout {
  explicit Layout(FakeDataProvider& provider) {
    EXPECT_EQ(NO_ERROR, harness.initResult);
    EXPECT_EQ(NO_ERROR, engine.Init(&provider));
    engine.SetCanvasManager(harness.manager);
    // Line passes this as the end of the range; a test may lower it to lay out a single paragraph.
    end = static_cast<uint32_t>(provider.Text().size());
  }
  BrmResult Line(uint32_t start, int32_t width, uint32_t* next, int32_t* height = nullptr) {
    DRenderEngine::RenderSettings settings;
    settings.story = 0;
    settings.lineStart = start;
    settings.rangeEnd = end;
    settings.width = width;
    int32_t h = 0;
    return engine.RenderLineOfText(settings, next, height != nullptr ? height : &h);
  }
  // The starts of every line of the story.
  std::vector<uint32_t> Starts(int32_t width) {
    std::vector<uint32_t> starts;
    uint32_t at = 0;
    while (at < end && starts.size() < 1000) {
      starts.push_back(at);
      uint32_t next = 0;
      EXPECT_EQ(NO_ERROR, Line(at, width, &next));
      if (next <= at) break;
      at = next;
    }
    return starts;
  }
  // One x per character taken plus a closing entry, whose x is where the line's content ends.
  std::vector<int32_t> Xs() const {
    std::vector<int32_t> xs;
    for (const auto& c : engine.Chars()) xs.push_back(c.x);
    return xs;
  }
  uint32_t RunChars() const {
    uint32_t n = 0;
    for (const auto& run : engine.Runs()) n += run.end - run.start;
    return n;
  }

  // Declared before the engine so that it is destroyed after it, as the engine is given the
  // harness's manager.
  LayoutHarness harness;
  DRenderEngine engine;
  uint32_t end = 0;
};

wdSmallPAP Para(uint8_t jc = 0) {
  wdSmallPAP pap;
  pap.jc = jc;
  return pap;
}

TEST(LineBreaking, WhereLinesStart) {
  struct Case {
    const char* name;
    const char* text;
    int32_t width;
    std::vector<uint32_t> starts;
  };
  // Ten 6-pixel characters fill a width of 60. "aaaa bbbb " fits exactly and the next line starts
  // at 10, while the twelve characters of "aaaa bbbbbbb" go back to the word start at 5. In the
  // tab case bbbb would run from 46 to 70, past 50, so the break falls before the tab; at the
  // start of a line the tab reaches 23 and the word ends at 47.
  const std::vector<Case> cases = {
      {"a fitting paragraph", "Hello world\r", 120, {0}},
      {"breaks after the space", "aaaa bbbb cccc\r", 60, {0, 10}},
      {"breaks at the word start", "aaaa bbbbbbb\r", 60, {0, 5}},
      {"a word longer than the line", "abcdefghijklmnop\r", 60, {0, 10}},
      {"a narrow line still takes a character; the mark hangs", "abc\r", 3, {0, 1, 2}},
      {"hanging spaces stay on the line", "aaaa      bbbb\r", 30, {0, 10}},
      {"a page break ends the line before it and stands alone", "ab\fcd\r", 120, {0, 2, 3}},
      {"a column break too", "ab\x0e" "cd\r", 120, {0, 2, 3}},
      {"a line break ends the line after it", "ab\vcd\r", 120, {0, 3}},
      {"the tab travels with the word after it", "aaaa\tbbbb\r", 50, {0, 4}},
      {"two paragraphs", "ab\rcd\r", 120, {0, 3}},
      {"a no-break space joins the words", "aaaa\xc2\xa0" "bbbb\r", 30, {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider(c.text);
    Layout layout(provider);
    EXPECT_EQ(c.starts, layout.Starts(c.width));
  }
}

// Eleven characters take 66 pixels and fit in 120. The mark counts as taken and belongs to the
// runs, but it is not visible: 12 taken, 11 visible.
TEST(LineBreaking, FittingParagraphTakesItsMark) {
  FakeDataProvider provider("Hello world\r");
  Layout layout(provider);
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(0, 120, &next, &height));
  EXPECT_EQ(12u, next);
  EXPECT_EQ(13, height);
  EXPECT_EQ(12u, layout.engine.TakenCount());
  EXPECT_EQ(11u, layout.engine.VisibleCount());
  EXPECT_TRUE(layout.engine.HoldsParagraphEnd());
  EXPECT_EQ(12u, layout.RunChars());
  EXPECT_EQ(66, layout.engine.Chars().back().x - 2);  // the closing entry after the 2-pixel mark
}

TEST(LineBreaking, TrailingSpacesAreTrimmedFromTheRuns) {
  FakeDataProvider provider("aaaa      bbbb\r");
  Layout layout(provider);
  uint32_t next = 0;
  // Five characters fit in 30 pixels, so "aaaa" keeps one space and the other five hang. They are
  // taken, which moves next to 10, but trimmed from the runs: 10 - 5 = 5.
  ASSERT_EQ(NO_ERROR, layout.Line(0, 30, &next));
  EXPECT_EQ(10u, next);
  EXPECT_EQ(10u, layout.engine.TakenCount());
  EXPECT_EQ(5u, layout.engine.TrimmedCount());
  EXPECT_EQ(5u, layout.RunChars());
}

TEST(LineBreaking, PageBreakSpansTheLine) {
  FakeDataProvider provider("ab\fcd\r");
  Layout layout(provider);
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(2, 120, &next, &height));
  EXPECT_EQ(3u, next);
  EXPECT_EQ(13, height);
  EXPECT_EQ(0, layout.engine.Chars()[0].x);
  EXPECT_EQ(120, layout.engine.Chars()[1].x);
}

TEST(LineAlignment, MovesOrSpreadsTheCharacters) {
  struct Case {
    const char* name;
    const char* text;
    uint8_t jc;
    int32_t width;
    std::vector<int32_t> xs;  // first line, closing entry included
  };
  // Centring moves 30 pixels of text by (120 - 30) / 2 = 45. The full justified line has 54
  // visible pixels in 60, and the spare 6 widen its one inner space, so the second word starts at
  // 36 instead of 30. For "abcd" in 31 the spare 7 splits over three gaps as 2, 2 and 3. After the
  // tab, 5 spare pixels split over two spaces as 2 and 3.
  const std::vector<Case> cases = {
      {"left", "ab cd\r", 0, 120, {0, 6, 12, 18, 24, 30, 32}},
      {"centred", "ab cd\r", 1, 120, {45, 51, 57, 63, 69, 75, 77}},
      {"right", "ab cd\r", 2, 120, {90, 96, 102, 108, 114, 120, 122}},
      {"justified last line stays left", "ab cd\r", 3, 120, {0, 6, 12, 18, 24, 30, 32}},
      {"justified full line", "aaaa bbbb cccc\r", 3, 60, {0, 6, 12, 18, 24, 36, 42, 48, 54, 60, 66}},
      {"distributed last line", "ab\r", 4, 60, {0, 54, 60, 62}},
      {"distributed, spare pixel to the third gap", "abcd\r", 4, 31, {0, 8, 16, 25, 31, 33}},
      {"justified after the last tab only", "a b\tc d e\vf\r", 3, 58, {0, 6, 12, 18, 23, 29, 37, 43, 52, 58, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider(c.text);
    provider.SetParagraph(0, Para(c.jc));
    Layout layout(provider);
    uint32_t next = 0;
    ASSERT_EQ(NO_ERROR, layout.Line(0, c.width, &next));
    // Moves the characters of the line just laid out. The paragraph mark is not part of the
    // aligned width, so a right-aligned line closes at 122 in a width of 120.
    ASSERT_EQ(NO_ERROR, layout.engine.ApplyJustification(c.width));
    EXPECT_EQ(c.xs, layout.Xs());
  }
}

TEST(LineTabs, AlignedAndDefaultStops) {
  struct Case {
    const char* name;
    const char* text;
    uint8_t alignment;  // of one stop at 1240 twips = 40 pixels; 9 for none
    std::vector<int32_t> xs;
  };
  // Against the stop at 40, the 12 pixels of "ab" start at 28 when right-aligned and at 34 when
  // centred; "12.5" puts its point at 40 and so starts at 28. Ten letters need 60 pixels, more
  // than the 40 there are, so the tab shrinks to nothing. A bar stop is passed over for the
  // default stop at 23.
  const std::vector<Case> cases = {
      {"default stop", "ab\tc\r", 9, {0, 6, 12, 23, 29, 31}},
      {"left stop", "\tab\r", 0, {0, 40, 46, 52, 54}},
      {"right stop", "\tab\r", 2, {0, 28, 34, 40, 42}},
      {"centred stop", "\tab\r", 1, {0, 34, 40, 46, 48}},
      {"decimal stop", "\t12.5\r", 3, {0, 28, 34, 40, 46, 52, 54}},
      {"right stop never moves text before the tab", "\tabcdefghij\r", 2, {0, 0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 62}},
      {"bar stop is skipped", "a\tb\r", 4, {0, 6, 23, 29, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider(c.text);
    wdSmallPAP pap;
    if (c.alignment != 9) {
      pap.itbdMac = 1;
      pap.rgdxaTab[0] = 1240;
      pap.rgtbd[0] = c.alignment;
    }
    provider.SetParagraph(0, pap);
    Layout layout(provider);
    uint32_t next = 0;
    ASSERT_EQ(NO_ERROR, layout.Line(0, 200, &next));
    EXPECT_EQ(c.xs, layout.Xs());
  }
}

TEST(LineTabs, DamagedStopCountIsClamped) {
  FakeDataProvider provider("a\tb\r");
  wdSmallPAP pap;
  // A damaged count may be far above the room for stops or below zero. Both must lay out normally,
  // and with -5 the tab falls back to the default stop at 23.
  pap.itbdMac = 30000;
  provider.SetParagraph(0, pap);
  Layout layout(provider);
  uint32_t next = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(0, 200, &next));
  EXPECT_EQ(4u, next);
  pap.itbdMac = -5;
  provider.SetParagraph(0, pap);
  Layout again(provider);
  ASSERT_EQ(NO_ERROR, again.Line(0, 200, &next));
  EXPECT_EQ(23, again.Xs()[2]);
}

TEST(LineIndents, HangingAndLeavingAnInch) {
  struct Case {
    const char* name;
    int32_t left, first, right, width;
    const char* text;
    std::vector<int32_t> xs;
  };
  // 620 twips are 20 pixels: the first line begins at 20 - 20 = 0 and its tab stops at 20, before
  // the default stop at 23. An indent of 3100 twips asks for 100 pixels in a width of 60, and
  // keeping an inch of 46 leaves 14.
  const std::vector<Case> cases = {
      {"hanging indent: the tab goes to the left indent", 620, -620, 0, 200, "\tx\r", {0, 20, 26, 28}},
      {"first-line indent", 0, 310, 0, 200, "x\r", {10, 16, 18}},
      {"an indent leaves an inch", 3100, 0, 0, 60, "x\r", {14, 20, 22}},
      {"a negative indent counts as 0", -3100, 0, 0, 200, "x\r", {0, 6, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider(c.text);
    wdSmallPAP pap;
    pap.dxaLeft = c.left;
    pap.dxaLeft1 = c.first;
    pap.dxaRight = c.right;
    provider.SetParagraph(0, pap);
    Layout layout(provider);
    uint32_t next = 0;
    ASSERT_EQ(NO_ERROR, layout.Line(0, c.width, &next));
    EXPECT_EQ(c.xs, layout.Xs());
  }
}

TEST(LineSpacing, ExactAtLeastMultipleBeforeAndAfter) {
  struct Case {
    const char* name;
    int16_t line;
    int16_t multiple;
    uint32_t before, after;
    int32_t height;
  };
  // A negative line value is exact and a positive one a minimum, unless multiple is set, when 240
  // stands for one line: 480 gives 2 * 13 = 26. 310 and 620 twips add 10 and 20 pixels around the
  // 13.
  const std::vector<Case> cases = {
      {"single", 240, 1, 0, 0, 13},
      {"exact 24 points", -480, 0, 0, 0, 20},
      {"at least 24 points", 480, 0, 0, 0, 20},
      {"double", 480, 1, 0, 0, 26},
      {"space before and after", 240, 1, 310, 620, 13 + 10 + 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("ab\r");
    wdSmallPAP pap;
    pap.dyaLine = c.line;
    pap.fMultLinespace = c.multiple;
    pap.dyaBefore = c.before;
    pap.dyaAfter = c.after;
    provider.SetParagraph(0, pap);
    Layout layout(provider);
    uint32_t next = 0;
    int32_t height = 0;
    ASSERT_EQ(NO_ERROR, layout.Line(0, 200, &next, &height));
    EXPECT_EQ(c.height, height);
  }
}

TEST(LineFormats, FontSetOnlyWhenTheFormatChanges) {
  FakeDataProvider provider("aaaabbbbcccc\r");
  wdSmallCHP big;
  big.hps = 40;
  provider.SetCharacters(4, 8, big);
  wdSmallCHP super;
  super.issIco = 1;
  super.hps = 30;
  provider.SetCharacters(8, 12, super);
  Layout layout(provider);
  // Drops what set-up logged, so the count below covers the layout alone.
  layout.harness.canvas->log.clear();
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(0, 400, &next, &height));
  // The paragraph mark's plain format follows the superscript: four formats, four runs.
  ASSERT_EQ(4u, layout.engine.Formats().size());
  EXPECT_EQ(15u, layout.engine.Formats()[2].size);  // drawn at two thirds: 10 points
  EXPECT_EQ(static_cast<uint32_t>(kRunSuperscript), layout.engine.Formats()[2].flags);
  // Parsing applies the four formats, measuring the height walks them again.
  EXPECT_EQ(8, layout.harness.FontRequests());
  // 20 points: line 26, descent 5; superscript 10 points: ascent 11 raised by half of it.
  EXPECT_EQ(21 + 5, height);
  // Four 6-pixel characters end at 24, then four of 20 points, 12 pixels each, end at 72.
  EXPECT_EQ(24, layout.Xs()[4]);
  EXPECT_EQ(24 + 4 * 12, layout.Xs()[8]);
}

TEST(LineFormats, OneFormatSetsTheFontOnce) {
  FakeDataProvider provider("aaaa bbbb\r");
  Layout layout(provider);
  layout.harness.canvas->log.clear();
  uint32_t next = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(0, 400, &next));
  // With one format, measuring the height finds the font still applied, so no second request
  // follows.
  EXPECT_EQ(1, layout.harness.FontRequests());
  EXPECT_EQ(1u, layout.engine.Formats().size());
}

// Height is ascent 11 plus the larger of the font's descent and the underline's depth. Kind 1
// needs 2 pixels and changes nothing; kind 3 needs 3, kind 11 needs 4, kind 27 needs 5 and kind 43
// needs 6, up to 17.
TEST(LineFormats, UnderlinesWidenTheDescent) {
  struct Case {
    uint16_t kul;
    uint16_t iss;
    int32_t height;
  };
  // 10 points: ascent 11, descent 2; underlines 1 pixel a line.
  const std::vector<Case> cases = {{0, 0, 13}, {1, 0, 13}, {3, 0, 14}, {11, 0, 15}, {27, 0, 16}, {43, 0, 17},
                                   {43, 2, 11 + 3 + 6}};  // subscript: 6 points, ascent 6, drop 3
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kul);
    FakeDataProvider provider("ab\r");
    wdSmallCHP chp;
    chp.kul = c.kul;
    chp.issIco = c.iss;
    provider.SetCharacters(0, 2, chp);
    Layout layout(provider);
    uint32_t next = 0;
    int32_t height = 0;
    ASSERT_EQ(NO_ERROR, layout.Line(0, 200, &next, &height));
    EXPECT_EQ(c.height, height);
  }
}

// The symbol stands in for one character of the story, so the count of 4 does not change and the
// entry is typed as ordinary text.
TEST(LineSymbols, ReplaceTheirCharacter) {
  FakeDataProvider provider("a(b\r");
  provider.SetSymbol(1, "\xe2\x98\x85");
  Layout layout(provider);
  uint32_t next = 0;
  ASSERT_EQ(NO_ERROR, layout.Line(0, 200, &next));
  EXPECT_EQ(4u, next);
  EXPECT_EQ(static_cast<uint32_t>(IDataProvider::kCharOrdinary), layout.engine.Chars()[1].charType);
}

TEST(LineLoading, HiddenTextIsSkippedAndChunksStaySmall) {
  std::string text(250, 'a');
  for (size_t i = 7; i < text.size(); i += 8) text[i] = ' ';
  text += "\r";
  FakeDataProvider provider(text);
  provider.Hide(10, 20);
  Layout layout(provider);
  const auto starts = layout.Starts(300);
  // Text has to be read in pieces of at most 100, although the paragraph is longer.
  EXPECT_LE(provider.largestTextRead, 100u);
  FakeDataProvider plain(text.substr(0, 10) + text.substr(20));
  Layout reference(plain);
  const auto plainStarts = reference.Starts(300);
  ASSERT_EQ(plainStarts.size(), starts.size());
  // The first line holds about 50 characters, so the ten hidden ones lie inside it and each later
  // start moves by exactly 10. The first start is 0 in both and is left out.
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(plainStarts[i] + 10, starts[i]);
}

// Random paragraphs: run lengths add up to the characters kept, and East Asian lines neither end
// on a leading character nor start with a following one.
TEST(LineProperties, RandomParagraphs) {
  // The fixed seed gives the same paragraphs on each run, so a failing round can be repeated.
  std::mt19937 random(80);
  const std::u16string ideographs = u"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d";
  const std::u16string following = u"\u3001\u3002\u3009\u300b\u300d";
  const std::u16string leading = u"\u3008\u300a\u300c\u300e\u3010";
  for (int round = 0; round < 40; ++round) {
    std::u16string units;
    const int length = 20 + static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      const unsigned pick = random() % 10;
      if (pick < 8) units += ideographs[random() % ideographs.size()];
      else if (pick < 9) units += following[random() % following.size()];
      else units += leading[random() % leading.size()];
    }
    units += u'\r';
    VString v;
    std::vector<unsigned short> raw(units.begin(), units.end());
    ASSERT_EQ(NO_ERROR, v.SetString(raw.data(), static_cast<unsigned>(raw.size()), VString::kEncodingUTF16LE));
    ASSERT_EQ(NO_ERROR, v.Convert(VString::kEncodingUTF8));
    std::vector<char> bytes(4 * raw.size() + 1);
    ASSERT_EQ(NO_ERROR, v.GetString(bytes.data(), static_cast<unsigned>(bytes.size()), VString::kEncodingUTF8));
    FakeDataProvider provider(bytes.data());
    Layout layout(provider);
    const int32_t width = 100 + static_cast<int32_t>(random() % 100);
    uint32_t at = 0;
    while (at < layout.end) {
      uint32_t next = 0;
      ASSERT_EQ(NO_ERROR, layout.Line(at, width, &next));
      ASSERT_GT(next, at);
      EXPECT_EQ(layout.engine.TakenCount() - layout.engine.TrimmedCount(), layout.RunChars());
      // Each character is one UTF-16 unit, so story offsets index units directly. The last line
      // has no next character and is skipped.
      if (next < layout.end) {
        EXPECT_FALSE(DRenderEngine::IsChineseFollowingChar(units[next])) << "round " << round << " at " << next;
        EXPECT_FALSE(DRenderEngine::IsChineseLeadingChar(units[next - 1])) << "round " << round << " at " << next;
      }
      at = next;
    }
  }
}

TEST(EastAsianTables, Members) {
  EXPECT_TRUE(DRenderEngine::IsChineseFollowingChar(0x3002));
  EXPECT_TRUE(DRenderEngine::IsChineseLeadingChar(0x300C));
  EXPECT_FALSE(DRenderEngine::IsChineseLeadingChar(0x3002));
  EXPECT_TRUE(DRenderEngine::IsJapaneseFollowingChar(0x30FC));
  EXPECT_TRUE(DRenderEngine::IsJapaneseLeadingChar(0xFFE5));
  EXPECT_TRUE(DRenderEngine::IsChineseLeadingChar('A'));
  EXPECT_FALSE(DRenderEngine::IsJapaneseFollowingChar(0x4E00));
}

TEST(LineEngine, RefusesWithoutALine) {
  FakeDataProvider provider("a\r");
  Layout layout(provider);
  uint32_t next = 0;
  EXPECT_EQ(wpViewErrInvalidParam, layout.Line(kNoLine, 100, &next));
  DRenderEngine bare;
  EXPECT_EQ(wpViewErrInvalidParam, bare.Init(nullptr));
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

TEST(LineLoading, HiddenTailStillMovesOn) {
  testing::FakeDataProvider provider("ab\rcd\r");
  provider.Hide(3, 6);
  Layout layout(provider);
  uint32_t next = 0;
  // The second paragraph is hidden whole. The line takes nothing, yet next must reach 6, because
  // callers such as Starts stop when next does not advance.
  ASSERT_EQ(NO_ERROR, layout.Line(3, 100, &next));
  EXPECT_EQ(6u, next);
  EXPECT_EQ(0u, layout.engine.TakenCount());
}

// Hidden text running on past the line's range (a paragraph laid out alone, as in a table cell):
// the lines stop at the range's end, never inside the next paragraph.
TEST(LineLoading, HiddenTextPastTheRangeEndsTheLineAtTheRange) {
  struct Case {
    uint32_t start, rangeEnd, hiddenFrom, hiddenTo;
    std::vector<uint32_t> nexts;
  };
  const Case cases[] = {
      {3, 6, 3, 9, {6}},     // the whole paragraph hidden, the hidden text reaching into the next
      {3, 6, 5, 9, {5, 6}},  // only its mark hidden: the visible characters first, then the mark
      {0, 3, 1, 9, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 100 + c.hiddenFrom);
    testing::FakeDataProvider provider("ab\rcd\ref\r");
    provider.Hide(c.hiddenFrom, c.hiddenTo);
    Layout layout(provider);
    // Ends the range at the paragraph while the hidden text runs on to 9. In the third case the
    // first line takes the a and stops at 1, then a line with nothing visible moves on to 3.
    layout.end = c.rangeEnd;
    std::vector<uint32_t> nexts;
    for (uint32_t at = c.start; at < c.rangeEnd && nexts.size() < 5;) {
      uint32_t next = 0;
      ASSERT_EQ(NO_ERROR, layout.Line(at, 100, &next));
      nexts.push_back(next);
      if (next <= at) break;
      at = next;
    }
    EXPECT_EQ(c.nexts, nexts);
  }
}

}  // namespace
}  // namespace lettrino
