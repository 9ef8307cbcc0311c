// A serial taken apart for the date and time tokens. The 1900 system has a day 0 of January and
// a 29 February 1900 that the calendar conversion does not know; they are made here.
#include <cmath>
#include <ctime>

#include "cellarium-engine/format/FormatPrinting.h"
#include "cellarium-engine/util/DateTime.h"

namespace {

// Splits a serial into calendar fields, clock fields and running totals. SplitSerial resets the
// output and rejects values out of range, CalendarDate fills the date from the whole days, and the
// clock comes from the fraction left over.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMaxSerial = 2958466.0;

bool CalendarDate(int32_t serial, bool is_1904, FormatDateTime* out) {
  struct tm tm {};
  int32_t base = serial;
  // Both invented days borrow a real neighbour: serial 0 converts as 1 and serial 60 as 59, then
  // day and weekday are moved by one.
  if (!is_1904 && (serial == 0 || serial == 60)) base = serial == 0 ? 1 : 59;
  if (datetime_serial_to_tm(&tm, base, is_1904 ? 1 : 0) != 0) return false;
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon;
  out->day = tm.tm_mday;
  out->weekday = tm.tm_wday;
  if (!is_1904 && serial == 0) {
    out->day = 0;
    out->weekday = (tm.tm_wday + 6) % 7;
  } else if (!is_1904 && serial == 60) {
    out->day = 29;
    out->weekday = (tm.tm_wday + 1) % 7;
  }
  return true;
}

}  // namespace

bool SplitSerial(double value, bool is_1904, bool keep_milliseconds, FormatDateTime* out) {
  *out = FormatDateTime{};
  if (!std::isfinite(value) || value < 0 || value >= kMaxSerial) return false;
  // Half a second turns the later floor into rounding, and the carry reaches the date: 1.999999
  // becomes day 2 at 00:00:00.
  const double rounded = keep_milliseconds ? value : value + 0.5 / kSecondsPerDay;
  double days = std::floor(rounded);
  double seconds = (rounded - days) * kSecondsPerDay;
  if (seconds >= kSecondsPerDay) {
    days += 1;
    seconds = 0;
  }
  if (!CalendarDate(static_cast<int32_t>(days), is_1904, out)) return false;
  double whole = std::floor(seconds);
  if (whole > kSecondsPerDay - 1) whole = kSecondsPerDay - 1;
  if (keep_milliseconds) {
    int ms = static_cast<int>((seconds - whole) * 1000);
    out->millisecond = ms > 999 ? 999 : ms;
  }
  const int total = static_cast<int>(whole);
  out->hour = total / 3600;
  out->minute = total / 60 % 60;
  out->second = total % 60;
  // Totals count from serial 0, so 1.5 gives 36 hours. Rounding to hundredths first keeps a
  // product just under 10800 from flooring to 10799.
  const double hundredths = std::floor(value * kSecondsPerDay * 100 + 0.5) / 100;
  out->elapsed_seconds = std::floor(hundredths);
  out->elapsed_minutes = std::floor(hundredths / 60);
  out->elapsed_hours = std::floor(hundredths / 3600);
  return true;
}
