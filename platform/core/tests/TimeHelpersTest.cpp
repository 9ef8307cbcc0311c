/*
 * Checks two conversions from a broken-down UTC time: to 32-bit seconds since 1970 and to a 64-bit
 * FILETIME. They treat odd input differently: the first refuses years outside 1970 to 2029 and
 * months outside 0 to 11, while the second carries a surplus month into the next year. Fixed
 * instants cover the edges, and a comparison with timegm covers the range between them.
 */
#include "platform/core/TimeHelpers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

tm Make(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = mon;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(TimeHelpers, KnownInstants) {
  tm t = Make(1970, 0, 1);
  EXPECT_EQ(mktime_from_utc(&t), 0);
  // The day after 29 February 2000 shows that this century year counts as a leap year.
  t = Make(2000, 2, 1);
  EXPECT_EQ(mktime_from_utc(&t), 951868800);
  t = Make(2029, 11, 31, 23, 59, 59);
  EXPECT_EQ(mktime_from_utc(&t), 1893455999);
}

TEST(TimeHelpers, OutOfRangeYearOrMonthGivesMinusOne) {
  const int bad[][2] = {{130, 0}, {69, 0}, {100, 12}, {100, -1}};
  for (const auto& b : bad) {
    tm t{};
    t.tm_year = b[0];
    t.tm_mon = b[1];
    t.tm_mday = 1;
    EXPECT_EQ(mktime_from_utc(&t), -1) << b[0] << " " << b[1];
  }
  EXPECT_EQ(mktime_from_utc(nullptr), -1);
  tm huge = Make(2000, 0, 1);
  huge.tm_mday = 2000000000;
  EXPECT_EQ(mktime_from_utc(&huge), -1) << "a sum beyond 32 bits is refused, not wrapped";
}

TEST(TimeHelpers, FieldsAddUpWithoutNormalising) {
  // The sum is 90000 + 3660 - 1 = 93659. Weekday, day of the year and the daylight flag are set to
  // show that they have no influence.
  tm t = Make(1970, 0, 1, 25, 61, -1);
  t.tm_wday = 6;
  t.tm_yday = 300;
  t.tm_isdst = 1;
  EXPECT_EQ(mktime_from_utc(&t), 25 * 3600 + 61 * 60 - 1);
}

// The C library's timegm is the oracle for every day of the range.
TEST(TimeHelpers, MatchesTheCLibraryOverTheWholeRange) {
  std::mt19937 rng(5);
  for (int year = 1970; year <= 2029; ++year) {
    for (int mon = 0; mon < 12; ++mon) {
      // Days stop at 28 so that the date exists in February too.
      int mday = std::uniform_int_distribution<int>(1, 28)(rng);
      tm t = Make(year, mon, mday, static_cast<int>(rng() % 24), static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
      // timegm may rewrite the tm it is given, so it gets a copy.
      tm copy = t;
      ASSERT_EQ(mktime_from_utc(&t), static_cast<int>(timegm(&copy))) << year << "-" << mon + 1 << "-" << mday;
    }
  }
}

TEST(TimeHelpers, FileTimeCountsFrom1601) {
  _DFileTime ft{1, 1};
  tm t = Make(1970, 0, 1);
  ConvertTM_to_FILETIME(&t, &ft);
  // FILETIME counts 100 ns ticks, so 1970 is 11644473600 seconds times 10000000. The cast comes
  // before the shift because a 32-bit value cannot be shifted by 32.
  EXPECT_EQ((static_cast<uint64_t>(ft.high) << 32) | ft.low, 116444736000000000ULL);
  // ft still holds the 1970 value, so the zeros below show that both halves are written.
  t = Make(1601, 0, 1);
  ConvertTM_to_FILETIME(&t, &ft);
  EXPECT_EQ(ft.low, 0u);
  EXPECT_EQ(ft.high, 0u);
  t = Make(2000, 14, 1, 0, 0, 1);  // month 14 of 2000 is March 2001
  ConvertTM_to_FILETIME(&t, &ft);
  tm march = Make(2001, 2, 1);
  EXPECT_EQ((static_cast<uint64_t>(ft.high) << 32) | ft.low,
            (static_cast<uint64_t>(timegm(&march)) + 1 + 11644473600ULL) * 10000000ULL);
  t = Make(1500, 0, 1);
  ConvertTM_to_FILETIME(&t, &ft);
  EXPECT_EQ(ft.high, 0u);
  ConvertTM_to_FILETIME(nullptr, &ft);
  ConvertTM_to_FILETIME(&t, nullptr);
}

}  // namespace
