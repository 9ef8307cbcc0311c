// A document stream for the slide tests: the bytes in a scratch file, open for reading and writing,
// and the builders of the runs and records the tests put in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::test {

using StreamBytes = std::vector<uint8_t>;

// Low byte first, with the bits above 16 dropped: 0x12345 adds 45 23.
inline void Add16(StreamBytes* out, uint32_t value) {
  out->push_back(uint8_t(value));
  out->push_back(uint8_t(value >> 8));
}
inline void Add32(StreamBytes* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out->push_back(uint8_t(value >> (8 * k)));
}
// The length word counts the body alone, so a 4-byte body makes a 12-byte record.
inline StreamBytes RecordBytes(uint16_t versionInstance, uint16_t type, const StreamBytes& body) {
  StreamBytes out;
  Add16(&out, versionInstance);
  Add16(&out, type);
  Add32(&out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
// Overwrites four bytes in place and never grows the vector, so at + 4 must not pass its end.
inline void Set32Le(StreamBytes* out, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*out)[at + k] = uint8_t(value >> (8 * k));
}
// Goes from the highest byte down: 78 56 34 12 reads as 0x12345678.
inline uint32_t Read32(const StreamBytes& bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | bytes[at + k];
  return value;
}
inline void Append(StreamBytes* out, const StreamBytes& more) { out->insert(out->end(), more.begin(), more.end()); }

struct StreamFile {
  // The checks are EXPECT ones, so a failed step fails the test but construction goes on.
  explicit StreamFile(const StreamBytes& bytes) : path(officina::test::MakeTempDir() + "/stream.bin") {
    EXPECT_TRUE(officina::test::WriteFileBytes(path, bytes));
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    size = static_cast<uint32_t>(bytes.size());
  }
  // Flushes first, because the bytes are read back by path and writes through file may still sit
  // in its buffer.
  StreamBytes Read() {
    file.FlushBuffer();
    StreamBytes bytes;
    officina::test::ReadFileBytes(path, &bytes);
    return bytes;
  }
  std::string path;
  VFile file;
  // The length at construction; later writes through file do not change it.
  uint32_t size = 0;
};

}  // namespace lanternarium::test
