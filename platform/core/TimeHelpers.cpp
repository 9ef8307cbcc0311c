#include "platform/core/TimeHelpers.h"

#include <climits>

namespace {

const int kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t monthFromMarch = (month + 9) % 12;
  const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;
constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;
constexpr int64_t kLastFileTimeSecond = static_cast<int64_t>(UINT64_MAX / kFileTimeTicksPerSecond);

}  // namespace

int mktime_from_utc(struct tm* t) {
  if (t == nullptr) return -1;
  if (t->tm_year < 70 || t->tm_year > 129 || t->tm_mon < 0 || t->tm_mon > 11) return -1;
  const int leap = IsLeapYear(t->tm_year + 1900) ? 1 : 0;
  const int64_t days = 365LL * (t->tm_year - 70) + (t->tm_year - 69) / 4 + kDaysBeforeMonth[leap][t->tm_mon] +
                       static_cast<int64_t>(t->tm_mday) - 1;
  const int64_t seconds =
      days * 86400 + static_cast<int64_t>(t->tm_hour) * 3600 + static_cast<int64_t>(t->tm_min) * 60 + t->tm_sec;
  if (seconds < INT_MIN || seconds > INT_MAX) return -1;
  return static_cast<int>(seconds);
}

void ConvertTM_to_FILETIME(const struct tm* t, _DFileTime* out) {
  if (t == nullptr || out == nullptr) return;
  // Months beyond 0-11 carry into the year; every other field simply adds up.
  const int64_t year = 1900LL + t->tm_year + FloorDiv(t->tm_mon, 12);
  const int64_t month = t->tm_mon - FloorDiv(t->tm_mon, 12) * 12 + 1;
  const int64_t days = DaysFromCivil(year, month, 1) + t->tm_mday - 1;
  const int64_t seconds = days * 86400 + static_cast<int64_t>(t->tm_hour) * 3600 +
                          static_cast<int64_t>(t->tm_min) * 60 + t->tm_sec + kFileTimeEpochOffset;
  uint64_t ticks = 0;
  if (seconds >= kLastFileTimeSecond) {
    ticks = UINT64_MAX;
  } else if (seconds > 0) {
    ticks = static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond;
  }
  out->low = static_cast<uint32_t>(ticks);
  out->high = static_cast<uint32_t>(ticks >> 32);
}
