/*
 * Checks the bookkeeping of DLineManager: which lines it holds, where they end, which are on
 * screen and what goes when it is full. A line's end is not what the caller stored in it but the
 * start of the line after it, or the manager's end offset for the last line, so the tests push
 * starts and read ends back. Most lines are ten characters long, which makes the line at index i
 * of a fresh manager start at 10 * i plus the first offset. Dropping lines at the front renumbers
 * the rest, and the onscreen indexes have to follow.
 */
#include <gtest/gtest.h>

#include "lanternarium-engine/lines/DLineManager.h"

namespace lanternarium {
namespace {

// The end stays 0 unless a test gives one, since PushBack takes the end offset as its own
// argument; index matters to InsertLine and SetLineInfo, which place the line by it.
DLineInfo Line(uint32_t start, int32_t height = 12, uint32_t index = 0, uint32_t end = 0) {
  DLineInfo info;
  info.start = start;
  info.height = height;
  info.index = index;
  info.end = end;
  return info;
}

// Fills a manager with n lines of ten characters each from `start`.
void PushLines(DLineManager& manager, uint32_t n, uint32_t start = 0) {
  // A failed ASSERT returns from this helper alone, so the calling test carries on with fewer
  // lines.
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_EQ(manager.PushBack(Line(start + 10 * i), start + 10 * (i + 1), false), NO_ERROR);
  }
}

TEST(LineManagerTest, NewManagerHasFifteenEntriesAndStartsAtPositionOne) {
  DLineManager manager;
  EXPECT_EQ(manager.Capacity(), 15u);
  EXPECT_EQ(manager.FrontPosition(), 1u);
  EXPECT_EQ(manager.BackPosition(), 1u);
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(manager.EndOffset(), kLineNone);
  EXPECT_EQ(manager.FirstOnscreenLine(), kLineNone);
  ASSERT_EQ(manager.Init(), NO_ERROR);
  // The first line goes into buffer position 1, the position that front and back share while the
  // manager is empty.
  ASSERT_EQ(manager.PushBack(Line(5), 9, false), NO_ERROR);
  DLineInfo info;
  ASSERT_EQ(manager.GetLineInfoFromBuffer(1, &info), NO_ERROR);
  EXPECT_EQ(info.start, 5u);
  EXPECT_EQ(info.end, 9u);
}

TEST(LineManagerTest, LinesEndWhereTheNextStartsAndTheLastAtTheEndOffset) {
  DLineManager manager;
  PushLines(manager, 3, 100);
  DLineInfo info;
  ASSERT_EQ(manager.GetLineInfo(0, &info), NO_ERROR);
  EXPECT_EQ(info.end, 110u);
  ASSERT_EQ(manager.GetNextLineInfo(&info), NO_ERROR);
  EXPECT_EQ(info.index, 1u);
  ASSERT_EQ(manager.GetNextLineInfo(&info), NO_ERROR);
  EXPECT_EQ(info.end, 130u);
  // The failed step must leave info at index 2, because the step back below starts from it and has
  // to land on index 1, start 110.
  EXPECT_EQ(manager.GetNextLineInfo(&info), ssViewErrIndexOutOfRange);
  ASSERT_EQ(manager.GetPrevLineInfo(&info), NO_ERROR);
  EXPECT_EQ(info.start, 110u);
  EXPECT_EQ(manager.GetLineInfo(3, &info), ssViewErrIndexOutOfRange);
  EXPECT_EQ(manager.GetLineInfo(kLineNone, &info), ssViewErrIndexOutOfRange);
  EXPECT_EQ(manager.GetLineInfo(0, nullptr), ssViewErrInvalidParam);
  EXPECT_EQ(manager.GetPrevLineInfo(nullptr), ssViewErrInvalidParam);
  ASSERT_EQ(manager.GetLineInfo(0, &info), NO_ERROR);
  EXPECT_EQ(manager.GetPrevLineInfo(&info), ssViewErrIndexOutOfRange);
}

TEST(LineManagerTest, PushBelowTheEndWithoutForceChangesNothing) {
  DLineManager manager;
  PushLines(manager, 2);
  // Offset 15 lies inside the second line, 10 to 20, so the push is ignored yet reports success;
  // the same holds for a front push that does not start before the first line.
  ASSERT_EQ(manager.PushBack(Line(15), 40, false), NO_ERROR);
  EXPECT_EQ(manager.Count(), 2u);
  EXPECT_EQ(manager.EndOffset(), 20u);
  ASSERT_EQ(manager.PushFront(Line(0)), NO_ERROR);
  EXPECT_EQ(manager.Count(), 2u);
}

TEST(LineManagerTest, FullManagerDropsFromTheFrontByThePivot) {
  struct Case {
    uint32_t firstOnscreen;
    uint32_t dropped;
  };
  // Half the lines above the first onscreen line; a quarter of all with none on screen; at least one.
  for (const Case& c : {Case{1000, 500}, Case{kLineNone, 625}, Case{0, 1}, Case{1, 1}}) {
    DLineManager manager;
    PushLines(manager, 2500);
    ASSERT_EQ(manager.Capacity(), 2500u);
    if (c.firstOnscreen != kLineNone) ASSERT_EQ(manager.SetOnscreenLines(c.firstOnscreen, c.firstOnscreen + 5), NO_ERROR);
    ASSERT_EQ(manager.PushBack(Line(25000), 25010, false), NO_ERROR);
    EXPECT_EQ(manager.Capacity(), 2500u);
    EXPECT_EQ(manager.Count(), 2500u - c.dropped + 1) << c.firstOnscreen;
    DLineInfo first;
    ASSERT_EQ(manager.GetLineInfo(0, &first), NO_ERROR);
    EXPECT_EQ(first.start, 10 * c.dropped);
    if (c.firstOnscreen != kLineNone && c.firstOnscreen >= c.dropped) {
      EXPECT_EQ(manager.FirstOnscreenLine(), c.firstOnscreen - c.dropped);
    } else {
      EXPECT_EQ(manager.FirstOnscreenLine(), kLineNone);
    }
  }
}

TEST(LineManagerTest, PopsPastTheFirstOnscreenLineClearBothIndexes) {
  DLineManager manager;
  PushLines(manager, 10);
  ASSERT_EQ(manager.SetOnscreenLines(3, 6), NO_ERROR);
  manager.PopFront(2);
  EXPECT_EQ(manager.FirstOnscreenLine(), 1u);
  EXPECT_EQ(manager.LastOnscreenLine(), 4u);
  manager.PopFront(2);
  EXPECT_EQ(manager.FirstOnscreenLine(), kLineNone);
  EXPECT_EQ(manager.LastOnscreenLine(), kLineNone);

  ASSERT_EQ(manager.SetOnscreenLines(1, 2), NO_ERROR);
  // Six lines are left, from 40 to 100. With kLineNone as the new end, the manager ends where the
  // first dropped line started, at 50.
  manager.PopBack(5, kLineNone);
  EXPECT_EQ(manager.Count(), 1u);
  EXPECT_EQ(manager.FirstOnscreenLine(), kLineNone);
  EXPECT_EQ(manager.LastOnscreenLine(), kLineNone);
  EXPECT_EQ(manager.EndOffset(), 50u);
}

TEST(LineManagerTest, PopBackKeepsTheLastOnscreenIndexBelowTheCount) {
  DLineManager manager;
  PushLines(manager, 10);
  ASSERT_EQ(manager.SetOnscreenLines(2, 8), NO_ERROR);
  // An explicit end wins over the start of the first dropped line, 60. The last onscreen index
  // falls from 8 to 5, so the screen covers offsets 20 to 76.
  manager.PopBack(4, 77);
  EXPECT_EQ(manager.Count(), 6u);
  EXPECT_EQ(manager.EndOffset(), 77u);
  EXPECT_EQ(manager.FirstOnscreenLine(), 2u);
  EXPECT_EQ(manager.LastOnscreenLine(), 5u);
  EXPECT_TRUE(manager.IsCharacterOnScreen(76));
  EXPECT_FALSE(manager.IsCharacterOnScreen(77));
  EXPECT_FALSE(manager.IsCharacterOnScreen(19));
}

TEST(LineManagerTest, LineOfCharacter) {
  DLineManager manager;
  EXPECT_EQ(manager.GetLineIdxOfChar(0), kLineNone);
  PushLines(manager, 7, 30);
  // The end offset belongs to no line: seven lines from 30 cover 30 to 99.
  EXPECT_EQ(manager.GetLineIdxOfChar(100), kLineNone);
  EXPECT_EQ(manager.GetLineIdxOfChar(90), 6u);
  EXPECT_EQ(manager.GetLineIdxOfChar(99), 6u);
  EXPECT_EQ(manager.GetLineIdxOfChar(29), kLineNone);
  for (uint32_t offset = 30; offset < 90; ++offset) EXPECT_EQ(manager.GetLineIdxOfChar(offset), (offset - 30) / 10);
}

TEST(LineManagerTest, MergingThreeThousandLinesKeepsTheLastTwelveHundredFifty) {
  DLineManager before;
  // The manager fills up on the way: the 2501st push drops 625 lines, which leaves 2375 at the
  // end, still more than the merge takes.
  PushLines(before, 3000);
  DLineManager manager;
  PushLines(manager, 4, 30000);
  ASSERT_EQ(manager.SetOnscreenLines(1, 2), NO_ERROR);
  ASSERT_EQ(manager.MergeLinesFront(&before), NO_ERROR);
  EXPECT_EQ(manager.Count(), 1254u);
  EXPECT_EQ(manager.FirstOnscreenLine(), 1251u);
  DLineInfo info;
  ASSERT_EQ(manager.GetLineInfo(0, &info), NO_ERROR);
  EXPECT_EQ(info.start, 10u * 1750);
  ASSERT_EQ(manager.GetLineInfo(1249, &info), NO_ERROR);
  EXPECT_EQ(info.end, 30000u);
  EXPECT_EQ(manager.EndOffset(), 30040u);
}

TEST(LineManagerTest, MergingIntoAnEmptyManagerTakesTheOthersEnd) {
  DLineManager before;
  PushLines(before, 20, 5);
  DLineManager manager;
  ASSERT_EQ(manager.MergeLinesFront(&before), NO_ERROR);
  EXPECT_EQ(manager.Count(), 20u);
  EXPECT_EQ(manager.EndOffset(), 205u);
  EXPECT_EQ(manager.GetLineIdxOfChar(204), 19u);
  // A manager cannot be merged into itself, and null is refused the same way.
  EXPECT_EQ(manager.MergeLinesFront(&manager), ssViewErrInvalidParam);
  EXPECT_EQ(manager.MergeLinesFront(nullptr), ssViewErrInvalidParam);
}

TEST(LineManagerTest, InsertSetAndAdjust) {
  DLineManager manager;
  PushLines(manager, 3);
  // The starts become 0, 10, 15, 20: the new line cuts the one before it short at 15 and ends at
  // 20 itself.
  ASSERT_EQ(manager.InsertLine(Line(15, 20, 2)), NO_ERROR);
  ASSERT_EQ(manager.Count(), 4u);
  DLineInfo info;
  ASSERT_EQ(manager.GetLineInfo(1, &info), NO_ERROR);
  EXPECT_EQ(info.end, 15u);
  ASSERT_EQ(manager.GetLineInfo(2, &info), NO_ERROR);
  EXPECT_EQ(info.height, 20);
  EXPECT_EQ(info.end, 20u);
  ASSERT_EQ(manager.SetLineInfo(Line(20, 14, 3, 33)), NO_ERROR);
  EXPECT_EQ(manager.EndOffset(), 33u);
  // An index equal to the count appends a line, while 9 lies beyond that and is refused.
  ASSERT_EQ(manager.SetLineInfo(Line(33, 14, 4, 40)), NO_ERROR);
  EXPECT_EQ(manager.Count(), 5u);
  EXPECT_EQ(manager.SetLineInfo(Line(33, 14, 9, 40)), ssViewErrIndexOutOfRange);
  manager.AdjustCharIndexForLinesBelow(2, -3);
  ASSERT_EQ(manager.GetLineInfo(2, &info), NO_ERROR);
  EXPECT_EQ(info.start, 12u);
  EXPECT_EQ(manager.EndOffset(), 37u);
}

}  // namespace
}  // namespace lanternarium
