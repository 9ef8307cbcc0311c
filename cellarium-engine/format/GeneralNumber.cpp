// General: the shortest fixed text up to 9 decimals, or the exponent form for very small and very
// large values, narrowed decimal by decimal until it fits the column.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormatPrinting.h"

namespace {

// Decimals tried first in fixed notation. It belongs with the 1e-9 bound in PrintGeneral: a
// smaller value would lose its leading digits at nine decimals.
constexpr int kMaxPrecision = 9;

uint16_t DecimalSeparator(const xls_locale* locale) {
  // A locale whose separator is zero is treated like a missing one, so no terminator can end up
  // inside the number.
  return locale != nullptr && locale->decimal_separator != 0 ? locale->decimal_separator : uint16_t{'.'};
}

// "C" fixed text with the given decimals, trailing zeros and then a trailing point removed.
std::string Fixed(double value, int precision) {
  // Large enough for any double at nine decimals: about 309 digits, a sign, the point and the
  // decimals.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  std::string text(buf, r.ptr);
  // At precision 0 there is no point, and the zeros of "100" are part of the number.
  if (precision > 0 && text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// Upper-case exponent text with the decimals, the mantissa's trailing zeros and bare point removed.
std::string Exponent(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
  std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  // Infinity and NaN are printed without an exponent and pass through unchanged.
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.size() > 1 && mantissa.back() == '.') mantissa.pop_back();
  }
  // With five decimals 1.5e12 is first "1.50000e+12" and leaves here as "1.5E+12".
  return mantissa + "E" + exponent;
}

int ExponentDecimals(double value) {
  const double a = std::fabs(value);
  // A three-digit exponent takes one more character, so one decimal is given up for it:
  // "1.23457E+20" and "1.2346E+100" are both 11 characters long.
  return (a >= 1e100 || (a > 0 && a < 1e-99)) ? 4 : 5;
}

using Units = std::vector<uint16_t>;

Units Localised(const std::string& text, const xls_locale* locale) {
  Units out;
  for (char c : text) out.push_back(c == '.' ? DecimalSeparator(locale) : static_cast<uint16_t>(c));
  return out;
}

// The text is taken by value because the terminator is appended to it; the caller's units stay as
// they were. The length passed on leaves the terminator out.
uint32_t Measure(const xls_text_measure* m, Units text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  text.push_back(0);
  return m->measure(m->context, text.data(), length);
}

void Put(FormatWriter* w, const Units& text) {
  for (uint16_t c : text) w->Put(c);
}

}  // namespace

void PrintGeneral(FormatWriter* w, double value, uint32_t width, const xls_text_measure* measure,
                  const xls_locale* locale) {
  // Without a width or a usable measure callback nothing is narrowed, and the first text built is
  // written.
  const bool fitting = width > 0 && measure != nullptr && measure->measure != nullptr;
  const double a = std::fabs(value);
  if (value == 0 || (a >= 1e-9 && a < 1e11)) {
    Units last;
    for (int precision = kMaxPrecision; precision >= 0; --precision) {
      last = Localised(Fixed(value, precision), locale);
      if (!fitting) {
        Put(w, last);
        return;
      }
      // Character limit that applies besides the measured width; a negative number gets one more
      // for its sign.
      const size_t limit = value < 0 ? 12 : 11;
      if (value != 0 && last.size() <= limit && Measure(measure, last) <= width) {
        Put(w, last);
        return;
      }
    }
    // Reached when no precision fitted, or for zero, which the loop never accepts. last then holds
    // the text without decimals, written even if it is too wide; larger values go on to the
    // exponent form.
    if (value < 100000) {
      Put(w, last);
      return;
    }
  }
  int decimals = ExponentDecimals(value);
  Units text = Localised(Exponent(value, decimals), locale);
  // Stops at no decimals even if the text is still too wide, and the caller gets that text.
  while (fitting && decimals > 0 && Measure(measure, text) > width) {
    --decimals;
    text = Localised(Exponent(value, decimals), locale);
  }
  Put(w, text);
}
