// Test helper: a small compound file built byte by byte, to read and to damage.
//   sector 0 FAT, 1 directory, 2 mini FAT, 3-4 mini stream, 5-14 "WordDocument" (5000 bytes)
//   entries: 0 root, 1 "WordDocument", 2 "Small" (1000 bytes in the mini stream), 3 storage "Sub"
//   tree: root -> Small; Small.left = Sub, Small.right = WordDocument
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oletest {

class SampleFile {
 public:
  static constexpr uint32_t kBigSize = 5000;
  static constexpr uint32_t kSmallSize = 1000;

  SampleFile();

  std::vector<uint8_t> bytes;

  static uint8_t BigByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }
  static uint8_t SmallByte(size_t i) { return static_cast<uint8_t>(i * 13 + 1); }

  void SetU32(size_t offset, uint32_t v);
  void SetHeader(size_t field, uint32_t v) { SetU32(field, v); }
  void SetFat(uint32_t sector, uint32_t next) { SetU32(512 + 4 * sector, next); }
  void SetMiniFat(uint32_t mini, uint32_t next) { SetU32(3 * 512 + 4 * mini, next); }
  // Field offset within entry e (0x44 left, 0x48 right, 0x4C child, 0x74 start, 0x78 size).
  void SetEntry(uint32_t e, size_t field, uint32_t v) { SetU32(2 * 512 + 128 * e + field, v); }
  void SetName(uint32_t e, const std::u16string& name);
  // Appends a sector of the given 32-bit words (the rest 0xFF) and returns its number.
  uint32_t AppendSector(const std::vector<uint32_t>& words);

  // Writes the bytes to a new file in dir and returns its path.
  std::string Save(const std::string& dir, const std::string& name) const;
};

}  // namespace oletest
