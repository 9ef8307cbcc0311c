// The one way the formula reader looks at token bytes: every read names how many bytes it takes and
// fails, moving nothing, when they are not all there. The end can be pulled in for a sub-window (the
// true branch of an IF) and put back afterwards.
#pragma once

#include <cstdint>

class TokenCursor {
 public:
  TokenCursor(const uint8_t* data, uint32_t size) : data_(data), size_(data == nullptr ? 0 : size), end_(size_) {}

  uint32_t Position() const { return position_; }
  uint32_t End() const { return end_; }
  uint32_t Left() const { return end_ - position_; }
  bool AtEnd() const { return position_ >= end_; }

  // Moves to a position between here and the end; anything else fails and moves nothing.
  bool SeekForward(uint32_t position);
  // Pulls the end in to a position between here and the current end; anything else fails.
  bool NarrowEnd(uint32_t end);
  // Puts the end back out, never beyond the data.
  bool WidenEnd(uint32_t end);

  // The small reads are inline: formulas are read a byte or two at a time.
  bool PeekU8(uint8_t* value) const {
    if (Left() < 1) {
      return false;
    }
    *value = data_[position_];
    return true;
  }
  bool ReadU8(uint8_t* value) {
    if (!PeekU8(value)) {
      return false;
    }
    ++position_;
    return true;
  }
  bool ReadU16(uint16_t* value) {
    if (Left() < 2) {
      return false;
    }
    *value = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
    position_ += 2;
    return true;
  }
  bool ReadU32(uint32_t* value);
  bool ReadDouble(double* value);
  bool Skip(uint32_t count);
  // The next count bytes, for a helper that checks its own lengths against count; moves past them.
  bool Take(uint32_t count, const uint8_t** span);
  // Where the unread bytes begin, for measuring what comes next against Left().
  const uint8_t* Rest() const { return data_ == nullptr ? nullptr : data_ + position_; }
  // count characters of one byte each (wide false) or two: a new terminated UCS-2 text from the C heap.
  // Fails with no memory set when the bytes are missing, with no_memory set when allocation fails.
  bool ReadUnits(uint32_t count, bool wide, unsigned short** text, bool* no_memory);

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t end_;
  uint32_t position_ = 0;
};
