// Random sequences of the line manager's operations against a plain deque of lines that applies the same
// rules (growth to the ceiling, dropping by the pivot, onscreen indexes), comparing every answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "lanternarium-engine/lines/DLineManager.h"

namespace lanternarium {
namespace {

// Only the start is stored: a line ends where the next one starts, so the lines are contiguous by
// construction and the last one needs the model's separate end.
struct ModelLine {
  uint32_t start;
  int32_t height;
};

// Keeps the lines in plain order, so that ring positions play no part in the expected answers. The
// onscreen indexes count from the front and have to be shifted or reset whenever lines enter or
// leave there.
class LineModel {
 public:
  std::deque<ModelLine> lines;
  uint32_t end = kLineNone;
  uint32_t first = kLineNone;
  uint32_t last = kLineNone;
  // Tracked because the manager's capacity decides when lines get dropped. It never shrinks here,
  // and Clear leaves it alone.
  uint32_t capacity = DLineManager::kInitialCapacity;

  uint32_t Count() const { return static_cast<uint32_t>(lines.size()); }
  uint32_t EndOf(uint32_t i) const { return i + 1 == Count() ? end : lines[i + 1].start; }

  void Clear() {
    lines.clear();
    end = kLineNone;
    first = last = kLineNone;
  }
  // Makes room for n more lines. Growth doubles the capacity up to the ceiling, or adds n if that
  // is more, and is chosen only while capacity + n stays within the ceiling. Otherwise lines are
  // dropped from one end, at least n of them.
  void Room(bool fromFront, uint32_t pivot, uint32_t n) {
    if (Count() + n <= capacity) return;
    if (capacity <= DLineManager::kMaxCapacity - n) {
      capacity = std::max(std::min(capacity * 2, DLineManager::kMaxCapacity), capacity + n);
      return;
    }
    // The pivot limits the loss to half the lines on its far side. With 1000 lines and a pivot of
    // 400, the front loses 200 or the back loses 300; without a pivot it is taken as 500, and
    // either end loses 250.
    const uint32_t p = pivot == kLineNone ? Count() / 2 : std::min(pivot, Count());
    if (fromFront) {
      PopFront(std::max(p / 2, n));
    } else {
      PopBack(std::max((Count() - p) / 2, n), kLineNone);
    }
  }
  void PushBack(uint32_t start, int32_t height, uint32_t newEnd, bool force) {
    // A stale line is ignored before Room is called, so it can neither grow the capacity nor cause
    // a drop.
    if (!lines.empty() && !force && start < end) return;
    Room(true, first, 1);
    lines.push_back({start, height});
    end = newEnd;
  }
  void PushFront(uint32_t start, int32_t height) {
    if (!lines.empty() && start >= lines.front().start) return;
    Room(false, last, 1);
    lines.push_front({start, height});
    // The shift follows Room, which may already have reset or clamped these indexes while dropping
    // lines from the back.
    if (first != kLineNone) ++first;
    if (last != kLineNone) ++last;
  }
  void PopFront(uint32_t n) {
    if (n < Count()) {
      lines.erase(lines.begin(), lines.begin() + n);
    } else {
      Clear();
    }
    // Losing the first onscreen line resets both indexes even if later onscreen lines survive.
    // With 5 to 9 onscreen, popping 3 gives 2 to 6, while popping 6 gives none.
    if (first == kLineNone || first < n) {
      first = last = kLineNone;
      return;
    }
    first -= n;
    if (last != kLineNone) last -= n;
  }
  void PopBack(uint32_t n, uint32_t newEnd) {
    if (n == 0) return;
    if (n >= Count()) {
      Clear();
      return;
    }
    // Read before the resize: without a given end, the remaining text ends where the first dropped
    // line started.
    const uint32_t dropped = lines[Count() - n].start;
    lines.resize(Count() - n);
    end = newEnd != kLineNone ? newEnd : dropped;
    if (first == kLineNone || first >= Count()) {
      first = last = kLineNone;
      return;
    }
    // A range cut at its tail is shortened, not reset: with 10 lines and 3 to 8 onscreen, popping
    // 4 leaves 3 to 5.
    if (last != kLineNone && last >= Count()) last = Count() - 1;
  }
  // The lines cover the half-open range from the first start to end. The check against the front
  // also guarantees that the backward scan stops at index 0 at the latest.
  uint32_t IndexOf(uint32_t offset) const {
    if (lines.empty() || offset >= end || offset < lines.front().start) return kLineNone;
    uint32_t i = Count() - 1;
    while (lines[i].start > offset) --i;
    return i;
  }
};

// A failed ASSERT returns from this helper only, so the caller has to check HasFatalFailure
// itself.
void ExpectSame(const DLineManager& manager, const LineModel& model, int step) {
  ASSERT_EQ(manager.Count(), model.Count()) << step;
  ASSERT_LE(manager.Count(), manager.Capacity());
  ASSERT_LE(manager.Capacity(), DLineManager::kMaxCapacity);
  ASSERT_EQ(manager.Capacity(), model.capacity) << step;
  if (model.Count() > 0) ASSERT_EQ(manager.EndOffset(), model.end) << step;
  ASSERT_EQ(manager.FirstOnscreenLine(), model.first) << step;
  ASSERT_EQ(manager.LastOnscreenLine(), model.last) << step;
  if (manager.FirstOnscreenLine() != kLineNone) {
    ASSERT_LT(manager.FirstOnscreenLine(), manager.Count());
    ASSERT_LT(manager.LastOnscreenLine(), manager.Count());
  }
  DLineInfo info;
  for (uint32_t i = 0; i < model.Count(); ++i) {
    ASSERT_EQ(manager.GetLineInfo(i, &info), NO_ERROR);
    ASSERT_EQ(info.start, model.lines[i].start) << step << " line " << i;
    ASSERT_EQ(info.height, model.lines[i].height) << step;
    ASSERT_EQ(info.end, model.EndOf(i)) << step;
    ASSERT_LT(info.start, info.end) << step;
  }
  ASSERT_EQ(manager.GetLineInfo(model.Count(), &info), ssViewErrIndexOutOfRange);
  if (model.Count() == 0) return;
  const uint32_t low = model.lines.front().start;
  // Probes both sides of each outer edge, where a half-open range is easily off by one, plus the
  // middle and the last line's start.
  for (uint32_t offset : {low - 1, low, (low + model.end) / 2, model.end - 1, model.end, model.lines.back().start}) {
    ASSERT_EQ(manager.GetLineIdxOfChar(offset), model.IndexOf(offset)) << step << " offset " << offset;
  }
}

TEST(LineManagerModelTest, RandomOperationsMatchAPlainDequeOfLines) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    // Yields 0 to n - 1, so n must not be 0. Plain modulo on mt19937 keeps the sequence for a seed
    // the same with every standard library.
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    DLineManager manager;
    LineModel model;
    bool sawWrap = false;
    // Long runs of pushes at one end let the ring fill and wrap; seeds differ in their mix.
    const uint32_t bulk = seed % 3 == 0 ? 400 : 6;
    for (int step = 0; step < 1500; ++step) {
      const uint32_t op = pick(20);
      const int32_t height = static_cast<int32_t>(pick(30) + 1);
      if (op < 5) {
        for (uint32_t k = 0, n = pick(bulk) + 1; k < n; ++k) {
          // About one push in eight starts a character before the end; both sides must ignore it,
          // and the manager still reports NO_ERROR.
          const bool stale = model.Count() > 0 && pick(8) == 0;
          const uint32_t start = model.Count() == 0 ? 100000 + pick(1000) : stale ? model.end - 1 : model.end;
          const uint32_t end = start + pick(60) + 1;
          ASSERT_EQ(manager.PushBack(DLineInfo{start, 0, height, 0}, end, false), NO_ERROR);
          model.PushBack(start, height, end, false);
        }
      } else if (op < 9) {
        for (uint32_t k = 0, n = pick(bulk) + 1; k < n; ++k) {
          const uint32_t front = model.Count() == 0 ? 100000 : model.lines.front().start;
          const uint32_t start = front - pick(60) - 1;
          // PushFront takes no end offset, so an empty list gets its first line through PushBack,
          // which does.
          if (model.Count() == 0) {
            ASSERT_EQ(manager.PushBack(DLineInfo{start, 0, height, 0}, front, false), NO_ERROR);
            model.PushBack(start, height, front, false);
          } else {
            ASSERT_EQ(manager.PushFront(DLineInfo{start, 0, height, 0}), NO_ERROR);
            model.PushFront(start, height);
          }
        }
      } else if (op == 9) {
        // Ranges from 0 to one more than the count, covering no lines, all of them and too many.
        const uint32_t n = pick(model.Count() + 2);
        manager.PopFront(n);
        model.PopFront(n);
      } else if (op == 10) {
        const uint32_t n = pick(model.Count() + 2);
        const bool keepEnd = pick(2) == 0 && n < model.Count();
        // One past the last kept line's start, the smallest end that leaves that line a character.
        const uint32_t newEnd = keepEnd ? model.lines[model.Count() - n - 1].start + 1 : kLineNone;
        manager.PopBack(n, newEnd);
        model.PopBack(n, newEnd);
      } else if (op == 11 && model.Count() > 0) {
        const uint32_t i = pick(model.Count() + 1);
        // An index equal to the count appends a line.
        if (i == model.Count()) {
          const uint32_t end = model.end + 5;
          ASSERT_EQ(manager.SetLineInfo(DLineInfo{model.end, end, height, i}), NO_ERROR);
          model.PushBack(model.end, height, end, true);
        } else {
          // Only the last line can take a new end; any other must pass the start of its successor.
          const uint32_t end = i + 1 == model.Count() ? model.lines[i].start + pick(9) + 1 : model.EndOf(i);
          ASSERT_EQ(manager.SetLineInfo(DLineInfo{model.lines[i].start, end, height, i}), NO_ERROR);
          model.lines[i].height = height;
          if (i + 1 == model.Count()) model.end = end;
        }
      } else if (op == 12 && model.Count() > 0) {
        // Splits a line of at least two characters in two.
        const uint32_t i = pick(model.Count());
        const uint32_t start = model.lines[i].start;
        const uint32_t end = model.EndOf(i);
        if (end - start < 2) continue;
        // Both halves keep at least one character: a line from 10 to 14 splits at 11, 12 or 13.
        const uint32_t split = start + 1 + pick(end - start - 1);
        const uint32_t before = model.Count();
        // Room is made first because the insertion index refers to the lines before any drop.
        // Inserting at 5 after a drop of 3 lands at 2; after a drop of 6 the place is gone, and
        // the call fails although the drop stands.
        model.Room(true, model.first, 1);
        const uint32_t dropped = before - model.Count();
        const BrmResult result = manager.InsertLine(DLineInfo{split, end, height, i + 1});
        if (dropped > i + 1) {
          ASSERT_EQ(result, ssViewErrIndexOutOfRange);
        } else {
          ASSERT_EQ(result, NO_ERROR);
          const uint32_t index = i + 1 - dropped;
          // Line i ends at the split without further work, as its end is the new line's start. The
          // onscreen indexes are not moved.
          model.lines.insert(model.lines.begin() + index, ModelLine{split, height});
          if (index + 1 == model.Count()) model.end = end;
        }
      } else if (op == 13) {
        DLineManager before;
        const uint32_t n = pick(8) == 0 ? 3000 : pick(40);
        const uint32_t top = model.Count() == 0 ? 100000 : model.lines.front().start;
        // Keeps the lowest start above 0, since the subtraction below is unsigned.
        if (n * 10 >= top) continue;
        for (uint32_t k = 0; k < n; ++k) {
          const uint32_t start = top - 10 * (n - k);
          ASSERT_EQ(before.PushBack(DLineInfo{start, 0, 7, 0}, start + 10, false), NO_ERROR);
        }
        // A merge takes at most half the ceiling, keeping the lines nearest the existing text.
        // With top at 100000 and 3 lines, the starts are 99970, 99980 and 99990.
        const uint32_t kept = std::min(n, DLineManager::kMaxCapacity / 2);
        ASSERT_EQ(manager.MergeLinesFront(&before), NO_ERROR);
        if (kept == 0) continue;
        const bool wasEmpty = model.Count() == 0;
        model.Room(false, kLineNone, kept);
        if (model.Count() == 0 && !wasEmpty) model.end = kLineNone;
        for (uint32_t k = 0; k < kept; ++k) model.lines.push_front({top - 10 * (k + 1), 7});
        // Holds when the list was empty or Room emptied it; the merged lines are then the whole
        // text and end at top.
        if (model.Count() == kept) model.end = top;
        if (model.first != kLineNone) model.first += kept;
        if (model.last != kLineNone) model.last += kept;
      } else if (op == 14) {
        const uint32_t room = manager.Capacity() - manager.Count();
        // The model is left untouched: whatever the argument, normalizing must not change any
        // answer compared below, capacity included.
        ASSERT_EQ(manager.Normalize(pick(2) == 0 ? kLineNone : pick(room + 1)), NO_ERROR);
      } else if (op == 15 && model.Count() > 0) {
        const uint32_t i = pick(model.Count());
        // The furthest the lines can move down while the previous one keeps a character: with
        // starts 100 and 110 it is 9, which moves the second to 101.
        const uint32_t gap = i == 0 ? model.lines[0].start : model.lines[i].start - model.lines[i - 1].start - 1;
        const int32_t delta = pick(2) == 0 ? static_cast<int32_t>(pick(50)) : -static_cast<int32_t>(pick(gap + 1));
        manager.AdjustCharIndexForLinesBelow(i, delta);
        if (delta != 0) {
          // A negative delta cast to unsigned wraps modulo 2^32, so the addition subtracts as
          // intended.
          for (uint32_t k = i; k < model.Count(); ++k) model.lines[k].start += static_cast<uint32_t>(delta);
          model.end += static_cast<uint32_t>(delta);
        }
      } else if (op >= 16 && model.Count() > 0) {
        const uint32_t a = pick(model.Count());
        // Drawn from a upwards, so the range is never reversed and stays within the count.
        const uint32_t b = a + pick(model.Count() - a);
        ASSERT_EQ(manager.SetOnscreenLines(a, b), NO_ERROR);
        model.first = a;
        model.last = b;
      }
      // With lines held, a back position below the front one means that the ring has wrapped.
      if (manager.Count() > 0 && manager.BackPosition() < manager.FrontPosition()) sawWrap = true;
      ExpectSame(manager, model, step);
      if (HasFatalFailure()) return;
    }
    // Without a wrap the seed would pass while leaving the ring's wrapped state untested.
    EXPECT_TRUE(sawWrap) << "seed " << seed << " never wrapped its ring";
  }
}

}  // namespace
}  // namespace lanternarium
