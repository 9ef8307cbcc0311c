// Little-endian fields of zip records: a bounds-checked view for reading what came from a file, and
// the stores for records being built.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BrmZip {

class ByteView {
 public:
  ByteView(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

  size_t Size() const { return mSize; }

  // The count bytes at offset, or null when they are not all inside the view.
  const unsigned char* At(size_t offset, size_t count) const {
    if (offset > mSize || count > mSize - offset) return nullptr;
    return mData + offset;
  }

  bool U16(size_t offset, uint32_t* value) const {
    const unsigned char* p = At(offset, 2);
    if (p == nullptr) return false;
    *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    return true;
  }

  bool U32(size_t offset, uint32_t* value) const {
    const unsigned char* p = At(offset, 4);
    if (p == nullptr) return false;
    *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
             static_cast<uint32_t>(p[3]) << 24;
    return true;
  }

 private:
  const unsigned char* mData;
  size_t mSize;
};

inline void PutU16(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutU32(unsigned char* p, uint32_t value) {
  PutU16(p, value & 0xFFFF);
  PutU16(p + 2, value >> 16);
}

}  // namespace BrmZip
