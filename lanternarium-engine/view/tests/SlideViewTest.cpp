// The slide view through the lntr_ entries, over a scripted model whose slides a counting fake
// rendering draws: each slide is filled with a colour of its own, with a black 10 x 10 square at its
// top-left corner and a blue one at its bottom-right corner.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "lanternarium-engine/view/DEngineView.h"
#include "lanternarium-engine/view/DPresSlideView.h"
#include "lanternarium-engine/view/IPendingViewState.h"
#include "lanternarium-engine/view/ISlideRendering.h"
#include "package/messages/DListenerManager.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::FakeModel;
using test::FakeSlideData;

constexpr uint32_t kBackground = 0x9B9AB3;  // (155, 154, 179)
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0x0000FF;

// The fill colour of the slide with this id.
uint32_t SlideColour(uint32_t id) { return 0x100000u * (id & 0xF) + 0x40; }

// Counts across all rendering objects, since the view makes them itself and a test can't reach
// them. The rig sets it back to 0.
int renders = 0;

// Works in three steps: Init takes the slide's id, SetTarget the canvas and size, and the render
// call draws from both. The colour thus tells which slide was drawn, and the two squares show
// where its corners landed.
class CountingRendering final : public ISlideRendering {
 public:
  // Keeps the id alone and no pointer to the slide.
  BrmResult Init(DCanvasManager*, IDataProvider*, ISlide* slide) override { return slide->GetSlideID(&id); }
  BrmResult SetTarget(ICanvas* canvas, int w, int h) override {
    target = canvas;
    width = w;
    height = h;
    return NO_ERROR;
  }
  BrmResult RenderSlideThruTransitions() override {
    ++renders;
    const uint32_t colour = SlideColour(id);
    // The last three members are red, green and blue. Id 257 gives 0x100040, so red is 0x10 and
    // blue 0x40; the fixed blue part keeps id 256, whose red is 0, apart from the black square.
    Fill(DRect{0, 0, width, height}, DRGBValue{0, static_cast<uint8_t>(colour >> 16), 0, 0x40});
    Fill(DRect{0, 0, 10, 10}, DRGBValue{0, 0, 0, 0});
    // Drawn after the fill, which would cover it. On 640 x 480 it starts at (630, 470) and ends on
    // the last pixel, (639, 479).
    Fill(DRect{width - 10, height - 10, 10, 10}, DRGBValue{0, 0, 0, 255});
    return NO_ERROR;
  }

 private:
  void Fill(DRect rect, DRGBValue colour) {
    target->SetForegroundColor(&colour);
    target->FillRect(&rect, 0);
  }
  ICanvas* target = nullptr;
  uint32_t id = 0;
  int width = 0;
  int height = 0;
};

BrmResult MakeCountingRendering(ISlideRendering** out) {
  *out = new CountingRendering();
  return NO_ERROR;
}

// Points into the string's own storage, so the string must stay alive and unchanged while the
// result is in use.
const uint16_t* Path16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// An engine instance over a scripted model of `count` slides with the slide view on a width x height
// buffer (with canary bands around it).
struct SlideViewRig {
  // In pixels, before the first and after the last one of the buffer. The bands catch writes
  // outside the buffer as a whole, not a row that runs into the next.
  static constexpr int kBand = 64;
  static constexpr uint32_t kCanary = 0xA5A5A5A5;

  SlideViewRig(int count, int width, int height)
      : folder(officina::test::MakeTempDir()), width(width), height(height),
        pixels(static_cast<size_t>(width) * height + 2 * kBand, kCanary) {
    renders = 0;
    // Swapped before the buffer is attached below, since attaching creates the view. The old maker
    // is kept because the setting outlives the rig.
    previousMaker = SetSlideRenderingMaker(MakeCountingRendering);
    const std::u16string wide(folder.begin(), folder.end());
    EXPECT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, Path16(wide), &file));
    model = new FakeModel();
    for (int i = 0; i < count; ++i) {
      FakeSlideData slide;
      // Ids start at 256, so slide index 1 has id 257. An index used where an id belongs would
      // show.
      slide.id = 256 + static_cast<uint32_t>(i);
      model->slides.push_back(slide);
    }
    // One reference for the engine, and one the rig keeps until its destructor so that tests can
    // use the model.
    model->AddRef();
    // Attached directly, without opening a document, and before the buffer so that the new view
    // finds its slides.
    EngineOf(file)->GetActionManager()->AttachModel(model);
    attachResult = lntr_file_set_view_buffer(file, LNTR_VIEW_SLIDE, 0, Buffer(), width, height);
  }
  ~SlideViewRig() {
    // The instance goes first, while the model and the counting maker its view uses are still in
    // place.
    lntr_release_file_instance(&file);
    model->Release();
    SetSlideRenderingMaker(previousMaker);
  }
  uint32_t* Buffer() { return pixels.data() + kBand; }
  // Drops the top byte, so comparisons look at the colour alone. The coordinates must lie inside
  // the buffer.
  uint32_t At(int x, int y) { return Buffer()[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  bool CanariesIntact() const {
    // Each step checks one pixel from the front band and its mirror from the back one.
    for (int i = 0; i < kBand; ++i) {
      if (pixels[i] != kCanary || pixels[pixels.size() - 1 - i] != kCanary) return false;
    }
    return true;
  }
  DActionManager* Actions() { return EngineOf(file)->GetActionManager(); }
  DOrlaCanvasManager* Canvas() { return EngineOf(file)->GetCanvasManager(LNTR_VIEW_SLIDE); }
  // Asks the dispatcher on each call instead of keeping a pointer, because attaching a buffer
  // again replaces the view. Null when there is no slide view.
  DPresSlideView* View() {
    DEngineView* dispatcher = Actions()->GetView(LNTR_VIEW_SLIDE);
    return dispatcher != nullptr ? static_cast<DPresSlideView*>(dispatcher->GetView()) : nullptr;
  }
  uint32_t Current() { return View()->GetCurrentSlideIndex(); }
  // Renders the view's current slide again, as the program does after a scroll.
  BrmResult Show() { return lntr_file_render_slide(file, static_cast<int32_t>(Current())); }

  std::string folder;
  int width;
  int height;
  std::vector<uint32_t> pixels;
  SlideRenderingMaker previousMaker = nullptr;
  lntr_file_instance file = nullptr;
  FakeModel* model = nullptr;
  // Kept for the test to assert, as the constructor can't return it.
  BrmResult attachResult = NO_ERROR;
};

TEST(SlideView, ASmallerSlideIsCentredWithBandsOnAllFourSides) {
  SlideViewRig rig(3, 800, 700);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(1000));  // 640 x 480 in 800 x 700
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 1));
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  // The margins are (800 - 640) / 2 = 80 and (700 - 480) / 2 = 110, so the slide covers x 80 to
  // 719 and y 110 to 589. The probes sit in pairs on both sides of these edges and of the squares'
  // edges, so a shift by one pixel fails.
  const std::vector<Probe> probes = {
      {0, 0, kBackground},           {79, 300, kBackground},  {720, 300, kBackground}, {400, 109, kBackground},
      {400, 590, kBackground},       {799, 699, kBackground}, {80, 110, kBlack},       {89, 119, kBlack},
      {90, 120, SlideColour(257)},   {719, 589, kBlue},       {710, 580, kBlue},       {709, 579, SlideColour(257)},
  };
  for (const Probe& p : probes) EXPECT_EQ(p.colour, rig.At(p.x, p.y)) << p.x << "," << p.y;
  EXPECT_TRUE(rig.CanariesIntact());
}

TEST(SlideView, FitsTheBufferAndRendersOncePerSlideAndSize) {
  SlideViewRig rig(3, 640, 480);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  EXPECT_EQ(0, renders) << "attaching draws nothing";
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  // The second call found the slide already rendered at this size and only copied it to the
  // buffer.
  EXPECT_EQ(1, renders);
  EXPECT_EQ(kBlack, rig.At(0, 0));
  EXPECT_EQ(kBlue, rig.At(639, 479));
  EXPECT_EQ(SlideColour(256), rig.At(320, 240));
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 2));
  EXPECT_EQ(2, renders);
  EXPECT_EQ(SlideColour(258), rig.At(320, 240));
  // Half the size, 320 x 240, for the same slide: the size alone must make the rendered picture
  // stale.
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(500));
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 2));
  EXPECT_EQ(3, renders) << "a new size renders again";
  // A data change makes the next render draw the slide anew.
  auto* redraw = new DPowerPointDataRedrawMessage();
  EXPECT_EQ(NO_ERROR, EngineOf(rig.file)->GetExtender()->GetListenerManager()->BroadcastMessage(kPptDataChannel, redraw));
  redraw->Release();
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 2));
  // Neither slide nor size changed since the last render, so the fourth one comes from the data
  // change.
  EXPECT_EQ(4, renders);
  EXPECT_TRUE(rig.CanariesIntact());
}

TEST(SlideView, GoingToASlideWithoutDrawingKeepsThePictureUntilTheNextDraw) {
  SlideViewRig rig(2, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  ASSERT_EQ(NO_ERROR, rig.Actions()->GoToSlideWithoutDrawing(LNTR_VIEW_SLIDE, 1));
  EXPECT_EQ(1u, rig.Current());
  // Lets RefreshArea write to the buffer outside lntr_file_render_slide; without it the pixels
  // checked below would not change.
  rig.Canvas()->SetDrawingActive(true);
  ASSERT_EQ(NO_ERROR, rig.Actions()->RefreshArea(LNTR_VIEW_SLIDE, DRect{0, 0, 64, 48}));
  // The index is already 1, but refreshing copies the picture rendered before, which is slide 0's.
  EXPECT_EQ(SlideColour(256), rig.At(32, 24));
  // This renders the new slide; the refresh after it brings the picture to the buffer.
  ASSERT_EQ(NO_ERROR, rig.Actions()->RedrawView(LNTR_VIEW_SLIDE));
  ASSERT_EQ(NO_ERROR, rig.Actions()->RefreshArea(LNTR_VIEW_SLIDE, DRect{0, 0, 64, 48}));
  rig.Canvas()->SetDrawingActive(false);
  EXPECT_EQ(SlideColour(257), rig.At(32, 24));
  // One render for each slide and none for the two refreshes.
  EXPECT_EQ(2, renders);
}

TEST(SlideView, PanIsClampedAtTheSlidesRightAndBottomAndZoomingOutResetsIt) {
  SlideViewRig rig(2, 400, 300);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(2000));  // 1280 x 960 in 400 x 300
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  // Direction 3 is to the right. The pan ends at 1280 - 400 = 880, where the slide's right edge
  // meets the view's.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(NO_ERROR, rig.Actions()->PageScroll(LNTR_VIEW_SLIDE, 3, kInterfaceScrollbar));
  EXPECT_EQ(880, rig.View()->GetPanLocation().x);
  // A drag up and left past the bottom-right corner is clamped when the view is composed.
  bool redraw = false;
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseDown(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{200, 290}, &redraw));
  EXPECT_TRUE(redraw);
  // From the press this is 100 to the left and 1290 up, which unclamped would put the pan at (980,
  // 1290). The limits are 880 and 960 - 300 = 660.
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseMove(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{100, -1000}, &redraw));
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseUp(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{100, -1000}, &redraw));
  ASSERT_EQ(NO_ERROR, rig.Show());
  EXPECT_EQ(880, rig.View()->GetPanLocation().x);
  EXPECT_EQ(660, rig.View()->GetPanLocation().y);
  EXPECT_EQ(kBlue, rig.At(399, 299)) << "the slide's bottom-right corner in the view's";
  EXPECT_EQ(0, renders - 1) << "panning only composes";
  // The slide is now 960 x 720, still larger than the view, and a pan of up to (560, 420) would be
  // allowed. The zeros below therefore come from a reset, not from clamping.
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(1500));
  ASSERT_EQ(NO_ERROR, rig.Show());
  EXPECT_EQ(0, rig.View()->GetPanLocation().x);
  EXPECT_EQ(0, rig.View()->GetPanLocation().y);
  EXPECT_EQ(kBlack, rig.At(0, 0));
  EXPECT_TRUE(rig.CanariesIntact());
}

TEST(SlideView, PageScrollMovesBetweenSlidesAtTheirEdges) {
  SlideViewRig rig(3, 400, 300);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(1000));  // 640 x 480 in 400 x 300: half a view is 150
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 1));
  DActionManager* actions = rig.Actions();
  struct Step {
    uint32_t direction;
    uint32_t slide;
    int panY;
  };
  // The lowest pan is 480 - 300 = 180. Going down, 0 + 150 = 150, then 300 is cut to 180, and only
  // a scroll that starts at the edge changes the slide. Going up mirrors this: 180, 30, then -120
  // is cut to 0, and the next scroll lands on the bottom of the slide before.
  const std::vector<Step> steps = {
      {1, 1, 150}, {1, 1, 180},  // down to the exact bottom of slide 2
      {1, 2, 0},                 // then the top of slide 3
      {0, 1, 180},               // and back up to slide 2's bottom
      {0, 1, 30},  {0, 1, 0},   {0, 0, 180},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(NO_ERROR, actions->PageScroll(LNTR_VIEW_SLIDE, s.direction, kInterfaceScrollbar));
    EXPECT_EQ(s.slide, rig.Current());
    // Read with no render in between, so the scroll itself must have clamped the pan.
    EXPECT_EQ(s.panY, rig.View()->GetPanLocation().y);
  }
  ASSERT_EQ(NO_ERROR, actions->GoToSlide(LNTR_VIEW_SLIDE, 2));
  // The three scrolls give 150, 180 and 180 again, as there is no slide to move on to.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(NO_ERROR, actions->PageScroll(LNTR_VIEW_SLIDE, 1, kInterfaceScrollbar));
  EXPECT_EQ(2u, rig.Current()) << "the last slide's bottom stays";
  EXPECT_EQ(180, rig.View()->GetPanLocation().y);
  ASSERT_EQ(NO_ERROR, rig.Show());
  // With a pan of (0, 180) this pixel shows the slide's (5, 185), well below the 10 x 10 square.
  EXPECT_EQ(SlideColour(258), rig.At(5, 5)) << "the top-left square is scrolled away";
}

TEST(SlideView, ADragOnAFittingSlideMovesNothing) {
  SlideViewRig rig(1, 640, 480);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  bool redraw = false;
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseDown(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{300, 200}, &redraw));
  // The slide fills the view exactly, which leaves a pan limit of 0 in both directions.
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseMove(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{100, 50}, &redraw));
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseUp(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{100, 50}, &redraw));
  EXPECT_EQ(0, rig.View()->GetPanLocation().x);
  EXPECT_EQ(0, rig.View()->GetPanLocation().y);
  // Set to true first, so that false afterwards proves the call wrote it.
  redraw = true;
  // Columns run from 0 to 639, so 640 is the first one outside.
  ASSERT_EQ(NO_ERROR, rig.Actions()->MouseDown(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{640, 50}, &redraw));
  EXPECT_FALSE(redraw) << "the right edge lies outside the view";
}

TEST(SlideView, WithoutABufferNothingIsDrawn) {
  SlideViewRig rig(2, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  // A null buffer detaches the view from the pixels, which the rig still owns and can read.
  ASSERT_EQ(NO_ERROR, lntr_file_set_view_buffer(rig.file, LNTR_VIEW_SLIDE, 0, nullptr, 0, 0));
  EXPECT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  EXPECT_EQ(0, renders);
  // White, not the canary value the pixels began with, so attaching cleared the buffer and nothing
  // has written to it since.
  EXPECT_EQ(0xFFFFFFu, rig.At(10, 10)) << "left as attaching filled it";
}

TEST(SlideView, BadBuffersAreRefused) {
  SlideViewRig rig(1, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  uint32_t pixel = 0x12345678;
  // The three calls try a zero width, a negative height and a size of 2^60 pixels, whose product
  // would wrap to 0 in 32 bits.
  EXPECT_EQ(generalErrInvalidParameter, lntr_file_set_view_buffer(rig.file, LNTR_VIEW_SLIDE, 0, &pixel, 0, 1));
  EXPECT_EQ(generalErrInvalidParameter, lntr_file_set_view_buffer(rig.file, LNTR_VIEW_SLIDE, 0, &pixel, 1, -3));
  EXPECT_EQ(generalErrInvalidParameter,
            lntr_file_set_view_buffer(rig.file, LNTR_VIEW_SLIDE, 0, &pixel, 0x40000000, 0x40000000));
  // Attaching fills a buffer it accepts, so an unchanged pixel shows the refusal came before any
  // write.
  EXPECT_EQ(0x12345678u, pixel);
}

// Outside lntr_file_render_slide the caller's buffer is not written: a redraw (here through a new
// dpi), a data change and a scroll only change the slide canvas and the view's state.
TEST(SlideView, TheBufferIsWrittenOnlyDuringARender) {
  SlideViewRig rig(2, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  // Marks the whole buffer with a value the renderer doesn't produce, so that any write shows.
  for (int i = 0; i < 64 * 48; ++i) rig.Buffer()[i] = 0x12345678;
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(2000));
  ASSERT_EQ(NO_ERROR, lntr_file_set_dpi(rig.file, LNTR_VIEW_SLIDE, 96));
  auto* redraw = new DPowerPointDataRedrawMessage();
  EXPECT_EQ(NO_ERROR, EngineOf(rig.file)->GetExtender()->GetListenerManager()->BroadcastMessage(kPptDataChannel, redraw));
  redraw->Release();
  ASSERT_EQ(NO_ERROR, rig.Actions()->PageScroll(LNTR_VIEW_SLIDE, 1, kInterfaceScrollbar));
  // Succeeds, but drawing has not been made active here, so it leaves the buffer alone.
  ASSERT_EQ(NO_ERROR, rig.Actions()->RefreshArea(LNTR_VIEW_SLIDE, DRect{0, 0, 64, 48}));
  EXPECT_EQ(2, renders) << "the redraw rendered the slide at the new size";
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(0x12345678u, rig.Buffer()[i]) << i;
  // The same state now does reach the buffer, so the pixels above stayed unchanged because of the
  // timing and not because the view had lost its buffer.
  ASSERT_EQ(NO_ERROR, rig.Show());
  EXPECT_EQ(SlideColour(256), rig.At(32, 24));
  EXPECT_TRUE(rig.CanariesIntact());
}

TEST(SlideView, TheHighlightColourReachesAllThreeCanvasManagers) {
  SlideViewRig rig(1, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  const ofc_rgb_value colour{10, 20, 30};
  // Three different values, so swapped channels would fail. Only the slide view has a buffer, yet
  // the other two managers must take the colour as well.
  ASSERT_EQ(NO_ERROR, lntr_set_highlight_color(rig.file, &colour));
  for (lntr_view_mode mode : {LNTR_VIEW_SLIDE, LNTR_VIEW_OUTLINE, LNTR_VIEW_NOTES}) {
    const DRGBValue& kept = EngineOf(rig.file)->GetCanvasManager(mode)->GetSelectionColor();
    EXPECT_EQ(10, kept.red);
    EXPECT_EQ(20, kept.green);
    EXPECT_EQ(30, kept.blue);
  }
}

TEST(SlideView, AnIndexBeyondTheCountClosesTheDocument) {
  SlideViewRig rig(2, 64, 48);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  // With two slides the valid indexes are 0 and 1, so this is the first one beyond them.
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_render_slide(rig.file, 2));
  // Starts as true, so the check can't pass on an unwritten value.
  bool open = true;
  ASSERT_EQ(NO_ERROR, rig.Actions()->IsPresentationOpen(&open));
  EXPECT_FALSE(open);
  EXPECT_EQ(0, renders);
}

TEST(SlideView, PressesStayWithTheViewThatTookThem) {
  SlideViewRig rig(2, 400, 300);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(2000));  // 1280 x 960: the slide pans
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  DActionManager* actions = rig.Actions();
  bool redraw = false;
  ASSERT_EQ(NO_ERROR, actions->MouseDown(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{200, 200}, &redraw));
  // The press belongs to the slide view, so the outline may not continue it.
  EXPECT_EQ(ssActionErrNoSelection, actions->MouseMove(LNTR_VIEW_OUTLINE, 0, 1, 0, DPoint{100, 100}, &redraw));
  EXPECT_EQ(ssActionErrInvalidParam, actions->MouseUp(LNTR_VIEW_OUTLINE, 0, 1, 0, DPoint{100, 100}, &redraw))
      << "no outline view";
  bool open = false;
  ASSERT_EQ(NO_ERROR, actions->IsPresentationOpen(&open));
  EXPECT_TRUE(open) << "0x07372B05 passes the error policy";
  // A scroll first releases the press: the later move pans nothing.
  ASSERT_EQ(NO_ERROR, actions->PageScroll(LNTR_VIEW_SLIDE, 1, kInterfaceScrollbar));
  EXPECT_EQ(150, rig.View()->GetPanLocation().y);
  // Had the press at (200, 200) still been held, this move would have panned by 100 both ways, to
  // (100, 250).
  ASSERT_EQ(NO_ERROR, actions->MouseMove(LNTR_VIEW_SLIDE, 0, 1, 0, DPoint{100, 100}, &redraw));
  EXPECT_EQ(0, rig.View()->GetPanLocation().x);
  EXPECT_EQ(150, rig.View()->GetPanLocation().y);
}

// A stand-in for the saved view state a resume leaves: it starts the views on slide 1 and counts
// how it is used.
struct PendingLog {
  int unsuspended = 0;
  bool deleted = false;
};

class FakePendingState final : public IPendingViewState {
 public:
  explicit FakePendingState(PendingLog* log) : log(log) {}
  // Writes to the log, so the log must still exist when the action manager deletes the state.
  ~FakePendingState() override { log->deleted = true; }
  BrmResult GetStartSlide(uint32_t* slide) override {
    *slide = 1;
    return NO_ERROR;
  }
  uint32_t GetViewMode() override { return LNTR_VIEW_SLIDE; }
  // Only counts the call and leaves the view alone, so the slide checked later comes from
  // GetStartSlide.
  BrmResult UnsuspendView(DEngineView*) override {
    ++log->unsuspended;
    return NO_ERROR;
  }

 private:
  PendingLog* log;
};

TEST(SlideView, APendingViewStateBlocksRedrawsUntilTheFirstViewTakesIt) {
  SlideViewRig rig(3, 320, 240);
  ASSERT_EQ(NO_ERROR, rig.attachResult);
  ASSERT_EQ(NO_ERROR, lntr_file_render_slide(rig.file, 0));
  ASSERT_EQ(1, renders);
  PendingLog log;
  // Ownership passes to the action manager; the test learns of the deletion through the log.
  rig.Actions()->SetPendingViewState(new FakePendingState(&log));
  // A new size would make a redraw render again. Without it the count could stay at 1 simply
  // because the old picture still fits.
  ASSERT_EQ(NO_ERROR, rig.Canvas()->SetZoom(500));
  EXPECT_EQ(NO_ERROR, rig.Actions()->RedrawView(LNTR_VIEW_SLIDE));
  EXPECT_EQ(1, renders) << "nothing drawn while the state waits";
  // Attaching the buffer again creates the view anew: it starts on the state's slide and takes it.
  ASSERT_EQ(NO_ERROR, lntr_file_set_view_buffer(rig.file, LNTR_VIEW_SLIDE, 0, rig.Buffer(), 320, 240));
  // Handed over exactly once, then deleted, which is what lifts the block on redraws.
  EXPECT_EQ(1, log.unsuspended);
  EXPECT_TRUE(log.deleted);
  EXPECT_EQ(1u, rig.Current());
  EXPECT_EQ(NO_ERROR, rig.Actions()->RedrawView(LNTR_VIEW_SLIDE));
  // The redraw is no longer held back, and this is the first render since the block: attaching the
  // buffer drew nothing.
  EXPECT_EQ(2, renders);
}

}  // namespace
}  // namespace lanternarium
