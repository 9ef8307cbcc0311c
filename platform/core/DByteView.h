// The one bounds-checked view through which binary structures are read from file bytes and written
// into blocks being built: little-endian fields at offsets into a block of known size. No reader
// does pointer arithmetic of its own.
#pragma once

#include <cstddef>
#include <cstdint>

class DByteView {
 public:
  DByteView(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  size_t Size() const { return mSize; }
  bool Has(size_t offset, size_t count) const { return offset <= mSize && count <= mSize - offset; }
  // The count bytes at offset, or null when they are not all inside the view.
  const uint8_t* At(size_t offset, size_t count) const { return Has(offset, count) ? mData + offset : nullptr; }

  // Fields whose offsets come from the file: false outside the view, the value left as it was.
  bool U16(size_t offset, uint32_t* value) const {
    if (!Has(offset, 2)) return false;
    *value = U16(offset);
    return true;
  }
  bool U32(size_t offset, uint32_t* value) const {
    if (!Has(offset, 4)) return false;
    *value = U32(offset);
    return true;
  }

  // Fields of a fixed layout at offsets the code chooses: 0 outside the view.
  uint8_t U8(size_t offset) const { return Has(offset, 1) ? mData[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? uint16_t(mData[offset] | (mData[offset + 1] << 8)) : 0;
  }
  uint32_t U32(size_t offset) const {
    if (!Has(offset, 4)) return 0;
    return uint32_t(mData[offset]) | (uint32_t(mData[offset + 1]) << 8) | (uint32_t(mData[offset + 2]) << 16) |
           (uint32_t(mData[offset + 3]) << 24);
  }

 private:
  const uint8_t* mData;
  size_t mSize;
};

// A view that also writes; writes outside it are dropped.
class DByteWriter : public DByteView {
 public:
  DByteWriter(uint8_t* data, size_t size) : DByteView(data, size), mData(data) {}

  void Put8(size_t offset, uint8_t value) {
    if (Has(offset, 1)) mData[offset] = value;
  }
  void Put16(size_t offset, uint16_t value) {
    if (!Has(offset, 2)) return;
    mData[offset] = uint8_t(value);
    mData[offset + 1] = uint8_t(value >> 8);
  }
  void Put32(size_t offset, uint32_t value) {
    if (!Has(offset, 4)) return;
    for (int i = 0; i < 4; ++i) mData[offset + i] = uint8_t(value >> (8 * i));
  }
  void Fill(size_t offset, size_t count, uint8_t value) {
    if (!Has(offset, count)) return;
    for (size_t i = 0; i < count; ++i) mData[offset + i] = value;
  }

 private:
  uint8_t* mData;
};
