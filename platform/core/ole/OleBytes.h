// The one bounds-checked view through which header, FAT and directory bytes are read and written.
#pragma once

#include <cstddef>
#include <cstdint>

class OleBytes {
 public:
  // Keeps the pointer without owning the bytes, so the buffer must outlive the view.
  OleBytes(uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // Subtracting instead of adding offset and n avoids overflow. In a view of 512 bytes, offset 510
  // with n 4 fails, as 4 exceeds 2.
  bool Has(size_t offset, size_t n) const { return offset <= m_size && n <= m_size - offset; }
  // Reads outside the view give 0; writes outside it are dropped.
  uint8_t U8(size_t offset) const { return Has(offset, 1) ? m_data[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? uint16_t(m_data[offset] | (m_data[offset + 1] << 8)) : 0;
  }
  uint32_t U32(size_t offset) const {
    if (!Has(offset, 4)) return 0;
    // Lowest byte first. The widening before each shift keeps a high top byte out of an int's sign
    // bit.
    return uint32_t(m_data[offset]) | (uint32_t(m_data[offset + 1]) << 8) |
           (uint32_t(m_data[offset + 2]) << 16) | (uint32_t(m_data[offset + 3]) << 24);
  }
  void Put8(size_t offset, uint8_t v) {
    if (Has(offset, 1)) m_data[offset] = v;
  }
  void Put16(size_t offset, uint16_t v) {
    if (!Has(offset, 2)) return;
    m_data[offset] = uint8_t(v);
    m_data[offset + 1] = uint8_t(v >> 8);
  }
  void Put32(size_t offset, uint32_t v) {
    if (!Has(offset, 4)) return;
    for (int i = 0; i < 4; ++i) m_data[offset + i] = uint8_t(v >> (8 * i));
  }
  // A range that reaches past the end is dropped whole, not filled up to the end.
  void Fill(size_t offset, size_t n, uint8_t v) {
    if (!Has(offset, n)) return;
    for (size_t i = 0; i < n; ++i) m_data[offset + i] = v;
  }

 private:
  uint8_t* m_data;
  size_t m_size;
};
