#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "cellarium-engine/io/Crc32.h"

namespace officina::test {
namespace {

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

uint32_t ZlibCrc(uint32_t crc, const uint8_t* data, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, data, n));
}

TEST(Crc32, KnownValues) {
  const char* check = "123456789";
  EXPECT_EQ(0xCBF43926u, io_crc32(0, check, std::strlen(check)));
  EXPECT_EQ(0u, io_crc32(0, nullptr, 0));
  EXPECT_EQ(0x12345678u, io_crc32(0x12345678u, check, 0));
  // 256 zero bytes and 256 bytes of 0xFF: long enough for the folding path.
  const std::vector<uint8_t> zeros(256, 0), ones(256, 0xFF);
  EXPECT_EQ(ZlibCrc(0, zeros.data(), zeros.size()), io_crc32(0, zeros.data(), zeros.size()));
  EXPECT_EQ(ZlibCrc(0, ones.data(), ones.size()), io_crc32(0, ones.data(), ones.size()));
}

// Every length around the block sizes the folding works in, at every alignment of a 16-byte load.
TEST(Crc32, EqualsZlibForEveryLengthAndAlignment) {
  const std::vector<uint8_t> bytes = RandomBytes(4096 + 64, 11);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length = 0; length <= 300; ++length) {
      ASSERT_EQ(ZlibCrc(0, bytes.data() + offset, length), io_crc32(0, bytes.data() + offset, length))
          << "offset " << offset << " length " << length;
    }
    for (size_t length : {1023u, 1024u, 1025u, 4095u, 4096u}) {
      ASSERT_EQ(ZlibCrc(0, bytes.data() + offset, length), io_crc32(0, bytes.data() + offset, length))
          << "offset " << offset << " length " << length;
    }
  }
}

// A checksum taken piece by piece, as a file is read, equals the one of the whole.
TEST(Crc32, ContinuesAcrossPieces) {
  const std::vector<uint8_t> bytes = RandomBytes(200000, 12);
  const uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
  EXPECT_EQ(whole, io_crc32(0, bytes.data(), bytes.size()));
  for (size_t piece : {1u, 15u, 63u, 64u, 100u, 512u, 65536u}) {
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      crc = io_crc32(crc, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(whole, crc) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace officina::test
