// Bounds-checked little-endian access to a byte buffer: every binary structure the stream layers
// parse or build goes through these, never through raw pointer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Borrows the buffer, which must outlive the cursor. A read that does not fit returns false and
// leaves the output untouched.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U8(size_t offset, uint8_t* value) const {
    if (offset >= size_) return false;
    *value = data_[offset];
    return true;
  }
  bool U16(size_t offset, uint16_t* value) const {
    // Subtracting avoids the wrap that offset + 2 could have, and the first test keeps the
    // subtraction itself from wrapping. In 4 bytes, offset 2 passes and offset 3 fails with 1 byte
    // left.
    if (offset > size_ || size_ - offset < 2) return false;
    *value = static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  // The upper bytes are widened to uint32_t before the shift, because 0x80 shifted by 24 would not
  // fit an int.
  bool U32(size_t offset, uint32_t* value) const {
    if (offset > size_ || size_ - offset < 4) return false;
    *value = data_[offset] | (uint32_t(data_[offset + 1]) << 8) | (uint32_t(data_[offset + 2]) << 16) |
             (uint32_t(data_[offset + 3]) << 24);
    return true;
  }
  bool Bytes(size_t offset, void* out, size_t n) const {
    if (offset > size_ || size_ - offset < n) return false;
    // With n of 0 the pointers may be null, which memcpy does not allow.
    if (n) std::memcpy(out, data_ + offset, n);
    return true;
  }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

class ByteWriter {
 public:
  ByteWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U8(size_t offset, uint8_t value) {
    if (offset >= size_) return false;
    data_[offset] = value;
    return true;
  }
  bool U16(size_t offset, uint16_t value) {
    if (offset > size_ || size_ - offset < 2) return false;
    data_[offset] = static_cast<uint8_t>(value);
    data_[offset + 1] = static_cast<uint8_t>(value >> 8);
    return true;
  }
  bool U32(size_t offset, uint32_t value) {
    if (offset > size_ || size_ - offset < 4) return false;
    // The lowest byte goes first: 0x11223344 is stored as 44 33 22 11.
    for (int k = 0; k < 4; ++k) data_[offset + k] = static_cast<uint8_t>(value >> (8 * k));
    return true;
  }

 private:
  uint8_t* data_;
  size_t size_;
};
