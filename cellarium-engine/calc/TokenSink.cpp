/*
 * Appends little-endian values and runs of zeros to the buffer. Each put asks Room() for its full
 * size first, so no value is left half written.
 */
#include "cellarium-engine/calc/TokenSink.h"

#include <cstring>

bool TokenSink::Room(uint32_t count) {
  // Subtracting avoids the wrap that position_ + count could have. Once set, the flag also refuses
  // later puts that would fit.
  if (overflow_ || capacity_ - position_ < count) {
    overflow_ = true;
    return false;
  }
  return true;
}

void TokenSink::PutU8(uint32_t value) {
  if (Room(1)) {
    buffer_[position_++] = static_cast<uint8_t>(value);
  }
}

void TokenSink::PutU16(uint32_t value) {
  if (Room(2)) {
    buffer_[position_++] = static_cast<uint8_t>(value);
    buffer_[position_++] = static_cast<uint8_t>(value >> 8);
  }
}

void TokenSink::PutDouble(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  if (Room(8)) {
    for (int i = 0; i < 8; ++i) {
      buffer_[position_++] = static_cast<uint8_t>(bits >> (8 * i));
    }
  }
}

void TokenSink::PutZeros(uint32_t count) {
  if (Room(count)) {
    std::memset(buffer_ + position_, 0, count);
    position_ += count;
  }
}
