/*
 * Builds a zeroed block in which just the two list structures have a range, written as given
 * without checking it against a table stream.
 */
#include "lettrino-engine/store/tests/support/ListTableStreams.h"

#include "lettrino-engine/store/DFib.h"
#include "platform/core/DByteView.h"

namespace lettrino::test {

namespace {

constexpr uint32_t kFibPairs = 93;
constexpr uint32_t kFibPairsAt = 154;
constexpr uint32_t kPairLst = 73;
constexpr uint32_t kPairLfo = 74;

}  // namespace

std::vector<uint8_t> FibWithLists(uint32_t lstPosition, uint32_t lstLength, uint32_t lfoPosition,
                                  uint32_t lfoLength) {
  std::vector<uint8_t> bytes(kFibPairsAt + 8 * kFibPairs, 0);
  DByteWriter w(bytes.data(), bytes.size());
  w.Put16(0, DFib::kIdentWord97);
  w.Put16(2, 193);
  w.Put16(10, DFib::kFlagWhichTable);
  w.Put16(152, kFibPairs);
  // Each pair is a 32-bit position followed by a 32-bit length: kind 73 starts at 154 + 8 * 73 =
  // 738, kind 74 at 746.
  w.Put32(kFibPairsAt + 8 * kPairLst, lstPosition);
  w.Put32(kFibPairsAt + 8 * kPairLst + 4, lstLength);
  w.Put32(kFibPairsAt + 8 * kPairLfo, lfoPosition);
  w.Put32(kFibPairsAt + 8 * kPairLfo + 4, lfoLength);
  return bytes;
}

}  // namespace lettrino::test
