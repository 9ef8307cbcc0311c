/*
 * Checks the text and colour that the number printer produces for a value and a format string.
 * Small helpers convert the format to 16-bit units, call the printer and return UTF-8, so a test
 * is mostly a table of value, format and expected text. Show also guards the output buffer on each
 * call, which makes every test that uses it a bounds check as well. A number that cannot be shown
 * comes back as a full run of # signs, never as part of its digits, whereas plain text is cut to
 * fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/format/tests/FormatTestText.h"
#include "testsupport/GermanLocale.h"

using format_test::U8;
using format_test::W;

namespace {

// What the printer writes for a value it cannot show: as many # signs as a result may have
// characters.
const std::string kFill(kXlsFormattedNumberMax, '#');

// Prints into a buffer with 8 spare units behind the permitted size and checks that the returned
// length is within the limit, that the terminator stands exactly at that length and that the spare
// units are untouched.
std::string Show(double value, const std::u16string& format, const xls_locale* locale = nullptr,
                 DRGBValue* colour = nullptr, bool is_1904 = false) {
  auto f = W(format);
  uint16_t out[kXlsFormattedNumberUnits + 8];
  // The filling is not zero, so the terminator found below must have been written by the printer.
  for (auto& u : out) u = 0xBEEF;
  DRGBValue c{};
  const uint32_t n = xls_print_formatted_number(value, is_1904, locale, f.data(), out, colour ? colour : &c);
  EXPECT_LE(n, kXlsFormattedNumberMax);
  EXPECT_EQ(out[n], 0);
  for (uint32_t i = kXlsFormattedNumberUnits; i < kXlsFormattedNumberUnits + 8; ++i) EXPECT_EQ(out[i], 0xBEEF);
  return U8(out);
}

// Passes no format, which prints as General, and no colour output, which the printer has to
// accept.
std::string General(double value, const xls_locale* locale = nullptr) {
  uint16_t out[kXlsFormattedNumberUnits];
  xls_print_formatted_number(value, false, locale, nullptr, out, nullptr);
  return U8(out);
}

// Every character 100 twips wide.
uint32_t FixedPitch(void* /*context*/, const uint16_t* /*text*/, uint32_t length) { return length * 100; }

// Prints General for a column of the given width. At 100 twips a character, a width of 500 has
// room for five characters, as in 3.142.
std::string Fitted(double value, uint32_t width) {
  uint16_t out[kXlsFormattedNumberUnits];
  xls_text_measure m{nullptr, FixedPitch};
  xls_print_formatted_number(value, false, width, &m, nullptr, nullptr, out, nullptr);
  return U8(out);
}

xls_locale Locale(ofc_locale_type_t type) {
  xls_locale locale{};
  xls_init_locale_formats(&locale, type);
  return locale;
}

// Without a width, General switches to exponent form from 1e11 on and for very small values such
// as 1e-10, with six significant digits, so 123456789012 becomes 1.23457E+11. The locale changes
// only the decimal separator here.
TEST(FormattedNumber, GeneralWithoutWidth) {
  EXPECT_EQ(General(1234.5), "1234.5");
  EXPECT_EQ(General(0.1 + 0.2), "0.3");
  EXPECT_EQ(General(123456789012.0), "1.23457E+11");
  EXPECT_EQ(General(0), "0");
  EXPECT_EQ(General(-2.5), "-2.5");
  EXPECT_EQ(General(1e-10), "1E-10");
  EXPECT_EQ(General(1.5e-200), "1.5E-200");
  EXPECT_EQ(General(1e11), "1E+11");
  EXPECT_EQ(General(100), "100");
  auto german = Locale(ofc_locale_germany);
  EXPECT_EQ(General(1.5, &german), "1,5");
  EXPECT_EQ(General(1e11, &german), "1E+11");
  EXPECT_EQ(General(1.25e12, &german), "1,25E+12");
}

// Decimals are rounded away first, then the exponent form is used: 12345678.9 in seven characters
// becomes 1.2E+07. The result can still be wider than the column, as 12346 takes five characters
// where four fit. A very wide column does not add digits beyond nine decimals.
TEST(FormattedNumber, GeneralFittedToWidth) {
  EXPECT_EQ(Fitted(1234.5, 10000), "1234.5");
  EXPECT_EQ(Fitted(0, 10000), "0");
  EXPECT_EQ(Fitted(3.14159265, 10000), "3.14159265");
  EXPECT_EQ(Fitted(3.14159265, 500), "3.142");
  EXPECT_EQ(Fitted(3.14159265, 100), "3");
  EXPECT_EQ(Fitted(12345.678, 400), "12346");
  EXPECT_EQ(Fitted(1234567.8, 400), "1E+06");
  EXPECT_EQ(Fitted(12345678.9, 700), "1.2E+07");
  EXPECT_EQ(Fitted(1.0 / 3, 100000), "0.333333333");
  EXPECT_EQ(Fitted(-1.0 / 3, 100000), "-0.333333333");
  EXPECT_EQ(Fitted(123456789012.0, 100000), "1.23457E+11");
}

// Some rows show rules that are easy to break. 0.3 with ?/8 is 2.4 eighths and prints 2/8, not
// reduced. 0.1 with # ?/? rounds to no fraction, which is left as blanks to keep the width. Digits
// fill a pattern from the right and the surplus goes to its first place, so 5551234567 gives (555)
// 123-4567. Only 15 significant digits are shown, with zeros after them. In 0;@ the second section
// is for text, so -3 keeps its sign.
TEST(FormattedNumber, PartExamples) {
  const struct {
    double value;
    const char16_t* format;
    const char* want;
  } cases[] = {
      {-1234.567, u"#,##0.00", "-1,234.57"},
      {-1234.567, u"#,##0.00;[Red](#,##0.00)", "(1,234.57)"},
      {1.5, u"0.0#", "1.5"},
      {1.25, u"0.0#", "1.25"},
      {0.005, u"0.00", "0.01"},
      {0.125, u"0%", "13%"},
      {12345, u"0.00E+00", "1.23E+04"},
      {12345, u"0.E+00", "1.E+04"},
      {0.000123, u"0.00E+00", "1.23E-04"},
      {1.5, u"# ?/?", "1 1/2"},
      {0.1, u"# ?/?", "0    "},
      {0.3, u"?/8", "2/8"},
      {123456789, u"000-00-0000", "123-45-6789"},
      {5551234567.0, u"(###) ###-####", "(555) 123-4567"},
      {12, u"00000", "00012"},
      {1234567, u"#,##0", "1,234,567"},
      {1234567, u"0", "1234567"},
      {0.5, u"#.00", ".50"},
      {0, u"0;-0;\"zero\"", "0"},
      {-3, u"0;-0;\"zero\"", "-3"},
      {-3, u"0;@", "-3"},
      {5, u"\"Total: \"0.0\" units\"", "Total: 5.0 units"},
      {5, u"0\\ \\k\\g", "5 kg"},
      {5, u"_(0_)", " 5 "},
      {5, u"**0", "5"},
      {1234.5, u"[$€-407] #,##0.00", "€ 1,234.50"},
      {1234.5, u"#,##0.00 [$kr.-40F]", "1,234.50 kr."},
      {3, u"[>100]0;0", "3"},
      {12345678901234567890.0, u"0", "12345678901234600000"},
      {0.25, u"General", "0.25"},
      {7, u"0 General", "7 7"},
      {1.5, u"0.0?", "1.5 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(c.value, c.format), c.want) << U8(W(std::u16string(c.format)).data()) << " " << c.value;
  }
}

// Serial 60 is 29 February 1900, a day that did not exist but that the 1900 date system counts, so
// 59 is 28 February and 61 is 1 March. Times are rounded to whole seconds, with a carry into the
// day: 0.999999 of a day is 86399.91 seconds, and 45000.999999 shows day 16 at 0:00:00. With
// fractions of a second the value is cut instead: 43200.9936 seconds ends in .993.
TEST(FormattedNumber, DatesAndTimes) {
  const struct {
    double value;
    const char16_t* format;
    const char* want;
  } cases[] = {
      {40000, u"D-MMM-YY", "6-Jul-09"},
      {60, u"yyyy", "1900"},
      {60, u"d", "29"},
      {60, u"mmmm d", "February 29"},
      {0, u"yyyy-mm-dd", "1900-01-00"},
      {59, u"d/m/yyyy", "28/2/1900"},
      {61, u"d/m/yyyy", "1/3/1900"},
      {0.75, u"h:mm AM/PM", "6:00 PM"},
      {0.25, u"h:mm am/pm", "6:00 am"},
      {0.5000115, u"hh:mm:ss.000", "12:00:00.993"},
      {1.5, u"[h]:mm:ss", "36:00:00"},
      {45000.5, u"dddd, mmmm d, yyyy h:mm", "Wednesday, March 15, 2023 12:00"},
      {45000, u"ddd mmm mmmmm yy y yyy", "Wed Mar M 23 y 23y"},
      {45000.999999, u"d h:mm:ss", "16 0:00:00"},
      {0.5, u"h A/P", "12 P"},
      {0, u"h:mm", "0:00"},
      {1, u"mm:ss", "00:00"},
      {0.0208333333, u"mm:ss", "30:00"},
      {2958465.99999, u"yyyy-mm-dd", "9999-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(c.value, c.format), c.want) << U8(W(std::u16string(c.format)).data()) << " " << c.value;
  }
  // In the 1904 system serial 0 is a real first day. The valid range in the 1900 system runs from
  // 0 to 2958465, which is 31 December 9999.
  EXPECT_EQ(Show(0, u"yyyy-mm-dd", nullptr, nullptr, true), "1904-01-01");
  EXPECT_EQ(Show(-1, u"D-MMM-YY"), kFill);
  EXPECT_EQ(Show(2958466, u"D-MMM-YY"), kFill);
  // A second section does not make a negative time printable.
  EXPECT_EQ(Show(-0.5, u"h:mm;h:mm"), kFill);
}

// The separators in a format are placeholders that the locale replaces: the slashes of d/m/yyyy
// print as dots in German, and the colon of h:mm as a dot in Italian.
TEST(FormattedNumber, LocaleSeparatorsAndNames) {
  auto german = Locale(ofc_locale_germany);
  EXPECT_EQ(Show(-1234567.891, u"#,##0.00", &german), "-1.234.567,89");
  EXPECT_EQ(Show(0.5, u"0.0%", &german), "50,0%");
  EXPECT_EQ(Show(12345, u"0.00E+00", &german), "1,23E+04");
  EXPECT_EQ(Show(45000, u"dd.mm.yyyy", &german), "15.03.2023");
  EXPECT_EQ(Show(45000, u"d/m/yyyy", &german), "15.3.2023");
  auto italian = Locale(ofc_locale_italy);
  EXPECT_EQ(Show(0.5, u"h:mm", &italian), "12.00");
  auto french = Locale(ofc_locale_france);
  EXPECT_EQ(Show(1234567, u"#,##0", &french), "1 234 567");
  xls_locale named = Locale(ofc_locale_germany);
  std::vector<uint16_t> maerz = W(std::u16string(u"März"));
  // Months count from zero, so index 2 is March. The name is borrowed from maerz, which is
  // destroyed before the locale, hence the reset at the end.
  named.month_names[2][0] = maerz.data();
  EXPECT_EQ(Show(45000, u"d. mmmm yyyy", &named), "15. März 2023");
  named.month_names[2][0] = nullptr;
}

// The flag tells whether the format set a colour; the components alone cannot, since black is zero
// in all three. The same variable is reused, so a section without a colour has to clear the flag
// left by the previous call. Names are case-sensitive, and [Mag] is enough for magenta.
TEST(FormattedNumber, Colours) {
  DRGBValue c{};
  Show(-5, u"0;[Red]-0", nullptr, &c);
  EXPECT_EQ(c.flag, 255);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.green, 0);
  Show(5, u"0;[Red]-0", nullptr, &c);
  EXPECT_EQ(c.flag, 0);
  Show(5, u"[Blue]0", nullptr, &c);
  EXPECT_EQ(c.flag, 255);
  EXPECT_EQ(c.blue, 255);
  Show(5, u"[Black]0", nullptr, &c);
  EXPECT_EQ(c.flag, 255);
  EXPECT_EQ(c.red + c.green + c.blue, 0);
  Show(5, u"[Color10]0", nullptr, &c);
  EXPECT_EQ(c.flag, 0);
  Show(5, u"[Mag]0", nullptr, &c);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.blue, 255);
  Show(5, u"[red]0", nullptr, &c);
  EXPECT_EQ(c.flag, 0);
  EXPECT_EQ(Show(5, u"[Green]0\" ok\""), "5 ok");
}

// Besides infinity and NaN, this covers results too long for the buffer. The last row is
// different: 1e19 would fit, and a plain 0 format prints values of that size, but a pattern with
// literals between its digits refuses it.
TEST(FormattedNumber, ValuesThatCannotBeShownBecomeAFill) {
  EXPECT_EQ(Show(std::numeric_limits<double>::infinity(), u"0.00"), kFill);
  EXPECT_EQ(Show(std::nan(""), u"General"), kFill);
  EXPECT_EQ(Show(1e300, u"0%"), kFill);
  EXPECT_EQ(Show(1e300, u"0"), kFill);
  EXPECT_EQ(Show(1, std::u16string(300, u'0')), kFill);
  EXPECT_EQ(Show(1, u"0." + std::u16string(300, u'0')), kFill);
  EXPECT_EQ(Show(1e300, u"#,##0"), kFill);
  EXPECT_EQ(Show(1e19, u"000-00"), kFill);
}

// Text from the format can overflow too, so it is tried before and after the digits, as escapes,
// inside a currency bracket and in a date. The last case comes close to the limit and still fits:
// 251 letters and one digit.
TEST(FormattedNumber, LiteralTextNeverPassesTheCapacity) {
  const std::u16string long_text(1000, u'x');
  EXPECT_EQ(Show(1, u"\"" + long_text + u"\"0"), kFill);
  EXPECT_EQ(Show(1, u"0\"" + long_text + u"\""), kFill);
  std::u16string escapes;
  for (int i = 0; i < 400; ++i) escapes += u"\\a";
  EXPECT_EQ(Show(1, escapes), kFill);
  EXPECT_EQ(Show(1, u"[$" + long_text + u"]0"), kFill);
  EXPECT_EQ(Show(45000, u"\"" + long_text + u"\"yyyy"), kFill);
  const std::u16string fits(251, u'x');
  EXPECT_EQ(Show(1, u"\"" + fits + u"\"0"), std::string(251, 'x') + "1");
}

// The capacity of 6 includes the terminator, so five characters remain. The length argument
// decides where the text ends, as the call with 3 shows, and the colour flag is cleared.
TEST(FormattedNumber, TextIsCopiedWithinCapacity) {
  auto text = W(std::string("hello world"));
  uint16_t out[6];
  DRGBValue c{1, 2, 3, 4};
  EXPECT_EQ(xls_print_formatted_text(text.data(), 11, 0, nullptr, nullptr, out, 6, &c), 5u);
  EXPECT_EQ(U8(out), "hello");
  EXPECT_EQ(c.flag, 0);
  EXPECT_EQ(xls_print_formatted_text(text.data(), 3, 0, nullptr, nullptr, out, 6, &c), 3u);
  EXPECT_EQ(U8(out), "hel");
}

}  // namespace

namespace {

// C library number formatting takes its decimal separator from the process locale. The printer's
// output may depend only on the locale passed to it, and none is passed here, so the points must
// stay points.
TEST(FormattedNumber, ProcessLocaleDoesNotChangeTheOutput) {
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << german.why();
  EXPECT_EQ(General(0.5), "0.5");
  EXPECT_EQ(General(123456789012.0), "1.23457E+11");
  EXPECT_EQ(Show(1234.5, u"#,##0.00"), "1,234.50");
  EXPECT_EQ(Show(12345, u"0.00E+00"), "1.23E+04");
  EXPECT_EQ(Show(0.5000115, u"hh:mm:ss.000"), "12:00:00.993");
}

}  // namespace
