/*
 * Checks how sprms are decoded and searched, mostly from tables of opcodes and expected values.
 * The opcode alone gives a size class and a fixed size, where 0 means that the length must be read
 * from the operand. Searching steps from sprm to sprm by these lengths, so a length that runs past
 * the end also ends a search with an error.
 */
#include <gtest/gtest.h>

#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::Join;
using test::Le16;
using test::Sprm;

// Taking 0x4A43: the top three bits give spra 2, the next three sgc 2, and the low nine ispmd
// 0x043. spra 2 stands for a two-byte operand.
TEST(SprmDecoding, OperandSizeOfEverySizeClass) {
  const struct {
    unsigned opcode, sgc, spra, size;
  } cases[] = {
      {0x0835, 2, 0, 1}, {0x2403, 1, 1, 1}, {0x4A43, 2, 2, 2}, {0x6412, 1, 3, 4}, {0x840E, 1, 4, 2},
      {0xA413, 1, 5, 2}, {0xC615, 1, 6, 0}, {0xEA3F, 2, 7, 3}, {0x3403, 5, 1, 1}, {0xB01F, 4, 5, 2},
      {0x1FFF, 7, 0, 1},  // every opcode below 0x4000 has one byte
  };
  for (const auto& c : cases) {
    unsigned ispmd, fSpec, sgc, spra, size;
    EXPECT_EQ(NO_ERROR, GetSprmValues(c.opcode, &ispmd, &fSpec, &sgc, &spra, &size));
    EXPECT_EQ(c.sgc, sgc) << std::hex << c.opcode;
    EXPECT_EQ(c.spra, spra) << std::hex << c.opcode;
    EXPECT_EQ(c.size, size) << std::hex << c.opcode;
    EXPECT_EQ(c.opcode & 0x1FF, ispmd);
  }
}

// The length covers the operand with its own count but not the opcode. For 0xC615 a first byte of
// 0xFF means two counted lists, and the second count sits after the first list: with {0xFF, 5, 0}
// it would be at offset 2 + 5 * 4 = 22 of a three-byte operand.
TEST(SprmDecoding, VariableLengths) {
  const struct {
    unsigned opcode;
    Bytes operand;
    BrmResult result;
    unsigned length;
  } cases[] = {
      {0xD608, Join({Le16(7), Bytes(6, 0)}), NO_ERROR, 8},                       // cb + 1
      {0xD606, Join({Le16(3), Bytes(2, 0)}), NO_ERROR, 4},
      {0xC615, {3, 0, 0, 0}, NO_ERROR, 4},                                       // b0 + 1
      {0xC615, Join({{0xFF, 2}, Bytes(8, 0), {1}, Bytes(3, 0)}), NO_ERROR, 14},  // 1 + 2 + 4*2 + 3*1
      {0xC60D, {2, 9, 9}, NO_ERROR, 3},
      {0xCA71, {10}, sprmErrOperandPastEnd, 0},                                  // runs past the end
      {0xD608, {1}, sprmErrOperandPastEnd, 0},                                   // cb cut short
      {0xD608, Join({Le16(40), Bytes(5, 0)}), sprmErrOperandPastEnd, 0},
      {0xC615, {0xFF, 5, 0}, sprmErrOperandPastEnd, 0},                          // cAdd beyond the end
      {0xC615, {}, sprmErrOperandPastEnd, 0},
      {0x4A43, {1}, sprmErrOperandPastEnd, 0},                                   // fixed size cut short
  };
  for (const auto& c : cases) {
    unsigned length = 0;
    const DByteView operand(c.operand.data(), c.operand.size());
    EXPECT_EQ(c.result, GetSprmLength(c.opcode, operand, DecodeSprm(c.opcode).size, &length)) << std::hex << c.opcode;
    if (c.result == NO_ERROR) EXPECT_EQ(c.length, length);
  }
}

// The count is what remains after 4 bytes and the boundaries, in units of 20: (48 - 4 - 4) / 20 =
// 2. A definition may carry fewer descriptors than cells.
TEST(SprmDecoding, DescriptorCount) {
  EXPECT_EQ(2u, GetTableDefDescriptorCount(22 * 2 + 4, 2));
  EXPECT_EQ(0u, GetTableDefDescriptorCount(2 * 3 + 4, 3));
  EXPECT_EQ(1u, GetTableDefDescriptorCount(2 * 3 + 4 + 20, 3));
}

TEST(SprmDecoding, FindSprms) {
  const Bytes papx = Join({Le16(5), Sprm(0x2403, {1}), Sprm(0x4600, Le16(3)), Sprm(0x2403, {2})});
  unsigned position = 0, length = 0;
  EXPECT_EQ(NO_ERROR, FindSprm(0x2403, papx.data(), papx.size(), true, &position, &length));
  EXPECT_EQ(2u, position);
  EXPECT_EQ(1u, length);
  // Absence is not an error: the call succeeds and the position says kSprmNotFound.
  EXPECT_EQ(NO_ERROR, FindSprm(0x6412, papx.data(), papx.size(), true, &position, &length));
  EXPECT_EQ(kSprmNotFound, position);
  EXPECT_EQ(NO_ERROR, FindParaStyleSprm(papx.data(), papx.size(), &position));
  EXPECT_EQ(5u, position);
  const Bytes bare = Join({Le16(5), Sprm(0x2403, {1})});
  // Without an 0x4600 sprm the answer is the offset just past the istd.
  EXPECT_EQ(NO_ERROR, FindParaStyleSprm(bare.data(), bare.size(), &position));
  EXPECT_EQ(2u, position);

  const Bytes chpx = Join({Sprm(0x4A30, Le16(4)), Sprm(0x0835, {1}), Sprm(0x4A30, Le16(9))});
  EXPECT_EQ(NO_ERROR, FindCharStyleSprm(chpx.data(), chpx.size(), 9, &position));
  EXPECT_EQ(7u, position);
  // No style sprm holds 7, and the position is then 0, not kSprmNotFound.
  EXPECT_EQ(NO_ERROR, FindCharStyleSprm(chpx.data(), chpx.size(), 7, &position));
  EXPECT_EQ(0u, position);

  // The second sprm claims 10 bytes but has one, so the walk fails there before it can rule out
  // 0x4A43.
  const Bytes broken = Join({Sprm(0x0835, {1}), Sprm(0xCA71, {10, 1})});
  EXPECT_EQ(sprmErrOperandPastEnd, FindSprm(0x4A43, broken.data(), broken.size(), false, &position, &length));
  EXPECT_EQ(kSprmNotFound, position);
}

}  // namespace
}  // namespace lettrino
