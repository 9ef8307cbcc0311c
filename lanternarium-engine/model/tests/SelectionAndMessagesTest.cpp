/*
 * Checks the selection helpers and the messages that report changes to listeners. A message's type
 * selects its channel through PptMessageChannel, and DListenerManager passes the message to what
 * is registered there. Messages are reference counted: the creator holds one reference, a queue
 * that keeps the message adds another, and the payload is freed with the last one. The tests
 * therefore release each message they create or pop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/DMessageQueue.h"

namespace lanternarium {
namespace {

// Both ends share a slide and a block. A selection across blocks has to be changed afterwards, as
// the insertion point test does.
PptSelection Range(uint16_t slide, uint16_t block, uint32_t start, uint32_t end) {
  return PptSelection{{slide, block, start}, {slide, block, end}};
}

TEST(PptSelectionHelpers, InvalidValidEqualAndInsertionPoint) {
  PptSelection selection = Range(1, 2, 3, 4);
  EXPECT_TRUE(IsValidSelection(&selection));
  EXPECT_EQ(InvalidateSelection(&selection), &selection);
  EXPECT_FALSE(IsValidSelection(&selection));
  EXPECT_EQ(selection.start.slide, kInvalidSelectionIndex);
  EXPECT_EQ(selection.end.offset, kInvalidSelectionOffset);
  EXPECT_FALSE(IsValidSelection(nullptr));

  // One field holding the marker makes a selection invalid, whichever field it is.
  const PptSelection valid = Range(1, 2, 3, 4);
  // Fields 0 to 2 are in the start and 3 to 5 in the end, with the remainder choosing the member:
  // field 4 is the end's block.
  for (int field = 0; field < 6; ++field) {
    PptSelection one = valid;
    PptOffset& place = field < 3 ? one.start : one.end;
    if (field % 3 == 0) place.slide = kInvalidSelectionIndex;
    if (field % 3 == 1) place.block = kInvalidSelectionIndex;
    if (field % 3 == 2) place.offset = kInvalidSelectionOffset;
    EXPECT_FALSE(IsValidSelection(&one)) << field;
  }

  struct Case {
    PptSelection a;
    PptSelection b;
    bool equal;
  };
  const Case cases[] = {{Range(1, 2, 3, 4), Range(1, 2, 3, 4), true},
                        {Range(1, 2, 3, 4), Range(1, 2, 3, 5), false},
                        {Range(1, 2, 3, 4), Range(0, 2, 3, 4), false},
                        {Range(1, 2, 3, 4), Range(1, kNotesTextBlock, 3, 4), false}};
  for (const Case& c : cases) EXPECT_EQ(IsSelectionEqual(c.a, c.b), c.equal);

  EXPECT_TRUE(IsSelectionInsertionPoint(Range(1, 2, 7, 7)));
  EXPECT_FALSE(IsSelectionInsertionPoint(Range(1, 2, 7, 8)));
  // The offsets stay equal at 7, but they count within different blocks, so the selection is not
  // an insertion point.
  PptSelection blocks = Range(1, 2, 7, 7);
  blocks.end.block = 3;
  EXPECT_FALSE(IsSelectionInsertionPoint(blocks));
}

TEST(PowerPointMessages, TypesChannelsAndPayloads) {
  struct Case {
    uint32_t type;
    uint32_t channel;
  };
  // Types 0 and 7 belong to no channel and give 0.
  const Case cases[] = {{1, 2000}, {2, 2000}, {3, 2000}, {4, 2000}, {5, 2001},
                        {6, 2001}, {16, 2002}, {18, 2002}, {19, 2002}, {7, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(PptMessageChannel(c.type), c.channel) << c.type;

  auto* change = new DPowerPointDataChangeMessage();
  EXPECT_EQ(change->GetType(), 5u);
  EXPECT_EQ(change->value, 1u);
  EXPECT_EQ(change->info.range[0], kNoChangePosition);
  EXPECT_EQ(change->info.range[3], kNoChangePosition);
  // The notes block has its high bit set. A signed 16-bit field would sign-extend and fail this
  // comparison.
  change->block = kNotesTextBlock;
  EXPECT_EQ(change->block, 0x8000u);
  change->Release();

  auto* shift = new DPowerPointDataShiftMessage();
  EXPECT_EQ(shift->GetType(), 1u);
  shift->Release();
  auto* deleted = new DPowerPointSlideKeyMessage(kPptSlideDeleteMessage, 77);
  EXPECT_EQ(deleted->GetType(), 4u);
  deleted->Release();
  auto* cursor = new DCursorChangeMessage(true, PptOffset{1, 2, 3});
  EXPECT_EQ(cursor->GetType(), 18u);
  EXPECT_EQ(cursor->place.offset, 3u);
  cursor->Release();
}

TEST(PowerPointMessages, AKeptMessageSurvivesTheBroadcastAndTheOthersAreReleased) {
  DListenerManager manager;
  DMessageQueue queue;
  ASSERT_EQ(manager.RegisterListener(kPptSelectionChannel, &queue), NO_ERROR);

  // The reload message owns its slide's extended paragraph atoms (ASan reports a leak otherwise).
  auto* atoms = new DVector<PrvExtParaAtom>();
  ASSERT_EQ(atoms->AddItem(PrvExtParaAtom{100, 2}), NO_ERROR);
  auto* reload = new DPowerPointSlideReloadMessage(5, 6, atoms);
  // Nothing listens on the model channel, so the count stays at 1 and the release below is the
  // last one.
  ASSERT_EQ(manager.BroadcastMessage(kPptModelChannel, reload), NO_ERROR);
  EXPECT_EQ(reload->GetRefCount(), 1u);
  reload->Release();

  auto* selection = new DSelectionChangeMessage(Range(1, 0, 2, 9));
  ASSERT_EQ(manager.BroadcastMessage(PptMessageChannel(selection->GetType()), selection), NO_ERROR);
  // The second reference is the queue's. It keeps the message alive after the test drops its own.
  EXPECT_EQ(selection->GetRefCount(), 2u);
  selection->Release();
  ASSERT_EQ(queue.GetCount(), 1u);
  uint32_t channel = 0;
  IMessage* kept = nullptr;
  ASSERT_EQ(queue.PopFront(&channel, &kept), NO_ERROR);
  EXPECT_EQ(channel, kPptSelectionChannel);
  // The static_cast below is valid just for this message type, so the check has to stop the test
  // on a mismatch.
  ASSERT_EQ(kept->GetType(), static_cast<unsigned>(kPptSelectionChangeMessage));
  EXPECT_EQ(static_cast<DSelectionChangeMessage*>(kept)->range.end.offset, 9u);
  // Gives up the reference that came out of the queue with PopFront.
  kept->Release();
  // The queue is destroyed before the manager, being declared after it, so it must leave the
  // manager's list first.
  manager.UnregisterListener(kPptSelectionChannel, &queue);
}

}  // namespace
}  // namespace lanternarium
