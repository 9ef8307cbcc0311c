// Damaged grpprls: every one stops with a code or is passed over, and nothing is read or written
// outside its buffer (the sanitizers watch the exact-size copies made here).
#include <gtest/gtest.h>

#include <memory>

#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::FakeSprmProvider;
using test::Join;
using test::Le16;
using test::Le32;
using test::Sprm;

Bytes TableDef(unsigned cells, unsigned descriptors) {
  Bytes operand = Join({Le16(int(2 * cells + 4 + 20 * descriptors)), {uint8_t(cells)}});
  for (unsigned i = 0; i <= cells; ++i) operand = Join({operand, Le16(int(i * 100))});
  return Sprm(0xD608, Join({operand, Bytes(20 * descriptors, 0x11)}));
}

TEST(MalformedGrpprl, EachStopsOrSkipsAsItShould) {
  FakeSprmProvider provider;
  provider.CreateDataStream();
  provider.data.bytes = Join({Bytes(4, 0), Le16(3), Sprm(0x2403, {2})});  // a 3-byte grpprl at 4
  const struct {
    const char* name;
    Bytes grpprl;
    BrmResult result;
    int jcAfter;
  } cases[] = {
      {"fixed operand cut short", Join({Sprm(0x2403, {1}), Sprm(0x4A43, {5})}), sprmErrOperandPastEnd, 1},
      {"variable sprm past the end", Join({Sprm(0x2403, {1}), Sprm(0xC63E, {9, 1, 2})}), sprmErrOperandPastEnd, 1},
      {"tab counts past the end", Join({Sprm(0x2403, {1}), Sprm(0xC615, {0xFF, 4, 0, 0})}), sprmErrOperandPastEnd, 1},
      {"tab additions past their operand", Join({Sprm(0xC60D, {3, 0, 9, 1}), Sprm(0x2403, {1})}), NO_ERROR, 1},
      {"table definition of 65 cells", Join({Sprm(0x2403, {1}), TableDef(65, 0), Sprm(0x2403, {2})}),
       wdmErrBadTableDefinition, 1},
      {"table definition cut short", Join({Sprm(0x2403, {1}), Bytes{0x08, 0xD6, 200, 0, 2}}), sprmErrOperandPastEnd,
       1},
      {"cell count beyond its boundaries", Join({Sprm(0xD608, Join({Le16(3), {60, 0}})), Sprm(0x2403, {2})}),
       NO_ERROR, 2},
      {"huge PAPX beyond Data", Join({Sprm(0x2403, {1}), Sprm(0x6646, Le32(100))}), wdmErrMissingHugePapx, 1},
      {"huge PAPX size beyond Data", Join({Sprm(0x6646, Le32(5))}), wdmErrMissingHugePapx, 0},
      {"huge PAPX at the end of Data", Join({Sprm(0x6646, Le32(0xFFFFFFFF))}), wdmErrMissingHugePapx, 0},
      {"huge PAPX followed", Join({Sprm(0x2403, {1}), Sprm(0x6646, Le32(4))}), NO_ERROR, 2},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.grpprl.size()]);
    std::copy(c.grpprl.begin(), c.grpprl.end(), exact.get());
    wdSmallPAP pap;
    wdSmallTAP tap;
    wdSmallCHP chp;
    EXPECT_EQ(c.result, ApplyGrpprl(&provider, exact.get(), unsigned(c.grpprl.size()), &pap, &chp, &tap, nullptr))
        << c.name;
    EXPECT_EQ(c.jcAfter, pap.jc) << c.name;
  }
}

TEST(MalformedGrpprl, DescriptorsStopAtSixtyFourAndAtTheOperand) {
  // 64 cells, but cb claims 70 descriptors: only the 64 rgtc entries are filled.
  Bytes def = TableDef(64, 64);
  def[2] = uint8_t((2 * 64 + 4 + 20 * 70) & 0xFF);
  def[3] = uint8_t((2 * 64 + 4 + 20 * 70) >> 8);
  def.resize(def.size() + 20 * 6, 0x22);
  wdSmallTAP tap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(nullptr, def.data(), unsigned(def.size()), nullptr, nullptr, &tap, nullptr));
  EXPECT_EQ(64, tap.itcMac);
  EXPECT_EQ(0x1111, tap.rgtc[63].rgf());
  // A cb too small for the boundaries makes the descriptor count wrap: nothing past the operand is read.
  const Bytes small = Sprm(0xD608, Join({Le16(6), {2}, Le16(0), Le16(10)}));
  wdSmallTAP other;
  EXPECT_EQ(NO_ERROR, ApplyGrpprl(nullptr, small.data(), unsigned(small.size()), nullptr, nullptr, &other, nullptr));
  EXPECT_EQ(10, other.rgdxaCenter[1]);
  EXPECT_EQ(0, other.rgdxaCenter[2]);
  EXPECT_EQ(0, other.rgtc[0].rgf());
}

TEST(MalformedGrpprl, HugePapxIsFollowedOnceAndNeedsData) {
  FakeSprmProvider provider;
  const Bytes ref = Sprm(0x6646, Le32(0));
  wdSmallPAP pap;
  EXPECT_EQ(wdmErrMissingHugePapx, ApplyGrpprl(&provider, ref.data(), unsigned(ref.size()), &pap, nullptr, nullptr,
                                               nullptr));
  provider.CreateDataStream();
  // The grpprl at 0 refers to itself, then sets jc.
  provider.data.bytes = Join({Le16(9), Sprm(0x6646, Le32(0)), Sprm(0x2403, {2}), Sprm(0x0835, {1})});
  wdSmallCHP chp;
  wdSmallTAP tap;
  EXPECT_EQ(NO_ERROR, ApplyGrpprl(&provider, ref.data(), unsigned(ref.size()), &pap, &chp, &tap, nullptr));
  EXPECT_EQ(2, pap.jc);
  EXPECT_EQ(0, chp.flags);  // never applied to the character record
  // With a table record and no paragraph record the reference is still followed.
  provider.data.bytes = Join({Le16(3), Sprm(0x3403, {1})});
  wdSmallTAP rowOnly;
  EXPECT_EQ(NO_ERROR, ApplyGrpprl(&provider, ref.data(), unsigned(ref.size()), nullptr, &chp, &rowOnly, nullptr));
  EXPECT_EQ(1, rowOnly.fCantSplit);
}

}  // namespace
}  // namespace lettrino
