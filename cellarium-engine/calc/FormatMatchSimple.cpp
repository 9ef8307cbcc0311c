#include "cellarium-engine/calc/FormatMatchSimple.h"

#include <vector>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/util/TextNumbers.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool OnlySpaces(const unsigned short* s) {
  while (*s == ' ') ++s;
  return *s == 0;
}

bool IsDigit(unsigned short c) { return c >= '0' && c <= '9'; }

// The number reader follows the C rules (hexadecimal, inf, nan); typed numbers are only decimal
// digits, one point, an exponent and signs. The copy has '.' as its point.
bool NumberShape(const unsigned short* text, unsigned short point, std::vector<unsigned short>* copy) {
  bool digit = false;
  for (const unsigned short* p = text; *p != 0; ++p) {
    unsigned short c = *p;
    if (c == point) {
      c = '.';
    } else if (c == '.' || c == ',') {
      return false;
    } else if (IsDigit(c)) {
      digit = true;
    } else if (c != ' ' && c != '+' && c != '-' && c != 'e' && c != 'E') {
      return false;
    }
    copy->push_back(c);
  }
  copy->push_back(0);
  return digit;
}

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
  if (text[0] == '#' && xls_match_error_str(text, static_cast<int>(ucs2_len(text)), locale, &error) > 0) {
    xls_value_error(value, error);
    return 1;
  }
  const unsigned short* p = text;
  while (*p == ' ') ++p;
  if ((p[0] == '+' || p[0] == '-') && OnlySpaces(p + 1)) return 0;
  const unsigned short* end = nullptr;
  int32_t integer = 0;
  if (ucs2_tol(text, &end, &integer) == 0 && end != nullptr && end != text && IsDigit(end[-1]) && OnlySpaces(end)) {
    xls_value_long(value, integer);
    return 1;
  }
  std::vector<unsigned short> copy;
  if (!NumberShape(text, LocaleDecimalSeparator(locale), &copy)) return 0;
  const unsigned short* number_end = nullptr;
  double number = 0;
  if (ucs2_tog(copy.data(), &number_end, &number, 0) != 0 || number_end == nullptr || number_end == copy.data() ||
      !OnlySpaces(number_end)) {
    return 0;
  }
  xls_value_double(value, number);
  return 1;
}
