// Where the formula writer puts token bytes: a caller's buffer of known capacity. A write that does not
// fit sets the overflow flag and writes nothing, so the buffer is never overrun; the writer checks the
// flag once at the end.
#pragma once

#include <cstdint>

class TokenSink {
 public:
  TokenSink(uint8_t* buffer, uint32_t capacity) : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}

  uint32_t Position() const { return position_; }
  bool Overflowed() const { return overflow_; }

  void PutU8(uint32_t value);
  void PutU16(uint32_t value);
  void PutDouble(double value);
  void PutZeros(uint32_t count);
  // Lets fill write into the room left (fill gets the address and the room, and returns the bytes it
  // wrote, 0 when they did not fit) and moves past what it wrote.
  template <typename Fill>
  void PutWith(Fill fill) {
    const uint32_t room = overflow_ ? 0 : capacity_ - position_;
    const uint32_t written = room == 0 ? 0 : fill(buffer_ + position_, room);
    if (written == 0 || written > room) {
      overflow_ = true;
      return;
    }
    position_ += written;
  }

 private:
  bool Room(uint32_t count);

  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t position_ = 0;
  bool overflow_ = false;
};
