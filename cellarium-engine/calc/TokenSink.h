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

 private:
  bool Room(uint32_t count);

  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t position_ = 0;
  bool overflow_ = false;
};
