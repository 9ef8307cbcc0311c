// The file information block of a Word 97-2003 document as the store keeps it in memory: the fixed
// fields of its first 898 bytes, the 93 stored position/length pairs with five of the engine's own
// behind them, and the further pairs of later versions.
#pragma once

#include <cstdint>

namespace lettrino {

struct wdFIBPair {
  uint32_t fc;   // a byte position, in the table stream unless the pair says otherwise
  uint32_t lcb;  // a length in bytes
};

struct wdFIB {
  static constexpr uint32_t kStoredSize = 898;
  static constexpr uint32_t kStoredPairs = 93;
  static constexpr uint32_t kDefinedPairs = 98;
  static constexpr uint32_t kPairsOffset = 154;
  static constexpr uint32_t kShortWords = 16;
  static constexpr uint32_t kLongWords = 22;

  uint16_t wIdent = 0;
  uint16_t nFib = 0;
  uint16_t nProduct = 0;
  uint16_t lid = 0;
  int16_t pnNext = 0;
  uint16_t flags = 0;
  uint16_t nFibBack = 0;
  int32_t lKey = 0;
  uint8_t envr = 0;
  uint8_t flags2 = 0;
  uint16_t chs = 0;
  uint16_t chsTables = 0;
  int32_t fcMin = 0;
  int32_t fcMac = 0;
  // At 32: the count of 16-bit values (14), the fourteen values (the first four unsigned, the other
  // ten signed; 36 and 40 carry the mark of the program that last saved), the count of 32-bit values.
  uint16_t shortWords[kShortWords] = {};
  // At 64: twenty-two signed values; the story lengths are among them.
  int32_t longWords[kLongWords] = {};
  // At 152: the number of stored pairs.
  uint16_t storedPairCount = 0;
  uint32_t definedCount = kDefinedPairs;
  wdFIBPair defined[kDefinedPairs] = {};
  uint32_t extendedCount = 0;
  wdFIBPair* extended = nullptr;  // owned by the one who allocated it (DFib)
};

}  // namespace lettrino
