// The lines one text block of the outline or notes view keeps laid out: a ring buffer of (start,
// height) entries over a contiguous stretch of the block's flat characters, growing at either end up to
// a ceiling and dropping lines far from the screen beyond it. A line ends where the next one starts;
// the last one ends at the manager's end offset. kLineNone means "none" for every offset and index.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

constexpr uint32_t kLineNone = 0x7FFF7FFF;

struct DLineInfo {
  uint32_t start = 0;
  uint32_t end = 0;
  int32_t height = 0;
  uint32_t index = 0;
};

class DLineManager {
 public:
  static constexpr uint32_t kInitialCapacity = 15;
  static constexpr uint32_t kMaxCapacity = 2500;

  DLineManager();
  virtual ~DLineManager();
  DLineManager(const DLineManager&) = delete;
  DLineManager& operator=(const DLineManager&) = delete;

  BrmResult Init();
  void Empty();

  BrmResult GetLineInfo(uint32_t index, DLineInfo* out) const;
  BrmResult GetPrevLineInfo(DLineInfo* info) const;
  BrmResult GetNextLineInfo(DLineInfo* info) const;
  uint32_t GetLineIdxOfChar(uint32_t offset) const;
  BrmResult GetLineInfoFromBuffer(uint32_t position, DLineInfo* out) const;
  bool IsCharacterOnScreen(uint32_t offset) const;

  BrmResult PushBack(const DLineInfo& info, uint32_t end, bool force);
  BrmResult PushFront(const DLineInfo& info);
  void PopFront(uint32_t n);
  void PopBack(uint32_t n, uint32_t newEnd);
  BrmResult SetLineInfo(const DLineInfo& info);
  BrmResult InsertLine(const DLineInfo& info);
  BrmResult MergeLinesFront(DLineManager* other);
  void AdjustCharIndexForLinesBelow(uint32_t index, int32_t delta);
  BrmResult Normalize(uint32_t minFront);
  BrmResult CheckBufferCapacity(bool dropFromFront, uint32_t pivot, uint32_t needed);
  void VerifyLineIntegrity() const {}

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t FrontPosition() const { return front_; }
  uint32_t BackPosition() const { return back_; }
  uint32_t EndOffset() const { return endOffset_; }
  uint32_t FirstOnscreenLine() const { return firstOnscreen_; }
  uint32_t LastOnscreenLine() const { return lastOnscreen_; }
  // Records which held lines are on screen; kLineNone for both when none is, else first <= last < count.
  BrmResult SetOnscreenLines(uint32_t first, uint32_t last);

 private:
  struct Entry {
    uint32_t start;
    int32_t height;
  };

  uint32_t Next(uint32_t position) const { return position + 1 == capacity_ ? 0 : position + 1; }
  uint32_t Prev(uint32_t position) const { return position == 0 ? capacity_ - 1 : position - 1; }
  uint32_t PositionOf(uint32_t index) const { return (front_ + index) % capacity_; }
  bool Wrapped() const { return count_ > 0 && front_ + count_ > capacity_; }
  BrmResult Grow(uint32_t needed);
  void ClearOnscreen() { firstOnscreen_ = lastOnscreen_ = kLineNone; }

  uint32_t capacity_ = kInitialCapacity;
  uint32_t front_ = 0;
  uint32_t back_ = 0;
  uint32_t maxCapacity_ = kMaxCapacity;
  uint32_t count_ = 0;
  uint32_t endOffset_ = kLineNone;
  uint32_t firstOnscreen_ = kLineNone;
  uint32_t lastOnscreen_ = kLineNone;
  std::unique_ptr<Entry[]> entries_;
};

}  // namespace lanternarium
