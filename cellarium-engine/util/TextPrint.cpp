/*
 * Turns integers, a broken-down time and printf-style arguments into terminated text. The integer
 * printers share one to_chars helper, and the 32-bit unsigned one widens its digits afterwards.
 * The formatter likewise works in bytes first, inside a CNumericScope, and then widens them; it
 * alone is told the room in dst.
 */
#include "cellarium-engine/util/TextPrint.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cellarium-engine/util/CNumericLocale.h"

namespace {

template <typename Int>
int PrintDecimal(char* dst, size_t room, Int v) {
  // One byte is held back for the terminator: the ten digits of 4294967295 and a 0 exactly fill an
  // 11-byte buffer.
  std::to_chars_result r = std::to_chars(dst, dst + room - 1, v);
  *r.ptr = 0;
  return static_cast<int>(r.ptr - dst);
}

int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

void PutDigits(uint16_t* dst, int value, int digits) {
  // Filling from the right pads with zeros, so 7 in two digits gives "07"; value must not be
  // negative.
  for (int i = digits - 1; i >= 0; --i) {
    dst[i] = static_cast<uint16_t>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

int uni_printf_uint32(uint16_t* dst, uint32_t v) {
  char digits[11];
  int len = PrintDecimal(digits, sizeof digits, v);
  for (int i = 0; i <= len; ++i) dst[i] = static_cast<unsigned char>(digits[i]);
  return len;
}

int brm_printf_int32(char* dst, int32_t v) { return PrintDecimal(dst, 12, v); }

int brm_printf_int64(char* dst, int64_t v) { return PrintDecimal(dst, 21, v); }

int uni_printf_tm(uint16_t* dst, const struct tm* tm) {
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* month = (tm->tm_mon >= 0 && tm->tm_mon < 12) ? kMonths[tm->tm_mon] : kMonths[0];
  // Added in 64 bits, because a tm_year near INT_MAX would overflow an int.
  int64_t year = int64_t{tm->tm_year} + 1900;
  PutDigits(dst, Clamp(tm->tm_mday, 0, 99), 2);
  dst[2] = ' ';
  for (int i = 0; i < 3; ++i) dst[3 + i] = static_cast<uint16_t>(month[i]);
  dst[6] = ' ';
  PutDigits(dst + 7, static_cast<int>(year < 0 ? 0 : (year > 9999 ? 9999 : year)), 4);
  dst[11] = ' ';
  PutDigits(dst + 12, Clamp(tm->tm_hour, 0, 99), 2);
  dst[14] = ':';
  PutDigits(dst + 15, Clamp(tm->tm_min, 0, 99), 2);
  dst[17] = ':';
  PutDigits(dst + 18, Clamp(tm->tm_sec, 0, 99), 2);
  dst[20] = 0;
  return 20;
}

int ucs2_sprintf(uint16_t* dst, size_t size, const char* fmt, ...) {
  if (size == 0) return 0;
  char* narrow = static_cast<char*>(malloc(size));
  if (narrow == nullptr) return -1;
  narrow[0] = 0;
  va_list args;
  va_start(args, fmt);
  {
    CNumericScope scope;
    vsnprintf(narrow, size, fmt, args);
  }
  va_end(args);
  size_t i = 0;
  // The unsigned cast keeps byte 0xE9 as unit 0x00E9 instead of sign-extending it to 0xFFE9.
  for (; i + 1 < size && narrow[i] != 0; ++i) dst[i] = static_cast<unsigned char>(narrow[i]);
  dst[i] = 0;
  free(narrow);
  return 0;
}
