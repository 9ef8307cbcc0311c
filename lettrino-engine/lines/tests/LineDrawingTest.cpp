/*
 * Exercises the line renderer by comparing the text log of a recording canvas with the calls
 * expected for each short document. A test fills a fake provider, wraps it in the Drawing fixture,
 * renders one line through the engine and reads back fills, lines, clips and text runs in the
 * order they were issued. Because the canvas has fixed metrics, the expected coordinates follow
 * from character counts, such as five characters being 30 pixels wide. Document properties have to
 * be set before the line is rendered, while the text has to be there before the fixture is built.
 * Some tests skip the engine's drawing and call the decoration helpers directly, or inspect the
 * runs, formats and character positions it leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/lines/Decorations.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "testsupport/MemoryStream.h"

namespace lettrino {
namespace {

using officina::canvastest::TextRecordingCanvas;
using testing::FakeDataProvider;
using testing::LayoutHarness;

// On the fixed-metric canvas at zoom 1: 10-point characters are 6 pixels wide and a line is 13
// high (ascent 11, descent 2); the render canvas logs fills with their colour, lines, clips and
// text runs.
struct Drawing {
  // The engine is given the provider's address, so the provider must be declared before the
  // Drawing in each test and so outlive it. The text length is taken here once, which means later
  // changes to the provider may alter properties but not the length of the text.
  explicit Drawing(FakeDataProvider& provider, int width = 300, int height = 60) {
    EXPECT_EQ(NO_ERROR, harness.initResult);
    EXPECT_EQ(NO_ERROR, engine.Init(&provider));
    engine.SetCanvasManager(harness.manager);
    end = static_cast<uint32_t>(provider.Text().size());
    // The fixture keeps only a raw pointer for reading the log. The canvas is registered with the
    // manager here and unregistered in the destructor, and the fixture itself never deletes it.
    render = new TextRecordingCanvas();
    render->Init(kCanvasTypeImage, DRect{0, 0, width, height}, &harness.fonts);
    harness.manager->InitRenderCanvas(render);
  }
  ~Drawing() { harness.manager->UnInitRenderCanvas(); }

  // Renders the line starting at the given character and lets the range run to the end of the
  // text. The log is emptied first, so after two calls on one fixture Log() holds only the second
  // drawing. The next line's start and the height are required outputs that these tests do not
  // look at, so the caller gets only the result code.
  BrmResult Draw(uint32_t start, const DRenderEngine::DrawSettings& draw, int32_t width = 280) {
    DRenderEngine::RenderSettings settings;
    settings.story = 0;
    settings.lineStart = start;
    settings.rangeEnd = end;
    settings.width = width;
    render->log.clear();
    uint32_t next = 0;
    int32_t height = 0;
    return engine.RenderLineOfText(settings, draw, &next, &height);
  }
  // The log without the font requests.
  std::vector<std::string> Log() const {
    // Entries keep their order, since the tests compare whole sequences: a fill must come before
    // the text that stands on it. Tests that need to know the font read render->log directly
    // instead.
    std::vector<std::string> out;
    for (const auto& entry : render->log)
      if (entry.rfind("Font(", 0) != 0) out.push_back(entry);
    return out;
  }

  LayoutHarness harness;
  DRenderEngine engine;
  TextRecordingCanvas* render = nullptr;
  uint32_t end = 0;
};

// Builds the target rectangle and scroll offsets. Offsets are subtracted from the target's origin:
// y 10 with yOffset 5 puts the line's top at 5. Selections and find results are drawn only by
// tests that pass mark as true.
DRenderEngine::DrawSettings At(int x, int y, int w, int h, int xOffset = 0, int yOffset = 0, bool mark = false) {
  DRenderEngine::DrawSettings draw;
  draw.target = DRect{x, y, w, h};
  draw.xOffset = xOffset;
  draw.yOffset = yOffset;
  draw.markSelection = mark;
  return draw;
}

// The size is in half-points, so 20 gives the 10-point characters whose 6-pixel width the expected
// coordinates rely on.
wdSmallCHP Chp() {
  wdSmallCHP chp;
  chp.hps = 20;
  return chp;
}

TEST(LineDrawing, TextRunsInTheClipAndTheClipGivenBack) {
  FakeDataProvider provider("Hello world\r");
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(10, 20, 200, 40)));
  // The clip takes the target's position and width but the line's height, 13 rather than 40. The
  // closing clip is the full 300 by 60 canvas, so a line that leaves its own clip in place fails
  // here.
  const std::vector<std::string> expected = {
      "Clip{10,20,200,13}", "Text(10,20)'Hello world'0/0/0", "Clip{0,0,300,60}"};
  EXPECT_EQ(expected, d.Log());
}

TEST(LineDrawing, ScrolledAndCutLines) {
  struct Case {
    const char* name;
    DRenderEngine::DrawSettings draw;
    std::vector<std::string> expected;
  };
  // Scrolling moves the text and not the clip's left or top edge. In the first case the run starts
  // at 0 - 12 = -12 and the clip cuts it. In the second the run's top is 10 - 5 = 5, and only the
  // 13 - 5 = 8 rows from y 10 downwards remain in the clip.
  const std::vector<Case> cases = {
      {"scrolled right by 12", At(0, 0, 200, 40, 12, 0), {"Clip{0,0,200,13}", "Text(-12,0)'ab cd'0/0/0", "Clip{0,0,300,60}"}},
      {"top 5 pixels above the target", At(0, 10, 200, 40, 0, 5), {"Clip{0,10,200,8}", "Text(0,5)'ab cd'0/0/0", "Clip{0,0,300,60}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("ab cd\r");
    Drawing d(provider);
    ASSERT_EQ(NO_ERROR, d.Draw(0, c.draw));
    EXPECT_EQ(c.expected, d.Log());
  }
}

// Highlights cover the text band of visible characters only; a selection covers the target's
// whole height, trailing spaces and the paragraph mark included, in the secondary colour where
// the run's own background is the selection colour.
TEST(LineDrawing, HighlightsAndSelections) {
  struct Case {
    const char* name;
    uint8_t highlight;  // colour index, 0 none
    std::vector<DSelection> selection;
    DRGBValue selectionColour;
    int yOffset;
    std::vector<std::string> fills;
  };
  // The visible word is 5 × 6 = 30 wide, the space covers 30 to 36 and the paragraph mark gets 2
  // more pixels. A range may run past the 7 characters, as {3, 8} does, or be given backwards, as
  // {8, 0}. With the offset of 4 a highlight shrinks to 13 - 4 = 9 rows, while a selection keeps
  // the target's 40. In the last case "he" loses its highlight to the selection and "llo" keeps
  // it, from 12 to 30.
  const std::vector<Case> cases = {
      {"yellow highlight, spaces left out", 7, {}, {0, 0, 0, 0}, 0, {"Fill{0,0,30,13}255/255/0"}},
      {"highlight cut at the target's top", 7, {}, {0, 0, 0, 0}, 4, {"Fill{0,0,30,9}255/255/0"}},
      {"selection over the trailing space and mark", 0, {{3, 8}}, {0, 10, 20, 30},
       0, {"Fill{18,0,12,40}10/20/30", "Fill{30,0,6,40}10/20/30", "Fill{36,0,2,40}10/20/30"}},
      {"selection cut at the top still fills the target", 0, {{8, 0}}, {0, 10, 20, 30}, 4,
       {"Fill{0,0,30,40}10/20/30", "Fill{30,0,6,40}10/20/30", "Fill{36,0,2,40}10/20/30"}},
      {"selected yellow text in the secondary colour", 7, {{0, 2}}, {0, 255, 255, 0}, 0,
       {"Fill{0,0,12,40}0/0/255", "Fill{12,0,18,13}255/255/0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("hello \r");
    wdSmallCHP chp = Chp();
    // A colour index is stored with 0x20 set, so 7 becomes 0x27. Without a highlight the whole
    // field stays 0, that bit included.
    chp.icoHighlight = c.highlight != 0 ? static_cast<uint16_t>(c.highlight | 0x20) : 0;
    // The range takes in the space and the paragraph mark, so a highlight ending at x 30 comes
    // from the renderer leaving them out and not from missing formatting.
    provider.SetCharacters(0, 7, chp);
    provider.selections = c.selection;
    Drawing d(provider);
    d.harness.manager->selectionColour = c.selectionColour;
    ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40, 0, c.yOffset, true)));
    std::vector<std::string> fills;
    for (const auto& entry : d.Log())
      if (entry.rfind("Fill", 0) == 0) fills.push_back(entry);
    EXPECT_EQ(c.fills, fills);
  }
}

// The end of a selection is exclusive: {1, 3} covers "bc", from x 6 to 18. The line is split at
// both ends of the selection, and its fill comes directly before the selected text.
TEST(LineDrawing, SelectedTextInTheSelectionTextColourAndNotWhenSelectionsAreOff) {
  FakeDataProvider provider("abcd\r");
  provider.selections = {{1, 3}};
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40, 0, 0, true)));
  const std::vector<std::string> expected = {"Clip{0,0,200,13}", "Text(0,0)'a'0/0/0",
                                             "Fill{6,0,12,40}0/0/0",      "Text(6,0)'bc'255/255/255",
                                             "Text(18,0)'d'0/0/0",        "Clip{0,0,300,60}"};
  EXPECT_EQ(expected, d.Log());
  // "a", "bc" and "d" make three runs and the paragraph mark is the fourth.
  EXPECT_EQ(4u, d.engine.Runs().size());
  // Turning selections off removes the fill and the text colour, but the line is still split at
  // the selection's ends. The second expectation therefore has three text entries and not one
  // 'abcd'.
  d.harness.manager->renderSelections = false;
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40, 0, 0, true)));
  const std::vector<std::string> plain = {"Clip{0,0,200,13}", "Text(0,0)'a'0/0/0", "Text(6,0)'bc'0/0/0",
                                          "Text(18,0)'d'0/0/0", "Clip{0,0,300,60}"};
  EXPECT_EQ(plain, d.Log());
}

// While the application shows tracked changes, inserted and deleted text takes its author's colour and
// its kind's decoration (default options: insertions underlined, deletions struck through); otherwise
// it is drawn as any text. Revised text has character runs of its own (revision marks are run
// properties; w:ins and w:del hold whole runs).
TEST(LineDrawing, RevisionsInTheirAuthorsColoursWhileTrackedChangesShow) {
  FakeDataProvider provider("abcdef\r");
  provider.revisions = {{1, 3, Revision::kInsertion, 1}, {4, 5, Revision::kDeletion, 7}};
  // The revised ranges get formatting equal to their surroundings, purely to give them run
  // boundaries. While revisions are hidden the text is still drawn as one piece, 'abcdef'.
  provider.SetCharacters(1, 3, Chp());
  provider.SetCharacters(4, 5, Chp());
  DAppState state;
  {
    // The inner scope ends this fixture before the option changes, so the second drawing starts
    // with a fresh engine on the same provider and state.
    Drawing hidden(provider);
    hidden.engine.SetAppState(&state);
    ASSERT_EQ(NO_ERROR, hidden.Draw(0, At(0, 0, 200, 40)));
    const std::vector<std::string> plain = {"Clip{0,0,200,13}", "Text(0,0)'abcdef'0/0/0", "Clip{0,0,300,60}"};
    EXPECT_EQ(plain, hidden.Log());
  }
  state.showTrackChanges = true;
  Drawing d(provider);
  d.engine.SetAppState(&state);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
  std::vector<std::string> texts;
  for (const std::string& entry : d.Log())
    if (entry.rfind("Text(", 0) == 0) texts.push_back(entry);
  const std::vector<std::string> marked = {"Text(0,0)'a'0/0/0", "Text(6,0)'bc'255/1/1", "Text(18,0)'d'0/0/0",
                                           "Text(24,0)'e'164/160/0", "Text(30,0)'f'0/0/0"};
  EXPECT_EQ(marked, texts);
  // The formats follow the pieces a, bc, d, e and f, so index 1 is the insertion and index 3 the
  // deletion. The size is asserted first because both are indexed below.
  ASSERT_EQ(d.engine.Formats().size(), 5u);
  EXPECT_NE(d.engine.Formats()[1].flags & 0x1000u, 0u) << "the insertion underlined";
  EXPECT_NE(d.engine.Formats()[3].flags & kRunStrike, 0u) << "the deletion struck through";
}

TEST(LineSelection, MarksSplitRunsAndUnmarkingJoinsThem) {
  FakeDataProvider provider("abcdefgh\r");
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
  // This is a copy, needed because marking changes the engine's own runs and the end of the test
  // compares them with the state before.
  const auto before = d.engine.Runs();
  d.engine.MarkCharactersAsSelected(2, 5, false);
  d.engine.MarkCharactersAsSelected(20, 30, true);  // outside the line: nothing
  // Marking 2 to 5 cuts "abcdefgh" into 0 to 2, 2 to 5 and 5 to 8, which is two runs more. Bit 0
  // of packed tells a selected run from its neighbours.
  ASSERT_EQ(before.size() + 2, d.engine.Runs().size());
  EXPECT_EQ(2u, d.engine.Runs()[1].start);
  EXPECT_EQ(5u, d.engine.Runs()[1].end);
  EXPECT_EQ(1u, d.engine.Runs()[1].packed & 1);
  EXPECT_EQ(0u, d.engine.Runs()[0].packed & 1);
  // Unmarking must undo the splits as well as clear the bit. Runs left in pieces would fail the
  // count, and a leftover bit would fail the packed comparison.
  d.engine.UnmarkSelectedCharacters();
  ASSERT_EQ(before.size(), d.engine.Runs().size());
  for (size_t r = 0; r < before.size(); ++r) {
    EXPECT_EQ(before[r].start, d.engine.Runs()[r].start);
    EXPECT_EQ(before[r].end, d.engine.Runs()[r].end);
    EXPECT_EQ(before[r].packed, d.engine.Runs()[r].packed);
  }
}

TEST(LineSelection, FindResultsOfTheLinesStoryAreMarked) {
  FakeDataProvider provider("abcdefgh\r");
  // Draw renders story 0, so only the result carrying 0 applies. Its range 1 to 2 is one
  // character, giving a fill at x 6 that is 6 wide and, like a selection, as tall as the target.
  provider.findResults.AddItem(ltn_find_result{static_cast<ltn_view_mode>(0), 1, 2});
  provider.findResults.AddItem(ltn_find_result{static_cast<ltn_view_mode>(1), 4, 6});  // footnotes
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40, 0, 0, true)));
  std::vector<std::string> fills;
  for (const auto& entry : d.Log())
    if (entry.rfind("Fill", 0) == 0) fills.push_back(entry);
  EXPECT_EQ(std::vector<std::string>{"Fill{6,0,6,40}0/0/0"}, fills);
}

TEST(LineDrawing, NoteReferencesInBlueBetweenSpacesAndCommentsOnYellow) {
  FakeDataProvider provider("a*b#c@\r");
  provider.SetReference(1, IDataProvider::kCharFootnoteReference, "1");
  provider.SetReference(3, IDataProvider::kCharEndnoteReference, "12");
  provider.SetReference(5, IDataProvider::kCharCommentReference, "JS1");
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
  // The reference text replaces its placeholder character and takes its own width. The single
  // digit gets a space on both sides and "12" only one after it, so both are 3 × 6 = 18 wide and
  // "b" lands at 6 + 18 = 24. The comment's fill covers the 13-pixel text band and precedes its
  // text.
  const std::vector<std::string> expected = {
      "Clip{0,0,200,13}",          "Text(0,0)'a'0/0/0",         "Text(6,0)' 1 '0/0/255", "Text(24,0)'b'0/0/0",
      "Text(30,0)'12 '0/0/255",    "Text(48,0)'c'0/0/0",        "Fill{54,0,18,13}255/255/0",
      "Text(54,0)'JS1'0/0/0",      "Clip{0,0,300,60}"};
  EXPECT_EQ(expected, d.Log());
}

TEST(LineDrawing, PageBreakLinesAndPageBreakBefore) {
  FakeDataProvider provider("\fab\r");
  Drawing d(provider);
  // The break character ends the line, so this call draws the rule and nothing of "ab".
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 10, 200, 40)));
  // (13 - 1) / 2 below the target's top, across its width.
  EXPECT_EQ((std::vector<std::string>{"Clip{0,10,200,13}", "Fill{0,16,200,1}0/0/0", "Clip{0,0,300,60}"}), d.Log());

  FakeDataProvider before("ab\r");
  wdSmallPAP pap;
  pap.fPageBreakBefore = 1;
  before.SetParagraph(0, pap);
  Drawing e(before);
  ASSERT_EQ(NO_ERROR, e.Draw(0, At(0, 0, 200, 40)));
  // A page break before the paragraph adds a row of its own above the text. The clip grows to 2 ×
  // 13 = 26, the rule sits at (13 - 1) / 2 = 6 and the text moves down to 13.
  EXPECT_EQ((std::vector<std::string>{"Clip{0,0,200,26}", "Fill{0,6,200,1}0/0/0", "Text(0,13)'ab'0/0/0",
                                      "Clip{0,0,300,60}"}),
            e.Log());
}

// Underlines by code for "ab cd" (x 0..30) at top 0 with ascent 11 and thickness 1.
TEST(LineDrawing, UnderlinesByKind) {
  struct Case {
    const char* name;
    uint8_t kul;
    std::vector<std::string> marks;
  };
  // The single line lies at 11 + 1 = 12, and the double pair one pixel above and below that.
  // Patterns repeat along x and the last mark is cut at 30: the long dash is 8 on and 5 off, so
  // its third dash starts at 26 and is 4 wide. The wave climbs or falls 2 over each 7-pixel step,
  // and its last piece, 28 to 30, is too short to leave 12.
  const std::vector<Case> cases = {
      {"single", 1, {"Fill{0,12,30,1}0/0/0"}},
      {"words only", 2, {"Fill{0,12,12,1}0/0/0", "Fill{18,12,12,1}0/0/0"}},
      {"double", 3, {"Fill{0,11,30,1}0/0/0", "Fill{0,13,30,1}0/0/0"}},
      {"thick", 6, {"Fill{0,12,30,2}0/0/0"}},
      {"dotted", 4,
       {"Fill{0,12,2,1}0/0/0", "Fill{4,12,2,1}0/0/0", "Fill{8,12,2,1}0/0/0", "Fill{12,12,2,1}0/0/0",
        "Fill{16,12,2,1}0/0/0", "Fill{20,12,2,1}0/0/0", "Fill{24,12,2,1}0/0/0", "Fill{28,12,2,1}0/0/0"}},
      {"heavy dash", 23, {"Fill{0,12,5,2}0/0/0", "Fill{7,12,5,2}0/0/0", "Fill{14,12,5,2}0/0/0", "Fill{21,12,5,2}0/0/0",
                          "Fill{28,12,2,2}0/0/0"}},
      {"long dash", 39, {"Fill{0,12,8,1}0/0/0", "Fill{13,12,8,1}0/0/0", "Fill{26,12,4,1}0/0/0"}},
      {"wave", 11, {"Line(0,12)(6,14)", "Line(7,14)(13,12)", "Line(14,12)(20,14)", "Line(21,14)(27,12)",
                    "Line(28,12)(30,12)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("ab cd\r");
    wdSmallCHP chp = Chp();
    chp.kul = c.kul;
    // The paragraph mark is underlined as well, yet every expected mark ends by x 30, so the
    // underline must not run on under it.
    provider.SetCharacters(0, 6, chp);
    Drawing d(provider);
    ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
    std::vector<std::string> marks;
    for (const auto& entry : d.Log())
      if (entry.rfind("Fill", 0) == 0 || entry.rfind("Line", 0) == 0) marks.push_back(entry);
    EXPECT_EQ(c.marks, marks);
  }
}

// Patterns are counted from x 0 and not from the start of the line, so that neighbouring runs join
// without a jump. Dots of 2 pixels repeat every 4: the one at 12 to 14 is entered at 13 and leaves
// 1 pixel, and the next ones start at 16, 20, 24 and 28.
TEST(Decorations, PatternPhaseFollowsXZero) {
  FakeDataProvider provider("a\r");
  Drawing d(provider);
  // The helper is called without Draw, which would have emptied the log, so anything logged during
  // set-up has to be dropped here.
  d.render->log.clear();
  ASSERT_EQ(NO_ERROR, DrawPatternUnderline(d.harness.manager, PatternOfUnderline(4), 13, 30, 5, 1));
  const std::vector<std::string> expected = {"Fill{13,5,1,1}0/0/0", "Fill{16,5,2,1}0/0/0", "Fill{20,5,2,1}0/0/0",
                                             "Fill{24,5,2,1}0/0/0", "Fill{28,5,2,1}0/0/0"};
  EXPECT_EQ(expected, d.Log());
}

TEST(Decorations, WaveSegmentsAndHeavyAndDoubleWaves) {
  struct Case {
    uint32_t code;
    std::vector<std::string> lines;
  };
  // Segments are also counted from x 0. The first would run from (0,11) to (6,13), so entering it
  // at x 3 gives y 12. Code 14 repeats each segment 1 pixel lower and code 16 repeats it 2 pixels
  // lower, with both copies drawn before the next segment begins.
  const std::vector<Case> cases = {
      {9, {"Line(3,12)(6,13)", "Line(7,13)(13,11)", "Line(14,11)(20,13)"}},
      {14, {"Line(3,12)(6,13)", "Line(3,13)(6,14)", "Line(7,13)(13,11)", "Line(7,14)(13,12)", "Line(14,11)(20,13)",
            "Line(14,12)(20,14)"}},
      {16, {"Line(3,12)(6,13)", "Line(3,14)(6,15)", "Line(7,13)(13,11)", "Line(7,15)(13,13)", "Line(14,11)(20,13)",
            "Line(14,13)(20,15)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeDataProvider provider("a\r");
    Drawing d(provider);
    d.render->log.clear();
    ASSERT_EQ(NO_ERROR, DrawWavyUnderline(d.harness.manager, 3, 20, 10, 1, c.code));
    EXPECT_EQ(c.lines, d.Log());
  }
}

TEST(Decorations, StrikethroughPositionsFollowTheAscent) {
  struct Case {
    int32_t ascent;
    bool twice;
    std::vector<std::string> fills;
  };
  // Here t is the thickness, 1 in these cases. The positions are half the ascent, rounded down,
  // plus the shift: 11 gives 5 + 2 = 7, 6 gives 3 + 1 = 4 and 4 gives 2. The double form puts its
  // lines one pixel above and below the single one, at 6 and 8.
  const std::vector<Case> cases = {
      {11, false, {"Fill{2,7,8,1}0/0/0"}},  // above 8t: 2t lower
      {6, false, {"Fill{2,4,8,1}0/0/0"}},   // above 4t: t lower
      {4, false, {"Fill{2,2,8,1}0/0/0"}},
      {11, true, {"Fill{2,6,8,1}0/0/0", "Fill{2,8,8,1}0/0/0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ascent);
    FakeDataProvider provider("a\r");
    Drawing d(provider);
    d.render->log.clear();
    // The branches can go without braces because GoogleTest's assertion macros are written to work
    // inside an unbraced if and else.
    if (c.twice)
      ASSERT_EQ(NO_ERROR, DrawDoubleStrikethrough(d.harness.manager, 2, 10, 0, c.ascent, 1));
    else
      ASSERT_EQ(NO_ERROR, DrawStrikethrough(d.harness.manager, 2, 10, 0, c.ascent, 1));
    EXPECT_EQ(c.fills, d.Log());
  }
}

// The superscript's underline sits on the level of its underlined neighbours: half its ascent
// lower than its own.
TEST(LineDrawing, SharedSuperscriptUnderline) {
  FakeDataProvider provider("ab2\r");
  wdSmallCHP chp = Chp();
  chp.kul = 1;
  provider.SetCharacters(0, 4, chp);
  // Only "2" becomes a superscript and it keeps the underline, so the line is drawn in two fills,
  // one for each format.
  chp.issIco = 1;
  provider.SetCharacters(2, 3, chp);
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
  std::vector<std::string> fills;
  for (const auto& entry : d.Log())
    if (entry.rfind("Fill", 0) == 0) fills.push_back(entry);
  ASSERT_EQ(2u, fills.size());
  // Picks the y out of "Fill{x,y,w,h}": the number after the first comma, where stoi stops at the
  // next one. Only equality is checked, so the test does not depend on the superscript's own
  // metrics.
  const auto y = [](const std::string& fill) { return std::stoi(fill.substr(fill.find(',') + 1)); };
  EXPECT_EQ(y(fills[0]), y(fills[1]));
}

TEST(LineDrawing, TabLeaderFromTwoPixelsAfterTheTabToTwoBeforeTheText) {
  FakeDataProvider provider("a\tb\r");
  wdSmallPAP pap;
  pap.itbdMac = 1;
  // Tab positions are in twips, and this canvas has 31 of them to a pixel.
  pap.rgdxaTab[0] = 31 * 40;  // 40 pixels
  pap.rgtbd[0] = 1 << 3;      // left stop, dot leader
  provider.SetParagraph(0, pap);
  Drawing d(provider);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
  std::vector<std::string> fills;
  for (const auto& entry : d.Log())
    if (entry.rfind("Fill", 0) == 0) fills.push_back(entry);
  // The tab spans 6..40; dots from 8 to 38 at the underline's level raised by 2: y = 0 + 9 + 1.
  const std::vector<std::string> expected = {"Fill{8,10,2,1}0/0/0", "Fill{12,10,2,1}0/0/0", "Fill{16,10,2,1}0/0/0",
                                             "Fill{20,10,2,1}0/0/0", "Fill{24,10,2,1}0/0/0", "Fill{28,10,2,1}0/0/0",
                                             "Fill{32,10,2,1}0/0/0", "Fill{36,10,2,1}0/0/0"};
  EXPECT_EQ(expected, fills);
}

// A picture that cannot be shown takes the unsupported icon's size three times over (the icon
// file missing: 20 × 20) and draws a grey box with its diagonals; its stream goes back with the line.
TEST(LineDrawing, PicturesWithoutDataDrawTheUnsupportedBox) {
  FakeDataProvider provider("a*#b\r");
  // The stream is null, so the declared 1440 by 1440 size has no effect on the layout and the box
  // gets 3 × 20 = 60 pixels each way.
  provider.SetPicture(1, GraphicType{7, GraphicType::kNone, 1440, 1440, nullptr});
  provider.SetShape(2, IDataProvider::kShapeTextbox, GraphicType{0, 0, 0, 0, nullptr});
  // The line is 62 high, more than the fixture's default canvas of 60, so a taller canvas is asked
  // for.
  Drawing d(provider, 300, 100);
  ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 100)));
  EXPECT_EQ(67, d.engine.Chars()[2].x);  // 60 + one line thickness after "a"
  EXPECT_EQ(88, d.engine.Chars()[3].x);  // the text box's anchor icon: 20 + 1
  EXPECT_EQ(60, d.engine.Ascent());
  // The picture raises the ascent to 60. Everything stands on that baseline: text tops at 60 - 11
  // = 49, the 20-pixel anchor icon at 40, and a line height of 60 + 2 = 62. The clip is narrowed
  // to the picture while its box is drawn and must return to the line's clip before the icon and
  // "b" follow.
  const std::vector<std::string> expected = {
      "Clip{0,0,200,62}",  "Text(0,49)'a'0/0/0",          "Clip{6,0,60,60}", "Fill{6,0,60,60}192/192/192",
      "Line(6,0)(65,59)",  "Line(6,59)(65,0)",            "Rect{6,0,60,60}0", "Clip{0,0,200,62}",
      "Fill{67,40,20,20}100/100/100", "Text(88,49)'b'0/0/0", "Clip{0,0,300,100}"};
  EXPECT_EQ(expected, d.Log());
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace linedrawingfonts {

// Runs are measured and drawn in the document's font of their format; a font the document does not
// name is the serif default.
TEST(LineFonts, TheDocumentsFontNamesAndKinds) {
  struct Case {
    const char* name;
    bool named;
    std::string font;
  };
  // Each expected string is the beginning of a font request, name and kind, so the size and style
  // that follow are left unchecked.
  const std::vector<Case> cases = {
      {"named sans-serif font", true, "Font(Arial," + std::to_string(IBrmFontManager::kFontKindSansSerif)},
      {"no font table", false, "Font(Times New Roman," + std::to_string(IBrmFontManager::kFontKindSerif)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeDataProvider provider("ab\r");
    if (c.named) provider.SetFont(0, "Arial", 2);
    testing::LayoutHarness harness;
    DRenderEngine engine;
    ASSERT_EQ(NO_ERROR, engine.Init(&provider));
    engine.SetCanvasManager(harness.manager);
    // This test reads the harness's own canvas rather than a render canvas, and calls the overload
    // that takes no draw settings. The requests it sees are therefore those made while the line is
    // laid out.
    harness.canvas->log.clear();
    DRenderEngine::RenderSettings settings;
    settings.story = 0;
    settings.lineStart = 0;
    settings.rangeEnd = 3;
    settings.width = 200;
    uint32_t next = 0;
    int32_t height = 0;
    ASSERT_EQ(NO_ERROR, engine.RenderLineOfText(settings, &next, &height));
    bool found = false;
    for (const auto& entry : harness.canvas->log) found = found || entry.rfind(c.font, 0) == 0;
    EXPECT_TRUE(found);
  }
}

}  // namespace linedrawingfonts
}  // namespace lettrino

namespace lettrino {
namespace linedrawinglists {

using testing::FakeDataProvider;

// List numbers on the fixed-metric canvas (10-point characters 6 wide): the box its style
// reserves, the text placed in it by its alignment, the paragraph's text after it by the follow
// mode; a number wider than its box is narrowed, then made smaller point by point.
TEST(ListNumbers, PlacedInTheirBoxesAndShrunkWhenTooWide) {
  struct Case {
    const char* name;
    FakeDataProvider::ListNumberSpec number;
    int32_t minimumSize;
    std::vector<std::string> texts;
    std::string lastFont;  // the font the number was drawn in
  };
  wdSmallCHP chp;
  chp.hps = 20;
  // The third value chooses what follows the number: 1 leaves a gap of 2, 2 leaves none. Right
  // alignment puts "viii." at 36 - 30 = 6 in a box six characters wide. "12345" needs 30 pixels
  // but has a box of 12, so it shrinks while "ab" stays at 12. Font sizes are in twentieths of a
  // point, 200 for 10 points and 80 for 4. The smaller number's top moves down to keep the
  // baseline, to 7 at 4 points and 3 at 7 points.
  const std::vector<Case> cases = {
      {"bullet: a W wide, a gap after", {"\xe2\x80\xa2", 0, 1, 23, "", chp}, 1,
       {"Text(0,0)'\xe2\x80\xa2'0/0/0", "Text(8,0)'ab'0/0/0"}, ",200,"},
      {"viii in a box for XVIII and the dot: unshrunk, right-aligned", {"viii.", 2, 2, 2, "\x01.", chp}, 1,
       {"Text(6,0)'viii.'0/0/0", "Text(36,0)'ab'0/0/0"}, ",200,"},
      {"too wide: narrowed, then 4 points, on the line's baseline", {"12345", 0, 2, 0, "", chp}, 1,
       {"Text(0,7)'12345'0/0/0", "Text(12,0)'ab'0/0/0"}, ",80,"},
      {"too wide: never below the minimum size", {"12345", 0, 2, 0, "", chp}, 7,
       {"Text(0,3)'12345'0/0/0", "Text(12,0)'ab'0/0/0"}, ",140,"},
      {"the number text itself", {"(a)", 1, 2, -1, "", chp}, 1,
       {"Text(0,0)'(a)'0/0/0", "Text(18,0)'ab'0/0/0"}, ",200,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("ab\r");
    provider.SetListNumber(0, c.number);
    Drawing d(provider);
    d.harness.manager->minimumFontSize = c.minimumSize;
    ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
    std::vector<std::string> texts;
    std::string font, numberFont;
    // Walks the unfiltered log, because the font of a text entry is the last request before it.
    // The number is drawn first, so the font is kept at the first text entry only.
    for (const auto& entry : d.render->log) {
      if (entry.rfind("Font(", 0) == 0) font = entry;
      if (entry.rfind("Text", 0) != 0) continue;
      if (texts.empty()) numberFont = font;
      texts.push_back(entry);
    }
    EXPECT_EQ(c.texts, texts);
    EXPECT_NE(std::string::npos, numberFont.find(c.lastFont)) << numberFont;
  }
}

// A bullet followed by a tab (the box a W wide, 6, and the gap 2 on this canvas): the paragraph's
// text starts at the hanging indent when the box ends before it, else after the box and the gap;
// without a hanging indent at the next default stop.
TEST(ListNumbers, TextAfterANumberAndATabStartsAtTheHangingIndent) {
  wdSmallCHP chp;
  chp.hps = 20;
  struct Case {
    const char* name;
    int32_t left, first;  // pixels
    int32_t textX;        // -1: the first default stop
  };
  // The number starts at left + first, which is 0 in all three cases. The box and gap end at 6 + 2
  // = 8: an indent of 20 lies beyond that and is used, while one of 4 lies inside and the text
  // goes to 8.
  const std::vector<Case> cases = {
      {"hanging indent beyond the box", 20, -20, 20},
      {"hanging indent inside the box and gap", 4, -4, 8},
      {"no hanging indent", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataProvider provider("ab\r");
    Drawing d(provider);
    // The fixture is built before the paragraph is set because the pixel values are turned into
    // twips with its metrics. This works as long as the properties are in place before Draw.
    const auto& metrics = d.harness.manager->Metrics();
    wdSmallPAP pap;
    pap.dxaLeft = c.left * metrics.twipsPerPixel;
    pap.dxaLeft1 = c.first * metrics.twipsPerPixel;
    provider.SetParagraph(0, pap);
    provider.SetListNumber(0, {"\xe2\x80\xa2", 0, 0, 23, "", chp});
    ASSERT_EQ(NO_ERROR, d.Draw(0, At(0, 0, 200, 40)));
    std::vector<std::string> texts;
    for (const auto& entry : d.render->log) {
      if (entry.rfind("Text", 0) == 0) texts.push_back(entry);
    }
    const int32_t x = c.textX >= 0 ? c.textX : metrics.defaultTabInterval;
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("Text(0,0)'\xe2\x80\xa2'0/0/0", texts[0]);
    EXPECT_EQ("Text(" + std::to_string(x) + ",0)'ab'0/0/0", texts[1]);
  }
}

}  // namespace linedrawinglists
}  // namespace lettrino
