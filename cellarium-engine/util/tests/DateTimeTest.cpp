/*
 * Checks conversions between calendar dates, spreadsheet-style serials and a running day number
 * that starts at 1 on 1 January of year 1. System 0 counts serials from 1900 and system 1 from
 * 1904. A Python script supplies thousands of reference rows, and hand-written cases cover the
 * edges, field validation, month steps and carrying of time overflow. Date and ExpectDate
 * translate between calendar numbers and the offsets of struct tm, so the cases can be read as
 * plain dates.
 */
#include "cellarium-engine/util/DateTime.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

// Builds a struct tm from calendar numbers without checking or normalising them, so that
// out-of-range dates can be passed on purpose. Weekday and daylight saving fields stay 0.
struct tm Date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  return tm;
}

void ExpectDate(const struct tm& tm, int year, int month, int day) {
  EXPECT_EQ(tm.tm_year + 1900, year);
  EXPECT_EQ(tm.tm_mon + 1, month);
  EXPECT_EQ(tm.tm_mday, day);
}

TEST(DateTime, AgreesWithPythonDatetime) {
  std::string script = officina::test::SourceDir() + "/cellarium-engine/util/tests/date_serials.py";
  std::string out;
  ASSERT_EQ(officina::test::RunPython(script, {}, &out), 0);
  std::istringstream lines(out);
  int system, serial, year, month, day, wday;
  uint32_t ordinal;
  int checked = 0;
  // Each row has seven numbers, and reading stops at the end or at the first one that fails to
  // parse. The count checked after the loop keeps empty or cut-off output from passing.
  while (lines >> system >> serial >> year >> month >> day >> wday >> ordinal) {
    struct tm tm = {};
    ASSERT_EQ(datetime_serial_to_tm(&tm, serial, system), NO_ERROR);
    ASSERT_EQ(tm.tm_year + 1900, year) << system << " " << serial;
    ASSERT_EQ(tm.tm_mon + 1, month) << system << " " << serial;
    ASSERT_EQ(tm.tm_mday, day) << system << " " << serial;
    ASSERT_EQ(tm.tm_wday, wday) << system << " " << serial;
    ASSERT_EQ(tm.tm_isdst, 0);
    ASSERT_EQ(datetime_serial_to_julian(serial, system), ordinal) << system << " " << serial;
    uint32_t julian = 0;
    ASSERT_EQ(datetime_tm_to_julian(&tm, &julian), NO_ERROR);
    ASSERT_EQ(julian, ordinal);
    // Every date maps back to its serial, except that the counted 29 February 1900 never does.
    int expected_serial = (system == 0 && serial == 60) ? 59 : serial;
    ASSERT_EQ(datetime_tm_to_serial(&tm, system), expected_serial) << system << " " << serial;
    ++checked;
  }
  EXPECT_GT(checked, 10000);
}

TEST(DateTime, SerialEdgeCases) {
  struct tm tm = {};
  datetime_serial_to_tm(&tm, 1, 0);
  ExpectDate(tm, 1900, 1, 1);
  EXPECT_EQ(tm.tm_wday, 1);
  datetime_serial_to_tm(&tm, 61, 0);
  ExpectDate(tm, 1900, 3, 1);
  datetime_serial_to_tm(&tm, 59, 0);
  ExpectDate(tm, 1900, 2, 28);
  // Serial 60 is the counted 29 February 1900, which the calendar lacks. It reads as 28 February,
  // the same as 59, and 1 March is 61.
  datetime_serial_to_tm(&tm, 60, 0);
  ExpectDate(tm, 1900, 2, 28);
  datetime_serial_to_tm(&tm, 0, 0);
  ExpectDate(tm, 1899, 12, 31);
  datetime_serial_to_tm(&tm, 0, 1);
  ExpectDate(tm, 1904, 1, 1);

  struct tm feb28 = Date(1900, 2, 28);
  EXPECT_EQ(datetime_tm_to_serial(&feb28, 0), 59);
  struct tm mar1 = Date(1900, 3, 1);
  EXPECT_EQ(datetime_tm_to_serial(&mar1, 0), 61);
  struct tm jan1904 = Date(1904, 1, 1);
  // Four years of 365 days put 1 January 1904 at 1461, and the counted 29 February makes it 1462.
  // That is also the distance between the two systems.
  EXPECT_EQ(datetime_tm_to_serial(&jan1904, 0), 1462);
  EXPECT_EQ(datetime_tm_to_serial(&jan1904, 1), 0);

  struct tm year1 = Date(1, 1, 1);
  uint32_t day = 99;
  EXPECT_EQ(datetime_tm_to_julian(&year1, &day), NO_ERROR);
  EXPECT_EQ(day, 1u);
  datetime_julian_to_tm(&tm, 1);
  EXPECT_EQ(tm.tm_wday, 1);  // a Monday
  // Day 0 of January in year 1 would be day number 0, below the first valid one. A failure also
  // sets the output to 0, replacing the 1 from the call above.
  struct tm before = Date(1, 1, 0);
  EXPECT_EQ(datetime_tm_to_julian(&before, &day), sdmErrDateTimeJulianInvalid);
  EXPECT_EQ(day, 0u);
  struct tm bad_month = Date(2000, 13, 1);
  EXPECT_EQ(datetime_tm_to_julian(&bad_month, &day), sdmErrDateTimeJulianInvalid);
}

TEST(DateTime, InitAndValidate) {
  struct tm tm;
  EXPECT_EQ(datetime_init(&tm), NO_ERROR);
  ExpectDate(tm, 1900, 1, 1);
  EXPECT_EQ(tm.tm_hour + tm.tm_min + tm.tm_sec, 0);
  EXPECT_EQ(tm.tm_isdst, -1);
  EXPECT_EQ(datetime_init(nullptr), generalErrNULLPointer);

  // Fields are checked one by one, not against the length of the month, so 31 February passes
  // while day 32 does not. Years run from 1900 to 9999.
  struct Case {
    struct tm tm;
    BrmResult rc;
  } cases[] = {
      {Date(2001, 2, 31), NO_ERROR},
      {Date(9999, 12, 31, 23, 59, 59), NO_ERROR},
      {Date(1900, 1, 1), NO_ERROR},
      {Date(10000, 1, 1), sdmErrDateTimeDateInvalid},
      {Date(1899, 12, 31), sdmErrDateTimeDateInvalid},
      {Date(2000, 0, 1), sdmErrDateTimeDateInvalid},
      {Date(2000, 13, 1), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 0), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 32), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 1, 24), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 1, 0, 60), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 1, 0, 0, 60), sdmErrDateTimeDateInvalid},
      {Date(2000, 1, 1, -1), sdmErrDateTimeDateInvalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datetime_validate_tm(&c.tm), c.rc) << c.tm.tm_year << "/" << c.tm.tm_mon;
  }
}

TEST(DateTime, Months) {
  struct Case {
    struct tm from;
    int add;  // negative: subtract
    int year, month, day;
  } cases[] = {
      {Date(2001, 1, 31), 1, 2001, 2, 28},   {Date(2004, 1, 31), 1, 2004, 2, 29},
      {Date(2001, 3, 15), -13, 2000, 2, 15}, {Date(2001, 12, 5), 1, 2002, 1, 5},
      {Date(2000, 5, 31), 25, 2002, 6, 30},  {Date(2001, 1, 31), -2, 2000, 11, 30},
      {Date(2000, 3, 31), -1, 2000, 2, 29},  {Date(1901, 5, 3), -5, 1900, 12, 3},
  };
  for (const Case& c : cases) {
    // Works on a copy, since the month functions change the date in place. A day past the end of
    // the target month is cut back: 31 May 2000 plus 25 months is 30 June 2002.
    struct tm tm = c.from;
    if (c.add >= 0) {
      // Adding returns the length of the month reached, checked below as the distance between two
      // firsts of the month. February 1900 would measure 61 - 32 = 29 this way, so take care when
      // adding a case there.
      int length = datetime_add_months(&tm, static_cast<uint16_t>(c.add), 0);
      struct tm first = Date(c.year, c.month, 1);
      struct tm next = first;
      datetime_add_months(&next, 1, 0);
      EXPECT_EQ(length, datetime_tm_to_serial(&next, 0) - datetime_tm_to_serial(&first, 0));
    } else {
      EXPECT_EQ(datetime_subtract_months(&tm, static_cast<uint16_t>(-c.add), 0), NO_ERROR);
    }
    ExpectDate(tm, c.year, c.month, c.day);
  }
  // Any step back from a date in 1900 is refused, even from December to November, and the date
  // stays as it was.
  for (int month = 1; month <= 12; ++month) {
    struct tm in1900 = Date(1900, month, 10);
    EXPECT_EQ(datetime_subtract_months(&in1900, 1, 0), sdmErrDateTimeSubMonth);
    ExpectDate(in1900, 1900, month, 10);
  }
  struct tm tm = Date(1905, 6, 1);
  // Five years after 1900 allow fewer than 5 * 12 = 60 months, so 60 fails although it would reach
  // June 1900. 59 gives July 1900.
  EXPECT_EQ(datetime_subtract_months(&tm, 60, 0), sdmErrDateTimeSubMonth);
  EXPECT_EQ(datetime_subtract_months(&tm, 59, 0), NO_ERROR);
  ExpectDate(tm, 1900, 7, 1);
}

TEST(DateTime, DaysTimeAndNormalising) {
  struct tm tm = Date(2008, 12, 31);
  uint32_t day = 0;
  // The day functions report a day number through the pointer and leave the given date alone,
  // which the last check of this block confirms.
  EXPECT_EQ(datetime_add_days(&tm, 1, &day), NO_ERROR);
  struct tm next = {};
  datetime_julian_to_tm(&next, day);
  ExpectDate(next, 2009, 1, 1);
  EXPECT_EQ(datetime_subtract_days(&tm, 365, &day), NO_ERROR);
  datetime_julian_to_tm(&next, day);
  ExpectDate(next, 2008, 1, 1);  // 2008 is a leap year
  ExpectDate(tm, 2008, 12, 31);

  struct tm overflow = Date(2008, 12, 31, 23, 59, 60);
  EXPECT_EQ(datetime_update_datetime(&overflow), NO_ERROR);
  ExpectDate(overflow, 2009, 1, 1);
  EXPECT_EQ(overflow.tm_hour + overflow.tm_min + overflow.tm_sec, 0);
  // 47 hours, 120 minutes and 3600 seconds add up to 50 hours, or two days and two hours. From 28
  // February 2000 that passes the leap day and ends on 1 March at 02:00.
  struct tm late = Date(2000, 2, 28, 47, 120, 3600);
  EXPECT_EQ(datetime_update_datetime(&late), NO_ERROR);
  ExpectDate(late, 2000, 3, 1);
  EXPECT_EQ(late.tm_hour, 2);
  EXPECT_EQ(late.tm_min, 0);

  double value = 0;
  struct tm noon = Date(1900, 1, 1, 12);
  // The whole part is the serial and the fraction is the share of the day: noon on serial 1 is 1 +
  // 12/24. Both sums here are exact in binary, so plain equality works.
  EXPECT_EQ(datetime_assemble_time(&noon, &value, 0), 1);
  EXPECT_EQ(value, 1.5);
  struct tm evening = Date(1904, 1, 2, 18, 0, 0);
  EXPECT_EQ(datetime_assemble_time(&evening, &value, 1), 1);
  EXPECT_EQ(value, 1.75);
}

}  // namespace
