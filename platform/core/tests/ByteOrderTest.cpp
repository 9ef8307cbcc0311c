/*
 * Checks the byte-order readers and writers for 16-, 32- and 64-bit integers and doubles,
 * little-endian and big-endian. Single bytes are compared as well as the values read back, because
 * a writer and a reader sharing the same wrong order would still round-trip.
 */
#include "platform/core/ByteOrder.h"

#include <gtest/gtest.h>

TEST(ByteOrder, SixteenBitReadsSignAndZeroExtend) {
  // Both arrays spell 0xFFFE, which is -2 as a signed 16-bit value and 65534 as an unsigned one.
  const char be[] = {'\xFF', '\xFE'};
  EXPECT_EQ(get_be16(be), -2);
  const char le[] = {'\xFE', '\xFF'};
  EXPECT_EQ(get_ule16(le), 65534);
  EXPECT_EQ(get_le16(le), -2);
}

TEST(ByteOrder, WritesRoundTripInBothOrders) {
  char buf[8];
  put_le32(0x12345678, buf);
  EXPECT_EQ(buf[0], 0x78);
  EXPECT_EQ(get_le32(buf), 0x12345678);
  put_be32(0x12345678, buf);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(get_be32(buf), 0x12345678);
  put_le_int64(-5, buf);
  EXPECT_EQ(get_le_int64(buf), -5);
  put_be_int64(0x0102030405060708LL, buf);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(get_be_int64(buf), 0x0102030405060708LL);
}

TEST(ByteOrder, DoublesKeepTheirBits) {
  char buf[8];
  put_le_float64(1.5, buf);
  // IEEE 754 1.5 is 3FF8000000000000.
  EXPECT_EQ(static_cast<unsigned char>(buf[7]), 0x3F);
  // Where char is signed, 0xF8 would compare as -8 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(buf[6]), 0xF8);
  EXPECT_EQ(get_le_float64(buf), 1.5);
  put_be_float64(-2.25, buf);
  EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xC0);
  EXPECT_EQ(get_be_float64(buf), -2.25);
}

TEST(ByteOrder, SixteenBitWritesInBothOrders) {
  const short values[] = {0, 1, -1, -2, 0x1234, -32768, 32767};
  for (short v : values) {
    char le[2];
    char be[2];
    put_le16(v, le);
    put_be16(v, be);
    EXPECT_EQ(le[0], be[1]);
    EXPECT_EQ(le[1], be[0]);
    EXPECT_EQ(get_le16(le), v);
    EXPECT_EQ(get_be16(be), v);
    EXPECT_EQ(get_ule16(le), static_cast<unsigned short>(v));
  }
}

TEST(ByteOrder, UnalignedAddresses) {
  char buf[16] = {};
  put_le32(-123456789, buf + 1);
  EXPECT_EQ(get_le32(buf + 1), -123456789);
  put_be_int64(-2, buf + 3);
  EXPECT_EQ(get_be_int64(buf + 3), -2);
  // The value fills buf[3] to buf[10], so its lowest byte lands in buf[10].
  EXPECT_EQ(static_cast<unsigned char>(buf[10]), 0xFE);
}
