// A piece descriptor in memory: the flags, the file position of the piece's text and its property
// modifier. Bit 0x40000000 of the position marks 8-bit text at byte (position without bits 30-31) / 2.
#pragma once

#include <cstdint>

namespace lettrino {

struct wdPCD {
  static constexpr uint16_t kNewPieceFlags = 0x0060;
  static constexpr uint32_t kCompressed = 0x40000000;

  uint16_t flags = kNewPieceFlags;
  uint32_t fc = 0;
  uint16_t prm = 0;

  bool IsCompressed() const { return (fc & kCompressed) != 0; }
  // The byte position of the piece's first character in "WordDocument".
  uint32_t FirstByte() const { return IsCompressed() ? (fc & 0x3FFFFFFF) >> 1 : fc; }
  uint32_t BytesPerChar() const { return IsCompressed() ? 1 : 2; }
  // The stored position of text beginning at byte position, of this piece's width.
  uint32_t PositionFor(uint32_t bytePosition) const {
    return IsCompressed() ? ((bytePosition << 1) | kCompressed) : bytePosition;
  }
};

}  // namespace lettrino
