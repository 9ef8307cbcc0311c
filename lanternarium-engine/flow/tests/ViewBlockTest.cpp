// The block base and the block list over test leaves: the edge cases as tables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lanternarium-engine/flow/DViewBlockList.h"
#include "lanternarium-engine/flow/ViewBlockMessages.h"
#include "lanternarium-engine/flow/tests/support/FlowHarness.h"
#include "lanternarium-engine/flow/tests/support/TestLeafBlock.h"

namespace lanternarium {
namespace {

using test::FlowHarness;
using test::TestFlow;
using test::TestLeafBlock;
using Location = DViewBlock::BlockLocation;

// The value fits a signed 32-bit number, so the casts below keep it unchanged and one constant
// serves for offsets, positions and indexes.
constexpr uint32_t kUnknown = 0x7FFF7FFF;

TEST(ViewBlock, InitRefusalsLeaveTheBlockAsItWas) {
  FlowHarness h(40, 30);
  ASSERT_EQ(NO_ERROR, h.initResult);
  TestFlow flow = TestFlow::Uniform(2, 2, {5});
  ViewHelpers empty;
  const struct {
    const char* name;
    uint32_t start, end;
    int width, height;
    ViewHelpers* helpers;
    bool canvas;
  } cases[] = {
      {"start equals end", 3, 3, 10, 5, &h.helpers, true},
      {"width 0", 0, 6, 0, 5, &h.helpers, true},
      {"height 0", 0, 6, 10, 0, &h.helpers, true},
      {"invalid helpers", 0, 6, 10, 5, &empty, true},
      {"no canvas manager", 0, 6, 10, 5, &h.helpers, false},
  };
  // The block is first set up with values that differ from those in the refused calls, [6, 12) and
  // width 30. A refusal that had already stored something would show in them.
  TestLeafBlock block(&flow);
  ASSERT_EQ(NO_ERROR, block.Init(6, 12, 30, kUnknown, 0, &h.helpers, &h.canvas, nullptr, nullptr, nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The qualified name runs the base's Init directly, whatever the leaf overrides, so it is the
    // base's own checks that refuse.
    EXPECT_EQ(ssViewErrInvalidParam, block.DViewBlock::Init(c.start, c.end, c.width, c.height, 0, c.helpers,
                                                           c.canvas ? &h.canvas : nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(6u, block.GetStart());
    EXPECT_EQ(12u, block.GetEnd());
    EXPECT_EQ(30, block.GetWidth());
  }
}

TEST(ViewBlock, BordersRangesAndSelectionHelpers) {
  FlowHarness h(40, 30);
  ASSERT_EQ(NO_ERROR, h.initResult);
  TestFlow flow = TestFlow::Uniform(2, 2, {5});
  TestLeafBlock block(&flow);
  ASSERT_EQ(NO_ERROR, block.Init(6, 12, 30, kUnknown, 0, &h.helpers, &h.canvas, nullptr, nullptr, nullptr));
  // The onscreen location has an unknown doc y and scroll offset and the offscreen one has known
  // values, so each call below shows both sides of the rule: known values move, unknown ones stay.
  Location on{0, 10, 30, 8, 0, static_cast<int32_t>(kUnknown), kUnknown, 0};
  Location off{0, 10, 30, 8, 0, 4, 9, 2};
  ASSERT_EQ(NO_ERROR, block.SetLocation(on, off));
  // Moving the top down by 3 takes the rows from the height, 10 to 13 and 8 to 5, so the bottom
  // stays at 18.
  block.UpdateBorder(kDrawWindowOnscreen, kBorderTop, 3);
  EXPECT_EQ(13, block.Onscreen().y);
  EXPECT_EQ(5, block.Onscreen().height);
  EXPECT_EQ(static_cast<int32_t>(kUnknown), block.Onscreen().docY);  // unknown doc y is kept
  block.UpdateBorder(kDrawWindowOffscreen, kBorderTop, -2);
  EXPECT_EQ(2, block.Offscreen().docY);
  block.UpdateBorder(kDrawWindowOffscreen, kBorderBottom, 4);
  // The top went up by 2 before, which made the height 10; the bottom adds 4 more.
  EXPECT_EQ(14, block.Offscreen().height);
  EXPECT_EQ(ssViewErrInvalidParam, block.UpdateAfterShift(kDrawWindowOnscreen, kAxisHorizontal, 1));
  // the unknown onscreen scroll offset stays, the known offscreen one moves
  ASSERT_EQ(NO_ERROR, block.ShiftCharacterRange(4));
  EXPECT_EQ(10u, block.GetStart());
  EXPECT_EQ(16u, block.GetEnd());
  EXPECT_EQ(kUnknown, block.Onscreen().scrollOffset);
  EXPECT_EQ(13u, block.Offscreen().scrollOffset);

  // Types 0 and 1 name an end outright and come back unchanged. Type 2 means the second end, so
  // the answer depends on its side: 0 for {9, 3}, where it is the smaller, and 1 for {3, 9}.
  const struct {
    uint32_t type, first, second, normalized;
  } ends[] = {{2, 9, 3, 0}, {2, 3, 9, 1}, {0, 9, 3, 0}, {1, 3, 9, 1}};
  for (const auto& e : ends) {
    EXPECT_EQ(e.normalized, DViewBlock::GetNormalizedSelectionEnd(e.type, PptCharOffsetSelection{e.first, e.second}));
  }
  PptCharOffsetSelection desired{};
  PptCharOffsetSelection made{9, 3};
  ASSERT_EQ(NO_ERROR, DViewBlock::GetDesiredSelection(&made, 2, true, &desired));
  EXPECT_EQ(3u, desired.first);
  EXPECT_EQ(ssViewErrInvalidParam, DViewBlock::GetDesiredSelection(nullptr, 2, true, &desired));
}

TEST(ViewBlock, PointsOutsideSendDragScrollsHorizontalFirst) {
  FlowHarness h(40, 30);
  ASSERT_EQ(NO_ERROR, h.initResult);
  TestFlow flow = TestFlow::Uniform(1, 2, {5});
  TestLeafBlock block(&flow);
  ASSERT_EQ(NO_ERROR, block.Init(0, 6, 30, kUnknown, 0, &h.helpers, &h.canvas, nullptr, nullptr, nullptr));
  // The block covers columns 5 to 24 and rows 10 to 17. The points at 25, 9 and 18 are the first
  // ones outside, so an edge off by one would fail here.
  const Location on{5, 10, 20, 8, 0, 0, 0, 0};
  ASSERT_EQ(NO_ERROR, block.SetLocation(on, on));
  const struct {
    DPoint point;
    bool drag;
    std::vector<std::pair<uint32_t, int>> messages;
  } cases[] = {
      {{2, 30}, true, {{kDragScrollLeft, 7}, {kDragScrollDown, 9}}},
      {{10, 12}, false, {}},
      {{25, 12}, true, {{kDragScrollRight, 7}}},
      {{10, 9}, true, {{kDragScrollUp, 9}}},
      {{10, 18}, true, {{kDragScrollDown, 9}}},
  };
  for (const auto& c : cases) {
    h.recorder.received.clear();
    EXPECT_EQ(c.drag, block.ShouldPointTriggerDragScroll(c.point));
    ASSERT_EQ(NO_ERROR, block.SendDragScrollMessages(c.point, 7, 9));
    // The whole list is compared, which fixes the order as well: for the point {2, 30} the left
    // message comes before the down one.
    EXPECT_EQ(c.messages, h.recorder.received);
  }
  // one line by default
  h.recorder.received.clear();
  // An unknown vertical amount is replaced by the line height, while a known one is sent as it is.
  ASSERT_EQ(NO_ERROR, block.SendDragScrollMessages(DPoint{10, 40}, 7, kUnknown));
  ASSERT_EQ(1u, h.recorder.received.size());
  EXPECT_EQ(h.canvas.Metrics().lineHeight, h.recorder.received[0].second);
  DPoint point{0, 100};
  ASSERT_EQ(NO_ERROR, DViewBlock::RestrictPointToViewBlock(&point, &block, nullptr));
  EXPECT_EQ(5, point.x);
  // The last row inside is 10 + 8 - 1 = 17, and not 18, which is already outside.
  EXPECT_EQ(17, point.y);
  EXPECT_EQ(ssViewErrInvalidParam, DViewBlock::RestrictPointToViewBlock(&point, nullptr, nullptr));
}

// The flow lives in this struct, so it has to be declared before any list in a test: the list
// destroys its blocks while the flow still exists.
struct Leaves {
  FlowHarness h{40, 30};
  TestFlow flow = TestFlow::Uniform(8, 1, {4});
  // The new block belongs to the caller until a list accepts it. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  TestLeafBlock* Make(uint32_t leaf, int height = 4) {
    auto* block = new TestLeafBlock(&flow);
    EXPECT_EQ(NO_ERROR, block->Init(leaf * 3, leaf * 3 + 3, 30, kUnknown, 0, &h.helpers, &h.canvas, nullptr, nullptr,
                                    nullptr));
    const Location on{0, 0, 30, height, 0, 0, leaf * 3, 0};
    block->SetLocation(on, on);
    return block;
  }
};

// Like realloc out of memory, this returns null and leaves the old storage untouched, so the list
// can go on using it.
void* FailingRealloc(void*, size_t) { return nullptr; }

TEST(ViewBlockList, EdgeCases) {
  Leaves l;
  DViewBlockList list;
  // growth from no storage gives one slot, then doubles
  ASSERT_EQ(NO_ERROR, list.Init(0));
  ASSERT_EQ(NO_ERROR, list.PushBack(l.Make(1)));
  EXPECT_EQ(1u, list.GetCapacity());
  ASSERT_EQ(NO_ERROR, list.PushFront(l.Make(0)));
  ASSERT_EQ(NO_ERROR, list.InsertBlock(2, l.Make(3)));  // at the count: appended
  ASSERT_EQ(NO_ERROR, list.InsertBlock(2, l.Make(2)));
  // The slots grew from 1 to 2 with the second block and to 4 with the third, so the fourth found
  // room. The list is now exactly full, which the growth failure below needs.
  EXPECT_EQ(4u, list.GetCapacity());
  for (uint32_t i = 0; i < 4; ++i) {
    DViewBlock* block = nullptr;
    ASSERT_EQ(NO_ERROR, list.GetBlockFromIndex(i, &block));
    EXPECT_EQ(i * 3, block->GetStart());
  }
  DViewBlock* found = nullptr;
  uint32_t index = 0;
  ASSERT_EQ(NO_ERROR, list.GetBlockFromCharOffset(6, &found, &index));  // the end of the second is the third
  EXPECT_EQ(2u, index);
  // The last block covers 9 to 11, so 12 is outside. A failed search also overwrites both outputs,
  // and no earlier result remains in them.
  EXPECT_EQ(ssViewErrBlockNotInList, list.GetBlockFromCharOffset(12, &found, &index));
  EXPECT_EQ(nullptr, found);
  EXPECT_EQ(kUnknown, index);
  EXPECT_EQ(ssViewErrBlockNotInList, list.GetBlockFromIndex(9, &found));
  TestLeafBlock* refused = l.Make(5);
  EXPECT_EQ(ssViewErrInvalidParam, list.InsertBlock(9, refused));
  // Four blocks are in the list and one was refused. Had the list deleted the refused one, the
  // delete below would be a second one.
  EXPECT_EQ(5, l.flow.liveLeaves);  // the refused one is still the caller's
  delete refused;
  // a growth failure keeps the storage
  list.SetReallocator(FailingRealloc);
  TestLeafBlock* extra = l.Make(4);
  EXPECT_EQ(ssViewErrMemoryError, list.PushBack(extra));
  EXPECT_EQ(4u, list.GetCount());
  EXPECT_EQ(4u, list.GetCapacity());
  EXPECT_EQ(9u, list.GetBack()->GetStart());
  delete extra;
  // The append below has to grow a full list, so the working reallocator must be back first.
  list.SetReallocator(realloc);
  // append and prepend move the blocks over
  DViewBlockList other;
  ASSERT_EQ(NO_ERROR, other.Init(1));
  ASSERT_EQ(NO_ERROR, other.PushBack(l.Make(6)));
  ASSERT_EQ(NO_ERROR, list.AppendList(&other));
  EXPECT_EQ(0u, other.GetCount());
  EXPECT_EQ(18u, list.GetBack()->GetStart());
  ASSERT_EQ(NO_ERROR, list.PopFront());
  ASSERT_EQ(NO_ERROR, list.PopBack());
  EXPECT_EQ(3u, list.GetFront()->GetStart());
  // Six blocks less the three deleted or popped would hide a wrong count, so the sum is worth
  // tracing: four in the list, one appended, two popped and destroyed.
  EXPECT_EQ(3, l.flow.liveLeaves);
  // a detached block is the caller's, alive; an empty list detaches nothing
  DViewBlock* detached = list.DetachBack();
  ASSERT_NE(nullptr, detached);
  EXPECT_EQ(9u, detached->GetStart());
  EXPECT_EQ(2u, list.GetCount());
  EXPECT_EQ(3, l.flow.liveLeaves);
  delete detached;
  // The append emptied this list, so it has nothing to hand out, and its former block is not
  // reachable through it.
  EXPECT_EQ(nullptr, other.DetachBack());
  // purge of zero-height blocks
  DViewBlockList zero;
  ASSERT_EQ(NO_ERROR, zero.Init(1));
  ASSERT_EQ(NO_ERROR, zero.PushBack(l.Make(0, 0)));
  ASSERT_EQ(NO_ERROR, zero.PushBack(l.Make(1, 4)));
  ASSERT_EQ(NO_ERROR, zero.PushBack(l.Make(2, 0)));
  // The blocks without height stand on both sides of the one that stays, so the purge has to cope
  // with a removal at the front and at the back.
  zero.Purge();
  EXPECT_EQ(1u, zero.GetCount());
  EXPECT_EQ(3u, zero.GetFront()->GetStart());
  ASSERT_EQ(NO_ERROR, zero.RemoveBlock(0));
  // The two calls refuse an empty list with different codes: popping finds no block, while
  // removing by index is given an index out of range.
  EXPECT_EQ(ssViewErrBlockNotInList, zero.PopBack());
  EXPECT_EQ(ssViewErrInvalidParam, zero.RemoveBlock(0));
}

}  // namespace
}  // namespace lanternarium
