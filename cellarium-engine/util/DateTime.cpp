/*
 * Converts between calendar fields, absolute day numbers and serials, with the day number as the
 * hub: a serial becomes a date, or a date a serial, by way of it. The two date systems differ in
 * their base, and the 1900 system also steps over its extra 29 February. Day-number arithmetic
 * accepts a day past the end of its month, which is how overflowed dates are normalised. Month
 * arithmetic changes the fields directly and clamps the day instead.
 */
#include "cellarium-engine/util/DateTime.h"

namespace {

constexpr uint16_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
constexpr uint8_t kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                         {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

constexpr int64_t k1900Base = 693595;  // day number of serial 0 (31 December 1899)
constexpr int64_t k1904Base = 695056;  // day number of 1 January 1904

bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Leap(int64_t year) { return IsLeap(year) ? 1 : 0; }

bool MonthInRange(int month) { return month >= 0 && month < 12; }

// Division truncates toward zero, so a negative inexact quotient is moved down by one: -1 / 146097
// gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// The Gregorian date of a day number: year, month 0-11, day 1-31.
void CivilFromDay(int64_t day, int64_t* year, int* month, int* mday) {
  int64_t z = day - 1 + 306;  // days since 1 March of year 0
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing, so the last day of a cycle stays in its own year. For
  // day 146096 of an era this is 145999 / 365 = 399, not 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, which puts the leap day at the end of the year. Day 31 gives 157 /
  // 153 = 1, so April, and the next lines make it day 1, month 3.
  int64_t mp = (5 * doy + 2) / 153;
  *mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 2 : mp - 10);
  *year = yoe + era * 400 + (*month < 2 ? 1 : 0);
}

// The month indexes the table unchecked, so callers must bring it into 0 to 11 first.
void ClampDay(struct tm* tm) {
  int length = kDaysInMonth[Leap(int64_t{tm->tm_year} + 1900)][tm->tm_mon];
  if (tm->tm_mday > length) tm->tm_mday = length;
}

}  // namespace

BrmResult datetime_init(struct tm* tm) {
  if (tm == nullptr) return generalErrNULLPointer;
  tm->tm_sec = 0;
  tm->tm_min = 0;
  tm->tm_hour = 0;
  tm->tm_mday = 1;
  tm->tm_mon = 0;
  tm->tm_year = 0;
  tm->tm_isdst = -1;
  return NO_ERROR;
}

BrmResult datetime_validate_tm(const struct tm* tm) {
  if (tm == nullptr) return generalErrNULLPointer;
  // The unsigned cast turns a year before 1900 into a huge value, so one comparison covers both
  // ends.
  bool valid = static_cast<unsigned>(tm->tm_year) < 8100 && MonthInRange(tm->tm_mon) &&
               tm->tm_mday >= 1 && tm->tm_mday <= 31 && tm->tm_hour >= 0 && tm->tm_hour <= 23 &&
               tm->tm_min >= 0 && tm->tm_min <= 59 && tm->tm_sec >= 0 && tm->tm_sec <= 59;
  return valid ? NO_ERROR : sdmErrDateTimeDateInvalid;
}

BrmResult datetime_tm_to_julian(const struct tm* tm, uint32_t* day) {
  if (tm == nullptr || day == nullptr) return generalErrNULLPointer;
  if (!MonthInRange(tm->tm_mon)) {
    *day = 0;
    return sdmErrDateTimeJulianInvalid;
  }
  // Whole years before this one. For 1 January 1900 that is 1899, giving 693135 + 474 - 18 + 4 + 0
  // + 1 = 693596, which is serial 1.
  uint32_t y = static_cast<uint16_t>(int64_t{tm->tm_year} + 1899);
  uint32_t result = 365 * y + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[Leap(y + 1)][tm->tm_mon] +
                    static_cast<uint32_t>(tm->tm_mday);
  *day = result;
  return result == 0 ? sdmErrDateTimeJulianInvalid : NO_ERROR;
}

BrmResult datetime_julian_to_tm(struct tm* tm, uint32_t day) {
  if (tm == nullptr) return generalErrNULLPointer;
  int64_t year = 0;
  CivilFromDay(day, &year, &tm->tm_mon, &tm->tm_mday);
  tm->tm_year = static_cast<int>(year - 1900);
  // Day 1 is a Monday, so the remainder counts from Monday and 6 is Sunday. Day 0 leaves -1, which
  // the next line turns into 6.
  int64_t from_monday = (int64_t{day} - 1) % 7;
  if (from_monday < 0) from_monday += 7;
  tm->tm_wday = from_monday == 6 ? 0 : static_cast<int>(from_monday + 1);
  tm->tm_isdst = 0;
  return NO_ERROR;
}

uint32_t datetime_serial_to_julian(int32_t serial, int is_1904) {
  if (is_1904 != 0) return static_cast<uint32_t>(serial + k1904Base);
  // Serials 59 and 60 both give day 693654, 28 February 1900; from 61 on the base is one lower, so
  // 61 is 1 March.
  return static_cast<uint32_t>(serial + (serial <= 59 ? k1900Base : k1900Base - 1));
}

int32_t datetime_julian_to_serial(uint32_t day, int is_1904) {
  if (is_1904 != 0) return static_cast<int32_t>(int64_t{day} - k1904Base);
  int64_t t = int64_t{day} - k1900Base;
  // Serial 60 is never produced: 28 February 1900 gives 59 and the day after it gives 61.
  return static_cast<int32_t>(t > 59 ? t + 1 : t);
}

int32_t datetime_tm_to_serial(const struct tm* tm, int is_1904) {
  uint32_t day = 0;
  // The result is dropped because day is 0 after a failure, which becomes serial -693595 in the
  // 1900 system.
  datetime_tm_to_julian(tm, &day);
  return datetime_julian_to_serial(day, is_1904);
}

BrmResult datetime_serial_to_tm(struct tm* tm, int32_t serial, int is_1904) {
  return datetime_julian_to_tm(tm, datetime_serial_to_julian(serial, is_1904));
}

int32_t datetime_assemble_time(const struct tm* tm, double* value, int is_1904) {
  int32_t serial = datetime_tm_to_serial(tm, is_1904);
  double seconds = static_cast<double>(tm->tm_hour) * 3600 + static_cast<double>(tm->tm_min) * 60 +
                   static_cast<double>(tm->tm_sec);
  // The time fields are not range-checked. Serial 1 at 18:00:00 gives 1 + 64800 / 86400 = 1.75.
  if (value != nullptr) *value = serial + seconds / 86400.0;
  return serial;
}

BrmResult datetime_add_days(const struct tm* tm, uint16_t n, uint32_t* day) {
  BrmResult rc = datetime_tm_to_julian(tm, day);
  // After an invalid month the stored day is just n, so the result code must be checked before day
  // is used.
  if (day != nullptr) *day += n;
  return rc;
}

BrmResult datetime_subtract_days(const struct tm* tm, uint16_t n, uint32_t* day) {
  BrmResult rc = datetime_tm_to_julian(tm, day);
  if (day != nullptr) *day -= n;
  return rc;
}

int datetime_add_months(struct tm* tm, uint16_t n, int /*flag*/) {
  if (tm == nullptr) return 0;
  // November plus 3 is 10 + 3 = 13, so one year on and month 1, February.
  uint16_t m = static_cast<uint16_t>(tm->tm_mon + n);
  tm->tm_year += m / 12;
  tm->tm_mon = m % 12;
  ClampDay(tm);
  return kDaysInMonth[Leap(int64_t{tm->tm_year} + 1900)][tm->tm_mon];
}

BrmResult datetime_subtract_months(struct tm* tm, uint16_t n, int /*flag*/) {
  if (tm == nullptr) return generalErrNULLPointer;
  if (!MonthInRange(tm->tm_mon)) return sdmErrDateTimeDateInvalid;
  int years = n / 12;
  int months = n % 12;
  // Tested before any field changes, and strict enough to leave a year for the borrow below.
  if (years >= tm->tm_year) return sdmErrDateTimeSubMonth;
  tm->tm_year -= years;
  if (months > tm->tm_mon) {
    tm->tm_year -= 1;
    // February less 3 months is 12 - (3 - 1) = 10, November of the year before.
    tm->tm_mon = 12 - (months - tm->tm_mon);
  } else {
    tm->tm_mon -= months;
  }
  ClampDay(tm);
  return NO_ERROR;
}

BrmResult datetime_update_datetime(struct tm* tm) {
  if (tm == nullptr) return generalErrNULLPointer;
  // Smallest unit first, so each carry reaches the next: 23:59:60 ends as 00:00:00 with the day
  // one higher. Negative fields are not borrowed for.
  if (tm->tm_sec > 59) {
    tm->tm_min += tm->tm_sec / 60;
    tm->tm_sec %= 60;
  }
  if (tm->tm_min > 59) {
    tm->tm_hour += tm->tm_min / 60;
    tm->tm_min %= 60;
  }
  if (tm->tm_hour > 23) {
    tm->tm_mday += tm->tm_hour / 24;
    tm->tm_hour %= 24;
  }
  uint32_t day = 0;
  BrmResult rc = datetime_tm_to_julian(tm, &day);
  if (rc != NO_ERROR) return rc;
  return datetime_julian_to_tm(tm, day);
}
