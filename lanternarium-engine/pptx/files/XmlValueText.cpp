/*
 * Turns the text of XML values into numbers and UTF-16 units. The number readers share one digit
 * loop, differing only in the base. The text conversion walks the bytes once, taking each step's
 * length from ResolveEntity at an '&' and from the lead byte elsewhere.
 */
#include "lanternarium-engine/pptx/files/XmlValueText.h"

#include <cstdlib>
#include <cstring>

#include "package/xml/ResolveEntity.h"

namespace lanternarium {

namespace xml_value_text {

constexpr uint16_t kReplacement = '_';

int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// The bytes a lead byte begins and the bits it carries; 0 bytes for a byte that begins nothing.
unsigned SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF are continuation bytes, which cannot begin a sequence.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 0;
}

// Joins the payload bits, six from each byte after the lead: E2 82 AC gives 0x2000 | 0x80 | 0x2C =
// 0x20AC. Longer sequences do not fit one unit and are replaced.
uint16_t UnitOf(const unsigned char* bytes, unsigned length) {
  switch (length) {
    case 1:
      return bytes[0];
    case 2:
      return static_cast<uint16_t>((bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F));
    case 3:
      return static_cast<uint16_t>((bytes[0] & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
    default:
      return kReplacement;
  }
}

}  // namespace xml_value_text

using namespace xml_value_text;

uint32_t atoui(const char* text, uint32_t base) {
  if (text == nullptr || base < 2 || base > 36) return 0;
  uint32_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const int digit = DigitOf(*c);
    // DigitOf accepts letters whatever the base, so the base is checked here: "12A" gives 12 in
    // base 10 and 298 in base 16.
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
    value = value * base + static_cast<uint32_t>(digit);
  }
  return value;
}

uint32_t atoui(const char* text) { return atoui(text, 10); }

uint32_t htoui(const char* text) { return atoui(text, 16); }

BrmResult Utf8ToWide(const char* text, uint16_t** out, uint32_t* count) {
  if (out == nullptr) return ssdmErrNULLPointer;
  *out = nullptr;
  if (text == nullptr || count == nullptr) return ssdmErrNULLPointer;
  *count = 0;
  const size_t n = std::strlen(text);
  // Each unit written consumes at least one byte, so n units suffice; the extra one stays zero and
  // ends the text.
  uint16_t* units = static_cast<uint16_t*>(std::calloc(n + 1, sizeof(uint16_t)));
  if (units == nullptr) return ssdmErrMemoryError;
  *out = units;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t position = 0;
  uint32_t written = 0;
  while (position < n) {
    unsigned length = 0;
    uint16_t unit = 0;
    if (bytes[position] == '&') {
      length = ResolveEntity(text + position, static_cast<unsigned>(n - position), &unit);
    } else {
      length = SequenceLength(bytes[position]);
      // A sequence is read only when all its bytes lie before the terminator.
      if (length == 0 || length > n - position) return kUtf8ToWideFailed;
      unit = UnitOf(bytes + position, length);
    }
    units[written++] = unit;
    position += length;
  }
  *count = written;
  return NO_ERROR;
}

}  // namespace lanternarium
