/*
 * Turns one reference in XML text into a 16-bit character and the number of bytes it takes up.
 * ResolveEntity cuts the text at the first semicolon, then ValueOf looks for the whole piece in
 * the named table and, failing that, has CharacterReferenceValue read the digits. A piece that
 * yields no usable character becomes an underscore.
 */
#include "package/xml/ResolveEntity.h"

#include <cstring>

namespace resolve_entity {

struct NamedEntity {
  const char* name;
  uint16_t code;
};

constexpr NamedEntity kEntities[] = {{"&lt;", 60},   {"&gt;", 62},   {"&amp;", 38},
                                     {"&quot;", 34}, {"&apos;", 39}, {"&nbsp;", 32}};

constexpr uint16_t kReplacement = '_';

int DigitOf(char c, uint32_t base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base != 16) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The number of a character reference between "&#" and ';': decimal, or hexadecimal after an 'x'. Reading
// stops at the first character that is no digit; values stop growing past 0x10FFFF.
uint32_t CharacterReferenceValue(const char* digits, unsigned length) {
  const bool hex = length > 0 && (digits[0] == 'x' || digits[0] == 'X');
  const uint32_t base = hex ? 16 : 10;
  uint32_t value = 0;
  for (unsigned i = hex ? 1 : 0; i < length; ++i) {
    const int digit = DigitOf(digits[i], base);
    if (digit < 0) break;
    value = value * base + static_cast<uint32_t>(digit);
    // The check follows each digit, so value is at most 0x10FFFF before the next multiplication,
    // and 16 times that plus 15 still fits 32 bits.
    if (value > 0x10FFFF) return 0x110000;
  }
  return value;
}

uint16_t ValueOf(const char* text, unsigned length) {
  for (const NamedEntity& entity : kEntities) {
    if (std::strlen(entity.name) == length && std::memcmp(text, entity.name, length) == 0) return entity.code;
  }
  // "&#x41;" passes with length 6 and leaves the three characters "x41", giving 65. "&#;" passes
  // too, but has no digits, so its number is 0 and is rejected below.
  if (length < 3 || text[0] != '&' || text[1] != '#' || text[length - 1] != ';') return kReplacement;
  const uint32_t number = CharacterReferenceValue(text + 2, length - 3);
  const bool surrogate = number >= 0xD800 && number <= 0xDFFF;
  if (number == 0 || number > 0xFFFF || surrogate) return kReplacement;
  return static_cast<uint16_t>(number);
}

}  // namespace resolve_entity

unsigned ResolveEntity(const char* text, unsigned available, uint16_t* value) {
  if (value != nullptr) *value = resolve_entity::kReplacement;
  if (text == nullptr || available == 0) return 0;
  const void* semicolon = std::memchr(text, ';', available);
  const unsigned length =
      semicolon != nullptr ? static_cast<unsigned>(static_cast<const char*>(semicolon) - text) + 1 : available;
  if (value != nullptr) *value = resolve_entity::ValueOf(text, length);
  return length;
}
