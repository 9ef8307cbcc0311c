/*
 * Reads little-endian numbers, byte spans and text from a borrowed buffer through a position that
 * moves only forward and an end that can be pulled in and put back. The order position_ <= end_ <=
 * size_ holds after each call; Left() subtracts without a check and would wrap if it broke. Larger
 * reads are built from the smaller ones.
 */
#include "cellarium-engine/calc/TokenCursor.h"

#include <cstdlib>
#include <cstring>

bool TokenCursor::SeekForward(uint32_t position) {
  if (position < position_ || position > end_) {
    return false;
  }
  position_ = position;
  return true;
}

bool TokenCursor::NarrowEnd(uint32_t end) {
  if (end < position_ || end > end_) {
    return false;
  }
  end_ = end;
  return true;
}

bool TokenCursor::WidenEnd(uint32_t end) {
  if (end < end_ || end > size_) {
    return false;
  }
  end_ = end;
  return true;
}

bool TokenCursor::ReadU32(uint32_t* value) {
  uint16_t low = 0;
  uint16_t high = 0;
  // The full size is tested first, because a low half read on its own would already have moved the
  // position.
  if (Left() < 4 || !ReadU16(&low) || !ReadU16(&high)) {
    return false;
  }
  *value = low | (static_cast<uint32_t>(high) << 16);
  return true;
}

bool TokenCursor::ReadDouble(double* value) {
  uint32_t low = 0;
  uint32_t high = 0;
  if (Left() < 8 || !ReadU32(&low) || !ReadU32(&high)) {
    return false;
  }
  const uint64_t bits = low | (static_cast<uint64_t>(high) << 32);
  std::memcpy(value, &bits, sizeof(*value));
  return true;
}

bool TokenCursor::Skip(uint32_t count) {
  if (Left() < count) {
    return false;
  }
  position_ += count;
  return true;
}

bool TokenCursor::Take(uint32_t count, const uint8_t** span) {
  if (Left() < count) {
    return false;
  }
  *span = data_ + position_;
  position_ += count;
  return true;
}

bool TokenCursor::ReadUnits(uint32_t count, bool wide, unsigned short** text, bool* no_memory) {
  *text = nullptr;
  *no_memory = false;
  // The product needs 64 bits: 0x80000000 wide characters would wrap to 0 bytes in 32 and pass the
  // test below.
  const uint64_t bytes = static_cast<uint64_t>(count) * (wide ? 2 : 1);
  if (bytes > Left()) {
    return false;
  }
  auto* units = static_cast<unsigned short*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(unsigned short)));
  if (units == nullptr) {
    *no_memory = true;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data_ + position_;
    units[i] = wide ? static_cast<unsigned short>(p[2 * i] | (p[2 * i + 1] << 8)) : p[i];
  }
  units[count] = 0;
  position_ += static_cast<uint32_t>(bytes);
  *text = units;
  return true;
}
