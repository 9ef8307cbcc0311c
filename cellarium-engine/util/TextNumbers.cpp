/*
 * Reads numbers from UCS-2 and 8-bit text independently of the user's locale. The integer readers
 * work digit by digit with their own range checks, while floating-point text is converted to UTF-8
 * and given to the C library. Where an end pointer is passed, it tells the caller how much was
 * taken, which is also how a text with no leading number shows itself.
 */
#include "cellarium-engine/util/TextNumbers.h"

#include <stdlib.h>

#include "cellarium-engine/util/CNumericLocale.h"
#include "cellarium-engine/util/StackStr.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"

namespace {

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every permitted base, so digit loops stop at any other character, the terminator
  // included.
  return 99;
}

bool HasDigit(const uint16_t* s) {
  for (; *s != 0; ++s) {
    if (IsDigit(*s)) return true;
  }
  return false;
}

}  // namespace

BrmResult ucs2_tol(const uint16_t* s, const uint16_t** end, int32_t* value) {
  if (s == nullptr) return generalErrUnknownError;
  const uint16_t* p = s;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is refused.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // Checked at each digit, so the 64-bit value cannot overflow; end and value stay unwritten on
    // failure.
    if (magnitude > limit) return generalErrUnknownError;
  }
  if (end != nullptr) *end = p;
  if (value != nullptr) *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return NO_ERROR;
}

int ucs2_tog(const uint16_t* s, const uint16_t** end, double* value, int /*flag*/) {
  // Refuses texts without a digit, such as "inf" or "nan", which strtod would accept.
  if (s == nullptr || !HasDigit(s)) return 1;
  uint32_t len = ucs2_len(s);
  brm_stack_str_t utf8;
  if (brm_stack_create_from_ucs2(&utf8, s, 1) != NO_ERROR) return 1;
  const char* text = brm_stack_utf8(&utf8);
  char* stop = const_cast<char*>(text);
  double parsed = 0;
  locale_t c_locale = c_numeric_locale();
  if (c_locale != static_cast<locale_t>(0)) {
    parsed = strtod_l(text, &stop, c_locale);
  } else {
    CNumericScope scope;
    parsed = strtod(text, &stop);
  }
  // Every unit the number can hold is a single UTF-8 byte, so bytes taken are units taken.
  uint32_t taken = static_cast<uint32_t>(stop - text);
  // Text and stop point into this buffer, so the count had to be taken before it is freed.
  brm_stack_free(&utf8);
  if (taken > len) taken = len;
  if (value != nullptr) *value = parsed;
  if (end != nullptr) *end = s + taken;
  return 0;
}

int ucs2_is_number(const uint16_t* s, int comma) {
  if (s == nullptr) return 0;
  const uint16_t separator = comma != 0 ? ',' : '.';
  while (*s == ' ') ++s;
  if (!(*s == '+' || *s == '-' || IsDigit(*s))) return 0;
  // Checks characters, not their order: "1.2.3" passes, but "1e-5" stops at the inner sign and
  // fails.
  for (++s; IsDigit(*s) || *s == separator || *s == 'e' || *s == 'E'; ++s) {
  }
  while (*s == ' ') ++s;
  return *s == 0 ? 1 : 0;
}

uint32_t brm_strtoul(const char* s, const char** end, int base) {
  if (end != nullptr) *end = s;
  if (s == nullptr || base < 0 || base == 1 || base > 36) return 0;
  const char* p = s;
  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The prefix counts only with a hex digit after it; "0xg" reads as 0 and ends at the x.
  bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16;
  if ((base == 16 || base == 0) && hex_prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // With base 0, "0x1F" is 31, "017" is 15 and "17" is 17.
    base = p[0] == '0' ? 8 : 10;
  }
  uint64_t result = 0;
  bool overflow = false;
  const char* first_digit = p;
  for (; DigitValue(*p) < base; ++p) {
    result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*p));
    // Holding the result at the maximum keeps the next multiplication within 64 bits, while the
    // loop still takes the remaining digits so that end lies past them.
    if (result > 0xFFFFFFFFu) {
      overflow = true;
      result = 0xFFFFFFFFu;
    }
  }
  // Without digits, end keeps the start of the text, before any spaces or sign.
  if (p == first_digit) return 0;
  if (end != nullptr) *end = p;
  if (overflow) return 0xFFFFFFFFu;
  uint32_t value = static_cast<uint32_t>(result);
  // A minus wraps modulo 2^32, so "-1" gives 4294967295.
  return negative ? 0u - value : value;
}
