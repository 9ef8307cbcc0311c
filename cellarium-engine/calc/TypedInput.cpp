// Typed-input recognition. Every reader of a number goes through xls_read_typed_number, so a
// number is only ever decimal digits with the locale's separators and within the range of a
// double: "0x10", "inf" and "1e400" stay text.
#include "cellarium-engine/calc/TypedInput.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/FormatMatchSimple.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/calc/TypedDateTime.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint16_t kEuro = 0x20AC;
constexpr uint16_t kPound = 0x00A3;
// Row numbers for xls_currency_format. Dollar and euro have one row for a symbol before the amount
// and another for one after it; the pound uses a single row for both.
constexpr int32_t kCurrencyDollar = 0;
constexpr int32_t kCurrencyDollarAfter = 7;
constexpr int32_t kCurrencyPound = 16;
constexpr int32_t kCurrencyEuroBefore = 25;
constexpr int32_t kCurrencyEuroAfter = 26;
constexpr uint32_t kFormatUnits = 64;

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

const uint16_t* SkipSpaces(const uint16_t* p) {
  while (*p == ' ') ++p;
  return p;
}

bool OnlySpaces(const uint16_t* p, const uint16_t* end) {
  while (p < end && *p == ' ') ++p;
  return p == end;
}

// A suggested format: a static string or one built here.
struct Suggestion {
  // Borrowed: points at a static string, the caller's cell format or built below, so HandOut must
  // copy it while this object is alive. A copied Suggestion would still point into the first one's
  // array. Null means the entry suggests nothing.
  const uint16_t* format = nullptr;
  uint16_t built[kFormatUnits] = {};

  // Joins the parts in the order given; a null part adds nothing, which is how ReadMoney leaves
  // out decimals or the space.
  void Build(const uint16_t* a, const uint16_t* b, const uint16_t* c, const uint16_t* d) {
    built[0] = 0;
    uint32_t n = 0;
    for (const uint16_t* part : {a, b, c, d}) {
      // The bound keeps the last unit for the terminator, so a format that is too long is cut at
      // 63 units.
      for (const uint16_t* p = part; p != nullptr && *p != 0 && n + 1 < kFormatUnits; ++p) built[n++] = *p;
    }
    built[n] = 0;
    format = built;
  }
};

// The number in [begin, end): grouped by the thousands separator (each group exactly three
// digits after the first) when one is there, else plain.
bool ReadAmount(const uint16_t* begin, const uint16_t* end, const xls_locale* locale, double* value, bool* point) {
  const uint16_t thousands = xls_thousand_separator(locale);
  const uint16_t decimal = LocaleDecimalSeparator(locale);
  const uint16_t* p = begin;
  while (p < end && *p == ' ') ++p;
  bool grouped = false;
  // Only the part before the decimal separator decides whether the number is grouped; a thousands
  // separator further on is left for the plain reader to judge.
  for (const uint16_t* q = p; q < end && *q != decimal; ++q) grouped = grouped || *q == thousands;
  if (!grouped) return xls_read_typed_number(begin, end, locale, value, point);
  uint16_t digits[128];
  uint32_t n = 0;
  // The separators are dropped while copying, so the plain reader sees an ordinary number: with
  // ',' and '.', "-1,234.50" becomes "-1234.50".
  if (p < end && (*p == '-' || *p == '+')) digits[n++] = *p++;
  uint32_t run = 0;
  while (p < end && IsDigit(*p) && n < 100) {
    digits[n++] = *p++;
    ++run;
  }
  if (run == 0) return false;
  while (p < end && *p == thousands) {
    ++p;
    for (run = 0; p < end && IsDigit(*p) && n < 100; ++run) digits[n++] = *p++;
    // A group of any other length refuses the entry: "1,23" fails with run 2 and "1,,234" with run
    // 0. The first group is free in length, so "1234,567" reads as 1234567.
    if (run != 3) return false;
  }
  // The rest (a point and decimals, an exponent, blanks) is the plain reader's.
  while (p < end && n < 127) digits[n++] = *p++;
  // Text left over here did not fit in digits; refusing it avoids reading a cut-off number.
  if (p != end) return false;
  return xls_read_typed_number(digits, digits + n, locale, value, point);
}

// Tells a working percent sign from a literal one: "0.0%" gives true, while 0\% and 0"%" give
// false. Inside quotes a backslash is an ordinary character. A null format gives false.
bool HasUnescapedPercent(const uint16_t* format) {
  bool quoted = false;
  for (const uint16_t* p = format; p != nullptr && *p != 0; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (!quoted && *p == '\\' && p[1] != 0) ++p;
    else if (!quoted && *p == '%') return true;
  }
  return false;
}

// Leaves the number undivided: "5%" yields 5 together with a percent format. Percentage divides by
// 100 later, when it sees that format, so dividing here too would do it twice.
bool ReadPercent(const uint16_t* text, const xls_locale* locale, const uint16_t* cell_format, double* value,
                 Suggestion* s) {
  const uint16_t* start = SkipSpaces(text);
  const uint16_t* percent = start;
  while (*percent != 0 && *percent != '%') ++percent;
  if (*percent == 0) return false;
  const uint16_t* end = start + ucs2_len(start);
  bool point = false;
  bool ok = false;
  if (percent == start) {
    ok = ReadAmount(start + 1, end, locale, value, &point);  // "%5"
  } else {
    // With the sign behind the amount only blanks may follow it, so "5%%" and "5% off" are
    // refused.
    ok = OnlySpaces(percent + 1, end) && ReadAmount(start, percent, locale, value, &point);
  }
  if (!ok) return false;
  // A cell that already shows percentages keeps its own format and with it its number of decimals;
  // otherwise the typed decimal point chooses between the two built-in ones.
  s->format = HasUnescapedPercent(cell_format) ? cell_format : (point ? xls_bfmt_percent_with_decimal_str : xls_bfmt_percent_str);
  return true;
}

// Accepts one amount with a dollar, euro or pound sign on either side and builds a format that
// shows the symbol where the currency table puts it.
bool ReadMoney(const uint16_t* text, const xls_locale* locale, double* value, Suggestion* s) {
  const uint16_t* start = SkipSpaces(text);
  const uint16_t* symbol = start;
  while (*symbol != 0 && *symbol != '$' && *symbol != kEuro && *symbol != kPound) ++symbol;
  if (*symbol == 0) return false;
  const uint16_t* end = start + ucs2_len(start);
  const bool before = symbol == start;
  bool point = false;
  if (before ? !ReadAmount(symbol + 1, end, locale, value, &point)
             : !(OnlySpaces(symbol + 1, end) && ReadAmount(start, symbol, locale, value, &point))) {
    return false;
  }
  // The pound is the default because its row does not depend on the side; the two tests below
  // replace it for the other symbols.
  int32_t row = kCurrencyPound;
  if (*symbol == kEuro) row = before ? kCurrencyEuroBefore : kCurrencyEuroAfter;
  if (*symbol == '$') row = before ? kCurrencyDollar : kCurrencyDollarAfter;
  int position = xls_currency_before;
  const uint16_t* token = xls_currency_format(row, &position);
  static const uint16_t kSpace[] = {'\\', ' ', 0};
  // Number formats are written with '.' whatever the locale, so an entry of "5,50" under a comma
  // locale also gets ".00".
  static const uint16_t kPoint[] = {'.', '0', '0', 0};
  const uint16_t* decimals = point ? kPoint : nullptr;
  const uint16_t* space = (position & 2) != 0 ? kSpace : nullptr;
  // Bit 0 of position puts the token behind the amount and bit 1 asks for a space between them.
  // Position 3 therefore gives digits, decimals, space, token; the decimals stay next to the
  // digits in both orders.
  if ((position & 1) == 0) {
    s->Build(token, space, xls_bfmt_decimal_str, decimals);
  } else {
    s->Build(xls_bfmt_decimal_str, decimals, space, token);
  }
  return true;
}

// Insists on a thousands separator, as Recognise has already offered the text to the simple
// matcher.
bool ReadGrouped(const uint16_t* text, const xls_locale* locale, double* value, Suggestion* s) {
  const uint16_t thousands = xls_thousand_separator(locale);
  bool has_group = false;
  for (const uint16_t* p = text; *p != 0; ++p) has_group = has_group || *p == thousands;
  bool point = false;
  if (!has_group || !ReadAmount(text, text + ucs2_len(text), locale, value, &point)) return false;
  s->format = point ? xls_bfmt_decimal_with_decimal_str : xls_bfmt_decimal_str;
  return true;
}

// No sheet, a sheet whose model is not zero or one without a workbook means the 1900 system.
bool Uses1904(const xls_sheet_t* sheet) {
  return sheet != nullptr && sheet->model == 0 && sheet->workbook != nullptr && sheet->workbook->date1904 != 0;
}

bool IsTextFormat(const uint16_t* format) { return format != nullptr && format[0] == '@' && format[1] == 0; }

// A bare letter test is enough because Recognise asks only after the text has matched as a number;
// "TRUE" holds an E too but fails the type test first.
bool HasExponent(const uint16_t* text) {
  for (; *text != 0; ++text) {
    if (*text == 'e' || *text == 'E') return true;
  }
  return false;
}

// The value gets a copy of its own, because xls_autoformat_edit_string frees its working buffer
// before it returns.
BrmResult SetText(xls_value_t* value, const uint16_t* text) {
  uint16_t* copy = ucs2_dup(text);
  if (copy == nullptr) return generalErrMemoryError;
  xls_value_string(value, copy);
  return NO_ERROR;
}

BrmResult ParseFormula(xls_sheet_t* sheet, int32_t column, int32_t row, const uint16_t* formula,
                       const xls_locale* locale, xls_autoformat_result* result) {
  // Sheet names and defined names are looked up in the sheet's own workbook, binary or cached.
  const xls_parser_workbook book = xls_parser_workbook_of(sheet != nullptr ? xls_wb_from_sheet(sheet) : nullptr);
  xls_packed_expr_t packed{};
  const BrmResult rc = xls_parser(formula, locale, &book, sheet, column, row, &result->error, &packed);
  // A syntax error arrives as NO_ERROR with error.code set. No expression is made then, and the
  // value stays empty.
  if (rc != NO_ERROR || result->error.code != 0) return rc;
  xls_create_expr_value(&result->value, &packed, nullptr);
  return NO_ERROR;
}

// Steps 4 to 9 on a text that is neither quoted, nor in a text cell, nor a formula.
BrmResult Recognise(const uint16_t* text, const xls_locale* locale, const uint16_t* cell_format, bool is_1904,
                    xls_value_t* value, Suggestion* s) {
  // The first reader that accepts the text wins, so the order settles any text that two of them
  // could read: plain forms, percentages, dates and times, money, grouped numbers.
  if (xls_format_match_simple(text, locale, value) != 0) {
    const uint32_t type = value->constant.type;
    if ((type == XLS_VALUE_INTEGER || type == XLS_VALUE_NUMBER) && HasExponent(text)) s->format = xls_bfmt_scientific_str;
    return NO_ERROR;
  }
  double number = 0;
  uint32_t kind = 0;
  if (ReadPercent(text, locale, cell_format, &number, s)) {
    xls_value_double(value, number);
  } else if (xls_read_typed_datetime(text, locale, is_1904, &number, &kind)) {
    xls_value_double(value, number);
    s->format = xls_typed_datetime_format(kind, locale);
  } else if (ReadMoney(text, locale, &number, s) || ReadGrouped(text, locale, &number, s)) {
    xls_value_double(value, number);
  } else {
    // Text carries no suggestion, which lets the caller fall back to the cell's own format.
    s->format = nullptr;
    return SetText(value, text);
  }
  return NO_ERROR;
}

// The suggestion handed out: in the help record's builder, else a new copy.
BrmResult HandOut(const uint16_t* format, auto_format_help_t* help, uint16_t** out) {
  if (help == nullptr) {
    *out = ucs2_dup(format);
    return *out != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  // Resetting the count reuses the builder's memory and overwrites the format handed out for the
  // previous entry.
  help->builder.count = 0;
  BrmResult rc = ucs2_str_builder_append(&help->builder, format);
  // Makes room for the terminator written below, which is not included in count.
  if (rc == NO_ERROR) rc = ucs2_str_builder_reserve_min(&help->builder, 1);
  if (rc != NO_ERROR) return rc;
  help->builder.units[help->builder.count] = 0;
  *out = help->builder.units;
  return NO_ERROR;
}

// Applies the percent scale once, from the final format: "5%" in a general cell and "5" in a
// percent cell both end as 0.05. An integer becomes a double here; formulas, texts and booleans
// pass unchanged.
void Percentage(xls_value_t* value, const uint16_t* format) {
  if (value->kind != XLS_KIND_CONSTANT || xls_nf_parser::format_family(format) != xls_nf_family_percentage) return;
  if (value->constant.type == XLS_VALUE_INTEGER) xls_value_double(value, value->constant.integer / 100.0);
  else if (value->constant.type == XLS_VALUE_NUMBER) xls_value_double(value, value->constant.number / 100.0);
}

}  // namespace

BrmResult xls_autoformat_edit_string(xls_sheet_t* sheet, int32_t column, int32_t row, const uint16_t* cell_format,
                                     const uint16_t* text, int32_t length, const xls_locale* locale,
                                     xls_autoformat_result* result, auto_format_help_t* help) {
  if (result == nullptr || (text == nullptr && length > 0)) return generalErrNULLPointer;
  // Clearing comes before every later return, so an empty entry gives an empty value, a null
  // format and no flags.
  std::memset(static_cast<void*>(result), 0, sizeof(*result));
  xls_value_empty(&result->value);
  if (length <= 0) return NO_ERROR;
  // The readers below stop at a terminator, which the caller's text need not have at length.
  uint16_t* copy = ucs2_dupl(text, static_cast<uint32_t>(length));
  if (copy == nullptr) return generalErrMemoryError;
  // A terminator inside the given length ends the entry there.
  Suggestion s;
  BrmResult rc = NO_ERROR;
  // Tested before the text format and the formula, so "'=1+2" is the text "=1+2" in any cell.
  if (copy[0] == '\'') {
    result->flags |= XLS_AUTOFORMAT_QUOTE_PREFIX;
    rc = SetText(&result->value, copy + 1);
  } else if (IsTextFormat(cell_format)) {
    // Nothing is interpreted in a text cell: "=1+2" and "5%" stay as typed.
    rc = SetText(&result->value, copy);
  } else if (copy[0] == '=' && copy[1] != 0 && copy[1] != '=' && (help == nullptr || help->formula_as_text == 0)) {
    // A lone "=" and an entry that starts with "==" do not come here; they are recognised like
    // ordinary input.
    rc = ParseFormula(sheet, column, row, copy + 1, locale, result);
    // Leaves before a format is handed out, so the working copy has to be freed here as well.
    if (rc != NO_ERROR || result->error.code != 0) {
      std::free(copy);
      return rc;
    }
  } else {
    rc = Recognise(copy, locale, cell_format, Uses1904(sheet), &result->value, &s);
  }
  std::free(copy);
  if (rc == NO_ERROR) {
    // The suggestion outranks the cell's format, and General is the last resort. Percentage must
    // see this final choice: "1e3" in a percent cell takes the scientific format and is not
    // divided.
    const uint16_t* format = s.format != nullptr ? s.format : (cell_format != nullptr ? cell_format : xls_bfmt_general_str);
    Percentage(&result->value, format);
    rc = HandOut(format, help, &result->format);
  }
  // A format that cannot be allocated also drops the value already read, so the caller never
  // receives half a result.
  if (rc != NO_ERROR) {
    xls_free_value(&result->value);
    xls_value_empty(&result->value);
    result->format = nullptr;
  }
  return rc;
}

BrmResult xls_text_to_number(const xls_locale* locale, bool is_1904, const uint16_t* text, double* number,
                             biff_error_t* error) {
  // A leading '=' or apostrophe is refused here because Recognise expects both to have been dealt
  // with.
  if (text == nullptr || text[0] == 0 || text[0] == '=' || text[0] == '\'') return sdmErrValue;
  xls_value_t value{};
  Suggestion s;
  const BrmResult rc = Recognise(text, locale, nullptr, is_1904, &value, &s);
  if (rc != NO_ERROR) return rc;
  // Scales by the suggestion alone, as there is no cell format here: "50%" gives 0.5.
  Percentage(&value, s.format != nullptr ? s.format : xls_bfmt_general_str);
  BrmResult read = sdmErrValue;
  const xls_basic_value_t& basic = value.constant;
  if (basic.type == XLS_VALUE_INTEGER || basic.type == XLS_VALUE_NUMBER) {
    if (number != nullptr) *number = xls_basic_value_todouble(&basic);
    read = NO_ERROR;
  } else if (basic.type == XLS_VALUE_ERROR) {
    if (error != nullptr) *error = basic.error;
    read = sdmErrError;
  }
  // Needed on the refusing paths too, since unrecognised text left an allocated string in value.
  xls_free_value(&value);
  return read;
}

BrmResult xls_formatted_string_to_value(xls_sheet_t* sheet, const xls_locale* locale, const uint16_t* text,
                                        const uint16_t* format, xls_value_t* value) {
  if (value == nullptr) return generalErrNULLPointer;
  if (text == nullptr || text[0] == 0) {
    xls_value_empty(value);
    return NO_ERROR;
  }
  xls_nf_parser parser;
  parser.init(format, locale);
  double number = 0;
  uint32_t kind = 0;
  switch (parser.parsed().category) {
    case xls_nf_date:
    case xls_nf_time:
      // The format only shows that a date or time is expected; the text is read by the locale's
      // rules, not by the format's layout, and is kept as text when that fails.
      if (xls_read_typed_datetime(text, locale, Uses1904(sheet), &number, &kind)) {
        xls_value_double(value, number);
        return NO_ERROR;
      }
      return SetText(value, text);
    case xls_nf_text:
      return SetText(value, text[0] == '\'' ? text + 1 : text);
    case xls_nf_percentage: {
      // Blanks and percent signs are trimmed from the end and the division is done on the spot,
      // since Percentage is not used here: "12.5 %" becomes 0.125.
      const uint16_t* end = text + ucs2_len(text);
      while (end > text && (end[-1] == ' ' || end[-1] == '%')) --end;
      if (ReadAmount(text, end, locale, &number, nullptr)) xls_value_double(value, number / 100);
      return NO_ERROR;
    }
    default:
      xls_format_match_simple(text, locale, value);
      return NO_ERROR;
  }
}
