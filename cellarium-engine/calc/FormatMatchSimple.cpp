/*
 * Decides whether a typed text is a boolean word, an error word or a number, trying them in that
 * order. Whole numbers that fit are kept as integers, and the rest go through a stricter decimal
 * reader that first rewrites the text into a locale-free form. That reader can also be called
 * alone on part of a longer text, as it works between two pointers and needs no terminating zero.
 */
#include "cellarium-engine/calc/FormatMatchSimple.h"

#include <charconv>
#include <string>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/util/TextNumbers.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool OnlySpaces(const unsigned short* s) {
  while (*s == ' ') ++s;
  return *s == 0;
}

bool IsDigit(unsigned short c) { return c >= '0' && c <= '9'; }

bool MatchWord(const unsigned short* text, const unsigned short* word) {
  return word != nullptr && word[0] != 0 && ucs2_cmpi(text, word) == 0;
}

}  // namespace

int xls_format_match_simple(const unsigned short* text, const xls_locale* locale, xls_value_t* value) {
  if (text == nullptr || value == nullptr || text[0] == 0) return 0;
  if (MatchWord(text, xls_bool_str(0, locale))) {
    xls_value_bool(value, 1);
    return 1;
  }
  if (MatchWord(text, xls_bool_str(1, locale))) {
    xls_value_bool(value, 0);
    return 1;
  }
  biff_error_t error = BIFF_ERR_NULL;
  // The test for '#' spares ordinary texts the search through the error words.
  if (text[0] == '#' && xls_match_error_str(text, static_cast<int>(ucs2_len(text)), locale, &error) > 0) {
    xls_value_error(value, error);
    return 1;
  }
  const unsigned short* p = text;
  while (*p == ' ') ++p;
  // A sign with nothing but spaces after it is no number.
  if ((p[0] == '+' || p[0] == '-') && OnlySpaces(p + 1)) return 0;
  const unsigned short* end = nullptr;
  int32_t integer = 0;
  // The integer counts only when it ends in a digit and nothing but spaces follows. In "1.5"
  // reading stops at the point, so the text falls through to the decimal reader.
  if (ucs2_tol(text, &end, &integer) == 0 && end != nullptr && end != text && IsDigit(end[-1]) && OnlySpaces(end)) {
    xls_value_long(value, integer);
    return 1;
  }
  double number = 0;
  if (!xls_read_typed_number(text, text + ucs2_len(text), locale, &number, nullptr)) return 0;
  xls_value_double(value, number);
  return 1;
}

// Collects the number as ASCII with '.' as its point, then converts it in one go. With ',' as the
// separator, " -1,5e+3 " becomes "-1.5e+3" and gives -1500.
bool xls_read_typed_number(const unsigned short* begin, const unsigned short* end, const xls_locale* locale,
                           double* value, bool* has_point) {
  if (begin == nullptr || end == nullptr || value == nullptr) return false;
  const unsigned short point = LocaleDecimalSeparator(locale);
  const unsigned short* p = begin;
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  std::string ascii;
  if (p < end && (*p == '+' || *p == '-')) {
    // Only a minus is passed on, since from_chars does not accept a leading plus.
    if (*p == '-') ascii.push_back('-');
    ++p;
  }
  size_t digits = 0;
  bool point_seen = false;
  for (; p < end && (IsDigit(*p) || (*p == point && !point_seen)); ++p) {
    if (*p == point) {
      point_seen = true;
      ascii.push_back('.');
    } else {
      ascii.push_back(static_cast<char>(*p));
      ++digits;
    }
  }
  // Digits before the exponent are required: "5," and ",5" pass where ',' is the separator, a lone
  // "," does not.
  if (digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ascii.push_back('e');
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ascii.push_back(static_cast<char>(*p++));
    if (p == end || !IsDigit(*p)) return false;
    while (p < end && IsDigit(*p)) ascii.push_back(static_cast<char>(*p++));
  }
  // Leftover characters, such as a second separator or a unit, refuse the whole text.
  if (p != end) return false;
  double number = 0;
  // from_chars reads only this decimal form and reports values beyond a double as out of range.
  const std::from_chars_result r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return false;
  *value = number;
  if (has_point != nullptr) *has_point = point_seen;
  return true;
}
