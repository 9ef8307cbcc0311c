/*
 * Checks the printers that write integers, dates and formatted text into buffers owned by the
 * caller. The integer and date printers return the length without the terminator, while
 * ucs2_sprintf returns 0 on success. Output must not depend on the process locale, which is tested
 * under a German one.
 */
#include "cellarium-engine/util/TextPrint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/GermanLocale.h"
#include "cellarium-engine/util/tests/Units.h"

namespace {

TEST(TextPrint, Integers) {
  // Ten digits are the most a 32-bit value needs, plus the terminator.
  uint16_t wide[11];
  EXPECT_EQ(uni_printf_uint32(wide, 0), 1);
  EXPECT_EQ(S(wide), u"0");
  EXPECT_EQ(uni_printf_uint32(wide, 4294967295u), 10);
  EXPECT_EQ(S(wide), u"4294967295");

  // Room for the 20 characters of the lowest 64-bit value and a terminator.
  char narrow[21];
  struct Case {
    int32_t v;
    const char* text;
  } cases[] = {{0, "0"}, {-1, "-1"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  for (const Case& c : cases) {
    EXPECT_EQ(brm_printf_int32(narrow, c.v), static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(narrow, c.text);
  }
  EXPECT_EQ(brm_printf_int64(narrow, INT64_MAX), 19);
  EXPECT_STREQ(narrow, "9223372036854775807");
  EXPECT_EQ(brm_printf_int64(narrow, 0), 1);
  EXPECT_STREQ(narrow, "0");
}

TEST(TextPrint, DateAndTime) {
  struct Case {
    // The month counts from 0 as in struct tm, so 2 prints as Mar; the year is the full calendar
    // year.
    int year, mon, mday, hour, min, sec;
    const char16_t* text;
  } cases[] = {
      {2009, 2, 5, 14, 7, 9, u"05 Mar 2009 14:07:09"},
      {1900, 11, 31, 0, 0, 0, u"31 Dec 1900 00:00:00"},
      {2024, 12, 1, 23, 59, 59, u"01 Jan 2024 23:59:59"},   // month out of range reads as Jan
      {12000, 0, 1, 1, 2, 3, u"01 Jan 9999 01:02:03"},      // the year keeps its four digits
      {2000, 0, 1, 100, -4, 7, u"01 Jan 2000 99:00:07"},
  };
  for (const Case& c : cases) {
    struct tm tm = {};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.mon;
    tm.tm_mday = c.mday;
    tm.tm_hour = c.hour;
    tm.tm_min = c.min;
    tm.tm_sec = c.sec;
    uint16_t out[21];
    EXPECT_EQ(uni_printf_tm(out, &tm), 20);
    EXPECT_EQ(S(out), c.text);
  }
}

TEST(TextPrint, SprintfWidensBytes) {
  uint16_t out[32];
  // The byte E9 becomes the unit 00E9 directly; it is not decoded as UTF-8.
  ASSERT_EQ(ucs2_sprintf(out, 32, "%d-%s-%.2f", 42, "x\xe9", 1.5), 0);
  EXPECT_EQ(S(out), u"42-x\u00e9-1.50");
  // The size counts the terminator, so 4 leaves three units. Cutting the text still returns 0.
  ASSERT_EQ(ucs2_sprintf(out, 4, "%s", "abcdef"), 0);
  EXPECT_EQ(S(out), u"abc");
}

TEST(TextPrint, SprintfIgnoresTheProcessLocale) {
  officina::test::GermanNumericLocale german;
  if (!german.active()) GTEST_SKIP() << "no German locale could be made: " << german.why();
  char check[16];
  // Proves the comma is active before the call, so a point in the result comes from ucs2_sprintf
  // itself.
  snprintf(check, sizeof check, "%.2f", 12.75);
  ASSERT_STREQ(check, "12,75");
  uint16_t out[16];
  ASSERT_EQ(ucs2_sprintf(out, 16, "%.2f", 12.75), 0);
  EXPECT_EQ(S(out), u"12.75");
  snprintf(check, sizeof check, "%.2f", 1.25);
  EXPECT_STREQ(check, "1,25");  // the caller's locale is back
}

}  // namespace
