// The manager's layout over test leaves through the canvas manager's real windows: random scrolling
// against fresh placements, and the edge cases of scrolling, paging and redrawing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lanternarium-engine/flow/tests/support/FlowHarness.h"
#include "lanternarium-engine/flow/tests/support/TestViewBlockManager.h"

namespace lanternarium {
namespace layout_test {

using test::FlowHarness;
using test::TestFlow;
using test::TestLeafBlock;
using test::TestViewBlockManager;

// The window size is behind the literal numbers below: row 54 moved down by 5 lands on 59, the
// last row, and a scroll of kHeight - 1 is the longest that still keeps one old row. A change of
// height means working those numbers out again.
constexpr int kWidth = 24;
constexpr int kHeight = 60;

// The harness is declared before the manager, so the manager goes first on destruction, while the
// canvas and helpers it was given still stand. The flow belongs to the test and must outlive the
// view, because the leaves are made over it.
struct View {
  explicit View(TestFlow* flow, int height = kHeight, uint32_t groupSize = 0)
      : h(kWidth, height), manager(flow, groupSize) {}
  // Init gives the manager the range [0, end) with its height unknown, and PlaceRoot then fills
  // the windows from the scroll location. That location is a character offset plus the pixels of
  // its row hidden above the top. A failed Init is returned as it is, without placing anything.
  BrmResult Open(uint32_t end, uint32_t offset = 0, int pixel = 0, IParentWindow* window = nullptr) {
    BrmResult result = manager.Init(0, end, kWidth, kUnknownPosition, 0, &h.helpers, &h.canvas, nullptr, nullptr,
                                    window);
    if (result == NO_ERROR) result = manager.PlaceRoot(kWidth, h.height, offset, pixel);
    return result;
  }
  FlowHarness h;
  TestViewBlockManager manager;
};

// Both windows of a fresh manager placed at the view's scroll location.
void ExpectLikeFreshPlacement(View& view, TestFlow* flow, FlowHarness& fresh, const std::string& step,
                              uint32_t groupSize) {
  // The scroll location is the only thing carried over to the second manager. Equal pixels thus
  // show that the picture depends on offset and pixel alone and not on the way the view got there.
  uint32_t offset = 0;
  int pixel = 0;
  view.manager.GetVerticalScrollLocation(&offset, &pixel);
  // A random run uses one fresh harness for all its steps, so both windows are wiped first and no
  // pixel of the previous step can enter the comparison.
  for (DrawWindowType window : {kDrawWindowOnscreen, kDrawWindowOffscreen}) {
    fresh.canvas.EraseRect(window, DRect{0, 0, fresh.width, fresh.height});
  }
  {
    // This manager makes its leaves from the same flow as the view and so raises the same
    // counters. Its scope ends here, which brings liveLeaves back to the view's own leaves before
    // the caller checks them again.
    TestViewBlockManager placed(flow, groupSize);
    ASSERT_EQ(NO_ERROR, placed.Init(0, flow->end, kWidth, kUnknownPosition, 0, &fresh.helpers, &fresh.canvas, nullptr,
                                    nullptr, nullptr));
    ASSERT_EQ(NO_ERROR, placed.PlaceRoot(kWidth, fresh.height, offset, pixel));
    for (DrawWindowType window : {kDrawWindowOnscreen, kDrawWindowOffscreen}) {
      ASSERT_EQ(fresh.Pixels(window), view.h.Pixels(window)) << step << " window " << window << " at " << offset << "+" << pixel;
    }
  }
}

class RandomLayout : public testing::TestWithParam<uint32_t> {};

// Flat (leaves under the root) and nested (managers of 3 leaves under the root).
INSTANTIATE_TEST_SUITE_P(ViewBlockManagerLayout, RandomLayout, testing::Values(0u, 3u));

// Each step does one random operation, checks the height and the number of live leaves, and then
// compares the pixels. The leaf count has to be read before the comparison, which makes leaves of
// its own in the same flow.
TEST_P(RandomLayout, ScrollsPagesJumpsAndBordersMatchAFreshPlacement) {
  const uint32_t groupSize = GetParam();
  TestFlow flow = TestFlow::Uniform(3000, 2, {3, 7, 12, 5, 9, 1, 20});
  View view(&flow, kHeight, groupSize);
  ASSERT_EQ(NO_ERROR, view.h.initResult);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end));
  FlowHarness fresh(kWidth, kHeight);
  ASSERT_EQ(NO_ERROR, fresh.initResult);
  // The fixed seed with plain remainders gives the same steps with every standard library, which a
  // distribution would not. An extra draw anywhere in the loop changes all later steps, so a step
  // number in a failure message is only valid for this exact sequence.
  std::mt19937 random(1234);
  // leaves of at least 4 pixels, and with groups the leaves of a group measured above the top
  const int leafBound = kHeight / 4 + 4 + static_cast<int>(groupSize);
  for (int step = 0; step < 300; ++step) {
    const int op = static_cast<int>(random() % 5);
    std::string name;
    if (op == 0) {
      // The amounts run from -70 to 69, so some scrolls ask for more than the 60 rows of the
      // window, in both directions.
      int amount = static_cast<int>(random() % (2 * kHeight + 20)) - kHeight - 10;
      name = "scroll " + std::to_string(amount);
      ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &amount)) << name;
    } else if (op == 1) {
      int amount = 0;
      // Two pages out of three go down, so a run drifts away from the start of the content instead
      // of hovering there.
      const bool forward = random() % 3 != 0;
      name = forward ? "page down" : "page up";
      ASSERT_EQ(NO_ERROR, view.manager.Page(kAxisVertical, forward, &amount)) << name;
    } else if (op == 2) {
      const uint32_t offset = static_cast<uint32_t>(random() % flow.end);
      name = "jump " + std::to_string(offset);
      ASSERT_EQ(NO_ERROR, view.manager.JumpVertically(offset, 0)) << name;
    } else if (op == 3) {
      // k is at most 59, so the shrunken window keeps at least one row and the regrowth starts
      // from content that is still placed. The bottom goes up by k and down by k, which must give
      // the old height again.
      const int k = static_cast<int>(random() % kHeight);
      name = "border " + std::to_string(k);
      int amount = -k;
      ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderBottom, &amount, -k)) << name;
      amount = k;
      ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderBottom, &amount, k)) << name;
      // The amount goes in as the wish and comes back as what was done, so a border that stopped
      // short would show here as a smaller number.
      ASSERT_EQ(k, amount) << name;
    } else {
      // The amount is set once and then handed back to each of the 40 scrolls. A scroll cut short
      // at the end of the content thus lowers the wish of those after it, and once it is 0 the
      // rest ask for nothing.
      int amount = static_cast<int>(random() % 9) + 1;
      name = "many small scrolls";
      for (int i = 0; i < 40; ++i) ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &amount));
    }
    ASSERT_EQ(kHeight, view.manager.Onscreen().height) << name;
    ASSERT_LE(flow.liveLeaves, leafBound) << name;
    ExpectLikeFreshPlacement(view, &flow, fresh, name + " at step " + std::to_string(step), groupSize);
    // An ASSERT inside the helper only leaves the helper. Without this check the loop would run on
    // after the first mismatch and bury it under later ones.
    if (HasFatalFailure()) return;
  }
  // The peak also counts the leaves of the fresh managers, which are alive together with the
  // view's, hence the wider bound.
  EXPECT_LE(flow.maxLiveLeaves, leafBound + kHeight);
}

// Heights of 4, 6 and 3 add up to 13 for three leaves, so 10000 leaves are 43333 pixels. Scrolling
// ends with the last row, 4 pixels high, at the top, which is 43329 pixels down.
TEST(ViewBlockManagerLayout, ScrollingThroughTenThousandLeavesKeepsFewAlive) {
  TestFlow flow = TestFlow::Uniform(10000, 1, {4, 6, 3});
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end));
  int scrolled = 0;
  for (;;) {
    int amount = kHeight - 1;
    ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &amount));
    // A scroll that moves nothing is the sign that the end is reached; the loop has no other way
    // out apart from a failure.
    if (amount == 0) break;
    scrolled += amount;
    // The smallest leaf has 3 pixels, so 20 of them fill the 60 rows; the other 2 allow for leaves
    // cut by the top and bottom edges.
    ASSERT_LE(flow.liveLeaves, kHeight / 3 + 2);
  }
  // This rejects a scroll that gives up early, since the loop above would take such a stop for the
  // end of the content.
  EXPECT_GT(scrolled, 40000);
  EXPECT_LE(flow.maxLiveLeaves, kHeight / 3 + 3);
  // the last row stands at the top and the rows below the content are white
  const std::vector<uint32_t> pixels = view.h.Pixels(kDrawWindowOnscreen);
  uint32_t offset = 0;
  view.manager.GetVerticalScrollLocation(&offset, nullptr);
  EXPECT_EQ(flow.rows.back().start, offset);
  for (int y = flow.rows.back().height; y < kHeight; ++y) {
    ASSERT_EQ(0xFFFFFFu, pixels[y * kWidth + 3]) << y;
  }
}

TEST(ViewBlockManagerLayout, EdgeCasesOfScrollPageAndRedraw) {
  TestFlow flow = TestFlow::Uniform(200, 2, {5, 8});
  {
    View view(&flow);
    ASSERT_EQ(NO_ERROR, view.Open(flow.end));
    int amount = kHeight;  // a scroll by the whole height keeps one row of it
    ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &amount));
    EXPECT_EQ(kHeight - 1, amount);
    amount = 0;
    ASSERT_EQ(NO_ERROR, view.manager.Page(kAxisVertical, true, &amount));
    // A page leaves one line of the old content in view, so it moves by the height less one line.
    EXPECT_EQ(kHeight - view.h.canvas.Metrics().lineHeight, amount);
    // a scroll offset beyond a new end moves to end - 1
    ASSERT_EQ(NO_ERROR, view.manager.JumpVertically(300, 0));
    // The new range is [0, 240) while the view stands at 300, so the redraw has to find a place
    // inside the range first: 240 - 1 = 239.
    ASSERT_EQ(NO_ERROR, view.manager.RedrawDocumentAfterDataChange(0, 240));
    uint32_t offset = 0;
    view.manager.GetVerticalScrollLocation(&offset, nullptr);
    EXPECT_EQ(239u, offset);
  }
  {
    // The line height is read from a throwaway harness because the view needs it as its height
    // when it is constructed.
    const int line = FlowHarness(kWidth, kHeight).canvas.Metrics().lineHeight;
    ASSERT_GT(line, 2);
    View view(&flow, line);  // no taller than one line: a page is the whole height
    ASSERT_EQ(NO_ERROR, view.Open(flow.end));
    int amount = 0;
    // Height less one line would be 0 here and paging would stand still, so the page falls back to
    // the whole height.
    ASSERT_EQ(NO_ERROR, view.manager.Page(kAxisVertical, true, &amount));
    EXPECT_EQ(line, amount);
  }
  {
    View view(&flow);
    ASSERT_EQ(NO_ERROR, view.Open(flow.end));
    int amount = -kHeight;
    // With its bottom raised by all 60 rows the manager has height 0, and an empty manager keeps
    // no children.
    ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderBottom, &amount, -kHeight));
    EXPECT_EQ(-kHeight, amount);
    EXPECT_EQ(0u, view.manager.OnscreenChildren()->GetCount());
    const std::vector<uint32_t> before = view.h.Pixels(kDrawWindowOnscreen);
    // The location is copied, because Onscreen() gives access to the manager's own one, and a
    // reference would follow the very change this test looks for.
    const DViewBlock::BlockLocation location = view.manager.Onscreen();
    ASSERT_EQ(NO_ERROR, view.manager.RedrawDocument());  // height 0: only the lists change
    EXPECT_EQ(before, view.h.Pixels(kDrawWindowOnscreen));
    EXPECT_EQ(0, memcmp(&location, &view.manager.Onscreen(), sizeof location));
    EXPECT_EQ(0, flow.liveLeaves);
  }
}

TEST(ViewBlockManagerLayout, AMidBlockShiftBeyondTheFreeRowsPushesTheExcessToTheParent) {
  TestFlow flow = TestFlow::Uniform(100, 2, {5, 8});  // leaves of 13 pixels, managers of 39
  View view(&flow, kHeight, 3);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end));
  const DViewBlockList* groups = view.manager.OnscreenChildren();
  ASSERT_EQ(2u, groups->GetCount());
  DViewBlock* block = nullptr;
  ASSERT_EQ(NO_ERROR, groups->GetBlockFromIndex(0, &block));
  // With a group size the root's children are managers themselves, which makes this cast valid;
  // with size 0 they would be leaves.
  auto* group = static_cast<DViewBlockManager*>(block);
  // Three leaves of 13 pixels make 39, so the first group takes rows 0 to 38 and the second shows
  // the 21 rows that remain.
  ASSERT_EQ(39, group->Onscreen().height);
  DViewBlock* grown = nullptr;
  DViewBlock* below = nullptr;
  ASSERT_EQ(NO_ERROR, group->OnscreenChildren()->GetBlockFromIndex(1, &grown));
  ASSERT_EQ(NO_ERROR, group->OnscreenChildren()->GetBlockFromIndex(2, &below));
  const std::vector<uint32_t> before = view.h.Pixels(kDrawWindowOnscreen);
  // the second leaf grows by 5 rows at y 20; no row is free below the group's last leaf
  ASSERT_EQ(NO_ERROR, group->ShiftPixelsBelowLine(20, kHeight - 20, 5, grown));
  // The shift moves pixels at once, but the locations of the blocks follow only with
  // UpdateAfterDataChange. That is why the picture is compared first and the locations after it.
  const std::vector<uint32_t> after = view.h.Pixels(kDrawWindowOnscreen);
  for (int y : {20, 30, 38}) EXPECT_EQ(before[y * kWidth + 2], after[(y + 5) * kWidth + 2]) << y;  // the group's rows
  // Row 39 is the first of the second group, which the shifting group does not own. Its move to 44
  // shows that the shift went on to the parent, and row 54 lands on 59, the last one left in the
  // window.
  for (int y : {39, 45, 54}) EXPECT_EQ(before[y * kWidth + 2], after[(y + 5) * kWidth + 2]) << y;  // the parent's
  FlatDataChange change;
  change.oldStart = grown->GetStart();
  // The group is updated before the root, in the order from the inside out: it settles its own
  // height first, 39 + 5 = 44, and the root then places the next group by it.
  ASSERT_EQ(NO_ERROR, group->UpdateAfterDataChange(change));
  EXPECT_EQ(44, group->Onscreen().height);  // grown by what the parent took
  // The third leaf stood at 13 + 13 = 26 and goes down by the 5 rows the second one gained.
  EXPECT_EQ(31, below->Onscreen().y);
  // the parent applies its part: what lies below moves, its bottom stays at the window's
  ASSERT_EQ(NO_ERROR, groups->GetBlockFromIndex(1, &block));
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterDataChange(change));
  EXPECT_EQ(44, block->Onscreen().y);
  EXPECT_EQ(kHeight, view.manager.Onscreen().height);
  // The window does not grow with its content, so the 5 rows are taken from the second group: 21
  // becomes 16.
  EXPECT_EQ(kHeight - 44, block->Onscreen().height);
}

TEST(ViewBlockManagerLayout, TwoMidBlockShiftsOfOneEditAreAppliedTogether) {
  TestFlow flow = TestFlow::Uniform(40, 2, {5, 8});  // leaves of 13 pixels
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end));
  const DViewBlockList* leaves = view.manager.OnscreenChildren();
  DViewBlock* grown = nullptr;
  DViewBlock* below = nullptr;
  ASSERT_EQ(NO_ERROR, leaves->GetBlockFromIndex(1, &grown));
  ASSERT_EQ(NO_ERROR, leaves->GetBlockFromIndex(2, &below));
  ASSERT_EQ(26, below->Onscreen().y);
  const std::vector<uint32_t> before = view.h.Pixels(kDrawWindowOnscreen);
  ASSERT_EQ(NO_ERROR, view.manager.ShiftPixelsBelowLine(20, kHeight - 20, 3, grown));
  // The second shift starts at 23, because the row that was at 20 has already gone down by 3.
  // Together they move it by 5.
  ASSERT_EQ(NO_ERROR, view.manager.ShiftPixelsBelowLine(23, kHeight - 23, 2, grown));
  const std::vector<uint32_t> after = view.h.Pixels(kDrawWindowOnscreen);
  for (int y : {20, 26, 40, 54}) EXPECT_EQ(before[y * kWidth + 2], after[(y + 5) * kWidth + 2]) << y;
  FlatDataChange change;
  change.oldStart = grown->GetStart();
  // One update applies both pending shifts, 26 + 3 + 2 = 31. Were only the last one remembered,
  // the leaf below would stand at 28.
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterDataChange(change));
  EXPECT_EQ(31, below->Onscreen().y);
  // The offscreen location must go along with the onscreen one, or the two windows would place the
  // same leaf differently.
  EXPECT_EQ(31, below->Offscreen().y);
  EXPECT_EQ(kHeight, view.manager.Onscreen().height);
  EXPECT_EQ(kHeight, view.manager.Offscreen().height);
}

TEST(ViewBlockManagerLayout, OffscreenShiftIsWidenedToCoverTheOnscreenSpan) {
  TestFlow flow = TestFlow::Uniform(4, 1, {5});
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end));
  // After the move the onscreen span starts at onDocX + amount, and the offscreen span has to
  // enclose it. In "right edge short" the onscreen span is 10 to 34 while a shift of -8 gives -8
  // to 32, so the shift is raised to -6.
  const struct {
    const char* name;
    int onDocX, onWidth, offDocX, offWidth, amount, shift, expected;
  } cases[] = {
      {"already covering", 0, 24, 0, 40, 10, 0, 0},
      {"left edge passed", 0, 24, 0, 40, 10, 12, 10},
      {"right edge short", 0, 24, 0, 40, 10, -8, -6},
      {"offscreen further right", 0, 24, 5, 40, 10, 12, 5},
      {"moving left", 30, 24, 20, 40, -15, 0, -5},
      {"offscreen narrower keeps the left edge", 0, 24, 0, 20, 10, 12, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DViewBlock::BlockLocation on{0, 0, c.onWidth, kHeight, c.onDocX, kUnknownPosition, 0, 0};
    const DViewBlock::BlockLocation off{0, 0, c.offWidth, kHeight, c.offDocX, kUnknownPosition, 0, 0};
    // Each case sets both locations anew, so no case depends on the shift of the one before. In
    // the last case 20 columns cannot cover 24, and the left edges are then aligned: the shift of
    // 12 becomes 10.
    ASSERT_EQ(NO_ERROR, view.manager.SetLocation(on, off));
    int shift = c.shift;
    ASSERT_EQ(NO_ERROR, view.manager.EnsureOffscreenShiftAmountIsValid(c.amount, &shift));
    EXPECT_EQ(c.expected, shift);
  }
  EXPECT_EQ(ssViewErrInvalidParam, view.manager.EnsureOffscreenShiftAmountIsValid(0, nullptr));
}

TEST(ViewBlockManagerLayout, ScrollingUpMakesEachLeafAboveOnce) {
  TestFlow flow = TestFlow::Uniform(400, 1, {4, 6, 3, 9});
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end, flow.leafStarts[300], 2));
  const DViewBlockList* leaves = view.manager.OnscreenChildren();
  // Four leaves make 22 pixels, so the view starts 1652 pixels down and the scrolls add up to 146;
  // none of them is cut short. The scroll by 1 stays inside a leaf already shown, where both
  // counts must be 0.
  for (int amount : {-(kHeight - 1), -1, -7, -20, -(kHeight - 1)}) {
    SCOPED_TRACE(amount);
    const uint32_t firstBefore = leaves->GetFront()->GetStart();
    const int created = flow.createdLeaves;
    int scrolled = amount;
    ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &scrolled));
    ASSERT_EQ(amount, scrolled);
    int shownAbove = 0;
    for (uint32_t i = 0; i < leaves->GetCount(); ++i) {
      DViewBlock* leaf = nullptr;
      ASSERT_EQ(NO_ERROR, leaves->GetBlockFromIndex(i, &leaf));
      // A leaf that starts before the former first one was not in the list before this scroll.
      // Counting those gives the number of leaves the scroll was allowed to make.
      if (leaf->GetStart() < firstBefore) ++shownAbove;
    }
    EXPECT_EQ(shownAbove, flow.createdLeaves - created);
    EXPECT_LE(flow.liveLeaves, kHeight / 3 + 2);
  }
  FlowHarness fresh(kWidth, kHeight);
  ASSERT_EQ(NO_ERROR, fresh.initResult);
  ExpectLikeFreshPlacement(view, &flow, fresh, "after scrolling up", 0);
}

TEST(ViewBlockManagerLayout, ContentPreparedBelowIsTakenByTheBottomBorder) {
  TestFlow flow = TestFlow::Uniform(400, 1, {4, 6, 3, 9});
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.Open(flow.end, flow.leafStarts[100], 1));
  const DViewBlockList* leaves = view.manager.OnscreenChildren();
  int amount = -40;
  // The bottom is raised to make room first: 20 rows stay, filled by four leaves, with one row of
  // the last one hidden.
  ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderBottom, &amount, -40));
  const uint32_t endBefore = leaves->GetBack()->GetEnd();
  const int created = flow.createdLeaves;
  int prepared = 0;
  ASSERT_EQ(NO_ERROR, view.manager.PrepareForExpansion(DViewBlock::kExpandPrepare, kAxisVertical, 40, &prepared,
                                                       nullptr, kUnknownOffset));
  EXPECT_EQ(40, prepared);
  const int madeByPreparing = flow.createdLeaves - created;
  EXPECT_GT(madeByPreparing, 2);
  amount = 40;
  ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderBottom, &amount, 40));
  EXPECT_EQ(40, amount);
  int shownNew = 0;
  for (uint32_t i = 0; i < leaves->GetCount(); ++i) {
    DViewBlock* leaf = nullptr;
    ASSERT_EQ(NO_ERROR, leaves->GetBlockFromIndex(i, &leaf));
    if (leaf->GetStart() >= endBefore) ++shownNew;
  }
  // These two checks work together. The new leaves shown equal those made by preparing and by the
  // border, and they are no more than preparing alone made, so the border's share is 0.
  EXPECT_EQ(shownNew, flow.createdLeaves - created);  // the border made none of its own
  EXPECT_LE(shownNew, madeByPreparing);
  // Every live leaf is in the list, so no prepared leaf is left behind outside it.
  EXPECT_EQ(static_cast<uint32_t>(leaves->GetCount()), static_cast<uint32_t>(flow.liveLeaves));
  FlowHarness fresh(kWidth, kHeight);
  ASSERT_EQ(NO_ERROR, fresh.initResult);
  ExpectLikeFreshPlacement(view, &flow, fresh, "after preparing below", 0);
}

TEST(ViewBlockManagerLayout, MeasuringUpwardKeepsTheChildrenWithinTheLimitForTheTopBorder) {
  TestFlow flow = TestFlow::Uniform(6, 1, {4, 6, 3, 9, 4, 6});  // 32 pixels
  View view(&flow);
  ASSERT_EQ(NO_ERROR, view.manager.Init(0, flow.end, kWidth, kUnknownPosition, 0, &view.h.helpers, &view.h.canvas,
                                        nullptr, nullptr, nullptr));
  int height = 0;
  // Measuring goes through all six leaves for the height, and the negative limit asks to keep
  // those nearest the bottom that cover 10 pixels: 4 + 6.
  ASSERT_EQ(NO_ERROR, view.manager.CalculateDocHeight(&height, -10));
  EXPECT_EQ(32, height);
  EXPECT_EQ(2, flow.liveLeaves);  // the last two cover the 10 pixels
  // standing with its bottom at y 40, the manager grows its top over the kept children first
  const DViewBlock::BlockLocation location{0, 40, kWidth, 0, 0, 32, kUnknownOffset, kUnknownPosition};
  ASSERT_EQ(NO_ERROR, view.manager.SetLocation(location, location));
  const int created = flow.createdLeaves;
  int amount = -20;
  ASSERT_EQ(NO_ERROR, view.manager.ShiftBothWindowBorders(kBorderTop, &amount, -20));
  EXPECT_EQ(-20, amount);
  // The kept leaves give 10 of the 20 rows. The next two upward, 9 and 3 pixels high, give the
  // rest, with one row of the upper one showing.
  EXPECT_EQ(2, flow.createdLeaves - created);
  EXPECT_EQ(4u, view.manager.OnscreenChildren()->GetCount());
  EXPECT_EQ(4, flow.liveLeaves);
  // The bottom stays at 40 while the top goes up by 20, so y and height are both 20.
  EXPECT_EQ(20, view.manager.Onscreen().y);
  EXPECT_EQ(20, view.manager.Onscreen().height);
  for (uint32_t i = 0; i < 4; ++i) {
    DViewBlock* leaf = nullptr;
    ASSERT_EQ(NO_ERROR, view.manager.OnscreenChildren()->GetBlockFromIndex(i, &leaf));
    EXPECT_EQ(flow.leafStarts[2 + i], leaf->GetStart()) << i;
  }
  // a limit of 0 measures without keeping anything
  TestViewBlockManager other(&flow);
  ASSERT_EQ(NO_ERROR, other.Init(0, flow.end, kWidth, kUnknownPosition, 0, &view.h.helpers, &view.h.canvas, nullptr,
                                 nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, other.CalculateDocHeight(&height, 0));
  EXPECT_EQ(32, height);
  EXPECT_EQ(4, flow.liveLeaves);
  // an edit above moves the kept children with the manager's range
  TestViewBlockManager moved(&flow);
  ASSERT_EQ(NO_ERROR, moved.Init(0, flow.end, kWidth, kUnknownPosition, 0, &view.h.helpers, &view.h.canvas, nullptr,
                                 nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, moved.CalculateDocHeight(&height, -10));
  ASSERT_EQ(NO_ERROR, moved.ShiftCharacterRange(6));
  ASSERT_EQ(NO_ERROR, moved.SetLocation(location, location));
  const int before = flow.createdLeaves;
  amount = -10;
  ASSERT_EQ(NO_ERROR, moved.ShiftBothWindowBorders(kBorderTop, &amount, -10));
  EXPECT_EQ(-10, amount);
  // The counter was read after measuring, so an unchanged value means that the 10 rows came from
  // the two kept leaves.
  EXPECT_EQ(before, flow.createdLeaves);
  ASSERT_EQ(2u, moved.OnscreenChildren()->GetCount());
  // The kept leaves must carry the moved range: leaf 4 started at 12 and now starts at 18.
  EXPECT_EQ(flow.leafStarts[4] + 6, moved.OnscreenChildren()->GetFront()->GetStart());
  EXPECT_EQ(flow.end + 6, moved.OnscreenChildren()->GetBack()->GetEnd());
}

class NoteIconWindow final : public IParentWindow {
 public:
  explicit NoteIconWindow(bool shown) : shown(shown) {}
  bool DoIDisplayNoteIcons() override { return shown; }

 private:
  bool shown;
};

// The leaves under a manager, through any nesting of managers.
void CollectLeaves(const DViewBlockManager& manager, std::vector<const TestLeafBlock*>* leaves) {
  const DViewBlockList* children = manager.OnscreenChildren();
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    ASSERT_EQ(NO_ERROR, children->GetBlockFromIndex(i, &child));
    // A manager is opened up and its children are visited in order, so the result runs from top to
    // bottom. Whatever is not a manager is taken for a TestLeafBlock, which holds for managers of
    // this test kind only.
    if (auto* group = dynamic_cast<const DViewBlockManager*>(child)) {
      CollectLeaves(*group, leaves);
    } else {
      leaves->push_back(static_cast<const TestLeafBlock*>(child));
    }
  }
}

TEST(ViewBlockManagerLayout, EveryLeafReadsTheParentWindowWhenItIsMade) {
  TestFlow flow = TestFlow::Uniform(60, 2, {5, 8});
  for (uint32_t groupSize : {0u, 3u}) {
    for (bool shown : {true, false}) {
      SCOPED_TRACE("groups of " + std::to_string(groupSize) + (shown ? ", icons shown" : ", icons hidden"));
      // The window is declared before the view because the manager and the leaves point to it
      // until they are destroyed.
      NoteIconWindow window(shown);
      View view(&flow, kHeight, groupSize);
      ASSERT_EQ(NO_ERROR, view.Open(flow.end, 0, 0, &window));
      EXPECT_EQ(&window, view.manager.GetParentWindow());
      // The scroll brings in leaves that did not exist after Open, so the check covers those made
      // at placement and those made later.
      int amount = kHeight - 1;
      ASSERT_EQ(NO_ERROR, view.manager.Scroll(kAxisVertical, &amount));
      std::vector<const TestLeafBlock*> leaves;
      CollectLeaves(view.manager, &leaves);
      // An empty list would let the loop below pass without checking a single leaf.
      ASSERT_GE(leaves.size(), 4u);
      for (const TestLeafBlock* leaf : leaves) {
        EXPECT_EQ(&window, leaf->GetParentWindow());
        EXPECT_EQ(shown, leaf->ShowsNoteIcons());
      }
    }
  }
}

}  // namespace layout_test
}  // namespace lanternarium
