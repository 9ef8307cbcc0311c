/*
 * Checks the readers that turn UCS-2 or byte text into integers and doubles, and the test for
 * whether a text looks like a number. The tables give, besides the value, the offset where reading
 * stopped, because callers go on parsing from there. Two outside references are used: a German
 * locale shows that the process settings do not leak in, and the C library's strtoul supplies the
 * expected results for brm_strtoul.
 */
#include "cellarium-engine/util/TextNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testsupport/GermanLocale.h"
#include "cellarium-engine/util/tests/Units.h"

namespace {

TEST(TextNumbers, Tol) {
  struct Case {
    const char16_t* text;
    BrmResult rc;
    int32_t value;
    // Offset of the first unit not consumed. Only spaces are skipped, so a tab stops the reader at
    // 0, while a lone sign is consumed: two spaces and a minus give 3.
    size_t end;
  } cases[] = {
      {u"  -2147483648x", NO_ERROR, INT32_MIN, 13},
      {u"2147483647", NO_ERROR, INT32_MAX, 10},
      {u"2147483648", generalErrUnknownError, 0, 0},
      {u"-2147483649", generalErrUnknownError, 0, 0},
      {u"99999999999999999999", generalErrUnknownError, 0, 0},
      {u"+42 ", NO_ERROR, 42, 3},
      {u"abc", NO_ERROR, 0, 0},
      {u"  -x", NO_ERROR, 0, 3},
      {u"\t5", NO_ERROR, 0, 0},
      {u"", NO_ERROR, 0, 0},
  };
  for (const auto& c : cases) {
    // On overflow neither output may change, so both start with recognisable values. The zeros in
    // the failing rows are never compared.
    const uint16_t* end = U(u"sentinel");
    const uint16_t* before = end;
    int32_t value = 12345;
    EXPECT_EQ(ucs2_tol(U(c.text), &end, &value), c.rc);
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(end, U(c.text) + c.end);
    } else {
      EXPECT_EQ(value, 12345);
      EXPECT_EQ(end, before);
    }
  }
  int32_t value = 0;
  EXPECT_EQ(ucs2_tol(nullptr, nullptr, &value), generalErrUnknownError);
}

TEST(TextNumbers, Tog) {
  struct Case {
    const char16_t* text;
    int rc;
    double value;
    // A return of 0 does not prove that a number was read: "x1" yields value 0 and an end at the
    // very start. Texts such as "abc" return 1 instead and leave both outputs alone.
    size_t end;
  } cases[] = {
      {u"12.75", 0, 12.75, 5},     {u"  -1.5e3x", 0, -1500, 8}, {u"x1", 0, 0, 0},
      {u"1,5", 0, 1, 1},           {u"0x1A", 0, 26, 4},         {u".5\u00e9", 0, 0.5, 2},
      {u"1e999", 0, HUGE_VAL, 5},  {u"\u4e2d7", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const uint16_t* end = nullptr;
    double value = -99;
    ASSERT_EQ(ucs2_tog(U(c.text), &end, &value, 0), c.rc);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(end, U(c.text) + c.end);
  }
  double untouched = 3;
  const uint16_t* end = nullptr;
  EXPECT_EQ(ucs2_tog(U(u"abc"), &end, &untouched, 0), 1);
  EXPECT_EQ(untouched, 3);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(ucs2_tog(U(u""), &end, &untouched, 0), 1);
}

TEST(TextNumbers, TogIgnoresTheProcessLocale) {
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale could be made: " << german.why();
  // Makes sure the comma is really in force; otherwise the test would pass without showing
  // anything.
  ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
  const uint16_t* end = nullptr;
  double value = 0;
  ASSERT_EQ(ucs2_tog(U(u"12.75"), &end, &value, 0), 0);
  EXPECT_EQ(value, 12.75);
  EXPECT_EQ(end, U(u"12.75") + 5);
}

TEST(TextNumbers, IsNumber) {
  struct Case {
    const char16_t* text;
    // Nonzero makes the comma the decimal mark in place of the point, so "1.5" is then refused.
    int comma;
    int result;
  } cases[] = {
      {u"-1.5e3", 0, 1}, {u" 12 ", 0, 1}, {u"+7", 0, 1},   {u"1,5", 0, 0}, {u"1,5", 1, 1},
      {u"1.5", 1, 0},    {u"12a", 0, 0},  {u"", 0, 0},     {u"e5", 0, 0},  {u"1..e", 0, 1},
      {u"1 2", 0, 0},    {u"-", 0, 1},    {u"  ", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ucs2_is_number(U(c.text), c.comma), c.result) << std::string(c.text, c.text + 3);
  }
  EXPECT_EQ(ucs2_is_number(nullptr, 0), 0);
}

// glibc's strtoul in the "C" locale is the oracle, within 32 bits.
TEST(TextNumbers, StrtoulMatchesTheCLibrary) {
  const char* texts[] = {"0",          "  42xyz",     "-1",         "+17",        "0x1F",
                         "0X1fg",      "0x",          "0xg",        "017",        "019",
                         "zz",         "4294967295",  "4294967296", "99999999999", "-4294967295",
                         "\t\n 12",    "",            "-",          "Zz",         "0x7fffffff"};
  const int bases[] = {0, 8, 10, 16, 36};
  for (const char* text : texts) {
    for (int base : bases) {
      char* c_end = nullptr;
      unsigned long raw = strtoul(text, &c_end, base);
      std::string trimmed(text + strspn(text, " \t\n"));
      // strtoul returns a negated value for a leading minus, so the sign is undone before the
      // range test. For "-1" the magnitude is 1, which fits, and the expected result is the low 32
      // bits, 4294967295. "4294967296" is too large and becomes the 32-bit maximum.
      unsigned long magnitude = !trimmed.empty() && trimmed[0] == '-' ? 0ul - raw : raw;
      unsigned long expected = magnitude > 0xFFFFFFFFul ? 0xFFFFFFFFul : raw;
      const char* end = nullptr;
      uint32_t got = brm_strtoul(text, &end, base);
      EXPECT_EQ(got, static_cast<uint32_t>(expected)) << text << " base " << base;
      EXPECT_EQ(end, c_end) << text << " base " << base;
    }
  }
  EXPECT_EQ(brm_strtoul("12", nullptr, 10), 12u);
}

}  // namespace
