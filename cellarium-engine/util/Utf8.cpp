/*
 * Converts between UTF-8 and 16-bit units, one character at a time. The UCS-2 decoders and the two
 * position converters advance through utf8_next, so they agree on where each character begins and
 * ends. UTF-16 output goes through the stricter utf8_next_code_point instead, which also decodes
 * four-byte sequences. Both step functions report the bytes taken, and loops test for the 0 byte
 * before calling them.
 */
#include "cellarium-engine/util/Utf8.h"

#include <cstring>

#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint16_t kUnreadable = '_';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int get_utf8_char_size(const char* text) {
  unsigned char lead = static_cast<unsigned char>(*text);
  if (lead < 0x80) return 1;
  if (IsContinuation(lead) || lead >= 0xFE) return 0;
  int size = 0;
  // Shifts out the leading 1 bits and counts them: 0xE2 is 11100010 in binary, giving 3. The check
  // above keeps 0xFE and 0xFF from counting as 7 and 8.
  while (lead & 0x80) {
    ++size;
    lead = static_cast<unsigned char>(lead << 1);
  }
  return size;
}

size_t utf8_next(const char* text, uint16_t* unit) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  int size = get_utf8_char_size(text);
  if (size == 1) {
    *unit = bytes[0];
    return 1;
  }
  if (size == 0) {
    *unit = kUnreadable;
    return 1;
  }
  // The 0 byte is no continuation byte, so a truncated sequence stops at it.
  size_t taken = 1;
  while (taken < static_cast<size_t>(size) && IsContinuation(bytes[taken])) ++taken;
  // A broken sequence takes only the bytes that belonged to it: 0xE2 0x82 'A' gives one '_' and
  // returns 2, so 'A' is read next. A complete sequence of four or more bytes is passed over
  // whole, also as one '_'.
  if (taken < static_cast<size_t>(size) || size > 3) {
    *unit = kUnreadable;
    return taken;
  }
  if (size == 2) {
    *unit = static_cast<uint16_t>(((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F));
  } else {
    *unit = static_cast<uint16_t>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) |
                                  (bytes[2] & 0x3F));
  }
  // An over-long 0 (0xC0 0x80) would end the UCS-2 text early.
  if (*unit == 0) *unit = kUnreadable;
  return taken;
}

uint16_t decode_utf8_char(const char* text) {
  uint16_t unit = 0;
  utf8_next(text, &unit);
  return unit;
}

int encode_utf8_char(uint16_t unit, char buffer[4]) {
  memset(buffer, 0, 4);
  if (unit < 0x80) {
    buffer[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    buffer[0] = static_cast<char>(0xC0 | (unit >> 6));
    buffer[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  // Surrogate units come here too, each encoded by itself as three bytes; pairs are not joined.
  buffer[0] = static_cast<char>(0xE0 | (unit >> 12));
  buffer[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  buffer[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

uint16_t* utf8n_to_ucs2(uint16_t* dst, const char* s, uint32_t n) {
  uint32_t count = 0;
  if (s != nullptr) {
    while (count < n && *s != 0) {
      s += utf8_next(s, &dst[count]);
      ++count;
    }
  }
  dst[count] = 0;
  return dst;
}

size_t utf8_next_code_point(const char* text, uint32_t* code) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char c = s[0];
  uint32_t need = 0;
  uint32_t value = 0;
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    need = 1;
    value = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2;
    value = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    need = 3;
    value = c & 0x07;
  } else {
    *code = '_';
    return 1;
  }
  for (uint32_t k = 1; k <= need; ++k) {
    if ((s[k] & 0xC0) != 0x80) {
      *code = '_';
      // Byte k is not taken, so the next call starts on it; if it is the 0 byte, the caller's loop
      // sees the end.
      return k;
    }
    value = value << 6 | (s[k] & 0x3F);
  }
  // Smallest value that needs each count of continuation bytes. 0xE0 0x80 0xAF decodes to 0x2F,
  // below 0x800, and is rejected as over-long.
  static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  const bool valid = value >= kLeast[need] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  *code = valid ? value : '_';
  return need + 1;
}

uint16_t* utf8_to_utf16(uint16_t* dst, const char* s) {
  uint16_t* out = dst;
  while (*s != 0) {
    uint32_t code = 0;
    s += utf8_next_code_point(s, &code);
    if (code >= 0x10000) {
      // The remaining 20 bits are split in halves: 0x1F600 becomes 0xF600, giving 0xD83D and
      // 0xDE00.
      code -= 0x10000;
      *out++ = static_cast<uint16_t>(0xD800 | code >> 10);
      *out++ = static_cast<uint16_t>(0xDC00 | (code & 0x3FF));
    } else {
      *out++ = static_cast<uint16_t>(code);
    }
  }
  *out = 0;
  return dst;
}

uint16_t* utf8_to_ucs2(uint16_t* dst, const char* s) { return utf8n_to_ucs2(dst, s, UINT32_MAX); }

char* ucs2n_to_utf8(char* dst, const uint16_t* s, uint32_t n) {
  char* out = dst;
  for (uint32_t i = 0; i < n; ++i) {
    char bytes[4];
    int size = encode_utf8_char(s[i], bytes);
    memcpy(out, bytes, static_cast<size_t>(size));
    out += size;
  }
  *out = 0;
  return dst;
}

// A null s measures 0 units, so dst becomes an empty text.
char* ucs2_to_utf8(char* dst, const uint16_t* s) { return ucs2n_to_utf8(dst, s, ucs2_len(s)); }

uint32_t utf8_byte_to_char(const char* s, uint32_t nbytes) {
  uint32_t chars = 0;
  size_t offset = 0;
  uint16_t unit = 0;
  // A character that starts before nbytes counts even if it ends beyond: for a two-byte character,
  // nbytes = 1 gives 1.
  while (offset < nbytes && s[offset] != 0) {
    offset += utf8_next(s + offset, &unit);
    ++chars;
  }
  return chars;
}

uint32_t utf8_char_to_byte(const char* s, uint32_t nchars) {
  size_t offset = 0;
  uint16_t unit = 0;
  // A four-byte sequence counts as one character, matching utf8_to_ucs2 but not utf8_to_utf16,
  // which writes two units for it.
  for (uint32_t i = 0; i < nchars && s[offset] != 0; ++i) offset += utf8_next(s + offset, &unit);
  return static_cast<uint32_t>(offset);
}
