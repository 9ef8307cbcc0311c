// The one way record bodies are read and built: a cursor over a byte range that refuses every
// access past its end. A refused access makes the cursor fail for good and yields zeros, so a
// parser reads its fields and checks ok() once before it uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// What reading and writing share: a position in a range that fails for good at the first access
// that would pass its end.
class BiffBounds {
 public:
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? size_ - pos_ : 0; }

  // Fails unless n more bytes are there.
  bool Need(size_t n) {
    if (!ok_ || size_ - pos_ < n) ok_ = false;
    return ok_;
  }
  bool Seek(size_t pos) {
    if (!ok_ || pos > size_) ok_ = false;
    else pos_ = pos;
    return ok_;
  }

 protected:
  explicit BiffBounds(size_t size) : size_(size) {}

  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class BiffCursor : public BiffBounds {
 public:
  BiffCursor(const uint8_t* data, size_t size) : BiffBounds(data ? size : 0), data_(data) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

  bool Skip(size_t n) { return Need(n) && Seek(pos_ + n); }

  uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = data_[pos_] | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16) |
                 (uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  double F64() {
    uint64_t low = U32();
    uint64_t bits = (uint64_t(U32()) << 32) | low;
    double v = 0;
    if (ok_) std::memcpy(&v, &bits, 8);
    return v;
  }
  bool Bytes(void* out, size_t n) {
    if (!Need(n)) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
};

// The writing twin: refuses every store past the end of its buffer.
class BiffWriter : public BiffBounds {
 public:
  BiffWriter(uint8_t* data, size_t capacity) : BiffBounds(data ? capacity : 0), data_(data) {}

  void U8(uint8_t v) {
    if (Need(1)) data_[pos_++] = v;
  }
  void U16(uint16_t v) {
    if (!Need(2)) return;
    data_[pos_++] = static_cast<uint8_t>(v);
    data_[pos_++] = static_cast<uint8_t>(v >> 8);
  }
  void U32(uint32_t v) {
    if (!Need(4)) return;
    for (int k = 0; k < 4; ++k) data_[pos_++] = static_cast<uint8_t>(v >> (8 * k));
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Bytes(const void* in, size_t n) {
    if (!Need(n)) return;
    if (n) std::memcpy(data_ + pos_, in, n);
    pos_ += n;
  }
  void Zeros(size_t n) {
    if (!Need(n)) return;
    std::memset(data_ + pos_, 0, n);
    pos_ += n;
  }

 private:
  uint8_t* data_;
};
