// Drawing, selection marking and hit testing of a held line, with the fixed metrics of
// FixedCanvasManager (see LineLayoutTest.cpp for the title line's geometry: characters at 25, 31, the
// paragraph end at 37 to 40; the note icon at 288, 12 wide; ascent 15, descent 5).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/lines/tests/support/FixedCanvasManager.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;
using test::FakeTextBlock;
using test::FixedCanvasManager;

// Holds a model with a single slide, a canvas with fixed metrics and the engine under test. A test
// calls Open first, since Settings and Select need the flow that it builds.
class LineDrawing : public ::testing::Test {
 protected:
  // The default note gives the title line its note icon; an empty one leaves the slide without a
  // note.
  void Open(std::vector<FakeTextBlock> blocks, const std::u16string& note = u"a note") {
    FakeSlideData slide;
    slide.id = 1;
    slide.blocks = std::move(blocks);
    slide.hasNote = !note.empty();
    slide.note = note;
    model->slides.push_back(slide);
    // The slide is already in the model here, so the flow that Settings maps offsets through
    // contains its blocks.
    ASSERT_EQ(model->InitializeFlatteners(), NO_ERROR);
    ASSERT_EQ(canvas.Setup(400, 300, 4), NO_ERROR);
    ASSERT_EQ(engine.Init(model, &canvas), NO_ERROR);
  }
  // The model is reference counted, so the fixture releases it instead of deleting it.
  void TearDown() override { model->Release(); }

  DRenderEngine::RenderSettings Settings(uint32_t start) {
    DRenderEngine::RenderSettings settings;
    settings.flattener = reinterpret_cast<DPowerPointFlattener*>(model->GetOutlineViewFlattener());
    uint16_t slide = 0, block = 0;
    uint32_t column = 0, blockStart = 0;
    settings.flattener->MapCharOffsetToSlideId(start, &slide, &block, &column);
    // Sets the limit to the end of the block that holds the start, so a line can't read on into
    // the next block.
    settings.flattener->MapSlideIdToCharOffset(slide, block, &blockStart, &settings.limit);
    settings.start = start;
    settings.width = 300;
    settings.leftMargin = 4;
    settings.displayNoteIcons = 1;
    return settings;
  }
  // Selects from one position to another within a single block of slide 0, the only slide.
  void Select(uint16_t block, uint32_t from, uint32_t to) {
    PptSelection selection{{0, block, from}, {0, block, to}};
    ASSERT_EQ(model->SetSelection(&selection), NO_ERROR);
  }
  struct Hit {
    uint32_t offset;
    int32_t x;
    DRenderEngine::TapCharType tap;
  };
  // Passing kNone as the offset asks for a search by x. The x goes in as the point hit and comes
  // back moved to the edge of a character.
  Hit HitAt(int32_t x, bool allowAfterLineEnd = false) {
    Hit hit{DRenderEngine::kNone, x, DRenderEngine::kTapNone};
    uint32_t tapOffset = 0;
    EXPECT_EQ(engine.GetPointInfo(Settings(0), &hit.offset, &hit.x, allowAfterLineEnd, nullptr, nullptr, &hit.tap,
                                  &tapOffset),
              NO_ERROR);
    return hit;
  }
  // Picks the entries of one kind of canvas call, in the order they were made.
  std::vector<std::string> Log(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& entry : canvas.log) {
      if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    }
    return out;
  }

  FakeModel* model = new FakeModel();
  FixedCanvasManager canvas;
  DRenderEngine engine;
};

TEST_F(LineDrawing, HitTestsByCharacterMiddlesAndIcons) {
  Open({{0, 0, u"Ab"}});
  // "A" spans 25 to 31, so its middle is 28 and a hit there moves to 31. The paragraph end spans
  // 37 to 40; 39 is past its middle too, but counts as after it only if line ends are allowed.
  const struct {
    int32_t x;
    bool allowAfterLineEnd;
    uint32_t offset;
    int32_t snapped;
    DRenderEngine::TapCharType tap;
  } cases[] = {
      {28, false, 1, 31, DRenderEngine::kTapNone},      // the middle of "A" goes after it
      {27, false, 0, 25, DRenderEngine::kTapNone},      // left of the middle goes before it
      {39, false, 2, 37, DRenderEngine::kTapNone},      // right of the paragraph end stays before it
      {39, true, 3, 40, DRenderEngine::kTapNone},       // unless line ends are allowed
      {200, false, 2, 37, DRenderEngine::kTapNone},     // past the line
      {10, false, 0, 25, DRenderEngine::kTapSlideIcon},  // on the slide icon
      {290, false, 2, 37, DRenderEngine::kTapNoteIcon},  // on the note icon
      {288, false, 2, 37, DRenderEngine::kTapNone},     // its left edge is not on it
  };
  for (const auto& c : cases) {
    const Hit hit = HitAt(c.x, c.allowAfterLineEnd);
    EXPECT_EQ(hit.offset, c.offset) << c.x;
    EXPECT_EQ(hit.x, c.snapped) << c.x;
    EXPECT_EQ(hit.tap, c.tap) << c.x;
  }
}

TEST_F(LineDrawing, CaretPlaceAndGeometryOfAnOffset) {
  Open({{0, 0, u"Ab"}});
  // With an offset given, the search goes the other way and x is filled from it.
  uint32_t offset = 1;
  int32_t x = 0, height = 0, top = 0;
  // Starts with a value the call must not return, so the check below shows that it was really
  // written.
  DRenderEngine::TapCharType tap = DRenderEngine::kTapSlideIcon;
  uint32_t tapOffset = 0;
  ASSERT_EQ(engine.GetPointInfo(Settings(0), &offset, &x, false, &height, &top, &tap, &tapOffset), NO_ERROR);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(height, 13);  // the run's font: 11 + 2
  // The line's ascent less the font's: the caret hangs from the shared baseline, not from the top
  // of the line.
  EXPECT_EQ(top, 15 - 11);
  EXPECT_EQ(tap, DRenderEngine::kTapNone);
  EXPECT_EQ(tapOffset, 1u);
  // The offset is both input and output, so null is refused, as is a start of kNone below.
  EXPECT_EQ(engine.GetPointInfo(Settings(0), nullptr, &x, false, nullptr, nullptr, nullptr, nullptr),
            ssViewErrInvalidParam);
  DRenderEngine::RenderSettings none = Settings(0);
  none.start = DRenderEngine::kNone;
  EXPECT_EQ(engine.GetPointInfo(none, &offset, &x, false, nullptr, nullptr, nullptr, nullptr), ssViewErrInvalidParam);
}

TEST_F(LineDrawing, SelectionSplitsRunsForOneRenderOnly) {
  // Six characters at 0 to 5 and the paragraph end at 6, which is why the next line starts at 7.
  Open({{0, 0, u"abcdef"}});
  Select(0, 1, 3);
  DRect on{0, 0, 300, 40};
  DRect off{0, 0, 400, 40};
  DRenderEngine::DrawSettings draw;
  draw.onscreenRect = &on;
  draw.offscreenRect = &off;
  draw.markSelection = 1;
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, &draw), NO_ERROR);
  EXPECT_EQ(next, 7u);
  EXPECT_EQ(height, 20);
  // The runs are "a", the selected "bc", "def" and the paragraph end with a run to itself.
  ASSERT_EQ(engine.Runs().size(), 4u);
  EXPECT_EQ(engine.Runs()[1].start, 1u);
  EXPECT_EQ(engine.Runs()[1].end, 3u);
  EXPECT_TRUE(engine.Runs()[1].packed & kTextRunSelected);
  // The selection's background from b's left to d's left, then the slide icon's bottom and right
  // edges (icon at 4, 4 with D = 18 - 9); the text runs, then the slide number centred in the icon.
  EXPECT_EQ(Log("fill"), (std::vector<std::string>{"fill 31,12", "fill 7,9", "fill 19,2"}));
  // The same 6 a character puts "def" at 31 + 12 = 43. The paragraph end is not drawn, so three
  // text entries come from four runs.
  EXPECT_EQ(Log("chars"), (std::vector<std::string>{"chars a 25,4 bold", "chars bc 31,4 bold", "chars def 43,4 bold",
                                                    "chars 1 9,4"}));
  // Without draw settings no selection is marked, and the held line goes back to one run for the
  // text and one for the paragraph end.
  ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, nullptr), NO_ERROR);
  ASSERT_EQ(engine.Runs().size(), 2u);
  EXPECT_EQ(engine.Runs()[0].end, 6u);
  EXPECT_EQ(engine.Runs()[0].packed & 3, 0u);
}

TEST_F(LineDrawing, SelectionEndingOnARunBoundarySplitsNothing) {
  // The two pairs of characters belong to different character sets, so they form the runs [0,2)
  // and [2,4) before anything is selected.
  Open({{0, 0, u"ab\u4E2D\u6587"}});
  Select(0, 0, 2);
  DRect on{0, 0, 300, 40};
  DRenderEngine::DrawSettings draw;
  draw.onscreenRect = &on;
  draw.offscreenRect = &on;
  draw.markSelection = 1;
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, &draw), NO_ERROR);
  // The two text runs and the paragraph end, as without a selection.
  ASSERT_EQ(engine.Runs().size(), 3u);
  // Only the selected bit is set; the bit for a split would show that the run had been cut
  // needlessly.
  EXPECT_EQ(engine.Runs()[0].packed & 3, kTextRunSelected);
  EXPECT_EQ(engine.Runs()[1].packed & 3, 0u);
}

TEST_F(LineDrawing, DrawingOnScreenCopiesOnlyTheOnscreenPartAndRestoresTheClip) {
  Open({{0, 0, u"Ab"}});
  // An unusual clip, so that it can be recognised when it is put back.
  canvas.clip = DRect{1, 2, 3, 4};
  DRect on{10, 50, 100, 40};
  DRect off{0, 0, 400, 40};
  DRenderEngine::DrawSettings draw;
  draw.onscreenRect = &on;
  draw.onscreenX = 20;
  draw.onscreenY = 5;
  draw.offscreenRect = &off;
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, &draw), NO_ERROR);
  // The line is 20 high: the offscreen area is cut to 20, the onscreen one to 20 - 5.
  EXPECT_EQ(Log("clip"), (std::vector<std::string>{"clip 0,0,400,20", "clip 1,2,3,4"}));
  // The copy starts at onscreenX and onscreenY within the offscreen picture and lands at the
  // onscreen rectangle's corner.
  EXPECT_EQ(Log("copy"), (std::vector<std::string>{"copy 20,5,100,15 to 10,50"}));
  EXPECT_EQ(canvas.clip.x, 1);
  // The slide icon's number and the note icon at its place.
  EXPECT_EQ(Log("icon"), (std::vector<std::string>{"icon 1 288,4"}));
}

TEST_F(LineDrawing, RedrawingTheHeldLineFetchesAndMeasuresNothing) {
  Open({{0, 0, u"Title text"}});
  DRect on{0, 0, 300, 40};
  DRenderEngine::DrawSettings draw;
  draw.onscreenRect = &on;
  draw.offscreenRect = &on;
  draw.markSelection = 1;
  Select(0, 2, 5);
  uint32_t next = 0;
  int32_t height = 0;
  ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, &draw), NO_ERROR);
  // Counted after the first render, which has to load and measure. The three repeats and the caret
  // query below must add nothing, although the selection is marked again each time.
  const int widths = canvas.widthCalls;
  const int fetches = model->script.Count("slide.GetTextBlockText");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(engine.RenderLineOfText(Settings(0), &next, &height, &draw), NO_ERROR);
  // An offset inside the selection, so the caret's place is looked up in a line whose runs were
  // split.
  uint32_t offset = 4;
  int32_t x = 0, caretHeight = 0, top = 0;
  ASSERT_EQ(engine.GetPointInfo(Settings(0), &offset, &x, false, &caretHeight, &top, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(canvas.widthCalls, widths);
  EXPECT_EQ(model->script.Count("slide.GetTextBlockText"), fetches);
}

TEST_F(LineDrawing, LineStartingWithASpaceIsBreakableAtItsStart) {
  // In the flow "T" takes 0 and its end 1, " abc def" takes 2 to 9 with its end at 10, and the
  // long word starts at 11.
  Open({{0, 0, u"T"}, {1, 0, u" abc def"}, {1, 0, std::u16string(60, u'x')}});
  bool breakable = false;
  uint32_t end = 0;
  ASSERT_EQ(engine.IsLineBreakable(Settings(2), &breakable, &end), NO_ERROR);
  EXPECT_TRUE(breakable);
  // The space at 2 is itself the break, so the end equals the line's start.
  EXPECT_EQ(end, 2u);
  ASSERT_EQ(engine.IsLineBreakable(Settings(3), &breakable, &end), NO_ERROR);
  EXPECT_TRUE(breakable);
  // Starting at "a", the first word covers 3 to 5 and the break is the space at 6.
  EXPECT_EQ(end, 6u);
  // A word cut at the line's end goes on: no complete word.
  ASSERT_EQ(engine.IsLineBreakable(Settings(11), &breakable, &end), NO_ERROR);
  EXPECT_FALSE(breakable);
  // With no break found, the end is kNone rather than an offset in the line.
  EXPECT_EQ(end, DRenderEngine::kNone);
}

}  // namespace
}  // namespace lanternarium
