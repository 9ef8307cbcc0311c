// The manager's selection display, highlight regions, pointer routing, caret movement and edits over
// test leaves of 2 rows (5 and 8 pixels, 3 characters each) in a 60-pixel window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "lanternarium-engine/flow/tests/support/FlowHarness.h"
#include "lanternarium-engine/host/DAppState.h"
#include "lanternarium-engine/flow/tests/support/TestViewBlockManager.h"

namespace lanternarium {
namespace selection_test {

using test::FlowHarness;
using test::TestFlow;
using test::TestViewBlockManager;

constexpr int kWidth = 24;
constexpr int kHeight = 60;

// The flow comes first and the manager last, so the manager and its leaves are destroyed before
// the flow they count in. Leaf n covers the characters from 6n to 6n + 5 and the 13 pixels from
// 13n, which gives the numbers in the tests below.
struct View {
  View() : flow(TestFlow::Uniform(200, 2, {5, 8})), h(kWidth, kHeight), manager(&flow) {}
  // The height may differ from the harness's, so that a test can place a manager of height 0 in
  // windows of normal size.
  BrmResult Open(int height = kHeight) {
    BrmResult result = manager.Init(0, flow.end, kWidth, kUnknownPosition, 0, &h.helpers, &h.canvas, nullptr, nullptr,
                                    nullptr);
    if (result == NO_ERROR) result = manager.PlaceRoot(kWidth, height, 0, 0);
    return result;
  }
  std::pair<uint32_t, int> ScrollLocation() {
    uint32_t offset = 0;
    int pixel = 0;
    manager.GetVerticalScrollLocation(&offset, &pixel);
    return {offset, pixel};
  }
  TestFlow flow;
  FlowHarness h;
  TestViewBlockManager manager;
};

using Params = DViewBlock::ShowSelectionParams;

// Type 0 takes the smaller end, type 1 the larger and type 2 the second, wherever it lies. A
// larger end comes back less one, because the character at the end is no longer selected: {3, 9}
// gives 8. A caret stays at 5.
TEST(ViewBlockManagerSelection, ImportantOffsets) {
  const struct {
    PptCharOffsetSelection selection;
    uint32_t endType, important;
  } cases[] = {{{5, 5}, 1, 5}, {{3, 9}, 2, 8}, {{3, 9}, 0, 3}, {{9, 3}, 2, 3}, {{9, 3}, 1, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.important, DViewBlockManager::GetImportantSelectionOffset(c.selection, Params{c.endType, 0}))
        << c.selection.first << "," << c.selection.second << " type " << c.endType;
  }
}

TEST(ViewBlockManagerSelection, ShowingScrollsOrJumps) {
  View view;
  ASSERT_EQ(NO_ERROR, view.h.initResult);
  ASSERT_EQ(NO_ERROR, view.Open());
  // a selection over two onscreen children is visible as a whole: nothing moves
  view.manager.selection = {2, 10};
  DViewBlock::SelectionVisibility visibility = DViewBlock::kSelectionNotVisible;
  // Offsets 2 and 10 lie in leaves 0 and 1, so no single child can answer for the whole selection
  // and the manager has to combine what they say.
  ASSERT_EQ(NO_ERROR, view.manager.DetermineSelectionVisibility(view.manager.selection, Params{1, 1}, kWidth, kHeight,
                                                                &visibility));
  EXPECT_EQ(DViewBlock::kSelectionVisible, visibility);
  const std::vector<uint32_t> before = view.h.Pixels(kDrawWindowOnscreen);
  ASSERT_EQ(NO_ERROR, view.manager.ShowSelection(Params{1, 1}));
  EXPECT_EQ(before, view.h.Pixels(kDrawWindowOnscreen));
  EXPECT_EQ(std::make_pair(0u, 0), view.ScrollLocation());
  // The cases run one after another, each from where the last one ended. Offset 38 is in the row
  // at pixels 78 to 82, so the top goes to 83 - 60 = 23, which is 5 pixels into the row starting
  // at 9. Offset 880 scrolls up only because the case before it stopped at 900.
  const struct {
    const char* name;
    uint32_t offset;
    std::pair<uint32_t, int> location;
  } cases[] = {
      {"just below: scrolls its bottom into view", 38, {9, 5}},
      {"far below: jumps", 900, {900, 0}},
      {"just above: scrolls its top into view", 880, {879, 0}},
      {"far above: jumps", 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.manager.selection = {c.offset, c.offset};
    const int created = view.flow.createdLeaves;
    ASSERT_EQ(NO_ERROR, view.manager.ShowSelection(Params{0, 0}));
    // measured within the budget of one window, then drawn: nothing more is laid out
    EXPECT_LE(view.flow.createdLeaves - created, 2 * (kHeight / 13 + 3));
    EXPECT_EQ(c.location, view.ScrollLocation());
    EXPECT_EQ(kHeight, view.manager.Onscreen().height);
    // Five or six leaves can touch 60 rows, so measuring must not leave leaves alive beyond those
    // shown.
    EXPECT_LE(view.flow.liveLeaves, kHeight / 13 + 2);
  }
  // The refusal comes from the second value, 7; the first is the same 0 that the cases above use.
  EXPECT_EQ(ssViewErrInvalidParam, view.manager.ShowSelection(Params{0, 7}));
}

TEST(ViewBlockManagerSelection, ShowingNearbyMakesEachNewLeafOnce) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open());
  const DViewBlockList* leaves = view.manager.OnscreenChildren();
  // Each target is near enough to scroll to, and each one needs at least one leaf not yet shown.
  // The first moves the top to 23 and brings in leaves 5 and 6.
  const struct {
    const char* name;
    uint32_t offset;
  } cases[] = {{"below", 38}, {"below again", 50}, {"above", 15}, {"above again", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t firstBefore = leaves->GetFront()->GetStart();
    const uint32_t endBefore = leaves->GetBack()->GetEnd();
    view.manager.selection = {c.offset, c.offset};
    const int created = view.flow.createdLeaves;
    ASSERT_EQ(NO_ERROR, view.manager.ShowSelection(Params{0, 0}));
    int shownNew = 0;
    for (uint32_t i = 0; i < leaves->GetCount(); ++i) {
      DViewBlock* leaf = nullptr;
      ASSERT_EQ(NO_ERROR, leaves->GetBlockFromIndex(i, &leaf));
      // A leaf counts as new when it lies wholly outside the span shown before, on either side, so
      // the same test serves both directions.
      if (leaf->GetEnd() <= firstBefore || leaf->GetStart() >= endBefore) ++shownNew;
    }
    EXPECT_GT(shownNew, 0);
    // Leaves measured while looking for the selection must be the ones then shown. Making them
    // again for drawing would raise the counter above the number shown.
    EXPECT_EQ(shownNew, view.flow.createdLeaves - created);
    DViewBlock* holder = nullptr;
    EXPECT_EQ(NO_ERROR, leaves->GetBlockFromCharOffset(c.offset, &holder, nullptr));
    EXPECT_LE(view.flow.liveLeaves, kHeight / 13 + 2);
  }
  // the pixels are those of a fresh placement at the same scroll location
  const std::pair<uint32_t, int> location = view.ScrollLocation();
  // The second manager draws into a harness of its own, so its picture cannot cover the one it is
  // compared with.
  FlowHarness fresh(kWidth, kHeight);
  ASSERT_EQ(NO_ERROR, fresh.initResult);
  TestViewBlockManager placed(&view.flow);
  ASSERT_EQ(NO_ERROR, placed.Init(0, view.flow.end, kWidth, kUnknownPosition, 0, &fresh.helpers, &fresh.canvas,
                                  nullptr, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, placed.PlaceRoot(kWidth, kHeight, location.first, location.second));
  for (DrawWindowType window : {kDrawWindowOnscreen, kDrawWindowOffscreen}) {
    EXPECT_EQ(fresh.Pixels(window), view.h.Pixels(window)) << "window " << window;
  }
}

TEST(ViewBlockManagerSelection, HighlightRegionsWidenToTheRunningExtents) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open());
  const int margin = view.h.canvas.Metrics().textMargin;
  // The array is passed by its address and may be replaced in the call, and it is released with
  // free at the end, so it has to begin as a malloc block.
  DRect* rects = static_cast<DRect*>(malloc(sizeof(DRect)));
  rects[0] = DRect{10, 0, 2, 13};
  uint32_t count = 1;
  int left = 10, right = 12;
  // leaf 0 holds the start, leaves 1 to 4 lie inside, the end is off the screen
  ASSERT_EQ(NO_ERROR,
            view.manager.GetRegionForCharacterRange(PptCharOffsetSelection{5, 40}, &rects, &count, &left, &right));
  // The running extents start at 10 and 12 and may only widen: the smaller left and the larger
  // right win over what the leaves report.
  EXPECT_EQ(std::min(10, margin), left);
  EXPECT_EQ(std::max(12, kWidth - 2 * margin), right);
  ASSERT_GE(count, 1u);
  int bottom = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The rectangle that was there before the call has to be widened as well, so the loop starts
    // at 0 and not at the first added one.
    EXPECT_EQ(left, rects[i].x);
    EXPECT_EQ(right - left, rects[i].width);
    bottom = std::max(bottom, rects[i].y + rects[i].height);
  }
  EXPECT_EQ(0, rects[0].y);
  // The range ends at 40 but the last leaf shown ends at 30, so the highlight runs down to the
  // bottom of the window.
  EXPECT_EQ(kHeight, bottom);
  free(rects);
}

TEST(ViewBlockManagerSelection, PointerAndCaretGoToTheRightChild) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open());
  bool handled = false;
  ASSERT_EQ(NO_ERROR, view.manager.MouseDown(0, 1, 0, DPoint{5, 30}, &handled));
  EXPECT_TRUE(handled);
  // Row 30 is in leaf 2, which takes rows 26 to 38 and starts at character 12. The leaf receives
  // the y of the window, not one counted from its own top.
  EXPECT_EQ((std::vector<std::string>{"MouseDown 12", "MouseDownY 30"}), view.flow.calls);
  view.flow.calls.clear();
  // another button: nothing happens, handled
  ASSERT_EQ(NO_ERROR, view.manager.MouseUp(2, 1, 0, DPoint{5, 30}, &handled));
  EXPECT_TRUE(handled);
  ASSERT_EQ(NO_ERROR, view.manager.MouseDown(2, 1, 0, DPoint{5, 30}, &handled));
  EXPECT_FALSE(handled);
  EXPECT_TRUE(view.flow.calls.empty());
  // at the end of the last child the caret does not move down
  view.manager.selection = {view.flow.end, view.flow.end};
  // The flag starts as true, so the false checked below can only come from the call.
  bool moved = true;
  ASSERT_EQ(NO_ERROR, view.manager.MoveInsertionPoint(1, 0, &moved));
  EXPECT_FALSE(moved);
  EXPECT_TRUE(view.flow.calls.empty());
  // moving up from there asks the child holding the last character, made for the purpose
  const int live = view.flow.liveLeaves;
  ASSERT_EQ(NO_ERROR, view.manager.MoveInsertionPoint(0, 0, &moved));
  ASSERT_FALSE(view.flow.calls.empty());
  // The caret at the end, 1200, belongs to no leaf, so the one with the last character is asked:
  // 199 * 6 = 1194. It is far from the screen and has to be made for this call.
  EXPECT_EQ("Move 1194", view.flow.calls.front());
  // The leaf made for the question is gone again, so caret moves do not pile up leaves.
  EXPECT_EQ(live, view.flow.liveLeaves);
}

TEST(ViewBlockManagerSelection, APressOnAnEmptyManagerUsesATemporaryChild) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open(0));
  // Without height there is nothing to fill, so no child exists that could take the press.
  EXPECT_EQ(0, view.flow.liveLeaves);
  bool handled = false;
  ASSERT_EQ(NO_ERROR, view.manager.MouseDown(0, 1, 0, DPoint{5, 0}, &handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ("MouseDown 0", view.flow.calls.front());
  EXPECT_EQ(0, view.flow.liveLeaves);  // destroyed again
}

TEST(ViewBlockManagerSelection, EditsMoveTheRangesArithmetically) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open());
  ASSERT_EQ(NO_ERROR, view.manager.JumpVertically(900, 0));
  FlatDataChange change;
  change.oldStart = 10;  // before the first onscreen child
  change.delta = 4;
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterDataChange(change));
  const DViewBlockList* children = view.manager.OnscreenChildren();
  ASSERT_GT(children->GetCount(), 1u);
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    DViewBlock* child = nullptr;
    ASSERT_EQ(NO_ERROR, children->GetBlockFromIndex(i, &child));
    // The edit lies before all onscreen children, so they keep their content and only their ranges
    // move: the first goes from 900 to 904, and the others follow 6 apart.
    EXPECT_EQ(904u + 6 * i, child->GetStart());
  }
  EXPECT_EQ(view.flow.end + 4, view.manager.GetEnd());
  EXPECT_EQ(904u, view.ScrollLocation().first);
  // an edit inside the second child moves only those after it and tells that child
  DViewBlock* second = nullptr;
  children->GetBlockFromIndex(1, &second);
  // The second child now covers 910 to 916, so 911 is strictly inside it. An edit at 910 itself
  // would raise the question of which neighbour it belongs to.
  change.oldStart = second->GetStart() + 1;
  change.delta = -2;
  view.flow.calls.clear();
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterDataChange(change));
  DViewBlock* first = nullptr;
  DViewBlock* third = nullptr;
  children->GetBlockFromIndex(0, &first);
  children->GetBlockFromIndex(2, &third);
  EXPECT_EQ(904u, first->GetStart());
  EXPECT_EQ(910u, second->GetStart());
  // The third child was at 916 and moves back by the 2 removed characters, while the second keeps
  // its start because the edit lies behind it.
  EXPECT_EQ(914u, third->GetStart());
  // The call list shows that only the child with the edit was told; its neighbours were moved
  // without a message.
  EXPECT_EQ((std::vector<std::string>{"DataChange -2"}), view.flow.calls);
}

TEST(ViewBlockManagerSelection, SelectionCursorAndDragReachTheChildrenConcerned) {
  View view;
  ASSERT_EQ(NO_ERROR, view.Open());
  // [4, 14) touches the first three leaves, each told its own part
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterSelectionChange(4, 14));
  EXPECT_EQ((std::vector<std::string>{"Selection 4", "SelectionEnd 6", "Selection 6", "SelectionEnd 12", "Selection 12",
                                      "SelectionEnd 14"}),
            view.flow.calls);
  view.flow.calls.clear();
  // Offset 13 is in leaf 2, which covers 12 to 17. The list is checked after both calls, so a
  // message caused by 900 would show as an extra entry.
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterCursorChange(13));
  ASSERT_EQ(NO_ERROR, view.manager.UpdateAfterCursorChange(900));  // not onscreen: nobody
  EXPECT_EQ((std::vector<std::string>{"Cursor 13"}), view.flow.calls);
  view.flow.calls.clear();
  // a drag goes to the child holding the selection's start, clamped to it within the manager
  DAppState state;
  view.h.helpers.appState = &state;
  // Offset 7 is in leaf 1, which takes rows 13 to 25. The drag at row 50 is over another leaf, yet
  // it goes to this one with y cut to its last row, 25.
  view.manager.selection = {7, 7};
  bool handled = false;
  ASSERT_EQ(NO_ERROR, view.manager.MouseMove(0, 1, 0, DPoint{5, 50}, &handled));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(view.flow.calls.empty());  // character-select mode: nothing to do
  state.SetAppEditMode(DAppStateBase::kEditModeNormal);
  ASSERT_EQ(NO_ERROR, view.manager.MouseMove(0, 1, 0, DPoint{5, 50}, &handled));
  EXPECT_EQ((std::vector<std::string>{"MouseMove 25"}), view.flow.calls);
  view.flow.calls.clear();
  // Row 90 is below the manager's 60 rows, so it is passed on uncut and the leaf can tell that the
  // pointer has left the manager.
  ASSERT_EQ(NO_ERROR, view.manager.MouseMove(0, 1, 0, DPoint{5, 90}, &handled));  // below the manager: kept
  EXPECT_EQ((std::vector<std::string>{"MouseMove 90"}), view.flow.calls);
  // The state is destroyed before the view, so the helpers must let go of it first.
  view.h.helpers.appState = nullptr;
}

}  // namespace selection_test
}  // namespace lanternarium
