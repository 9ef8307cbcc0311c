// Formula-bar text: the examples of what the user sees when editing a cell, and the property that
// matters: the text typed back with the same locale and cell format gives the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormulaBarText.h"
#include "cellarium-engine/format/tests/FormatTestText.h"
#include "cellarium-engine/format/tests/FormatTestValues.h"

namespace {

using format_test::U8;
using format_test::W;
using format_test::NumberValue;
using format_test::RegionLocale;

// Checks the text offered for editing a cell, first by fixed examples and then by a round trip.
// FormulaBar wraps xls_create_formula_bar_str and copies its outcome into a Bar, keeping a null
// result apart from an empty text. The round trip feeds that text to xls_autoformat_edit_string
// with the same locale and format and compares the value that comes back. Values and formats made
// by the parser are released by the test that asked for them.
struct Bar {
  BrmResult rc;
  std::string text;
  bool null;
};

// The initialisers of bar run in order, so p.result is set before it is copied and tested for
// null. U8 turns null into an empty string, which is why the null flag is recorded separately,
// before the buffer is freed.
Bar FormulaBar(const xls_value_t& value, const char* format, const xls_locale* locale, uint8_t flags = 0,
               bool keep_time = false) {
  const std::vector<uint16_t> f = W(std::string(format != nullptr ? format : ""));
  xls_formula_bar_params p{};
  p.value = &value;
  p.format = format != nullptr ? f.data() : nullptr;
  p.locale = locale;
  p.flags = flags;
  Bar bar{xls_create_formula_bar_str(&p, keep_time), U8(p.result), p.result == nullptr};
  std::free(p.result);
  return bar;
}



// General shows up to fifteen significant digits, so 0.1 + 0.2 reads 0.3. A percent format keeps
// the digits its pattern would hide: 0.125 under 0% gives 12.5%. A negative number under a date
// format falls back to the plain number.
TEST(FormulaBarText, Examples) {
  const struct {
    double value;
    const char* format;
    const char* shown;
  } cases[] = {
      {0.1 + 0.2, nullptr, "0.3"},
      {1.0 / 3, nullptr, "0.333333333333333"},
      {2.5e-7, nullptr, "0.00000025"},
      // Fifteen digits in the short form too: six would lose the value on editing.
      {1.0 / 3 * 1e-6, nullptr, "3.33333333333333e-07"},
      {123456789012.0, nullptr, "123456789012"},
      {-1234.5, "#,##0.00", "-1234.5"},
      {0, nullptr, "0"},
      {1e-25, nullptr, "1e-25"},
      {1e300, nullptr, "1e+300"},
      {0.125, "0%", "12.5%"},
      {0.07, "0.00%", "7%"},
      {1e250, "0%", "0%"},
      {45000, "D-MMM-YY", "3/15/2023"},
      {-1, "D-MMM-YY", "-1"},
  };
  for (const auto& c : cases) {
    const Bar bar = FormulaBar(NumberValue(c.value), c.format, nullptr);
    EXPECT_EQ(bar.rc, NO_ERROR);
    EXPECT_EQ(bar.text, c.shown) << c.value << " " << (c.format ? c.format : "General");
  }
}

TEST(FormulaBarText, DatesAndTimesFollowTheLocale) {
  xls_locale uk = RegionLocale(ofc_locale_united_kingdom);
  xls_locale us = RegionLocale(ofc_locale_united_states);
  xls_locale ymd = RegionLocale(ofc_locale_united_states);
  ymd.date_order = xls_date_order_ymd;
  EXPECT_EQ(FormulaBar(NumberValue(45000.5), "D-MMM-YY", &uk).text, "15/3/2023 12:00:00");
  EXPECT_EQ(FormulaBar(NumberValue(45000.5), "D-MMM-YY", &us).text, "3/15/2023 12:00:00 PM");
  EXPECT_EQ(FormulaBar(NumberValue(45000.5), "D-MMM-YY", nullptr).text, "3/15/2023 12:00:00 PM");
  EXPECT_EQ(FormulaBar(NumberValue(45000.25), "YYYY-MM-DD", &ymd).text, "2023/3/15 6:00:00 AM");
  EXPECT_EQ(FormulaBar(NumberValue(45000), "D-MMM-YY", &uk).text, "15/3/2023");
  EXPECT_EQ(FormulaBar(NumberValue(0.75), "h:mm", &uk).text, "18:00:00");
  EXPECT_EQ(FormulaBar(NumberValue(0.75), "h:mm", &us).text, "6:00:00 PM");
  EXPECT_EQ(FormulaBar(NumberValue(0.75), "h:mm", &uk, 0, true).text, "18:00");
  EXPECT_EQ(FormulaBar(NumberValue(1.75), "h:mm", &uk).text, "1/1/1900 18:00:00");
  EXPECT_EQ(FormulaBar(NumberValue(0), "D-MMM-YY", &uk, XLS_FORMULA_BAR_1904).text, "1/1/1904");
}

TEST(FormulaBarText, WordsTextsAndFormulas) {
  xls_value_t value{};
  xls_value_bool(&value, 1);
  EXPECT_EQ(FormulaBar(value, nullptr, nullptr).text, "TRUE");
  xls_value_error(&value, BIFF_ERR_NA);
  EXPECT_EQ(FormulaBar(value, nullptr, nullptr).text, "#N/A");
  xls_value_empty(&value);
  // An empty cell yields a null pointer, not an empty text.
  EXPECT_TRUE(FormulaBar(value, nullptr, nullptr).null);
  std::vector<uint16_t> text = W(std::string("00123"));
  value.kind = XLS_KIND_CONSTANT;
  value.constant.type = XLS_VALUE_TEXT;
  // The value borrows the vector's buffer, so it is not passed to xls_free_value.
  value.constant.text = text.data();
  EXPECT_EQ(FormulaBar(value, nullptr, nullptr, XLS_FORMULA_BAR_QUOTE_PREFIX).text, "'00123");
  EXPECT_EQ(FormulaBar(value, nullptr, nullptr).text, "00123");

  xls_range_ref_t range{};
  xls_value_t ranged{};
  ASSERT_EQ(xls_value_range(&ranged, &range), NO_ERROR);
  EXPECT_EQ(FormulaBar(ranged, nullptr, nullptr).rc, generalErrUnknownError);
  xls_free_value(&ranged);

  const std::vector<uint16_t> typed = W(std::string("=SUM(1,2)*A1"));
  xls_autoformat_result result{};
  // The length 12 leaves out the terminator. The parsed formula is then printed under two locales,
  // and the German one separates arguments with a semicolon.
  ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, nullptr, typed.data(), 12, nullptr, &result, nullptr), NO_ERROR);
  EXPECT_EQ(FormulaBar(result.value, nullptr, nullptr).text, "=SUM(1,2)*A1");
  xls_locale de = RegionLocale(ofc_locale_germany);
  EXPECT_EQ(FormulaBar(result.value, nullptr, &de).text, "=SUM(1;2)*A1");
  xls_free_value(&result.value);
  std::free(result.format);
}

// Values across magnitudes and kinds under several locales, typed back into a cell of the same
// format, come back as the same value.
TEST(FormulaBarText, TypedBackGivesTheSameValue) {
  std::vector<double> numbers;
  // Seven mantissas over 39 exponents in both signs, plus zero, make 547 numbers.
  for (int e = -18; e <= 20; ++e) {
    for (double m : {1.0, 1.0 / 3, 2.0 / 3, 1.23456789012345, 9.87654321098765, 5.0, 7.25}) {
      numbers.push_back(m * std::pow(10.0, e));
      numbers.push_back(-m * std::pow(10.0, e));
    }
  }
  numbers.push_back(0);
  // 59 and 61 stand on either side of serial 60, the 29 February 1900 that no real calendar has.
  // 2958465 is 31 December 9999.
  const std::vector<double> dates = {1, 59, 61, 366, 36526, 40537, 45000, 2958465};
  // The long fraction is 23:59:59, one second before the day turns, and the last entry is
  // 13:07:09.
  const std::vector<double> times = {0, 0.25, 0.5, 0.75, 0.999988425925926, 13.0 / 24 + 7.0 / 1440 + 9.0 / 86400};
  xls_locale us = RegionLocale(ofc_locale_united_states);
  xls_locale uk = RegionLocale(ofc_locale_united_kingdom);
  xls_locale de = RegionLocale(ofc_locale_germany);
  xls_locale ymd = RegionLocale(ofc_locale_united_states);
  ymd.date_order = xls_date_order_ymd;
  ymd.clock_24h = 1;
  const xls_locale* locales[] = {nullptr, &us, &uk, &de, &ymd};
  struct Sample {
    double value;
    const char* format;
  };
  std::vector<Sample> samples;
  for (double n : numbers) {
    samples.push_back({n, nullptr});
    samples.push_back({n, "0.00"});
    if (std::fabs(n) < 1e12) samples.push_back({n, "0.00%"});
  }
  for (double d : dates) {
    samples.push_back({d, "D-MMM-YY"});
    for (double t : times) samples.push_back({d + t, "M/D/YYYY h:mm"});
  }
  for (double t : times) samples.push_back({t, "h:mm:ss"});
  size_t checked = 0;
  for (const xls_locale* locale : locales) {
    for (bool is_1904 : {false, true}) {
      for (const Sample& s : samples) {
        // The number formats here start with '0', so any other first character means a date or
        // time. The 1904 system starts 1462 days later: 45000 becomes 43538 for the same day, and
        // smaller serials would turn negative, so they are skipped.
        if (is_1904 && s.format != nullptr && s.format[0] != '0' && s.value < 1462) continue;
        const xls_value_t value =
            NumberValue(is_1904 && s.format != nullptr && s.format[0] != '0' ? s.value - 1462 : s.value);
        const Bar bar = FormulaBar(value, s.format, locale, is_1904 ? XLS_FORMULA_BAR_1904 : 0);
        ASSERT_EQ(bar.rc, NO_ERROR);
        const std::vector<uint16_t> typed = W(bar.text.empty() ? std::string() : bar.text);
        std::vector<uint16_t> wide;
        for (const char* p = bar.text.c_str(); *p != 0; ++p) wide.push_back(static_cast<unsigned char>(*p));
        wide.push_back(0);
        const std::vector<uint16_t> format = W(std::string(s.format != nullptr ? s.format : ""));
        xls_autoformat_result back{};
        // Typed into a sheet-less cell: dates are read in the 1900 system, so compare there.
        ASSERT_EQ(xls_autoformat_edit_string(nullptr, 0, 0, s.format != nullptr ? format.data() : nullptr, wide.data(),
                                             static_cast<int32_t>(wide.size() - 1), locale, &back, nullptr),
                  NO_ERROR);
        // The bar printed the shifted serial as a 1904 date, but the parser reads that date in the
        // 1900 system, so the unshifted serial is expected.
        const double expected = is_1904 && s.format != nullptr && s.format[0] != '0' ? s.value : value.constant.number;
        xls_value_t want = NumberValue(expected);
        EXPECT_TRUE(back.value.constant.type == XLS_VALUE_NUMBER || back.value.constant.type == XLS_VALUE_INTEGER)
            << bar.text;
        xls_value_t got = NumberValue(xls_value_todouble(&back.value));
        // Plain numbers and percentages must compare equal. Dates and times may differ by under
        // half a second, because their text carries whole seconds.
        const bool same = xls_value_compare(&got, &want) == 0 ||
                          (s.format != nullptr && s.format[0] != '0' && std::fabs(got.constant.number - expected) < 0.5 / 86400);
        EXPECT_TRUE(same) << expected << " through '" << bar.text << "' came back as " << got.constant.number;
        xls_free_value(&back.value);
        std::free(back.format);
        ++checked;
      }
    }
  }
  // Guards against a pass in which the loops skipped nearly everything. The 547 numbers in two
  // formats already give 10940 checks over five locales and two date systems.
  EXPECT_GT(checked, 3000u);
}

}  // namespace
