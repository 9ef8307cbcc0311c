/*
 * Keeps a run of text lines, ordered by start offset, in a ring buffer that can grow at both ends.
 * An entry stores only start and height: a line ends where the next one starts, and endOffset_
 * closes the last. Callers use line indexes counted from front_, which PositionOf turns into array
 * slots. Additions first go through CheckBufferCapacity, which allocates, grows, or, near the
 * maximum, drops lines from one end. Changes at the front renumber the lines, so the on-screen
 * range is shifted or cleared with them, and indexes held by callers go stale.
 */
#include "lanternarium-engine/lines/DLineManager.h"

#include <algorithm>
#include <new>

namespace lanternarium {

// Allocates nothing; the array appears with Init or the first addition. Empty reads capacity_, so
// that member needs its value before this body runs.
DLineManager::DLineManager() { Empty(); }

DLineManager::~DLineManager() = default;

// Reuses an existing array and zeroes it without touching count_ or the positions, so it belongs
// to a manager that holds no lines.
BrmResult DLineManager::Init() {
  if (entries_ == nullptr) {
    entries_.reset(new (std::nothrow) Entry[capacity_]);
    if (entries_ == nullptr) return ssViewErrMemoryError;
  }
  std::fill(entries_.get(), entries_.get() + capacity_, Entry{0, 0});
  return NO_ERROR;
}

void DLineManager::Empty() {
  count_ = 0;
  // Equal positions with count_ 0 mean that the first line goes into this very slot. A tenth of
  // the array is left free before it, so some lines can be added in front before the ring wraps.
  front_ = back_ = capacity_ / 10;
  endOffset_ = kLineNone;
  ClearOnscreen();
}

BrmResult DLineManager::GetLineInfo(uint32_t index, DLineInfo* out) const {
  if (out == nullptr) return ssViewErrInvalidParam;
  if (index == kLineNone || index >= count_) return ssViewErrIndexOutOfRange;
  const uint32_t position = PositionOf(index);
  out->start = entries_[position].start;
  out->height = entries_[position].height;
  out->index = index;
  out->end = index + 1 == count_ ? endOffset_ : entries_[Next(position)].start;
  return NO_ERROR;
}

BrmResult DLineManager::GetPrevLineInfo(DLineInfo* info) const {
  if (info == nullptr) return ssViewErrInvalidParam;
  // An index equal to count_ is allowed: it yields the last line, so a backward walk can start one
  // past the end.
  if (info->index == 0 || info->index == kLineNone || info->index > count_) return ssViewErrIndexOutOfRange;
  return GetLineInfo(info->index - 1, info);
}

BrmResult DLineManager::GetNextLineInfo(DLineInfo* info) const {
  if (info == nullptr) return ssViewErrInvalidParam;
  if (info->index == kLineNone || info->index + 1 >= count_) return ssViewErrIndexOutOfRange;
  return GetLineInfo(info->index + 1, info);
}

// Returns the line that contains the offset, or kLineNone outside the covered text. The search
// relies on ascending starts. With starts 0, 10, 25, 40 and end 50, offset 30 first tries mid 1,
// moves lo to 2 because 30 is not below 25, then returns 2 because 30 is below 40.
uint32_t DLineManager::GetLineIdxOfChar(uint32_t offset) const {
  if (count_ == 0 || offset >= endOffset_ || offset < entries_[front_].start) return kLineNone;
  // Settling the last line here guarantees that mid + 1 exists in the loop.
  if (offset >= entries_[back_].start) return count_ - 1;
  uint32_t lo = 0;
  uint32_t hi = count_ - 1;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (offset < entries_[PositionOf(mid)].start) {
      hi = mid;
    } else if (offset < entries_[PositionOf(mid + 1)].start) {
      return mid;
    } else {
      lo = mid + 1;
    }
  }
  // Reached only if the starts are out of order; otherwise the offset stays between the starts of
  // lo and hi until a line is found.
  return kLineNone;
}

// Takes an array slot, not a line index. It does not check that the slot holds a current line, and
// it leaves out->index unset.
BrmResult DLineManager::GetLineInfoFromBuffer(uint32_t position, DLineInfo* out) const {
  if (out == nullptr) return ssViewErrInvalidParam;
  if (entries_ == nullptr || position >= capacity_) return ssViewErrIndexOutOfRange;
  out->start = entries_[position].start;
  out->height = entries_[position].height;
  out->end = position == back_ ? endOffset_ : entries_[Next(position)].start;
  return NO_ERROR;
}

bool DLineManager::IsCharacterOnScreen(uint32_t offset) const {
  if (firstOnscreen_ == kLineNone || lastOnscreen_ == kLineNone) return false;
  DLineInfo first;
  DLineInfo last;
  if (GetLineInfo(firstOnscreen_, &first) != NO_ERROR || GetLineInfo(lastOnscreen_, &last) != NO_ERROR) return false;
  return first.start <= offset && offset < last.end;
}

BrmResult DLineManager::SetOnscreenLines(uint32_t first, uint32_t last) {
  if (first == kLineNone && last == kLineNone) {
    ClearOnscreen();
    return NO_ERROR;
  }
  if (first > last || last >= count_) return ssViewErrIndexOutOfRange;
  firstOnscreen_ = first;
  lastOnscreen_ = last;
  return NO_ERROR;
}

BrmResult DLineManager::PushBack(const DLineInfo& info, uint32_t end, bool force) {
  // A line that starts before the covered end is skipped, yet the result is NO_ERROR, so the
  // caller cannot tell it from an append. With end 40, a start of 30 is ignored and 40 is added.
  if (count_ > 0 && !force && info.start < endOffset_) return NO_ERROR;
  // Must come before back_ is used: making room can move the positions or even empty the manager.
  const BrmResult result = CheckBufferCapacity(true, firstOnscreen_, 1);
  if (result != NO_ERROR) return result;
  if (count_ > 0) back_ = Next(back_);
  entries_[back_] = Entry{info.start, info.height};
  endOffset_ = end;
  ++count_;
  return NO_ERROR;
}

BrmResult DLineManager::PushFront(const DLineInfo& info) {
  if (count_ > 0 && info.start >= entries_[front_].start) return NO_ERROR;
  const BrmResult result = CheckBufferCapacity(false, lastOnscreen_, 1);
  if (result != NO_ERROR) return result;
  if (count_ > 0) front_ = Prev(front_);
  entries_[front_] = Entry{info.start, info.height};
  ++count_;
  // The new line takes index 0, so the lines on screen move up by one.
  if (firstOnscreen_ != kLineNone) ++firstOnscreen_;
  if (lastOnscreen_ != kLineNone) ++lastOnscreen_;
  return NO_ERROR;
}

void DLineManager::PopFront(uint32_t n) {
  if (n < count_) {
    front_ = PositionOf(n);
    count_ -= n;
  } else {
    Empty();
  }
  if (firstOnscreen_ == kLineNone || firstOnscreen_ < n) {
    ClearOnscreen();
    return;
  }
  firstOnscreen_ -= n;
  if (lastOnscreen_ != kLineNone) lastOnscreen_ -= n;
}

void DLineManager::PopBack(uint32_t n, uint32_t newEnd) {
  if (n == 0) return;
  if (n >= count_) {
    Empty();
    return;
  }
  // Read while count_ still includes the dropped lines. Unless newEnd is given, the text now ends
  // where the first dropped line began.
  const uint32_t firstDroppedStart = entries_[PositionOf(count_ - n)].start;
  back_ = PositionOf(count_ - n - 1);
  count_ -= n;
  endOffset_ = newEnd != kLineNone ? newEnd : firstDroppedStart;
  if (firstOnscreen_ == kLineNone || firstOnscreen_ >= count_) {
    ClearOnscreen();
    return;
  }
  // The last onscreen line may have been dropped while the first stays: it becomes the new last line.
  if (lastOnscreen_ != kLineNone && lastOnscreen_ >= count_) lastOnscreen_ = count_ - 1;
}

BrmResult DLineManager::SetLineInfo(const DLineInfo& info) {
  // Index count_ means append, forced even if the start overlaps the covered text. For other lines
  // info.end counts only on the last one, as the rest take their end from their successor.
  if (info.index == count_) return PushBack(info, info.end, true);
  if (info.index > count_) return ssViewErrIndexOutOfRange;
  entries_[PositionOf(info.index)] = Entry{info.start, info.height};
  if (info.index + 1 == count_) endOffset_ = info.end;
  return NO_ERROR;
}

BrmResult DLineManager::InsertLine(const DLineInfo& info) {
  if (info.index > count_) return ssViewErrIndexOutOfRange;
  const uint32_t before = count_;
  BrmResult result = CheckBufferCapacity(true, firstOnscreen_, 1);
  if (result != NO_ERROR) return result;
  // A full manager drops lines from the front: the insertion point moves up with them, or went with them.
  const uint32_t dropped = before - count_;
  if (dropped > info.index) return ssViewErrIndexOutOfRange;
  const uint32_t index = info.index - dropped;
  result = Normalize(kLineNone);
  if (result != NO_ERROR) return result;
  // Runs from the back so that each entry is copied before its slot is overwritten.
  for (uint32_t i = count_; i > index; --i) entries_[PositionOf(i)] = entries_[PositionOf(i - 1)];
  const uint32_t position = PositionOf(index);
  entries_[position] = Entry{info.start, info.height};
  if (count_ > 0) back_ = Next(back_);
  if (position == back_) endOffset_ = info.end;
  ++count_;
  return NO_ERROR;
}

// Copies the lines of other in front of this manager's lines. Other keeps its copies but may lose
// its earliest ones: above half of kMaxCapacity, those nearest the join are kept. A failure can
// come after lines were already dropped.
BrmResult DLineManager::MergeLinesFront(DLineManager* other) {
  if (other == nullptr) return ssViewErrInvalidParam;
  if (other == this) return ssViewErrInvalidParam;
  const uint32_t half = kMaxCapacity / 2;
  if (other->count_ > half) other->PopFront(other->count_ - half);
  const uint32_t k = other->count_;
  if (k == 0) return NO_ERROR;
  BrmResult result = CheckBufferCapacity(false, kLineNone, k);
  if (result == NO_ERROR) result = other->Normalize(kLineNone);
  // Leaves k free slots directly before front_, so one straight copy is enough.
  if (result == NO_ERROR) result = Normalize(k);
  if (result != NO_ERROR) return result;
  // Taken after the capacity check, which may itself have emptied the manager.
  const bool wasEmpty = count_ == 0;
  std::copy(other->entries_.get() + other->front_, other->entries_.get() + other->front_ + k, entries_.get() + front_ - k);
  if (wasEmpty) {
    back_ = front_ - 1;
    endOffset_ = other->endOffset_;
  }
  front_ -= k;
  count_ += k;
  if (firstOnscreen_ != kLineNone) firstOnscreen_ += k;
  if (lastOnscreen_ != kLineNone) lastOnscreen_ += k;
  return NO_ERROR;
}

void DLineManager::AdjustCharIndexForLinesBelow(uint32_t index, int32_t delta) {
  if (delta == 0 || index >= count_) return;
  // A negative delta works through unsigned wraparound: 25 plus -5 gives 20. The line at index
  // moves too, which also shifts the end of the line before it.
  for (uint32_t i = index; i < count_; ++i) entries_[PositionOf(i)].start += static_cast<uint32_t>(delta);
  endOffset_ += static_cast<uint32_t>(delta);
}

// Makes the lines contiguous and, unless minFront is kLineNone, moves them so that front_ is at
// least minFront.
BrmResult DLineManager::Normalize(uint32_t minFront) {
  if (Wrapped()) {
    std::unique_ptr<Entry[]> unwrapped(new (std::nothrow) Entry[capacity_]);
    if (unwrapped == nullptr) return ssViewErrMemoryError;
    // Placing the lines at the very end leaves the largest gap in front. With capacity 10, lines
    // in slots 8, 9, 0, 1 move to 6 through 9.
    const uint32_t newFront = capacity_ - count_;
    for (uint32_t i = 0; i < count_; ++i) unwrapped[newFront + i] = entries_[PositionOf(i)];
    entries_ = std::move(unwrapped);
    front_ = newFront;
    back_ = capacity_ - 1;
  }
  if (minFront == kLineNone || front_ >= minFront) return NO_ERROR;
  if (minFront + count_ > capacity_) return ssViewErrInvalidParam;
  // Source and target overlap and the target is higher, so the copy has to run backward.
  if (count_ > 0) std::copy_backward(entries_.get() + front_, entries_.get() + front_ + count_, entries_.get() + minFront + count_);
  back_ = count_ > 0 ? minFront + count_ - 1 : minFront;
  front_ = minFront;
  return NO_ERROR;
}

BrmResult DLineManager::CheckBufferCapacity(bool dropFromFront, uint32_t pivot, uint32_t needed) {
  if (entries_ == nullptr) {
    const BrmResult result = Init();
    if (result != NO_ERROR) return result;
  }
  if (needed > maxCapacity_) return ssViewErrInvalidParam;
  if (count_ + needed <= capacity_) return NO_ERROR;
  // Subtracting from maxCapacity_ cannot wrap, since a larger needed was refused above.
  if (capacity_ <= maxCapacity_ - needed) return Grow(needed);
  // Drops half of the lines on the far side of the pivot, but at least needed. With 100 lines,
  // pivot 40 and needed 1, that is 20 from the front or 30 from the back.
  const uint32_t p = pivot == kLineNone ? count_ / 2 : std::min(pivot, count_);
  if (dropFromFront) {
    PopFront(std::max(p / 2, needed));
  } else {
    PopBack(std::max((count_ - p) / 2, needed), kLineNone);
  }
  return NO_ERROR;
}

BrmResult DLineManager::Grow(uint32_t needed) {
  const uint32_t doubled = std::min(capacity_ * 2, maxCapacity_);
  // Doubling may not be enough: from 100 with 250 needed, 350 is used rather than 200.
  const uint32_t newCapacity = std::max(doubled, capacity_ + needed);
  std::unique_ptr<Entry[]> grown(new (std::nothrow) Entry[newCapacity]);
  if (grown == nullptr) return ssViewErrMemoryError;
  std::fill(grown.get(), grown.get() + newCapacity, Entry{0, 0});
  std::copy(entries_.get(), entries_.get() + capacity_, grown.get());
  // The part from front_ to the old end moves to the new end, keeping the ring order. Growing from
  // 10 to 20 with front_ 8 moves two entries to 18 and 19, while the entries from slot 0 stay.
  // This must precede the change of capacity_.
  if (Wrapped()) {
    const uint32_t moved = capacity_ - front_;
    std::copy(entries_.get() + front_, entries_.get() + capacity_, grown.get() + newCapacity - moved);
    front_ = newCapacity - moved;
  }
  entries_ = std::move(grown);
  capacity_ = newCapacity;
  return NO_ERROR;
}

}  // namespace lanternarium
