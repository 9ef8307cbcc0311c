// Calendar time conversions.
#pragma once

#include <cstdint>
#include <ctime>

// A point in time as 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, low word first.
struct _DFileTime {
  uint32_t low;
  uint32_t high;
};

// Seconds since 1970-01-01 00:00:00 UTC of a broken-down UTC time (the inverse of gmtime) for the
// years 1970 to 2029. The record is not normalised: day, hour, minute and second add up as given;
// tm_wday, tm_yday and tm_isdst are ignored. -1 for a year or month out of range, a null record or
// a sum beyond the 32-bit range.
int mktime_from_utc(struct tm* t);

// Converts a broken-down UTC time (normalising its fields) to a file time. Times before 1601 give
// 0, times beyond the 64-bit range the largest file time; nothing happens when a pointer is null.
void ConvertTM_to_FILETIME(const struct tm* t, _DFileTime* out);
