/*
 * Handles zero-terminated 16-bit texts, with a few byte-string helpers beside them. Lengths are
 * measured first and the units then moved as a block, so copying and appending share ucs2_len, and
 * the 16-bit duplicates end in DupUnits. Comparison without case folds each unit through
 * UpperUnit, a fixed mapping, while the two public case functions use the C library. Nothing here
 * keeps state between calls.
 */
#include "cellarium-engine/util/Ucs2.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Utf8.h"

namespace {

uint16_t* AllocUnits(size_t count) {
  return static_cast<uint16_t*>(malloc(count * sizeof(uint16_t)));
}

uint32_t BoundedLen(const uint16_t* s, uint32_t n) {
  uint32_t len = 0;
  while (len < n && s[len] != 0) ++len;
  return len;
}

// Copies n units without looking for a terminator, so the callers bound n first; ucs2_dupl leaves
// that to its own caller.
uint16_t* DupUnits(const uint16_t* s, uint32_t n) {
  uint16_t* copy = AllocUnits(size_t{n} + 1);
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, size_t{n} * sizeof(uint16_t));
  copy[n] = 0;
  return copy;
}

// Whether unit is the lower (second) of a pair of cased letters that alternate upper, lower from
// first to last.
bool LowerOfPair(uint16_t unit, uint16_t first, uint16_t last) {
  // An odd distance from first marks the small letter: 0x101 is one past 0x100 and qualifies,
  // 0x102 is a capital and does not. Each range must therefore begin with a capital.
  return unit > first && unit <= last && (unit - first) % 2 == 1;
}

// The capital of a small letter of the Latin, Greek and Cyrillic alphabets and of the full-width
// Latin letters; any other unit as it is. Independent of the process locale, in which towupper knows
// only ASCII.
uint16_t UpperUnit(uint16_t unit) {
  if (unit < 0x80) {
    return unit >= 'a' && unit <= 'z' ? static_cast<uint16_t>(unit - 32) : unit;
  }
  // Two units inside these ranges are left out: 0xF7 is the division sign, not a letter, and
  // 0x3C2, the final sigma, would land on 0x3A2 and gets its capital 0x3A3 from the switch below.
  if ((unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) || (unit >= 0x3B1 && unit <= 0x3CB && unit != 0x3C2) ||
      (unit >= 0x430 && unit <= 0x44F) || (unit >= 0xFF41 && unit <= 0xFF5A)) {
    return static_cast<uint16_t>(unit - 32);
  }
  if (unit >= 0x450 && unit <= 0x45F) {
    return static_cast<uint16_t>(unit - 80);
  }
  // Letters whose capital lies at no common distance, such as 0xFF, whose capital is 0x178.
  switch (unit) {
    case 0xFF: return 0x178;
    case 0x3C2: return 0x3A3;
    case 0x3AC: return 0x386;
    case 0x3AD: return 0x388;
    case 0x3AE: return 0x389;
    case 0x3AF: return 0x38A;
    case 0x3CC: return 0x38C;
    case 0x3CD: return 0x38E;
    case 0x3CE: return 0x38F;
    case 0x4CF: return 0x4C0;
    default: break;
  }
  // The ranges are split where the alternation breaks or changes parity: capitals are even up to
  // 0x136 but odd from 0x139.
  if (LowerOfPair(unit, 0x100, 0x137) || LowerOfPair(unit, 0x139, 0x148) || LowerOfPair(unit, 0x14A, 0x177) ||
      LowerOfPair(unit, 0x179, 0x17E) || LowerOfPair(unit, 0x460, 0x481) || LowerOfPair(unit, 0x48A, 0x4BF) ||
      LowerOfPair(unit, 0x4C1, 0x4CE) || LowerOfPair(unit, 0x4D0, 0x52F) || LowerOfPair(unit, 0x1E00, 0x1E95) ||
      LowerOfPair(unit, 0x1EA0, 0x1EFF)) {
    return static_cast<uint16_t>(unit - 1);
  }
  return unit;
}

}  // namespace

uint32_t ucs2_len(const uint16_t* text) {
  if (text == nullptr) return 0;
  uint32_t len = 0;
  while (text[len] != 0) ++len;
  return len;
}

uint16_t* ucs2_cpy(uint16_t* dst, const uint16_t* src) {
  uint32_t len = ucs2_len(src);
  // With the length known beforehand and memmove allowing overlap, ucs2_cat can append a text to
  // itself if dst has the room. A null src has length 0 and leaves an empty text.
  if (len != 0) memmove(dst, src, size_t{len} * sizeof(uint16_t));
  dst[len] = 0;
  return dst;
}

uint16_t* ucs2_cat(uint16_t* dst, const uint16_t* src) {
  ucs2_cpy(dst + ucs2_len(dst), src);
  return dst;
}

uint16_t* ucs2_cat(uint16_t* dst, uint16_t unit) {
  uint32_t len = ucs2_len(dst);
  dst[len] = unit;
  dst[len + 1] = 0;
  return dst;
}

uint16_t* ucs2_ncat(uint16_t* dst, const uint16_t* src, uint32_t n) {
  uint16_t* end = dst + ucs2_len(dst);
  uint32_t take = src == nullptr ? 0 : BoundedLen(src, n);
  if (take != 0) memmove(end, src, size_t{take} * sizeof(uint16_t));
  end[take] = 0;
  return dst;
}

uint16_t* ucs2_dup(const uint16_t* s) {
  if (s == nullptr) return nullptr;
  return DupUnits(s, ucs2_len(s));
}

uint16_t* ucs2_dupl(const uint16_t* s, uint32_t n) {
  if (s == nullptr) return nullptr;
  return DupUnits(s, n);
}

uint16_t* ucs2_ndup(const uint16_t* s, uint32_t n) {
  if (s == nullptr) return nullptr;
  return DupUnits(s, BoundedLen(s, n));
}

uint16_t* ucs2_rdup(const uint16_t* s, uint32_t n) {
  if (s == nullptr) return nullptr;
  uint32_t len = ucs2_len(s);
  uint32_t take = n < len ? n : len;
  // Starts where the last take units begin: for "abcde" and n = 2 that is index 3, giving "de".
  return DupUnits(s + (len - take), take);
}

char* dup(const char* s) {
  if (s == nullptr) return nullptr;
  return ndup(s, strlen(s));
}

char* ndup(const char* s, size_t n) {
  if (s == nullptr) return nullptr;
  size_t len = strnlen(s, n);
  char* copy = static_cast<char*>(malloc(len + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, len);
  copy[len] = 0;
  return copy;
}

uint16_t* dup2ucs2(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  // Each character takes at least one byte, so one unit per byte plus the terminator is enough.
  uint16_t* out = AllocUnits(strlen(utf8) + 1);
  if (out == nullptr) return nullptr;
  return utf8_to_ucs2(out, utf8);
}

char* dup2utf8(const uint16_t* s) {
  if (s == nullptr) return nullptr;
  // A unit encodes to at most three bytes, so four per unit leaves room to spare.
  char* out = static_cast<char*>(malloc(4 * (size_t{ucs2_len(s)} + 1)));
  if (out == nullptr) return nullptr;
  return ucs2_to_utf8(out, s);
}

int ucs2_cmp(const uint16_t* a, const uint16_t* b) {
  static const uint16_t kEmpty[1] = {0};
  if (a == nullptr) a = kEmpty;
  if (b == nullptr) b = kEmpty;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int ucs2_ncmp(const uint16_t* a, const uint16_t* b, uint32_t n) {
  static const uint16_t kEmpty[1] = {0};
  if (a == nullptr) a = kEmpty;
  if (b == nullptr) b = kEmpty;
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    // Both texts end here, as the units were equal; going on would read past the terminators.
    if (a[i] == 0) break;
  }
  return 0;
}

int ucs2_ncmpi(const uint16_t* a, const uint16_t* b, uint32_t n) {
  if (n == 0) return 0;
  if (a == nullptr) return b == nullptr || *b == 0 ? 0 : 1;
  if (b == nullptr) return *a == 0 ? 0 : -1;
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t ua = UpperUnit(a[i]);
    uint16_t ub = UpperUnit(b[i]);
    // Operands are swapped to give the reversed sign: "abc" against "abd" yields 'D' - 'C' = 1.
    // The null cases above follow the same sign, with null ranking as empty.
    if (ua != ub) return static_cast<int>(ub) - static_cast<int>(ua);
    if (a[i] == 0) break;
  }
  return 0;
}

int ucs2_cmpi(const uint16_t* a, const uint16_t* b) {
  return ucs2_ncmpi(a, b, UINT32_MAX);
}

int32_t ucs2_n_chr(const uint16_t* s, uint16_t ch) {
  if (s == nullptr) return ch == 0 ? 0 : -1;
  for (int32_t i = 0;; ++i) {
    // Tested before the terminator, so that looking for 0 finds the terminator and returns the
    // length.
    if (s[i] == ch) return i;
    if (s[i] == 0) return -1;
  }
}

uint32_t ucs2_hash(const uint16_t* s, uint32_t n) {
  uint32_t h = 5381;
  // Wraps modulo 2^32 and does not stop at a 0 unit, so s must hold n units. The single unit 'a'
  // gives 5381 * 33 ^ 97 = 177604.
  for (uint32_t i = 0; i < n; ++i) h = (h * 33) ^ s[i];
  return h;
}

uint16_t ucs2_tolower(uint16_t ch) {
  // tolower is defined only for unsigned char values and EOF, so larger units must not reach it.
  if (ch > 255) return ch;
  return static_cast<uint16_t>(tolower(ch));
}

uint16_t ucs2_toupper(uint16_t ch) {
  if (ch > 255) return ch;
  return static_cast<uint16_t>(toupper(ch));
}
