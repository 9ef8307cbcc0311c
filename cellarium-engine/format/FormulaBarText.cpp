// Formula-bar text. Numbers are written so that typing them back gives the same value: fixed
// notation with as many decimals as still fit the length a double can show, else the exponent
// form; with 15 significant digits in every form, so no digit the value holds is lost on editing.
#include "cellarium-engine/format/FormulaBarText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr int kSignificantDigits = 15;

// The exponent form chooses itself where it is shorter; 15 digits is what a double holds exactly.
int PrintShort(double value, char* out, size_t size) {
  // One char of the buffer is held back from std::to_chars, because it writes no terminator and
  // the next line adds one at r.ptr.
  const std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::general, kSignificantDigits);
  *r.ptr = 0;
  return static_cast<int>(r.ptr - out);
}

// Prints with the given number of decimals, then trims what carries no information: "2.500"
// becomes "2.5" and "3.000" becomes "3". Returns the trimmed length, which PrintPlainNumber
// compares with its limit.
int PrintFixed(double value, int decimals, char* out, size_t size) {
  const std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, decimals);
  char* end = r.ptr;
  // Zeros are trimmed only behind a decimal point. Without this test, 100 printed with no decimals
  // would shrink to "1".
  if (std::memchr(out, '.', static_cast<size_t>(end - out)) != nullptr) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  *end = 0;
  return static_cast<int>(end - out);
}

// The longest fixed text that still shows no more digits than a double holds.
int MaxFixedLength(double magnitude) {
  // Sixteen characters cover fifteen digits and the point. Each leading zero below 1 adds a
  // character without adding a significant digit: 0.5 gives 17 and 0.05 gives 18. From just under
  // 0.0001 downwards the result stays at 21.
  int length = 16;
  for (double bound = 1; length < 21 && magnitude < bound; bound /= 10) ++length;
  return length;
}

// Chooses between fixed and exponent notation. The text uses '.' whatever the locale, since
// std::from_chars reads it back below; Widen puts in the locale's separator afterwards. out needs
// room for kXlsNumberInputUnits chars.
void PrintPlainNumber(double value, char* out, size_t size) {
  const double magnitude = std::fabs(value);
  // These values skip the fixed form. Keeping the magnitude below 1e11 also bounds the length of
  // the fixed text, so it fits the buffer at any number of decimals tried below.
  if (value == 0 || magnitude < 1e-19 || magnitude >= 1e11 || !std::isfinite(value)) {
    PrintShort(value, out, size);
    return;
  }
  // A minus sign gets its own character, so a negative number keeps as many digits as its positive
  // counterpart.
  const int limit = MaxFixedLength(magnitude) + (value < 0 ? 1 : 0);
  // Starting with as many decimals as the whole text may have characters is more than can fit, so
  // the loop only has to count down. For 1/3 the limit is 17: 17 decimals give 19 characters, 16
  // give 18, and 15 give "0.333333333333333", which fits.
  int decimals = limit;
  int length = PrintFixed(value, decimals, out, size);
  while (length > limit && decimals > 0) length = PrintFixed(value, --decimals, out, size);
  // A tiny number that fills the limit exactly has probably lost digits to leading zeros, so it
  // goes to the general form at once.
  if (length == limit && magnitude < 1e-5) {
    PrintShort(value, out, size);
    return;
  }
  // Fewer digits than the value holds (0.000000000123456789 for 1.23456789012345e-10): the short
  // form keeps all fifteen.
  char shortest[kXlsNumberInputUnits];
  // The length test above misses a cut that happens to end in zeros. In the example, 19 decimals
  // end in a 0 that is trimmed, leaving 20 characters against a limit of 21, so only reading both
  // texts back shows the difference.
  PrintShort(value, shortest, sizeof shortest);
  double fixed_value = 0;
  double short_value = 0;
  std::from_chars(out, out + std::strlen(out), fixed_value);
  std::from_chars(shortest, shortest + std::strlen(shortest), short_value);
  // Equal values keep the fixed text, so the exponent form replaces it only where the two texts
  // would be read as different numbers.
  if (fixed_value != short_value) std::memcpy(out, shortest, std::strlen(shortest) + 1);
}

// Copies ASCII into UCS-2 and swaps every '.' for the given separator. out must have room for the
// text and its terminator; nothing here checks that.
void Widen(const char* text, uint16_t decimal, uint16_t* out) {
  uint32_t i = 0;
  for (; text[i] != 0; ++i) out[i] = text[i] == '.' ? decimal : static_cast<uint8_t>(text[i]);
  out[i] = 0;
}

// Hands back a heap copy, so callers can build their text in a stack buffer. On failure *out is
// null.
BrmResult Duplicate(const uint16_t* text, uint16_t** out) {
  *out = ucs2_dup(text);
  return *out == nullptr ? generalErrMemoryError : NO_ERROR;
}

BrmResult Prefixed(uint16_t prefix, const uint16_t* text, uint16_t** out) {
  // The allocation of length + 2 units covers the prefix, the text and the terminator; the copy of
  // length + 1 units brings the terminator along.
  const size_t length = ucs2_len(text);
  *out = static_cast<uint16_t*>(std::malloc((length + 2) * sizeof(uint16_t)));
  if (*out == nullptr) return generalErrMemoryError;
  (*out)[0] = prefix;
  std::memcpy(*out + 1, text, (length + 1) * sizeof(uint16_t));
  return NO_ERROR;
}

// text has to fit kXlsNumberInputUnits with its terminator, as the text buffer in NumberText does.
BrmResult FromAscii(const char* text, uint16_t decimal, uint16_t** out) {
  uint16_t wide[kXlsNumberInputUnits];
  Widen(text, decimal, wide);
  return Duplicate(wide, out);
}

uint16_t Decimal(const xls_locale* locale) { return LocaleDecimalSeparator(locale); }

const char* DateOnlyFormat(const xls_locale* locale) {
  // A missing locale and an unknown order both end in month-day-year, the same fallback as in
  // DateTimeFormat.
  const uint32_t order = locale != nullptr ? locale->date_order : xls_date_order_mdy;
  if (order == xls_date_order_dmy) return "D/M/YYYY";
  if (order == xls_date_order_ymd) return "YYYY/M/D";
  return "M/D/YYYY";
}

const char* DateTimeFormat(const xls_locale* locale) {
  if (locale == nullptr) return "M/D/YYYY h:mm:ss AM/PM";
  const bool h24 = locale->clock_24h != 0;
  switch (locale->date_order) {
    case xls_date_order_dmy: return h24 ? "D/M/YYYY h:mm:ss" : "D/M/YYYY h:mm:ss AM/PM";
    case xls_date_order_ymd: return h24 ? "YYYY/M/D h:mm:ss" : "YYYY/M/D h:mm:ss AM/PM";
    case xls_date_order_mdy: return h24 ? "M/D/YYYY h:mm:ss" : "M/D/YYYY h:mm:ss AM/PM";
    default: return "M/D/YYYY h:mm:ss AM/PM";
  }
}

const char* TimeFormat(const xls_locale* locale) {
  // Without a locale the clock is the 24-hour one here, whereas DateTimeFormat then uses AM/PM.
  return locale == nullptr || locale->clock_24h != 0 ? "h:mm:ss" : "h:mm:ss AM/PM";
}

BrmResult Formatted(double value, bool is_1904, const xls_locale* locale, const uint16_t* format, uint16_t** out) {
  uint16_t text[kXlsFormattedNumberUnits];
  xls_print_formatted_number(value, is_1904, locale, format, text, nullptr);
  return Duplicate(text, out);
}

BrmResult FormattedAscii(double value, bool is_1904, const xls_locale* locale, const char* format, uint16_t** out) {
  // The longest string passed in, "YYYY/M/D h:mm:ss AM/PM", has 22 units. A longer built-in format
  // needs a larger buffer, as Widen does not check.
  uint16_t wide[32];
  // Passing '.' as the separator leaves the format string unchanged; the printer gets the locale
  // separately.
  Widen(format, '.', wide);
  return Formatted(value, is_1904, locale, wide, out);
}

// Picks the text from the family of the cell's format: dates and times go through the format
// printer, percentages are scaled and marked, and the rest is a plain number. Negative values in a
// date or time format are written as plain numbers.
BrmResult NumberText(xls_formula_bar_params* p, double value, bool keep_time_format) {
  const bool is_1904 = (p->flags & XLS_FORMULA_BAR_1904) != 0;
  const int family = xls_nf_parser::format_family(p->format);
  const bool dated = family == xls_nf_family_date || family == xls_nf_family_time || family == xls_nf_family_date_time;
  if (value >= 0 && dated) {
    // Both parts are shown whenever one alone would drop something. In a time format 1.5 also
    // needs its day, and in a date format 45000.5 also needs its noon. The 1e-10 of a day, under
    // ten microseconds, keeps rounding noise from adding a time to a pure date.
    const bool date_and_time = family == xls_nf_family_date_time || (family == xls_nf_family_time && value >= 1) ||
                               (family == xls_nf_family_date && value - std::floor(value) >= 1e-10);
    if (date_and_time) return FormattedAscii(value, is_1904, p->locale, DateTimeFormat(p->locale), &p->result);
    if (family == xls_nf_family_date) return FormattedAscii(value, is_1904, p->locale, DateOnlyFormat(p->locale), &p->result);
    // Only a time format with a value below 1 gets this far, so the cell's own format hides no
    // whole days.
    if (keep_time_format) return Formatted(value, is_1904, p->locale, p->format, &p->result);
    return FormattedAscii(value, is_1904, p->locale, TimeFormat(p->locale), &p->result);
  }
  char text[kXlsNumberInputUnits];
  if (family == xls_nf_family_percentage) {
    const double percent = value * 100;
    if (std::fabs(percent) >= 1e250 || !std::isfinite(percent)) {
      std::strcpy(text, "0%");
    } else {
      // One char less is offered than the buffer has, which leaves room for the '%' besides the
      // terminator. For example 0.125 becomes 12.5 and then "12.5%".
      const int n = PrintShort(percent, text, sizeof text - 1);
      text[n] = '%';
      text[n + 1] = 0;
    }
  } else {
    PrintPlainNumber(value, text, sizeof text);
  }
  return FromAscii(text, Decimal(p->locale), &p->result);
}

// A parsed expression goes to the formula printer, and stored text gets its equals sign. An
// expression that is neither parsed nor unshared text is shown through its cached value.
BrmResult FormulaText(xls_formula_bar_params* p, bool keep_time_format) {
  const xls_packed_expr_t& expr = p->value->formula.expr;
  if (xls_is_parsed_expr(&expr)) {
    return xls_expr_to_input_str(p->sheet, static_cast<int32_t>(p->row), static_cast<int32_t>(p->column), &expr,
                                 &p->result, p->locale);
  }
  if ((expr.flags & EXPR_PACKED_TEXT_SHARED) == 0) {
    // Text kept as an Office Open XML package stores it, without the equals sign.
    const uint16_t* text = expr.text != nullptr ? expr.text : reinterpret_cast<const uint16_t*>(u"");
    // Text that already begins with '=' is copied as it is, so "=A1" does not turn into "==A1".
    return text[0] == '=' ? Duplicate(text, &p->result) : Prefixed('=', text, &p->result);
  }
  xls_value_t cached{};
  // The kind is set to constant so that the nested call cannot come back to FormulaText; the
  // recursion is one level deep.
  cached.kind = XLS_KIND_CONSTANT;
  cached.constant = p->value->formula.cached;
  // A copy carries over the format, flags and locale while the caller's value pointer stays
  // untouched. The nested call stores its text in the copy, so result has to be moved back
  // whatever the return code.
  xls_formula_bar_params copy = *p;
  copy.value = &cached;
  const BrmResult rc = xls_create_formula_bar_str(&copy, keep_time_format);
  p->result = copy.result;
  return rc;
}

}  // namespace

void xls_number_input_str(double value, const xls_locale* locale, uint16_t* out) {
  // A null out is ignored. Otherwise it must hold kXlsNumberInputUnits units.
  if (out == nullptr) return;
  char text[kXlsNumberInputUnits];
  PrintPlainNumber(value, text, sizeof text);
  Widen(text, Decimal(locale), out);
}

BrmResult xls_create_formula_bar_str(xls_formula_bar_params* params, bool keep_time_format) {
  if (params == nullptr || params->value == nullptr) return generalErrNULLPointer;
  // Cleared before any later return, so early failures leave null. An earlier result is not freed
  // here; a caller that reuses the struct has to do that first.
  params->result = nullptr;
  const xls_value_t& value = *params->value;
  if (value.kind == XLS_KIND_RANGE) return generalErrUnknownError;
  if (value.kind == XLS_KIND_FORMULA) return FormulaText(params, keep_time_format);
  const xls_basic_value_t& basic = value.constant;
  switch (basic.type) {
    case XLS_VALUE_EMPTY:
      // Success with a null result: an empty cell is told apart from an empty text, which yields
      // an allocated empty string.
      return NO_ERROR;
    case XLS_VALUE_INTEGER:
      return NumberText(params, basic.integer, keep_time_format);
    case XLS_VALUE_NUMBER:
      return NumberText(params, basic.number, keep_time_format);
    case XLS_VALUE_TEXT: {
      const uint16_t* text = basic.text != nullptr ? basic.text : reinterpret_cast<const uint16_t*>(u"");
      if ((params->flags & XLS_FORMULA_BAR_QUOTE_PREFIX) == 0) return Duplicate(text, &params->result);
      // The apostrophe is put back so that text such as 007 is again taken as text when the edit
      // is confirmed.
      return Prefixed('\'', text, &params->result);
    }
    default:
      params->result = xls_value_tostring(&value, params->locale);
      return params->result == nullptr ? generalErrMemoryError : NO_ERROR;
  }
}
