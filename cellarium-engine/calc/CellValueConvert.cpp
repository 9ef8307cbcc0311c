// Conversions of cell values to number, integer, text and truth value, plain and coercing.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/RecalcEnv.h"
#include "cellarium-engine/util/TextNumbers.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// Truncation toward zero after the epsilon adjustment, so that 2.9999999999999996 gives 3.
double TruncateAdjusted(double x) {
  // Negative input is mirrored, floored and mirrored back, because floor alone would move it away
  // from zero: -2.5 becomes 2.5, then 2, then -2. NaN takes the second branch and stays NaN, so
  // callers must test the result before casting it.
  return x >= 0 ? std::floor(xls_math_add_epsilon(x)) : -std::floor(xls_math_add_epsilon(-x));
}

bool FitsInt32(double x) {
  return x >= kInt32Min && x <= kInt32Max;  // false for NaN as well
}

// Clamps where the coercing conversion fails: 1e10 gives 2147483647 here and #NUM! in BasicToLong.
// NaN has to be caught first, because both range tests are false for it and it would reach the
// cast.
long SaturatedInt32(double x) {
  if (std::isnan(x)) {
    return 0;
  }
  if (x < kInt32Min) {
    return static_cast<long>(kInt32Min);
  }
  if (x > kInt32Max) {
    return static_cast<long>(kInt32Max);
  }
  return static_cast<long>(x);
}

// The result is a malloc block that the caller releases with std::free; null means the allocation
// failed.
unsigned short* WidenAscii(const char* text, size_t length) {
  auto* out = static_cast<unsigned short*>(std::malloc((length + 1) * sizeof(unsigned short)));
  if (out == nullptr) {
    return nullptr;
  }
  for (size_t i = 0; i < length; ++i) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed: 0xE9 would become 0xFFE9.
    out[i] = static_cast<unsigned char>(text[i]);
  }
  out[length] = 0;
  return out;
}

// An allocated terminator rather than a shared constant, so that the caller can free it like any
// other text.
unsigned short* EmptyText() {
  return WidenAscii("", 0);
}

// "%d" and "%.15g" with '.' as the decimal point, whatever the process locale; decimal is put in
// place of the point afterwards.
unsigned short* PrintInteger(int32_t v) {
  // The longest output, "-2147483648", has 11 characters, so to_chars cannot run out of room. It
  // writes no terminator, hence the length taken from the end pointer.
  char buffer[16];
  const auto printed = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return WidenAscii(buffer, static_cast<size_t>(printed.ptr - buffer));
}

unsigned short* PrintNumber(double v, unsigned short decimal) {
  // Fifteen digits with sign, point and exponent, such as "-1.23456789012345e-100", stay far below
  // 64 characters. The rounding hides binary noise: 0.1 + 0.2 prints as 0.3.
  char buffer[64];
  const auto printed = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::general, 15);
  unsigned short* text = WidenAscii(buffer, static_cast<size_t>(printed.ptr - buffer));
  for (unsigned short* p = text; p != nullptr && *p != 0; ++p) {
    if (*p == '.') {
      *p = decimal;
    }
  }
  return text;
}

// result may be null when the caller wants just the return code.
BrmResult Fail(xls_value_t* result, biff_error_t error, BrmResult code) {
  if (result != nullptr) {
    xls_value_error(result, error);
  }
  return code;
}

BrmResult ValueError(xls_value_t* result) {
  return Fail(result, BIFF_ERR_VALUE, sdmErrValue);
}

BrmResult PassError(xls_value_t* result, biff_error_t error) {
  return Fail(result, error, sdmErrError);
}

// The number a coercing conversion sees; texts are read as VALUE reads them, in the date system and
// locale of env when there is one, unless the flags say otherwise. The integer conversion rounds a
// read text down before it truncates.
BrmResult CoerceToDouble(const xls_basic_value_t* basic, xls_value_t* result, double* number, uint16_t flags,
                         bool floor_parsed_text, const xls_recalc_env* env) {
  switch (basic->type) {
    case XLS_VALUE_EMPTY:
      if ((flags & XLS_CONV_EMPTY_IS_VALUE_ERROR) != 0) {
        return ValueError(result);
      }
      *number = 0;
      return NO_ERROR;
    case XLS_VALUE_INTEGER:
      *number = basic->integer;
      return NO_ERROR;
    case XLS_VALUE_NUMBER:
      *number = basic->number;
      return NO_ERROR;
    case XLS_VALUE_TEXT:
      // Tested ahead of XLS_CONV_TEXT_NOT_PARSED, so it wins when both bits are set.
      if ((flags & XLS_CONV_TEXT_IS_ZERO) != 0) {
        *number = 0;
        return NO_ERROR;
      }
      if ((flags & XLS_CONV_TEXT_NOT_PARSED) != 0) {
        return ValueError(result);
      }
      // A failed read means #VALUE!, except that running out of memory keeps its own error and
      // code.
      if (const BrmResult read = xls_recalc_env_text_number(env, basic->text, number, nullptr); read != NO_ERROR) {
        return read == generalErrMemoryError ? Fail(result, BIFF_ERR_NO_MEMORY, read) : ValueError(result);
      }
      // Flooring makes a text differ from a number below zero: "-2.5" becomes -3 here and stays -3
      // after truncation, while the number -2.5 becomes -2.
      if (floor_parsed_text) {
        *number = std::floor(*number);
      }
      return NO_ERROR;
    case XLS_VALUE_ERROR:
      // Passing the error on takes precedence over XLS_CONV_ERROR_IS_ZERO. With neither flag the
      // conversion succeeds and yields the number that xls_get_error_type_by_error_code gives.
      if ((flags & XLS_CONV_PASS_ERROR) != 0) {
        return PassError(result, basic->error);
      }
      *number = (flags & XLS_CONV_ERROR_IS_ZERO) != 0 ? 0 : xls_get_error_type_by_error_code(basic->error);
      return NO_ERROR;
    case XLS_VALUE_BOOLEAN:
      if ((flags & XLS_CONV_BOOL_NOT_NUMBER) != 0) {
        return ValueError(result);
      }
      *number = basic->boolean != 0 ? 1 : 0;
      return NO_ERROR;
    case XLS_VALUE_ARRAY: {
      // A first element that is itself an array is refused, so the recursion below goes one level
      // deep at most.
      const xls_basic_value_t* first = xls_array_first_element(*basic);
      if ((flags & XLS_CONV_ARRAY_IS_VALUE_ERROR) != 0 || first == nullptr || first->type == XLS_VALUE_ARRAY) {
        return ValueError(result);
      }
      return CoerceToDouble(first, result, number, flags, floor_parsed_text, env);
    }
    default:
      return ValueError(result);
  }
}

// The basic value a whole-value conversion works on: a range gives the cell it selects for the
// formula's cell, copied into holder.
BrmResult ResolveBasic(const xls_value_t* value, xls_value_t* result, xls_recalc_env* env, uint16_t flags,
                       xls_value_t* holder, const xls_basic_value_t** basic) {
  // For a constant or formula, basic points into value itself and holder stays empty. For a range
  // it points into holder, so the caller must keep holder until it has used basic and then free
  // it.
  if (value->kind != XLS_KIND_RANGE) {
    return xls_basic_value(value, basic) == NO_ERROR ? NO_ERROR : ValueError(result);
  }
  if ((flags & XLS_CONV_RANGE_IS_VALUE_ERROR) != 0 || value->range == nullptr) {
    return ValueError(result);
  }
  const BrmResult rc = xls_recalc_env_cell_in_range(env, value->range, holder, result);
  if (rc != NO_ERROR) {
    return rc;
  }
  return xls_basic_value(holder, basic) == NO_ERROR ? NO_ERROR : ValueError(result);
}

// Only decimal notation spells a number: the C number parser also reads hexadecimal ("0x10"), "inf"
// and "nan", which a cell's text never means.
bool IsDecimalNotation(const unsigned short* text) {
  // Just the characters are checked, not their order: "1-2" passes here and is left to the parser,
  // while "1,5" stops at the comma. An empty text passes too, so the caller excludes it.
  for (const unsigned short* p = text; *p != 0; ++p) {
    const unsigned short u = *p;
    const bool digit = u >= '0' && u <= '9';
    const bool sign_point_or_space = u == '+' || u == '-' || u == '.' || u == ' ';
    if (!digit && !sign_point_or_space && u != 'e' && u != 'E') {
      return false;
    }
  }
  return true;
}

}  // namespace

// Raises the magnitude by two steps of the double's last bit, to undo slight shortfalls before a
// floor. For 2.9999999999999996, frexp gives just under 0.75 with exponent 2, and the sum scales
// back to just over 3. Zero must return early, since adding would turn it into 2^-52.
double xls_math_add_epsilon(double x) {
  if (x == 0 || !std::isfinite(x)) {
    return x;
  }
  int exponent = 0;
  const double mantissa = std::frexp(x, &exponent);
  const double grown = std::ldexp(std::fabs(mantissa) + std::ldexp(1.0, -52), exponent);
  return x < 0 ? -grown : grown;
}

double xls_math_pow10(int n) {
  // Entry n + 20 holds 10^n. Each literal is the nearest double, whereas the loop below gathers
  // rounding errors, above all with 0.1, which has no exact binary form.
  static constexpr double kExact[41] = {
      1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7,
      1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,  1e6,  1e7,
      1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19, 1e20,
  };
  if (n >= -20 && n <= 20) {
    return kExact[n + 20];
  }
  double base = n > 0 ? 10.0 : 0.1;
  // The test against -1024 comes before the negation, because negating the smallest int overflows.
  // Capping at 1024 loses nothing: in a double 10^1024 is already infinite and 10^-1024 already
  // zero.
  int remaining = n > 0 ? n : (n < -1024 ? 1024 : -n);
  if (remaining > 1024) {
    remaining = 1024;
  }
  // Squares base for each bit of the exponent and multiplies in those that are set: 25 is 11001 in
  // binary, so power collects 10, then 10^8, then 10^16.
  double power = 1.0;
  while (remaining != 0) {
    if ((remaining & 1) != 0) {
      power *= base;
    }
    base *= base;
    remaining >>= 1;
  }
  return power;
}

bool xls_is_string_number(double* number, const unsigned short* text) {
  if (text == nullptr || text[0] == 0 || !IsDecimalNotation(text)) {
    return false;
  }
  const uint16_t* end = nullptr;
  double parsed = 0;
  // The parser must reach the terminator; stopping earlier means that something other than the
  // number follows. On failure the caller's number is left unchanged.
  if (ucs2_tog(text, &end, &parsed, 0) != 0 || end == nullptr || *end != 0 || !std::isfinite(parsed)) {
    return false;  // a number beyond the double range is text, not an infinite value
  }
  if (number != nullptr) {
    *number = parsed;
  }
  return true;
}

// No text is parsed and no failure reported: the text "12", an empty value, an error and an array
// all give 0. Callers that must tell these apart need the coercing overload.
double xls_basic_value_todouble(const xls_basic_value_t* basic) {
  switch (basic->type) {
    case XLS_VALUE_INTEGER:
      return basic->integer;
    case XLS_VALUE_NUMBER:
      return basic->number;
    case XLS_VALUE_BOOLEAN:
      return basic->boolean != 0 ? 1 : 0;
    default:
      return 0;
  }
}

double xls_value_todouble(const xls_value_t* value) {
  const xls_basic_value_t* basic = nullptr;
  return xls_basic_value(value, &basic) == NO_ERROR ? xls_basic_value_todouble(basic) : 0;
}

long xls_basic_value_tolong(const xls_basic_value_t* basic) {
  switch (basic->type) {
    case XLS_VALUE_INTEGER:
      return basic->integer;
    case XLS_VALUE_NUMBER:
      return SaturatedInt32(TruncateAdjusted(basic->number));
    case XLS_VALUE_BOOLEAN:
      return basic->boolean != 0 ? 1 : 0;
    default:
      return 0;
  }
}

long xls_value_tolong(const xls_value_t* value) {
  const xls_basic_value_t* basic = nullptr;
  return xls_basic_value(value, &basic) == NO_ERROR ? xls_basic_value_tolong(basic) : 0;
}

// The caller owns the returned text; xls_value_strcat releases it with std::free. A failed
// allocation in the printing helpers comes back as null, unlike an empty text, which is an
// allocated terminator.
unsigned short* xls_basic_value_tostring(const xls_basic_value_t* basic, const xls_locale* locale) {
  switch (basic->type) {
    case XLS_VALUE_INTEGER:
      return PrintInteger(basic->integer);
    case XLS_VALUE_NUMBER:
      return PrintNumber(basic->number, locale != nullptr ? LocaleDecimalSeparator(locale) : '.');
    case XLS_VALUE_TEXT:
      return basic->text != nullptr ? ucs2_dup(basic->text) : EmptyText();
    case XLS_VALUE_ERROR:
      return ucs2_dup(xls_error_str(basic->error, locale));
    case XLS_VALUE_BOOLEAN:
      // xls_bool_str takes 0 for TRUE, the reverse of the stored boolean, so the argument is
      // flipped.
      return ucs2_dup(xls_bool_str(basic->boolean != 0 ? 0 : 1, locale));
    case XLS_VALUE_ARRAY: {
      const xls_basic_value_t* first = xls_array_first_element(*basic);
      if (first == nullptr || first->type == XLS_VALUE_ARRAY) {
        return EmptyText();
      }
      return xls_basic_value_tostring(first, locale);
    }
    default:
      return EmptyText();
  }
}

unsigned short* xls_value_tostring(const xls_value_t* value, const xls_locale* locale) {
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(value, &basic) != NO_ERROR) {
    return EmptyText();
  }
  return xls_basic_value_tostring(basic, locale);
}

// not_boolean is set to true on failure and otherwise left alone, so the caller has to clear it
// first. Just constants are read: a formula or range takes the failure path, as do an error and an
// array.
bool xls_value_as_bool(const xls_value_t* value, bool* not_boolean) {
  if (value->kind == XLS_KIND_CONSTANT) {
    const xls_basic_value_t& basic = value->constant;
    switch (basic.type) {
      case XLS_VALUE_EMPTY:
        return false;
      case XLS_VALUE_INTEGER:
        return basic.integer != 0;
      case XLS_VALUE_NUMBER:
        return basic.number != 0;
      case XLS_VALUE_TEXT:
        // Text is not parsed: a non-empty one is true, even "0" or "FALSE".
        return basic.text != nullptr && basic.text[0] != 0;
      case XLS_VALUE_BOOLEAN:
        return basic.boolean != 0;
      default:
        break;
    }
  }
  if (not_boolean != nullptr) {
    *not_boolean = true;
  }
  return false;
}

namespace {

// Converting into a local keeps the caller's number unchanged on failure and lets number be null
// when just the check is wanted.
BrmResult BasicToDouble(const xls_basic_value_t* basic, xls_value_t* result, double* number, uint16_t flags,
                        const xls_recalc_env* env) {
  double converted = 0;
  const BrmResult rc = CoerceToDouble(basic, result, &converted, flags, false, env);
  if (rc == NO_ERROR && number != nullptr) {
    *number = converted;
  }
  return rc;
}

BrmResult BasicToLong(const xls_basic_value_t* basic, xls_value_t* result, long* integer, uint16_t flags,
                      const xls_recalc_env* env) {
  if (basic->type == XLS_VALUE_INTEGER) {
    if (integer != nullptr) {
      *integer = basic->integer;
    }
    return NO_ERROR;
  }
  double converted = 0;
  const BrmResult rc = CoerceToDouble(basic, result, &converted, flags, true, env);
  if (rc != NO_ERROR) {
    return rc;
  }
  // Truncation comes before the range test, so 2147483647.5 becomes 2147483647 and passes; the
  // other way round it would give #NUM!.
  const double truncated = TruncateAdjusted(converted);
  if (!FitsInt32(truncated)) {
    return Fail(result, BIFF_ERR_NUM, sdmErrNum);  // no 32-bit integer holds it
  }
  if (integer != nullptr) {
    *integer = static_cast<long>(truncated);
  }
  return NO_ERROR;
}

}  // namespace

BrmResult xls_basic_value_todouble(const xls_basic_value_t* basic, xls_value_t* result, double* number,
                                   uint16_t flags) {
  return BasicToDouble(basic, result, number, flags, nullptr);
}

BrmResult xls_basic_value_tolong(const xls_basic_value_t* basic, xls_value_t* result, long* integer,
                                 uint16_t flags) {
  return BasicToLong(basic, result, integer, flags, nullptr);
}

// On success the caller owns *text; on failure *text is left unchanged.
BrmResult xls_basic_value_tostring(const xls_basic_value_t* basic, xls_value_t* result, unsigned short** text,
                                   uint16_t flags, const xls_locale* locale) {
  unsigned short* made = nullptr;
  switch (basic->type) {
    case XLS_VALUE_INTEGER:
      made = (flags & XLS_CONV_NUMBER_EMPTY_TEXT) != 0 ? EmptyText() : PrintInteger(basic->integer);
      break;
    case XLS_VALUE_NUMBER:
      made = (flags & XLS_CONV_NUMBER_EMPTY_TEXT) != 0 ? EmptyText() : PrintNumber(basic->number, '.');
      break;
    case XLS_VALUE_EMPTY:
      if ((flags & XLS_CONV_EMPTY_IS_VALUE_ERROR) != 0) {
        return ValueError(result);
      }
      made = EmptyText();
      break;
    case XLS_VALUE_TEXT:
      made = basic->text != nullptr ? ucs2_dup(basic->text) : EmptyText();
      break;
    case XLS_VALUE_ERROR:
      if ((flags & XLS_CONV_PASS_ERROR) != 0) {
        return PassError(result, basic->error);
      }
      made = ucs2_dup(xls_error_str(basic->error, locale));
      break;
    case XLS_VALUE_BOOLEAN:
      made = (flags & XLS_CONV_BOOL_EMPTY_TEXT) != 0 ? EmptyText()
                                                      : ucs2_dup(xls_bool_str(basic->boolean != 0 ? 0 : 1, locale));
      break;
    case XLS_VALUE_ARRAY: {
      const xls_basic_value_t* first = xls_array_first_element(*basic);
      if ((flags & XLS_CONV_ARRAY_IS_VALUE_ERROR) != 0 || first == nullptr || first->type == XLS_VALUE_ARRAY) {
        return ValueError(result);
      }
      return xls_basic_value_tostring(first, result, text, flags, locale);
    }
    default:
      return ValueError(result);
  }
  // The cases that reach this point have all tried to allocate, so null means that memory ran out.
  if (made == nullptr) {
    return Fail(result, BIFF_ERR_NO_MEMORY, generalErrMemoryError);
  }
  // Without a destination the conversion is a mere check, and the new text must be freed or it
  // would leak.
  if (text != nullptr) {
    *text = made;
  } else {
    std::free(made);
  }
  return NO_ERROR;
}

BrmResult xls_value_todouble(const xls_value_t* value, xls_value_t* result, double* number, xls_recalc_env* env,
                             uint16_t flags) {
  // The zeroed holder is an empty constant, so it can be freed below even when nothing was copied
  // into it.
  xls_value_t holder{};
  const xls_basic_value_t* basic = nullptr;
  BrmResult rc = ResolveBasic(value, result, env, flags, &holder, &basic);
  if (rc == NO_ERROR) {
    rc = BasicToDouble(basic, result, number, flags, env);
  }
  // Freed after the conversion, because basic may point into holder; success and failure both come
  // through here.
  xls_free_value(&holder);
  return rc;
}

BrmResult xls_value_tolong(const xls_value_t* value, xls_value_t* result, long* integer, xls_recalc_env* env,
                           uint16_t flags) {
  xls_value_t holder{};
  const xls_basic_value_t* basic = nullptr;
  BrmResult rc = ResolveBasic(value, result, env, flags, &holder, &basic);
  if (rc == NO_ERROR) {
    rc = BasicToLong(basic, result, integer, flags, env);
  }
  xls_free_value(&holder);
  return rc;
}

BrmResult xls_value_tostring(const xls_value_t* value, xls_value_t* result, unsigned short** text,
                             xls_recalc_env* env, uint16_t flags) {
  xls_value_t holder{};
  const xls_basic_value_t* basic = nullptr;
  BrmResult rc = ResolveBasic(value, result, env, flags, &holder, &basic);
  if (rc == NO_ERROR) {
    rc = xls_basic_value_tostring(basic, result, text, flags, env != nullptr ? env->locale : nullptr);
  }
  // text received its own copy, so it outlives the cell freed here.
  xls_free_value(&holder);
  return rc;
}
