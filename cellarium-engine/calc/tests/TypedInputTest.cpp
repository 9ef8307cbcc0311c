// Typed-input recognition: what an entry means and which format it suggests, under the date orders
// and a comma-decimal locale, with the clock fixed in 2026.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormatMatchSimple.h"
#include "cellarium-engine/calc/TypedDateTime.h"
#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/util/Clock.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr time_t kJune2026 = 1781524800;  // 15 June 2026, noon UTC

// The outcomes Check can tell apart. Integer and number are separate because the engine stores
// them under different value types.
enum Meaning { kTypedText, kTypedInteger, kTypedNumber, kTypedBool, kTypedError, kTypedFormula, kTypedEmpty };

struct Case {
  const char* text;
  Meaning meaning;
  // Left at 0 and not compared for text, formula and empty.
  double value;  // number, integer, boolean (1/0) or error code
  const char* format;  // suggested; null: none checked
};

using calc_test::Utf16;
using calc_test::Utf8;

class TypedInput : public ::testing::Test {
 protected:
  // Dates typed without a year take the current one, so the expected serials hold only while the
  // clock stands in 2026.
  void SetUp() override { cel_clock_set_fixed(kJune2026); }
  void TearDown() override { cel_clock_set_fixed(0); }

  static xls_locale Locale(ofc_locale_type_t type, uint32_t order) {
    xls_locale locale{};
    xls_init_locale_formats(&locale, type);
    // Set after the initialisation, so that the order asked for replaces whatever the locale type
    // brought with it. This lets a test pair a locale with a foreign date order.
    locale.date_order = order;
    return locale;
  }

  // Runs one entry through the recogniser and compares the kind of value, the value and the
  // suggested format. A null cell_format means the cell has none, which is not the same as passing
  // an empty one. A failed assertion leaves only this call, so the caller's loop goes on to the
  // next case.
  static void Check(const Case& c, const xls_locale* locale, const char* cell_format = nullptr,
                    const std::string& where = "") {
    const std::vector<uint16_t> text = Utf16(c.text);
    const std::vector<uint16_t> format = Utf16(cell_format != nullptr ? cell_format : "");
    xls_autoformat_result result{};
    ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, cell_format != nullptr ? format.data() : nullptr, text.data(),
                                         static_cast<int32_t>(text.size() - 1), locale, &result, nullptr),
              NO_ERROR)
        << c.text;
    const std::string label = std::string("'") + c.text + "' " + where;
    const xls_basic_value_t& basic = result.value.constant;
    switch (c.meaning) {
      case kTypedText:
        EXPECT_EQ(result.value.kind, XLS_KIND_CONSTANT) << label;
        EXPECT_EQ(basic.type, XLS_VALUE_TEXT) << label;
        break;
      case kTypedInteger:
        EXPECT_EQ(basic.type, XLS_VALUE_INTEGER) << label;
        if (basic.type == XLS_VALUE_INTEGER) EXPECT_EQ(basic.integer, c.value) << label;
        break;
      case kTypedNumber:
        ASSERT_EQ(basic.type, XLS_VALUE_NUMBER) << label;
        // The tolerance scales with the expected value, so an expected 0, as for "12:00 AM", has
        // to be met exactly.
        EXPECT_NEAR(basic.number, c.value, std::fabs(c.value) * 1e-12) << label;
        break;
      case kTypedBool:
        EXPECT_EQ(basic.type, XLS_VALUE_BOOLEAN) << label;
        EXPECT_EQ(basic.boolean, c.value) << label;
        break;
      case kTypedError:
        EXPECT_EQ(basic.type, XLS_VALUE_ERROR) << label;
        EXPECT_EQ(basic.error, c.value) << label;
        break;
      case kTypedFormula:
        // A formula is told by the kind of the value, not by a constant's type.
        EXPECT_EQ(result.value.kind, XLS_KIND_FORMULA) << label;
        break;
      case kTypedEmpty:
        EXPECT_EQ(basic.type, XLS_VALUE_EMPTY) << label;
        break;
    }
    if (c.format != nullptr) EXPECT_EQ(Utf8(result.format), c.format) << label;
    xls_free_value(&result.value);
    std::free(result.format);
  }
};

// The serial of 25 December 2010 counted from 1900; the same day in 2026 is 46381.
constexpr double kDec25 = 40537;
// Times are fractions of a day: 10.5 hours of 24 is 0.4375.
constexpr double kTime1030 = 10.5 / 24;
constexpr double kTime223015 = (22 * 3600 + 30 * 60 + 15) / 86400.0;

TEST_F(TypedInput, EdgeCasesUnderMonthDayYear) {
  // A few rules behind the rows: digit groups must have three digits after the first, so "12,34"
  // is text. Two time parts are hours and minutes unless the last has a fraction, so "12:30.5" is
  // 12 minutes 30.5 seconds, or 750.5 / 86400. A currency sign in front or behind leads to
  // different formats. Impossible dates and times, and numbers too large for a double, stay text
  // and are not adjusted.
  const Case cases[] = {
      {"123", kTypedInteger, 123, "General"},
      {"==1", kTypedText, 0, "General"},
      {"=1+2", kTypedFormula, 0, "General"},
      {"1e3", kTypedNumber, 1000, "0.00E+00"},
      {"1,234", kTypedNumber, 1234, "#,##0"},
      {"1,234.5", kTypedNumber, 1234.5, "#,##0.00"},
      {"1,234,567", kTypedNumber, 1234567, "#,##0"},
      {"12,34", kTypedText, 0, "General"},
      {"1,2345", kTypedText, 0, "General"},
      {"5%", kTypedNumber, 0.05, "0%"},
      {"5.5%", kTypedNumber, 0.055, "0.00%"},
      {"%5", kTypedNumber, 0.05, "0%"},
      {" 5 % ", kTypedNumber, 0.05, "0%"},
      {"1,000%", kTypedNumber, 10, "0%"},
      {"5%x", kTypedText, 0, "General"},
      {"$1,234.50", kTypedNumber, 1234.5, "$#,##0.00"},
      {"$ 12", kTypedNumber, 12, "$#,##0"},
      {"12$", kTypedNumber, 12, "#,##0\\ [$$-C0C]"},
      {"10 \xE2\x82\xAC", kTypedNumber, 10, "#,##0\\ [$\xE2\x82\xAC-1]"},
      {"\xE2\x82\xAC" "10", kTypedNumber, 10, "[$\xE2\x82\xAC-2]\\ #,##0"},
      {"\xC2\xA3" "7.25", kTypedNumber, 7.25, "[$\xC2\xA3-809]#,##0.00"},
      {"$12x", kTypedText, 0, "General"},
      {"12/25/2010", kTypedNumber, kDec25, "M/D/YYYY"},
      {"12/25/10", kTypedNumber, kDec25, "M/D/YYYY"},
      {"2/31/2010", kTypedText, 0, "General"},
      {"12/25", kTypedNumber, 46381, "M/D/YYYY"},
      {"1/2.2010", kTypedText, 0, "General"},
      {"10:30", kTypedNumber, kTime1030, "h:mm"},
      {"10:30:15 PM", kTypedNumber, kTime223015, "[$-409]h:mm:ss AM/PM;@"},
      {"10:30 am", kTypedNumber, kTime1030, "[$-409]h:mm AM/PM;@"},
      {"12:00 AM", kTypedNumber, 0, "[$-409]h:mm AM/PM;@"},
      {"13:00 PM", kTypedText, 0, "General"},
      {"10:75", kTypedText, 0, "General"},
      {"12:30.5", kTypedNumber, (12 * 60 + 30.5) / 86400, "h:mm:ss"},
      {"1:02:03.25", kTypedNumber, (3600 + 120 + 3.25) / 86400, "h:mm:ss"},
      {"12/25/2010 10:30", kTypedNumber, kDec25 + kTime1030, "M/D/YYYY h:mm"},
      {"2010-12-25", kTypedNumber, kDec25, "M/D/YYYY"},
      {"2010-12-25 10:30", kTypedNumber, kDec25 + kTime1030, "M/D/YYYY h:mm"},
      {"2010-02-31", kTypedText, 0, "General"},
      {"1899-12-31", kTypedText, 0, "General"},
      {"20100-12-25", kTypedText, 0, "General"},
      {"2010-12", kTypedText, 0, "General"},
      {"TRUE", kTypedBool, 1, "General"},
      {"true", kTypedBool, 1, "General"},
      {"False", kTypedBool, 0, "General"},
      {"#N/A", kTypedError, BIFF_ERR_NA, "General"},
      {"-", kTypedText, 0, "General"},
      {"+", kTypedText, 0, "General"},
      {"1e400", kTypedText, 0, "General"},
      {"-1e400", kTypedText, 0, "General"},
      {"0x10", kTypedText, 0, "General"},
      {"inf", kTypedText, 0, "General"},
      {"nan", kTypedText, 0, "General"},
      {"1.5.", kTypedText, 0, "General"},
      {"abc", kTypedText, 0, "General"},
  };
  // The same table runs twice, which pins a null locale to the behaviour of the United States with
  // month first.
  for (const Case& c : cases) Check(c, nullptr, nullptr, "(no locale)");
  const xls_locale us = Locale(ofc_locale_united_states, xls_date_order_mdy);
  for (const Case& c : cases) Check(c, &us, nullptr, "(order 0)");
}

TEST_F(TypedInput, DateOrders) {
  const xls_locale dmy = Locale(ofc_locale_united_kingdom, xls_date_order_dmy);
  // With the day first, "12/25/2010" would need a month 25 and stays text; the parts are not
  // swapped to make it fit. The suggested format stops at minutes even where the value keeps its
  // seconds, as for 22:30:15.
  const Case dmy_cases[] = {
      {"12/25/2010", kTypedText, 0, "General"},
      {"25/12/2010", kTypedNumber, kDec25, "D/M/YYYY"},
      {"25/12", kTypedNumber, 46381, "D/M/YYYY"},
      {"25/12/2010 22:30:15", kTypedNumber, kDec25 + kTime223015, "D/M/YYYY h:mm"},
      {"2010-12-25", kTypedNumber, kDec25, "D/M/YYYY"},  // the ISO order holds in every locale
  };
  for (const Case& c : dmy_cases) Check(c, &dmy, nullptr, "(order 1)");
  // A United States locale with the year first shows that date_order decides, not the locale type.
  const xls_locale ymd = Locale(ofc_locale_united_states, xls_date_order_ymd);
  // "12/25" is still month and day, with the year taken from the clock. In "10/12/25" the first
  // part is the year, 10 becoming 2010.
  const Case ymd_cases[] = {
      {"2010/12/25", kTypedNumber, kDec25, "YYYY/M/D"},
      {"12/25", kTypedNumber, 46381, "YYYY/M/D"},
      {"25/12/2010", kTypedText, 0, "General"},
      {"10/12/25 10:30", kTypedNumber, kDec25 + kTime1030, "YYYY/M/D h:mm"},
  };
  for (const Case& c : ymd_cases) Check(c, &ymd, nullptr, "(order 2)");
}

TEST_F(TypedInput, CommaDecimalLocale) {
  const xls_locale de = Locale(ofc_locale_germany, xls_date_order_dmy);
  // The point serves both as group and as date separator here. Three digits after it make a group,
  // so "1.234" is 1234, while "1.5" is day 1 of month 5, serial 46143 in 2026. The German word for
  // true is not read as a boolean.
  const Case cases[] = {
      {"1,5", kTypedNumber, 1.5, "General"},
      {"1.5", kTypedNumber, 46143, "D/M/YYYY"},  // the point is the date separator: 1 May
      {"1.234", kTypedNumber, 1234, "#,##0"},
      {"1.234,5", kTypedNumber, 1234.5, "#,##0.00"},
      {"5,5%", kTypedNumber, 0.055, "0.00%"},
      {"25.12.2010", kTypedNumber, kDec25, "D/M/YYYY"},
      {"25/12/2010", kTypedNumber, kDec25, "D/M/YYYY"},
      {"10 \xE2\x82\xAC", kTypedNumber, 10, "#,##0\\ [$\xE2\x82\xAC-1]"},
      {"1,5e3", kTypedNumber, 1500, "0.00E+00"},
      {"WAHR", kTypedText, 0, "General"},
  };
  for (const Case& c : cases) Check(c, &de, nullptr, "(comma decimal)");
}

// When the cell already has a format, that format comes back as the suggestion in each case, and
// it also steers how the entry is read.
TEST_F(TypedInput, CellFormatDecides) {
  // In a percent cell a bare 50 means 50%, stored as 0.5. An entry with its own sign, as in the
  // next case, is divided by 100 once, not twice.
  Check({"50", kTypedNumber, 0.5, "0%"}, nullptr, "0%");
  Check({"5%", kTypedNumber, 0.05, "0.0%"}, nullptr, "0.0%");
  // The text format keeps leading zeros and stops a formula from being parsed.
  Check({"00123", kTypedText, 0, "@"}, nullptr, "@");
  Check({"=A1", kTypedText, 0, "@"}, nullptr, "@");
  Check({"7", kTypedInteger, 7, "0.000"}, nullptr, "0.000");
  Check({"abc", kTypedText, 0, "0.000"}, nullptr, "0.000");
}

TEST_F(TypedInput, QuotePrefixEmptyTextAndHelpRecord) {
  const std::vector<uint16_t> quoted = Utf16("'123");
  xls_autoformat_result result{};
  // The length 4 includes the apostrophe, which is reported through the flag and left out of the
  // stored text.
  ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, quoted.data(), 4, nullptr, &result, nullptr), NO_ERROR);
  EXPECT_EQ(result.flags & XLS_AUTOFORMAT_QUOTE_PREFIX, XLS_AUTOFORMAT_QUOTE_PREFIX);
  EXPECT_EQ(Utf8(result.value.constant.text), "123");
  xls_free_value(&result.value);
  std::free(result.format);

  // A length of 0 gives an empty value and no format, whatever the buffer holds, so there is
  // nothing to release after it.
  ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, quoted.data(), 0, nullptr, &result, nullptr), NO_ERROR);
  EXPECT_EQ(result.value.constant.type, XLS_VALUE_EMPTY);
  EXPECT_EQ(result.format, nullptr);

  auto_format_help_t help{};
  // With this set, an entry starting with = is kept as its text.
  help.formula_as_text = 1;
  ASSERT_EQ(ucs2_str_builder_init(&help.builder), NO_ERROR);
  const std::vector<uint16_t> formula = Utf16("=1+2");
  ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, formula.data(), 4, nullptr, &result, &help), NO_ERROR);
  EXPECT_EQ(Utf8(result.value.constant.text), "=1+2");
  EXPECT_EQ(Utf8(result.format), "General");
  // The format string lies in the builder's own buffer, so it must not be passed to std::free as
  // in the calls without a record; destroying the builder releases it.
  EXPECT_EQ(result.format, help.builder.units);  // the record keeps it
  xls_free_value(&result.value);
  ucs2_str_builder_destroy(&help.builder);
}

// A formula that does not parse is not a failure of the call: it returns NO_ERROR, and the code
// sits in result.error beside an empty value and a null format.
TEST_F(TypedInput, SyntaxErrorsStayInTheResult) {
  const std::vector<uint16_t> text = Utf16("=1+");
  xls_autoformat_result result{};
  ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, text.data(), 3, nullptr, &result, nullptr), NO_ERROR);
  EXPECT_EQ(result.error.code, XLS_PARSE_INVALID_EXPRESSION);
  EXPECT_EQ(result.value.constant.type, XLS_VALUE_EMPTY);
  EXPECT_EQ(result.format, nullptr);
}

TEST_F(TypedInput, DatesIn1904AndYears) {
  double value = 0;
  uint32_t kind = 0;
  const std::vector<uint16_t> text = Utf16("12/25/2010 10:30");
  // The third argument selects dates counted from 1904, whose serials are 1462 lower: 40537
  // becomes 39075, plus 0.4375 for the time. The null locale reads the month first.
  ASSERT_TRUE(xls_read_typed_datetime(text.data(), nullptr, true, &value, &kind));
  EXPECT_DOUBLE_EQ(value, kDec25 - 1462 + kTime1030);
  EXPECT_EQ(kind, xls_typed_date_time);
  const std::vector<uint16_t> time = Utf16("6:00");
  ASSERT_TRUE(xls_read_typed_datetime(time.data(), nullptr, true, &value, &kind));
  // A time alone has no date part, so the 1904 shift does not touch it.
  EXPECT_DOUBLE_EQ(value, 0.25);
  const std::vector<uint16_t> early = Utf16("1/1/1903");
  // A day before 1904 has no serial in this system and is refused.
  EXPECT_FALSE(xls_read_typed_datetime(early.data(), nullptr, true, &value, &kind));

  // Years are stored as an offset from 1900. Two digits turn at 30: 29 means 2029 and gives 129,
  // while 30 means 1930 and gives 30. A value such as 500, neither two digits nor a full modern
  // year, comes back unchanged.
  const struct {
    int typed;
    int stored;
  } years[] = {{0, 100}, {29, 129}, {30, 30}, {99, 99}, {1900, 0}, {2010, 110}, {500, 500}};
  for (const auto& y : years) {
    int year = y.typed;
    EXPECT_EQ(number_to_year(&year), y.stored) << y.typed;
  }
}

// Reads a text back under the format it was shown with. A text that does not fit the format, such
// as "soon" under a date, becomes text and not an error, and an empty text gives an empty value.
TEST_F(TypedInput, FormattedStringsReadBackByCategory) {
  const struct {
    const char* text;
    const char* format;
    Meaning meaning;
    double value;
  } cases[] = {
      {"12/25/2010", "M/D/YYYY", kTypedNumber, kDec25}, {"soon", "M/D/YYYY", kTypedText, 0},
      {"'007", "@", kTypedText, 0},                     {"12.5%", "0.0%", kTypedNumber, 0.125},
      {"1.5", "0.00", kTypedNumber, 1.5},               {"", "0.00", kTypedEmpty, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint16_t> text = Utf16(c.text);
    const std::vector<uint16_t> format = Utf16(c.format);
    xls_value_t value{};
    ASSERT_EQ(xls_formatted_string_to_value(nullptr, nullptr, text.data(), format.data(), &value), NO_ERROR);
    if (c.meaning == kTypedText) {
      EXPECT_EQ(value.constant.type, XLS_VALUE_TEXT) << c.text;
    } else if (c.meaning == kTypedEmpty) {
      EXPECT_EQ(value.constant.type, XLS_VALUE_EMPTY) << c.text;
    } else {
      // The conversion to double lets the check hold whether the number was stored as an integer
      // or as a double.
      EXPECT_NEAR(xls_value_todouble(&value), c.value, 1e-12) << c.text;
    }
    // The leading apostrophe marks the entry as text and is dropped from the value, while the
    // zeros stay.
    if (std::string(c.text) == "'007") EXPECT_EQ(Utf8(value.constant.text), "007");
    xls_free_value(&value);
  }
}

}  // namespace
