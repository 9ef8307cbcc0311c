/*
 * Turns the characters of text records into UTF-8, unit by unit, with nothing carried from one
 * unit to the next.
 */
#include "platform/metafiles/MetafileText.h"

namespace metafiletext {

std::string Latin1ToUtf8(const uint8_t* bytes, unsigned count, bool* wide) {
  std::string out;
  out.reserve(size_t(count) * 2);
  bool anyWide = false;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out += char(b);
      continue;
    }
    anyWide = true;
    // 0xC4 becomes C3 84: its top two bits go into the first byte.
    out += char(0xC0 | (b >> 6));
    out += char(0x80 | (b & 0x3F));
  }
  if (wide != nullptr) *wide = anyWide;
  return out;
}

std::string Utf16ToUtf8(const uint8_t* bytes, unsigned count) {
  std::string out;
  out.reserve(size_t(count) * 2);
  for (unsigned i = 0; i < count; ++i) {
    const unsigned u = unsigned(bytes[2 * size_t(i)]) | (unsigned(bytes[2 * size_t(i) + 1]) << 8);
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      // Surrogates also land here singly, so a pair gives two question marks.
      out += '?';
    }
  }
  return out;
}

}  // namespace metafiletext
