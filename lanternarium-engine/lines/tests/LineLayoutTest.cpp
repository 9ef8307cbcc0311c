// Laying out one line of the outline and notes views on scripted slides, with the fixed metrics of
// FixedCanvasManager: a Latin character 6 pixels, a space 3, "W" 9 (so the gap is 3), a CJK ideograph
// 10, half an inch 48 pixels, an inch 96, the note icon 12 wide.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/lines/tests/support/FixedCanvasManager.h"
#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;
using test::FakeTextBlock;
using test::FixedCanvasManager;

FakeSlideData Slide(uint32_t id, std::vector<FakeTextBlock> blocks, const std::u16string& note = u"") {
  FakeSlideData slide;
  slide.id = id;
  slide.blocks = std::move(blocks);
  slide.hasNote = !note.empty();
  slide.note = note;
  return slide;
}

class LineLayout : public ::testing::Test {
 protected:
  void Open(std::vector<FakeSlideData> slides, int viewWidth = 400) {
    model->slides = std::move(slides);
    ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
    ASSERT_EQ(canvas.Setup(viewWidth, 300, 4), NO_ERROR);
    ASSERT_EQ(engine.Init(model, &canvas), NO_ERROR);
  }
  void TearDown() override { model->Release(); }

  DPowerPointFlattener* Outline() { return reinterpret_cast<DPowerPointFlattener*>(model->GetOutlineViewFlattener()); }
  DPowerPointFlattener* Notes() { return reinterpret_cast<DPowerPointFlattener*>(model->GetNotesViewFlattener()); }

  // Lays out the line at start within its text block, width pixels wide, margins 4 and 0.
  BrmResult Lay(uint32_t start, int32_t width, DPowerPointFlattener* flattener = nullptr) {
    DRenderEngine::RenderSettings settings;
    settings.flattener = flattener != nullptr ? flattener : Outline();
    uint16_t slide = 0, block = 0;
    uint32_t column = 0;
    uint32_t blockStart = 0;
    settings.flattener->MapCharOffsetToSlideId(start, &slide, &block, &column);
    settings.flattener->MapSlideIdToCharOffset(slide, block, &blockStart, &settings.limit);
    settings.start = start;
    settings.width = width;
    settings.leftMargin = 4;
    settings.rightMargin = 0;
    settings.displayNoteIcons = 1;
    return engine.PreRenderLine(settings);
  }
  std::vector<int32_t> Xs() const {
    std::vector<int32_t> xs;
    const uint32_t n = engine.LineEnd() - engine.LineStart();
    for (uint32_t i = 0; i <= n; ++i) xs.push_back(engine.Characters()[i].x);
    return xs;
  }
  std::vector<std::pair<uint32_t, uint32_t>> Runs() const {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const TextRun& run : engine.Runs()) runs.push_back({run.start, run.end});
    return runs;
  }

  FakeModel* model = new FakeModel();
  FixedCanvasManager canvas;
  DRenderEngine engine;
};

using RunList = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(LineLayout, TitleLineWithSlideIconAndNoteIcon) {
  Open({Slide(1, {{0, 0, u"Ab"}}, u"a note")});
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  // Slide icon 18 at the margin, then the gap: text from 4 + 18 + 3; the paragraph end takes the gap.
  EXPECT_EQ(Xs(), (std::vector<int32_t>{25, 31, 37, 40}));
  EXPECT_EQ(engine.LineEnd(), 3u);
  EXPECT_TRUE(engine.EndsParagraph());
  EXPECT_TRUE(engine.FirstLineOfParagraph());
  EXPECT_EQ(engine.VisibleCount(), 2u);
  EXPECT_EQ(Runs(), (RunList{{0, 2}, {2, 3}}));
  EXPECT_EQ(engine.SlideIconX(), 4);
  EXPECT_EQ(engine.SlideIconWidth(), 18);
  // Right indent: the note icon and the gap; the note icon after the text width.
  EXPECT_EQ(engine.TextWidth(), 285);
  EXPECT_EQ(engine.NoteIconX(), 288);
  ASSERT_EQ(engine.Formats().size(), 1u);
  EXPECT_EQ(engine.Formats()[0].style, 1u);
  EXPECT_EQ(engine.Formats()[0].size, 10u);
  // Text 11 + 2; the slide icon raises it by 4 above and to 5 below.
  EXPECT_EQ(engine.LineAscent(), 15);
  EXPECT_EQ(engine.LineDescent(), 5);
}

TEST_F(LineLayout, EmptyTitlePlaceholderStillGetsTheSlideIcon) {
  Open({Slide(1, {{1, 0, u"body"}})});
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  EXPECT_EQ(engine.LineEnd(), 1u);
  EXPECT_EQ(engine.Paragraph().title, 1);
  EXPECT_EQ(engine.Characters()[0].x, 25);
  EXPECT_EQ(engine.LineAscent(), 15);
}

TEST_F(LineLayout, SlideIconGrowsWithTheSlideNumber) {
  std::vector<FakeSlideData> slides;
  for (uint32_t i = 1; i <= 12; ++i) slides.push_back(Slide(i, {{0, 0, u"T"}}));
  Open(slides);
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  EXPECT_EQ(engine.SlideIconWidth(), 18);  // 9 + 6 is below the least width
  uint32_t start = 0, end = 0;
  ASSERT_EQ(Outline()->MapSlideIdToCharOffset(11, &start, &end), NO_ERROR);
  ASSERT_EQ(Lay(start, 300), NO_ERROR);
  EXPECT_EQ(engine.SlideIconWidth(), 21);  // 9 + "12"
  EXPECT_EQ(engine.Characters()[0].x, 4 + 21 + 3);
}

TEST_F(LineLayout, WordThatDoesNotFitMovesToTheNextLine) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee"}})});
  // The body starts at 2: bulleted with an empty number, text at the bullet + 0 + the gap = 28;
  // each word and its space take 63 pixels, the fifth would end at 286 past 285.
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.Characters()[0].x, 28);
  EXPECT_EQ(engine.LineEnd(), 2u + 44);
  EXPECT_EQ(engine.VisibleCount(), 43u);
  EXPECT_EQ(Runs(), (RunList{{2, 45}, {45, 46}}));
  EXPECT_EQ(engine.TrimmedCount(), 0u);
  EXPECT_EQ(engine.Paragraph().level, 1);
  EXPECT_FALSE(engine.EndsParagraph());
  ASSERT_EQ(Lay(46, 300), NO_ERROR);
  EXPECT_FALSE(engine.FirstLineOfParagraph());
  EXPECT_EQ(engine.Characters()[0].x, 28);  // the left indent: past the bullet and its gap
  EXPECT_EQ(engine.LineEnd(), 57u);
  EXPECT_TRUE(engine.EndsParagraph());
}

TEST_F(LineLayout, WordWiderThanTheLineIsCutWhereItOverflows) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, std::u16string(60, u'x')}})});
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.LineEnd(), 2u + 42);  // 28 + 42 x 6 = 280, one more would end at 286
  EXPECT_EQ(engine.VisibleCount(), 42u);
}

TEST_F(LineLayout, TabBeforeAWordThatDoesNotFitMovesWithIt) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, u"aaaaaaaaaa\t" + std::u16string(40, u'b')}})});
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.LineEnd(), 2u + 10);
  EXPECT_EQ(Runs(), (RunList{{2, 12}}));
}

TEST_F(LineLayout, TabAloneAtTheLineEndMovesToTheNextLine) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, std::u16string(42, u'a') + u"\tb"}})});
  // 42 characters end at 280; the tab goes to 288, past the width, and "b" cannot follow it.
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.LineEnd(), 2u + 42);
}

TEST_F(LineLayout, TabStopsAtMultiplesOfHalfAnInch) {
  Open({Slide(1, {{0, 0, u"a\tb\tc"}})});
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  // a at 25, the tab from 31 to 48, b to 54, the next tab to 96.
  EXPECT_EQ(Xs(), (std::vector<int32_t>{25, 31, 48, 54, 96, 102, 105}));
  EXPECT_EQ(Runs(), (RunList{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
}

TEST_F(LineLayout, TabBeforeTheLeftIndentOnAFirstLineGoesToIt) {
  // At 100 pixels the first-line indent fits no longer (100 - 12 - 3 is below an inch) while the left
  // indent is fitted to (100 - 96) / 2 = 2.
  Open({Slide(1, {{0, 0, u"\tb"}})});
  ASSERT_EQ(Lay(0, 100), NO_ERROR);
  EXPECT_EQ(engine.Characters()[0].x, 0);
  EXPECT_EQ(engine.Characters()[1].x, 2);
}

TEST_F(LineLayout, TrailingSpacesDoNotWrapAndThosePastTheEdgeAreTrimmed) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, u"aaaaaaaaaa" + std::u16string(100, u' ') + u"b"}})});
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.LineEnd(), 2u + 110);
  EXPECT_EQ(engine.VisibleCount(), 10u);
  // Spaces from 88 every 3 pixels: 65 of them end by 285.
  EXPECT_EQ(engine.TrimmedCount(), 35u);
  EXPECT_EQ(Runs(), (RunList{{2, 12}, {12, 77}}));
}

TEST_F(LineLayout, BulletIsABoldMiddleDotAndNumbersAreRegular) {
  FakeTextBlock bulleted{1, 0, u"one"};
  bulleted.bullet = true;
  bulleted.autoNumber = u"*";
  FakeTextBlock numbered{1, 0, u"two"};
  numbered.autoNumber = u"12.";
  numbered.paragraphs = {{4, 2}};
  Open({Slide(1, {{0, 0, u"T"}, bulleted, numbered})});
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_EQ(engine.NumberText().GetUCharAt(0), 0xB7);
  EXPECT_EQ(engine.NumberX(), 25);
  EXPECT_EQ(engine.NumberWidth(), 6);
  EXPECT_EQ(engine.Characters()[0].x, 25 + 6 + 3);
  ASSERT_EQ(Lay(6, 300), NO_ERROR);
  EXPECT_EQ(engine.Paragraph().level, 3);
  // Level 3: two steps of the gap after the number and a quarter inch past the first-line indent.
  EXPECT_EQ(engine.NumberX(), 25 + 2 * (3 + 24));
  EXPECT_EQ(engine.NumberWidth(), 18);
  EXPECT_EQ(engine.Characters()[0].x, 79 + 18 + 3);
}

TEST_F(LineLayout, ColumnNumberInBracketsUnderTheSlideIcon) {
  Open({Slide(1, {{0, 0, u"T"}, {7, 0, u"left"}, {7, 0, u"right"}})});
  uint32_t start = 0, end = 0;
  ASSERT_EQ(Outline()->MapSlideIdToCharOffset(0, 2, &start, &end), NO_ERROR);
  ASSERT_EQ(Lay(start, 300), NO_ERROR);
  ASSERT_EQ(engine.Paragraph().column, 2u);
  EXPECT_EQ(engine.ColumnText().GetNumChars(), 3u);
  // "[2]" at 6 points: 3 pixels a character, right-aligned under the slide icon's right edge.
  EXPECT_EQ(engine.ColumnX(), 4 + 18 - 9);
}

TEST_F(LineLayout, NotesViewIsPlainBetweenItsMargins) {
  Open({Slide(1, {{0, 0, u"T"}}, u"hello world")});
  ASSERT_EQ(Lay(0, 300, Notes()), NO_ERROR);
  EXPECT_EQ(engine.Characters()[0].x, 4);
  EXPECT_EQ(engine.SlideIconWidth(), 0);
  EXPECT_EQ(engine.LineEnd(), 12u);
  EXPECT_EQ(engine.TextWidth(), 285);
  EXPECT_EQ(engine.Formats()[0].style, 0u);
  EXPECT_EQ(engine.LineAscent(), 11);
  EXPECT_EQ(engine.LineDescent(), 2);
}

TEST_F(LineLayout, ChangeOfScriptStartsARunWithoutBreaking) {
  Open({Slide(1, {{0, 0, u"ab\u4E2D\u6587"}})});
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  EXPECT_EQ(Runs(), (RunList{{0, 2}, {2, 4}, {4, 5}}));
  EXPECT_EQ(Xs(), (std::vector<int32_t>{25, 31, 37, 47, 57, 60}));
  ASSERT_GE(engine.Formats().size(), 2u);
  EXPECT_EQ(engine.Formats()[engine.Runs()[1].Format()].charSet,
            static_cast<uint32_t>(IBrmFontManager::kCharSetSimplifiedChinese));
}

TEST_F(LineLayout, NarrowViewsGetNoIndents) {
  Open({Slide(1, {{0, 0, u"ab"}})}, 50);
  int32_t indent = 0;
  ASSERT_EQ(Lay(0, 50), NO_ERROR);
  ASSERT_EQ(engine.GetRightIndent(50, &indent), NO_ERROR);
  EXPECT_EQ(indent, 15);
  ASSERT_EQ(engine.GetLeftIndent(50, &indent), NO_ERROR);
  EXPECT_EQ(indent, 0);
  EXPECT_EQ(engine.Characters()[0].x, 0);
  EXPECT_EQ(engine.LineEnd(), 3u);
}

TEST_F(LineLayout, TabOnAOnePixelView) {
  Open({Slide(1, {{0, 0, u"a\tb"}})}, 1);
  ASSERT_EQ(canvas.RunResolutionDiagnostics(1, 1, 1, 0), NO_ERROR);
  ASSERT_GE(canvas.Metrics().pixelsPerHalfInch, 1);
  ASSERT_EQ(Lay(0, 1), NO_ERROR);
  EXPECT_GT(engine.LineEnd(), 0u);
  EXPECT_LE(engine.LineEnd(), 4u);
}

TEST_F(LineLayout, TextComesInChunksOfAHundredCharacters) {
  Open({Slide(1, {{0, 0, u"T"}, {1, 0, std::u16string(1000, u'x')}})});
  ASSERT_EQ(Lay(2, 300), NO_ERROR);
  EXPECT_LE(engine.Characters().size(), 101u);
}

TEST_F(LineLayout, TitleAndSlideIconHeights) {
  Open({Slide(1, {{0, 0, u"T"}})});
  int32_t height = 0;
  ASSERT_EQ(engine.GetLineHeightForSlideTitle(&height), NO_ERROR);
  EXPECT_EQ(height, 13);
  ASSERT_EQ(engine.GetSlideIconHeight(&height), NO_ERROR);
  EXPECT_EQ(height, 11 + 4 + 5);
  int32_t a = 0, d = 0;
  ASSERT_EQ(engine.GetAppliedFontHeightComponents(1, 0, &a, &d, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(a, 11);  // the icon (10 high) fits above the descent of 2
  EXPECT_EQ(d, 2);
  canvas.size = 4;  // 5 high, 1 below: the icon raises the ascent to 9
  ASSERT_EQ(engine.GetAppliedFontHeightComponents(1, 0, &a, &d, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(engine.GetSlideIconHeight(nullptr), ssViewErrInvalidParam);
}

TEST_F(LineLayout, ArgumentsAreChecked) {
  DRenderEngine bare;
  EXPECT_EQ(bare.Init(nullptr, &canvas), ssViewErrInvalidParam);
  Open({Slide(1, {{0, 0, u"T"}})});
  DRenderEngine::RenderSettings settings;
  EXPECT_EQ(engine.PreRenderLine(settings), ssViewErrInvalidParam);
  EXPECT_EQ(engine.GetText(0, 5, nullptr), ssViewErrInvalidParam);
}

}  // namespace
}  // namespace lanternarium

namespace lanternarium {
namespace {

TEST(LineCharTypes, TypesAndBreakClassesByCode) {
  const struct {
    uint16_t code;
    DRenderEngine::DCharType type;
    uint32_t breakClass;
  } cases[] = {
      {9, DRenderEngine::kTab, 2},           {11, DRenderEngine::kLineBreak, 3},
      {13, DRenderEngine::kParagraphEnd, 3}, {30, DRenderEngine::kNonBreakingHyphen, 0},
      {32, DRenderEngine::kSpace, 2},        {0x2005, DRenderEngine::kSpace, 2},
      {150, DRenderEngine::kEnDash, 0},      {0x2013, DRenderEngine::kEnDash, 0},
      {151, DRenderEngine::kEmDash, 0},      {0x2014, DRenderEngine::kEmDash, 0},
      {160, DRenderEngine::kNonBreakingSpace, 0}, {'a', DRenderEngine::kOrdinary, 0},
      {0x4E2D, DRenderEngine::kOrdinary, 0},
  };
  for (const auto& c : cases) {
    DRenderEngine::DCharType type = DRenderEngine::kOrdinary;
    uint32_t breakClass = 9;
    DRenderEngine::GetCharType(c.code, &type, &breakClass);
    EXPECT_EQ(type, c.type) << c.code;
    EXPECT_EQ(breakClass, c.breakClass) << c.code;
  }
}

// The character at a flat offset, read through the held line's flattener; a block's end position is
// its paragraph end.
TEST_F(LineLayout, CharTypeAtAnOffsetOfTheFlow) {
  const std::u16string body{u'a', 9, u' ', 11, 0x2014, 160, 30, 0x2005, 150};
  Open({Slide(1, {{0, 0, u"Ab"}, {1, 0, body}})});
  DRenderEngine::DCharType type = DRenderEngine::kSpace;
  uint32_t breakClass = 9;
  // Nothing laid out yet: no flow to read.
  EXPECT_EQ(engine.GetCharType(0u, &type, &breakClass), ssViewErrInvalidParam);
  EXPECT_EQ(type, DRenderEngine::kOrdinary);
  EXPECT_EQ(breakClass, 0u);
  ASSERT_EQ(Lay(0, 300), NO_ERROR);
  uint32_t bodyStart = 0, bodyEnd = 0;
  ASSERT_EQ(Outline()->MapSlideIdToCharOffset(0, 1, &bodyStart, &bodyEnd), NO_ERROR);
  ASSERT_EQ(bodyStart, 3u);
  const struct {
    uint32_t offset;
    DRenderEngine::DCharType type;
    uint32_t breakClass;
  } cases[] = {
      {0, DRenderEngine::kOrdinary, 0},           {2, DRenderEngine::kParagraphEnd, 3},
      {3, DRenderEngine::kOrdinary, 0},           {4, DRenderEngine::kTab, 2},
      {5, DRenderEngine::kSpace, 2},              {6, DRenderEngine::kLineBreak, 3},
      {7, DRenderEngine::kEmDash, 0},             {8, DRenderEngine::kNonBreakingSpace, 0},
      {9, DRenderEngine::kNonBreakingHyphen, 0},  {10, DRenderEngine::kSpace, 2},
      {11, DRenderEngine::kEnDash, 0},            {12, DRenderEngine::kParagraphEnd, 3},
  };
  for (const auto& c : cases) {
    type = DRenderEngine::kSpace;
    breakClass = 9;
    EXPECT_EQ(engine.GetCharType(c.offset, &type, &breakClass), NO_ERROR) << c.offset;
    EXPECT_EQ(type, c.type) << c.offset;
    EXPECT_EQ(breakClass, c.breakClass) << c.offset;
  }
  // Either output may be left out.
  EXPECT_EQ(engine.GetCharType(4u, nullptr, &breakClass), NO_ERROR);
  EXPECT_EQ(breakClass, 2u);
  EXPECT_EQ(engine.GetCharType(4u, &type, nullptr), NO_ERROR);
  EXPECT_EQ(type, DRenderEngine::kTab);
  // Past the flow's end: an error, with an ordinary character of class 0.
  for (uint32_t offset : {bodyEnd, bodyEnd + 50, DRenderEngine::kNone}) {
    type = DRenderEngine::kSpace;
    breakClass = 9;
    EXPECT_NE(engine.GetCharType(offset, &type, &breakClass), NO_ERROR) << offset;
    EXPECT_EQ(type, DRenderEngine::kOrdinary) << offset;
    EXPECT_EQ(breakClass, 0u) << offset;
  }
}

// An icon's character gets a run of its own and a fresh run after it; the answer is the icon's height
// (10) plus one height unit.
TEST_F(LineLayout, IconCharacterIsolatesItsRunAndGivesTheIconsHeight) {
  Open({Slide(1, {{0, 0, u"Ab"}, {1, 0, u"abc def"}})});
  const int32_t u = canvas.Metrics().minimumHeightUnit;
  ASSERT_GT(u, 0);
  auto runsOf = [](const DRenderEngine& e) {
    RunList runs;
    for (const TextRun& run : e.Runs()) runs.push_back({run.start, run.end});
    return runs;
  };
  const struct {
    bool laidOut;  // the body's first line laid out first (runs up to its end, 11)
    std::vector<uint32_t> offsets;
    RunList runs;
  } cases[] = {
      {false, {5}, {{5, 6}, {6, 6}}},
      {false, {5, 6}, {{5, 6}, {6, 7}, {7, 7}}},
      {false, {5, 9}, {{5, 6}, {9, 10}, {10, 10}}},
      {true, {11}, {{3, 10}, {10, 11}, {11, 12}, {12, 12}}},
      {true, {11, 12}, {{3, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 13}}},
  };
  for (const auto& c : cases) {
    DRenderEngine fresh;
    ASSERT_EQ(fresh.Init(model, &canvas), NO_ERROR);
    DRenderEngine& e = c.laidOut ? engine : fresh;
    if (c.laidOut) ASSERT_EQ(Lay(3, 300), NO_ERROR);
    for (uint32_t offset : c.offsets) {
      int32_t height = 0;
      ASSERT_EQ(e.ParseIconChar(offset, DOrlaResourceManager::kIconNote, &height), NO_ERROR) << offset;
      EXPECT_EQ(height, 10 + u);
    }
    EXPECT_EQ(runsOf(e), c.runs) << c.offsets.front();
  }
}

TEST_F(LineLayout, IconCharacterRefusesOffsetsBeforeTheLastRunAndNullOutputs) {
  Open({Slide(1, {{0, 0, u"Ab"}, {1, 0, u"abc def"}})});
  ASSERT_EQ(Lay(3, 300), NO_ERROR);
  const RunList before = Runs();
  int32_t height = -1;
  for (uint32_t offset : {0u, 3u, 10u, DRenderEngine::kNone}) {
    EXPECT_EQ(engine.ParseIconChar(offset, DOrlaResourceManager::kIconNote, &height), ssViewErrInvalidParam) << offset;
  }
  EXPECT_EQ(engine.ParseIconChar(11, DOrlaResourceManager::kIconNote, nullptr), ssViewErrInvalidParam);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(Runs(), before);
}

}  // namespace
}  // namespace lanternarium

namespace lanternarium {
namespace {

// Random blocks of words, tabs, spaces, line breaks, paragraph ends and CJK text, laid out line by line
// at random widths (down to one pixel): every line makes progress, stays within its block, and its
// runs are ascending and end at the line's end or, with trimmed spaces, before it.
TEST_F(LineLayout, EveryLineOfRandomTextMakesProgressWithinItsBlock) {
  std::mt19937 random(127);
  const char16_t pieces[] = {u'a', u'b', u'W', u' ', u'\t', u'\v', u'\r', 0x4E2D, 0x2014, 30, 160};
  std::vector<FakeTextBlock> blocks{{0, 0, u"Title"}};
  for (int b = 0; b < 4; ++b) {
    std::u16string text;
    const size_t length = random() % 400;
    for (size_t i = 0; i < length; ++i) text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
    blocks.push_back(FakeTextBlock{1, 0, text});
  }
  Open({Slide(1, blocks, u"note")});
  uint32_t end = 0;
  ASSERT_EQ(Outline()->GetEndCharOffset(&end), NO_ERROR);
  for (int32_t width : {1, 20, 60, 120, 400}) {
    uint32_t start = 0;
    int lines = 0;
    while (start < end) {
      ASSERT_EQ(Lay(start, width), NO_ERROR) << start;
      uint16_t slide = 0, block = 0;
      uint32_t blockStart = 0, blockEnd = 0, column = 0;
      ASSERT_EQ(Outline()->MapCharOffsetToSlideId(start, &slide, &block, &column), NO_ERROR);
      ASSERT_EQ(Outline()->MapSlideIdToCharOffset(slide, block, &blockStart, &blockEnd), NO_ERROR);
      ASSERT_GT(engine.LineEnd(), start);
      ASSERT_LE(engine.LineEnd(), blockEnd);
      ASSERT_LE(engine.VisibleCount(), engine.LineEnd() - start);
      uint32_t at = start;
      for (const TextRun& run : engine.Runs()) {
        ASSERT_EQ(run.start, at);
        ASSERT_LE(run.start, run.end);
        at = run.end;
      }
      ASSERT_EQ(at + engine.TrimmedCount(), engine.LineEnd());
      ASSERT_GT(engine.LineHeight(), 0);
      start = engine.LineEnd();
      ASSERT_LT(++lines, 5000);
    }
  }
}

}  // namespace
}  // namespace lanternarium
