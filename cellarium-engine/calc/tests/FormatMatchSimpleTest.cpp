/*
 * Checks how xls_format_match_simple turns typed text into a boolean, error, integer or real
 * value, with and without a locale. Every text goes through MatchText, which seeds the result with
 * the integer 777 before the call. A match therefore has to overwrite the seed, and a refusal has
 * to leave both its type and its number alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/calc/FormatMatchSimple.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"

using calc_test::Wide;

namespace {

struct Match {
  int matched;
  xls_value_t value;
};

Match MatchText(const std::string& text, const xls_locale* locale = nullptr) {
  Match m{};
  xls_value_long(&m.value, 777);
  // Named so that the buffer outlives the call, which gets only a pointer into it.
  auto w = Wide(text);
  m.matched = xls_format_match_simple(w.data(), locale, &m.value);
  return m;
}

TEST(FormatMatchSimple, WordsAndErrors) {
  for (const char* t : {"TRUE", "true", "TrUe"}) {
    Match m = MatchText(t);
    EXPECT_EQ(m.matched, 1) << t;
    EXPECT_EQ(m.value.constant.type, XLS_VALUE_BOOLEAN);
    EXPECT_EQ(m.value.constant.boolean, 1);
  }
  Match f = MatchText("false");
  EXPECT_EQ(f.matched, 1);
  EXPECT_EQ(f.value.constant.boolean, 0);
  const struct {
    const char* text;
    biff_error_t error;
  } errors[] = {{"#N/A", BIFF_ERR_NA}, {"#n/a", BIFF_ERR_NA}, {"#DIV/0!", BIFF_ERR_DIV0},
                {"#REF!", BIFF_ERR_REF}, {"#NAME?", BIFF_ERR_NAME}, {"#NULL!", BIFF_ERR_NULL},
                {"#NUM!", BIFF_ERR_NUM},  {"#VALUE!", BIFF_ERR_VALUE}};
  for (const auto& e : errors) {
    Match m = MatchText(e.text);
    EXPECT_EQ(m.matched, 1) << e.text;
    EXPECT_EQ(m.value.constant.type, XLS_VALUE_ERROR);
    EXPECT_EQ(m.value.constant.error, e.error) << e.text;
  }
}

TEST(FormatMatchSimple, Numbers) {
  const struct {
    const char* text;
    uint32_t type;
    double value;
  } cases[] = {
      {"42", XLS_VALUE_INTEGER, 42},          {"  -7  ", XLS_VALUE_INTEGER, -7},
      {"+3", XLS_VALUE_INTEGER, 3},           {"1.5", XLS_VALUE_NUMBER, 1.5},
      {"1e3", XLS_VALUE_NUMBER, 1000},        {".25", XLS_VALUE_NUMBER, 0.25},
      {"99999999999", XLS_VALUE_NUMBER, 99999999999.0}, {"-2.5E-3 ", XLS_VALUE_NUMBER, -0.0025},
  };
  for (const auto& c : cases) {
    Match m = MatchText(c.text);
    EXPECT_EQ(m.matched, 1) << c.text;
    EXPECT_EQ(m.value.constant.type, c.type) << c.text;
    EXPECT_DOUBLE_EQ(xls_value_todouble(&m.value), c.value) << c.text;
  }
}

TEST(FormatMatchSimple, NotRecognisedLeavesTheValue) {
  // Near misses: a sign with no digits, a comma without a locale that uses it, a number followed
  // by more text, an unknown error word and the empty text.
  for (const char* t : {"-", "+", " - ", "abc", "1,5", "0x10", "inf", "nan", "1.2.3", "#FOO", "12abc", "", "1 2"}) {
    Match m = MatchText(t);
    EXPECT_EQ(m.matched, 0) << t;
    EXPECT_EQ(m.value.constant.type, XLS_VALUE_INTEGER) << t;
    EXPECT_EQ(m.value.constant.integer, 777) << t;
  }
}

TEST(FormatMatchSimple, LocaleWordsAndDecimalComma) {
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), 0u);
  auto wahr = Wide("WAHR");
  // The locale only points into wahr, so wahr has to live through the matches below. The
  // lower-case text still matches, as the English words do.
  locale.true_word = wahr.data();
  Match m = MatchText("wahr", &locale);
  EXPECT_EQ(m.matched, 1);
  EXPECT_EQ(m.value.constant.type, XLS_VALUE_BOOLEAN);
  // The locale's word replaces the English one instead of being added to it.
  EXPECT_EQ(MatchText("TRUE", &locale).matched, 0);
  Match n = MatchText("1,5", &locale);
  EXPECT_EQ(n.matched, 1);
  EXPECT_DOUBLE_EQ(xls_value_todouble(&n.value), 1.5);
  EXPECT_EQ(MatchText("1.5", &locale).matched, 0);
  // The word's storage belongs to wahr, so the locale gives up its pointer before both go out of
  // scope.
  locale.true_word = nullptr;
}

}  // namespace
