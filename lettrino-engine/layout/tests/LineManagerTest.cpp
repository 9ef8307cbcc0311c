/*
 * Exercises DLineManager in two ways: small worked tables with known results, and random edits run
 * in step with ReferenceLines, a linear model that serves as the expected answer. Contents reads
 * the manager back by index into a vector of Line, so both sides can be compared with one equality
 * check. Tests set the character count before adding lines, because the last line's end comes from
 * that count. Edits report the change in total height, which the tests check along with the
 * resulting lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lettrino-engine/layout/DLineManager.h"
#include "platform/core/VFile.h"

namespace lettrino {
namespace {

// No end is kept: a line runs to the start of the next one, and the last line runs to the
// character count.
struct Line {
  uint32_t start;
  int32_t height;
  bool operator==(const Line& o) const { return start == o.start && height == o.height; }
};

// The plain reference: a sorted vector of (start, height) and the character count.
struct ReferenceLines {
  std::vector<Line> lines;
  uint32_t chars = 0;

  // Finds the last line starting at or before the offset: with starts 0, 10 and 20, offset 9 gives
  // 0 and offset 10 gives 1. It also returns 0 when the list is empty or the offset precedes the
  // first line, so callers must tell those cases apart themselves.
  size_t Holder(uint32_t offset) const {
    size_t i = 0;
    while (i + 1 < lines.size() && lines[i + 1].start <= offset) ++i;
    return i;
  }
  // Returns the new height minus the heights it displaces, whether by replacement at the same
  // start or by removal of later lines that start before end.
  int32_t Add(uint32_t start, uint32_t end, int32_t height) {
    auto at = std::lower_bound(lines.begin(), lines.end(), start, [](const Line& l, uint32_t s) { return l.start < s; });
    int64_t change = height;
    if (at != lines.end() && at->start == start) {
      change -= at->height;
      at->height = height;
    } else {
      // Inserting can reallocate the vector, so the iterator is taken again before the loop below
      // steps on from it.
      at = lines.insert(at, Line{start, height});
    }
    auto next = at + 1;
    // The comparison is strict, so a line starting exactly at end survives.
    while (next != lines.end() && next->start < end) {
      change -= next->height;
      next = lines.erase(next);
    }
    return static_cast<int32_t>(change);
  }
  // Lines after the one holding the offset shift by delta, and those pushed back onto or before
  // the limit disappear, taking their height out of the returned sum.
  int32_t Delta(uint32_t offset, int32_t delta) {
    int64_t change = 0;
    if (!lines.empty()) {
      const bool before = lines[0].start > offset;
      size_t next = before ? 0 : Holder(offset) + 1;
      // A moved line must land above this value to survive. When a line already holds the offset,
      // landing on the offset would duplicate or precede it; when none does, landing exactly there
      // is allowed. The signed 64-bit type lets offset 0 give -1 instead of wrapping.
      const int64_t floor = before ? int64_t{offset} - 1 : int64_t{offset};
      // Starts ascend and shift equally, so the first survivor ends the search. With starts 0, 10,
      // 20, offset 5 and delta -20, the limit is 5 and the results -10 and 0 both go.
      while (next < lines.size() && int64_t{lines[next].start} + delta <= floor) {
        change -= lines[next].height;
        lines.erase(lines.begin() + static_cast<long>(next));
      }
      for (size_t i = next; i < lines.size(); ++i) lines[i].start = static_cast<uint32_t>(int64_t{lines[i].start} + delta);
    }
    chars = static_cast<uint32_t>(int64_t{chars} + delta);
    // The loop above never removes the holding line, so an emptied text needs this extra step to
    // drop it.
    if (chars == 0 && !lines.empty()) {
      change -= lines[0].height;
      lines.erase(lines.begin());
    }
    return static_cast<int32_t>(change);
  }
  int64_t Total() const {
    int64_t total = 0;
    for (const Line& l : lines) total += l.height;
    return total;
  }
};

std::vector<Line> Contents(DLineManager& manager) {
  std::vector<Line> out;
  for (uint32_t i = 0; i < manager.GetNumLines(); ++i) {
    DLineInfo info;
    // The non-fatal check is needed here because the fatal gtest form can't be used in a function
    // that returns a value.
    EXPECT_EQ(NO_ERROR, manager.GetLineInfoByIdx(i, &info));
    out.push_back(Line{info.start, info.height});
  }
  return out;
}

TEST(LineManagerTest, LookUpsByOffsetAndIndex) {
  DLineManager lines;
  DLineInfo info;
  // A marker value, showing that a failed look-up leaves the index untouched.
  uint32_t index = 99;
  EXPECT_EQ(generalErrIndexOutOfRange, lines.GetLineInfo(0, &info, &index));
  EXPECT_EQ(99u, index);
  lines.SetNumChars(30);
  EXPECT_EQ(NO_ERROR, lines.AddLineHeight(0, 10, 12, nullptr));
  EXPECT_EQ(NO_ERROR, lines.AddLineHeight(10, 20, 13, nullptr));
  EXPECT_EQ(NO_ERROR, lines.AddLineHeight(20, 30, 14, nullptr));
  // Offsets 9 and 10 straddle a boundary, and 500 lies past the count yet still resolves to the
  // last line. The closing rows go back to lower offsets after that.
  struct Case {
    uint32_t offset, start, end, index;
    int32_t height;
  } cases[] = {
      {0, 0, 10, 0, 12}, {9, 0, 10, 0, 12},  {10, 10, 20, 1, 13}, {25, 20, 30, 2, 14},
      {29, 20, 30, 2, 14}, {500, 20, 30, 2, 14}, {3, 0, 10, 0, 12}, {20, 20, 30, 2, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(NO_ERROR, lines.GetLineInfo(c.offset, &info, &index));
    EXPECT_EQ(c.start, info.start);
    EXPECT_EQ(c.end, info.end);  // the last line ends at the character count
    EXPECT_EQ(c.height, info.height);
    EXPECT_EQ(c.index, index);
  }
  EXPECT_EQ(generalErrInvalidParameter, lines.GetLineInfoByIdx(0, nullptr));
  EXPECT_EQ(generalErrIndexOutOfRange, lines.GetLineInfoByIdx(3, &info));
}

TEST(LineManagerTest, ReplacementsAndChanges) {
  DLineManager lines;
  lines.SetNumChars(40);
  int32_t change = 0;
  for (uint32_t s : {0u, 10u, 20u, 30u}) ASSERT_EQ(NO_ERROR, lines.AddLineHeight(s, s + 10, 10, &change));
  // Same start: only the height changes.
  EXPECT_EQ(NO_ERROR, lines.AddLineHeight(10, 20, 16, &change));
  EXPECT_EQ(6, change);
  // A wider line swallows the lines starting inside it.
  EXPECT_EQ(NO_ERROR, lines.AddLineHeight(10, 35, 20, &change));
  // The line at 10 already has height 16 by now, and the lines at 20 and 30 start before 35,
  // giving -16.
  EXPECT_EQ(20 - 16 - 10 - 10, change);
  EXPECT_EQ((std::vector<Line>{{0, 10}, {10, 20}}), Contents(lines));
  // By index.
  EXPECT_EQ(generalErrInvalidParameter, lines.SetLineInfoByIdx(0, 0, 10, 5, nullptr));
  // Unlike the look-up's index, the change is reset to 0 on this failure, which the marker 77
  // makes visible.
  change = 77;
  EXPECT_EQ(generalErrIndexOutOfRange, lines.SetLineInfoByIdx(2, 0, 10, 5, &change));
  EXPECT_EQ(0, change);
  // The index selects the line and the start of 999 has no effect: the line stays at 0, while end
  // 40 swallows the one at 10.
  EXPECT_EQ(NO_ERROR, lines.SetLineInfoByIdx(0, 999, 40, 7, &change));
  EXPECT_EQ(7 - 10 - 20, change);
  EXPECT_EQ((std::vector<Line>{{0, 7}}), Contents(lines));
}

TEST(LineManagerTest, Deltas) {
  // Each row starts from heights 1, 2 and 4, so the change identifies what went: -6 means the
  // second and third. Deleting 10 at offset 10 moves the line at 20 onto 10, where the existing
  // line wins.
  struct Case {
    const char* name;
    uint32_t offset;
    int32_t delta;
    BrmResult result;
    int32_t change;
    std::vector<Line> after;
    uint32_t chars;
  } cases[] = {
      {"insert inside a line", 5, 3, NO_ERROR, 0, {{0, 1}, {13, 2}, {23, 4}}, 33},
      {"insert at a line start", 10, 3, NO_ERROR, 0, {{0, 1}, {10, 2}, {23, 4}}, 33},
      {"delete a whole line", 10, -10, NO_ERROR, -4, {{0, 1}, {10, 2}}, 20},
      {"delete across lines", 5, -20, NO_ERROR, -6, {{0, 1}}, 10},
      {"delete everything", 0, -30, NO_ERROR, -7, {}, 0},
      {"offset beyond the count", 31, 1, generalErrIndexOutOfRange, 0, {{0, 1}, {10, 2}, {20, 4}}, 30},
      {"deletion past the end", 25, -6, generalErrIndexOutOfRange, 0, {{0, 1}, {10, 2}, {20, 4}}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DLineManager lines;
    lines.SetNumChars(30);
    lines.AddLineHeight(0, 10, 1, nullptr);
    lines.AddLineHeight(10, 20, 2, nullptr);
    lines.AddLineHeight(20, 30, 4, nullptr);
    int32_t change = 99;
    EXPECT_EQ(c.result, lines.ApplyCharacterDelta(c.offset, c.delta, &change));
    EXPECT_EQ(c.change, change);
    EXPECT_EQ(c.after, Contents(lines));
    EXPECT_EQ(c.chars, lines.GetNumChars());
  }
  DLineManager lines;
  EXPECT_EQ(generalErrInvalidParameter, lines.ApplyCharacterDelta(0, 1, nullptr));
}

TEST(LineManagerTest, InvalidateAndFillers) {
  DLineManager lines;
  lines.SetNumChars(30);
  lines.AddLineHeight(0, 10, 1, nullptr);
  lines.AddLineHeight(10, 20, 2, nullptr);
  lines.AddLineHeight(20, 30, 4, nullptr);
  // Lines after the one starting at the offset move; one falling onto its predecessor goes.
  EXPECT_EQ(NO_ERROR, lines.InvalidateLines(10, -10));
  EXPECT_EQ((std::vector<Line>{{0, 1}, {10, 2}}), Contents(lines));
  EXPECT_EQ(20u, lines.GetNumChars());
  EXPECT_EQ(NO_ERROR, lines.InvalidateLines(3, 5));
  EXPECT_EQ((std::vector<Line>{{0, 1}, {15, 2}}), Contents(lines));
  // A filler character: the line takes the next line's height, the rest moves back by one.
  EXPECT_EQ(NO_ERROR, lines.DestroyFillerCharacter(0));
  EXPECT_EQ((std::vector<Line>{{0, 2}, {14, 2}}), Contents(lines));
  // The last line has no successor to take a height from, so only the count drops.
  EXPECT_EQ(NO_ERROR, lines.DestroyFillerCharacter(1));
  EXPECT_EQ((std::vector<Line>{{0, 2}, {14, 2}}), Contents(lines));
  // The count went 20, 25, 24, 23.
  EXPECT_EQ(23u, lines.GetNumChars());
  EXPECT_EQ(generalErrIndexOutOfRange, lines.DestroyFillerCharacter(2));
  EXPECT_EQ(NO_ERROR, lines.Reset());
  EXPECT_EQ(0u, lines.GetNumLines());
  EXPECT_EQ(0u, lines.GetNumChars());
}

// Random additions, look-ups and deltas beside the reference, checked after every step.
TEST(LineManagerTest, RandomOperationsMatchTheReference) {
  // The fixed seed makes a failing step reproducible.
  std::mt19937 random(81);
  for (int round = 0; round < 20; ++round) {
    DLineManager lines;
    ReferenceLines reference;
    reference.chars = 200;
    lines.SetNumChars(200);
    for (int step = 0; step < 300; ++step) {
      const int op = static_cast<int>(random() % 4);
      if (op == 0 || op == 1) {
        // Guards the modulo against an empty text.
        const uint32_t start = reference.chars == 0 ? 0 : random() % reference.chars;
        const uint32_t end = start + 1 + random() % 12;
        const auto height = static_cast<int32_t>(random() % 30);
        int32_t change = 0;
        ASSERT_EQ(NO_ERROR, lines.AddLineHeight(start, end, height, &change));
        EXPECT_EQ(reference.Add(start, end, height), change);
      } else if (op == 2) {
        const uint32_t offset = random() % (reference.chars + 1);
        int32_t delta = static_cast<int32_t>(random() % 15) - 7;
        // Trims a deletion to the characters left, since one past the end is refused: with 200
        // characters, offset 197 and delta -7 become -3.
        if (delta < 0 && int64_t{reference.chars} - offset < -delta) delta = -static_cast<int32_t>(reference.chars - offset);
        // Refills a nearly empty text, and must follow the trimming, which can itself yield 0.
        if (delta == 0 && reference.chars < 5) delta = 20;
        int32_t change = 0;
        ASSERT_EQ(NO_ERROR, lines.ApplyCharacterDelta(offset, delta, &change));
        EXPECT_EQ(reference.Delta(offset, delta), change);
      } else if (!reference.lines.empty()) {
        // May run up to four past the count, or fall before the first line; both sides must still
        // choose the same line.
        const uint32_t offset = random() % (reference.chars + 5);
        DLineInfo info;
        uint32_t index = 0;
        ASSERT_EQ(NO_ERROR, lines.GetLineInfo(offset, &info, &index));
        const size_t holder = reference.Holder(offset);
        EXPECT_EQ(holder, index);
        EXPECT_EQ(reference.lines[holder].start, info.start);
        EXPECT_EQ(holder + 1 < reference.lines.size() ? reference.lines[holder + 1].start : reference.chars, info.end);
      }
      // Fatal, so a run stops at the first divergence.
      ASSERT_EQ(reference.lines, Contents(lines)) << "step " << step;
      ASSERT_EQ(reference.chars, lines.GetNumChars());
      int64_t total = 0;
      for (const Line& l : Contents(lines)) total += l.height;
      ASSERT_EQ(reference.Total(), total);
    }
  }
}

TEST(LineManagerTest, SuspendRecord) {
  DLineManager lines;
  lines.SetNumChars(25);
  lines.AddLineHeight(0, 10, 13, nullptr);
  // A zero height has to survive the round trip too.
  lines.AddLineHeight(10, 25, 0, nullptr);
  VFile file;
  ASSERT_EQ(NO_ERROR, file.OpenTemp());
  file.SetEndianness(VFile::kLittleEndian);
  ASSERT_EQ(NO_ERROR, lines.SerializeOut(&file));
  // Writing leaves the position after the record, so reading needs a rewind.
  ASSERT_EQ(NO_ERROR, file.Seek(0u));
  DLineManager back;
  ASSERT_EQ(NO_ERROR, back.SerializeIn(&file));
  EXPECT_EQ(Contents(lines), Contents(back));
  EXPECT_EQ(25u, back.GetNumChars());
}

}  // namespace
}  // namespace lettrino
