/*
 * Builds the sample as an image in memory, starting from zeros and writing header, FAT, directory,
 * mini FAT and stream contents at fixed offsets. Sector s begins at byte (s + 1) * 512, because
 * the header takes the first 512 bytes. Tests may then change the public bytes directly or through
 * the setters, and nothing reaches the disk until the image is saved. No setter checks
 * consistency, which is what lets a test damage one field alone.
 */
#include "platform/core/ole/tests/OleSampleFile.h"

#include "testsupport/TestSupport.h"

namespace oletest {

namespace {
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD;
}

// Writes little-endian, lowest byte first. An image that is too short grows with zeros, so a
// setter used after a truncation would lengthen it again.
void SampleFile::SetU32(size_t offset, uint32_t v) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The directory is sector 1, so entry e begins at 1024 + 128 * e; only entries 0 to 3 fit before
// the mini FAT. Units beyond 32 are dropped.
void SampleFile::SetName(uint32_t e, const std::u16string& name) {
  const size_t at = 2 * 512 + 128 * e;
  for (size_t i = 0; i < 64; ++i) bytes[at + i] = 0;
  for (size_t i = 0; i < name.size() && i < 32; ++i) {
    bytes[at + 2 * i] = static_cast<uint8_t>(name[i]);
    bytes[at + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  // The length is in bytes and counts the terminator: "Small" gives (5 + 1) * 2 = 12. A name of 32
  // units leaves no room for one and gives 64.
  const size_t length = name.size() < 32 ? (name.size() + 1) * 2 : 64;
  bytes[at + 0x40] = static_cast<uint8_t>(length);
  bytes[at + 0x41] = 0;
}

// The image must end on a sector border for the number to be right: 8192 bytes give 16 - 1 = 15.
// The FAT is not touched, so linking the new sector is up to the caller.
uint32_t SampleFile::AppendSector(const std::vector<uint32_t>& words) {
  const size_t at = bytes.size();
  bytes.resize(at + 512, 0xFF);
  for (size_t i = 0; i < words.size() && i < 128; ++i) SetU32(at + 4 * i, words[i]);
  return static_cast<uint32_t>(at / 512 - 1);
}

SampleFile::SampleFile() {
  // The header and 15 sectors. This must come first, as the plain index writes below do not grow
  // the image.
  bytes.assign(16 * 512, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) bytes[i] = signature[i];
  bytes[0x18] = 0x3E;
  bytes[0x1A] = 3;
  bytes[0x1C] = 0xFE;
  bytes[0x1D] = 0xFF;
  // Sizes are stored as powers of two: 9 for 512-byte sectors and 6 for 64-byte mini sectors.
  bytes[0x1E] = 9;
  bytes[0x20] = 6;
  SetU32(0x2C, 1);
  SetU32(0x30, 1);
  SetU32(0x38, 4096);
  SetU32(0x3C, 2);
  SetU32(0x40, 1);
  SetU32(0x44, kEnd);
  SetU32(0x48, 0);
  SetU32(0x4C, 0);
  for (uint32_t i = 1; i < 109; ++i) SetU32(0x4C + 4 * i, kFree);
  // FAT
  for (uint32_t s = 0; s < 128; ++s) SetFat(s, kFree);
  SetFat(0, kFatMark);
  SetFat(1, kEnd);
  SetFat(2, kEnd);
  SetFat(3, 4);
  SetFat(4, kEnd);
  for (uint32_t s = 5; s < 14; ++s) SetFat(s, s + 1);
  SetFat(14, kEnd);
  // directory
  for (uint32_t e = 0; e < 4; ++e) {
    // Marks left, right and child as absent; a zero would point to entry 0.
    SetEntry(e, 0x44, kFree);
    SetEntry(e, 0x48, kFree);
    SetEntry(e, 0x4C, kFree);
  }
  SetName(0, u"Root Entry");
  bytes[2 * 512 + 0x42] = 5;
  SetEntry(0, 0x4C, 2);
  SetEntry(0, 0x74, 3);
  SetEntry(0, 0x78, 1024);
  SetName(1, u"WordDocument");
  bytes[2 * 512 + 128 + 0x42] = 2;
  SetEntry(1, 0x74, 5);
  SetEntry(1, 0x78, kBigSize);
  SetName(2, u"Small");
  bytes[2 * 512 + 256 + 0x42] = 2;
  SetEntry(2, 0x44, 3);
  SetEntry(2, 0x48, 1);
  // This start counts mini sectors, because the size is below the cutoff.
  SetEntry(2, 0x74, 0);
  SetEntry(2, 0x78, kSmallSize);
  SetName(3, u"Sub");
  bytes[2 * 512 + 384 + 0x42] = 1;
  SetEntry(3, 0x74, kEnd);
  // mini FAT: mini sectors 0 to 15 hold "Small"
  for (uint32_t m = 0; m < 128; ++m) SetMiniFat(m, kFree);
  for (uint32_t m = 0; m < 15; ++m) SetMiniFat(m, m + 1);
  SetMiniFat(15, kEnd);
  for (size_t i = 0; i < kSmallSize; ++i) bytes[4 * 512 + i] = SmallByte(i);
  for (size_t i = 0; i < kBigSize; ++i) bytes[6 * 512 + i] = BigByte(i);
}

std::string SampleFile::Save(const std::string& dir, const std::string& name) const {
  const std::string path = dir + "/" + name;
  officina::test::WriteFileBytes(path, bytes);
  return path;
}

}  // namespace oletest
