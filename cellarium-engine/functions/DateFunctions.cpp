// DATE, TIME, YEAR, MONTH, DAY, WEEKDAY, HOUR, MINUTE, SECOND, NOW and TODAY over the date serials of
// the workbook's date system.
#include <cmath>
#include <ctime>

#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/util/Clock.h"
#include "cellarium-engine/util/DateTime.h"

namespace {

using functions::SetError;

constexpr uint32_t kDayOfSerialZero = 693595;  // 31 December 1899, serial 0 of the 1900 system
// Serials from these limits on are refused by SecondsOf. The two date systems lie 1462 days apart,
// and 2958466 - 1462 = 2957004.
constexpr double kFirstSerialAfter9999In1900 = 2958466;
constexpr double kFirstSerialAfter9999In1904 = 2957004;
constexpr uint32_t kFormatDate = 14;
constexpr uint32_t kFormatTime = 18;
constexpr uint32_t kFormatDateTime = 22;

bool Is1904(const xls_recalc_env* env) {
  return xls_recalc_env_1904(env);
}

// The date functions suggest a date or time format for the formula's cell.
void Suggest(xls_recalc_env* env, uint32_t builtin) {
  // Without a callback the suggestion in env is left as it was.
  if (env->date_format == nullptr) {
    return;
  }
  const unsigned short* format = env->date_format(env->read_cell_context, env->sheet, env->cell.row,
                                                  env->cell.column, builtin, env->locale);
  // The pointer is stored as received, without copying the text, so it must stay valid for as long
  // as env is read.
  env->suggested_format = const_cast<unsigned short*>(format);
}

// The day number of a year, a month from 0 and a day of the month 1; years from 1.
int64_t DayOf(int64_t year, int64_t month) {
  // Years are counted from March, which puts the leap day at the end of the year, where it shifts
  // no later month. January 1900 becomes month 10 of 1899.
  const int64_t y = month < 2 ? year - 1 : year;
  const int64_t m = month < 2 ? month + 10 : month - 2;  // March is 0
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The days before month m in a year starting in March: 0 for March, (153 + 2) / 5 = 31 for
  // April, (306 + 2) / 5 = 61 for May. For January 1900 the whole calculation gives 693596, one
  // more than kDayOfSerialZero and so serial 1.
  const int64_t doy = (153 * m + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Days from 1 March of year 0, turned into the count where 1 January of year 1 is day 1.
  return era * 146097 + doe - 305;
}

// The broken-down date of a serial, false (with "#NUM!" in result) before serial 0 or after 9999.
bool DateOf(xls_value_t* result, const xls_recalc_env* env, long serial, struct tm* tm) {
  const uint32_t day = datetime_serial_to_julian(static_cast<int32_t>(serial), Is1904(env) ? 1 : 0);
  // tm_year counts from 1900, hence the addition. The callers answer serials 0 and 60 of the 1900
  // system themselves, since those have no matching calendar date.
  if (day < kDayOfSerialZero || datetime_julian_to_tm(tm, day) != NO_ERROR || tm->tm_year + 1900 > 9999) {
    SetError(result, BIFF_ERR_NUM);
    return false;
  }
  return true;
}

bool SerialArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, long* serial) {
  return functions::LongArg(result, env, arg, serial);
}

// HOUR, MINUTE and SECOND: the whole seconds of the time of day, half a second rounding up.
bool SecondsOf(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, long* seconds) {
  double x = 0;
  if (!functions::NumberArg(result, env, arg, &x)) {
    return false;
  }
  // The limit depends on the date system and is tested before the half second is added.
  if (x >= (Is1904(env) ? kFirstSerialAfter9999In1904 : kFirstSerialAfter9999In1900)) {
    SetError(result, BIFF_ERR_NUM);
    return false;
  }
  // Half a second is added before the day is split off, so a time can roll over: 23:59:59.6
  // becomes 0 seconds of the next day. Taking the floor makes negative values work as well: -0.25
  // is three quarters into its day, 18:00.
  x += 0.5 / 86400;
  *seconds = static_cast<long>((x - std::floor(x)) * 86400);
  return true;
}

// Month and day of DATE: truncated when above 0, else rounded half away from zero.
double DatePart(double v) {
  // Examples: 2.7 gives 2, 0 gives 0, -1.4 gives -1 and -1.5 gives -2.
  return v > 0 ? std::floor(xls_math_add_epsilon(v)) : -std::floor(xls_math_add_epsilon(0.5 - v));
}

struct tm Now() {
  // The clock is read once per call and broken down in local time, so NOW and TODAY follow the
  // time zone of the process.
  const std::time_t now = cel_clock_now();
  struct tm local {};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

void xls_func_year(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long serial = 0;
  struct tm tm {};
  if (!SerialArg(result, env, args[0], &serial)) {
    return;
  }
  // Serial 0 falls on 31 December 1899 by the calendar, but the 1900 system shows it as day 0 of
  // January 1900. MONTH and DAY make the same exception.
  if (serial == 0 && !Is1904(env)) {
    xls_value_long(result, 1900);
  } else if (DateOf(result, env, serial, &tm)) {
    xls_value_long(result, tm.tm_year + 1900);
  }
}

void xls_func_month(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long serial = 0;
  struct tm tm {};
  if (!SerialArg(result, env, args[0], &serial)) {
    return;
  }
  // Serial 60 is 29 February 1900, a day the 1900 system counts although 1900 wasn't a leap year.
  // No calendar conversion can yield it, so it is answered directly.
  if (!Is1904(env) && (serial == 60 || serial == 0)) {
    xls_value_long(result, serial == 60 ? 2 : 1);
  } else if (DateOf(result, env, serial, &tm)) {
    xls_value_long(result, tm.tm_mon + 1);
  }
}

void xls_func_day(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long serial = 0;
  struct tm tm {};
  if (!SerialArg(result, env, args[0], &serial)) {
    return;
  }
  // The same two serials as in MONTH: 60 is the 29th, and 0 is day 0.
  if (!Is1904(env) && (serial == 60 || serial == 0)) {
    xls_value_long(result, serial == 60 ? 29 : 0);
  } else if (DateOf(result, env, serial, &tm)) {
    xls_value_long(result, tm.tm_mday);
  }
}

void xls_func_weekday(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  long serial = 0;
  long type = 1;
  if (!SerialArg(result, env, args[0], &serial) || (count > 1 && !functions::LongArg(result, env, args[1], &type))) {
    return;
  }
  const bool is_1904 = Is1904(env);
  const uint32_t day = datetime_serial_to_julian(static_cast<int32_t>(serial), is_1904 ? 1 : 0);
  if ((type < 1 || type > 3) || day < kDayOfSerialZero) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // Because of the extra day at serial 60, weekdays before it run one day behind the calendar.
  // Serial 1 is day 693596, a Monday, but (693596 - 1 - 1) % 7 is 6, a Sunday, as the 1900 system
  // has it.
  const int64_t a = !is_1904 && serial < 60 ? 1 : 0;
  const long w = static_cast<long>(((int64_t{day} - 1 - a) % 7 + 7) % 7);  // 0 is Monday
  // Type 1 counts from Sunday as 1, type 2 from Monday as 1 and type 3 from Monday as 0. A Sunday,
  // w = 6, therefore gives 1, 7 or 6.
  xls_value_long(result, type == 1 ? (w + 1) % 7 + 1 : (type == 2 ? w + 1 : w));
}

void xls_func_hour(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long s = 0;
  if (SecondsOf(result, env, args[0], &s)) {
    // HOUR, MINUTE and SECOND split the same rounded number of seconds, so they agree with each
    // other: 3725 seconds is 1 hour, 2 minutes and 5 seconds.
    xls_value_long(result, s / 3600);
  }
}
void xls_func_minute(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long s = 0;
  if (SecondsOf(result, env, args[0], &s)) {
    xls_value_long(result, (s / 60) % 60);
  }
}
void xls_func_second(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long s = 0;
  if (SecondsOf(result, env, args[0], &s)) {
    xls_value_long(result, s % 60);
  }
}

void xls_func_time(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  long parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!functions::LongArg(result, env, args[i], &parts[i])) {
      return;
    }
    // Each part is checked by itself, before any are combined.
    if (parts[i] < 0 || parts[i] > 32767) {
      SetError(result, BIFF_ERR_NUM);
      return;
    }
  }
  // The hour alone is reduced to a day; minutes and seconds go in whole. 25 hours and 90 minutes
  // make 3600 + 5400 = 9000 seconds.
  const double hour = static_cast<double>(parts[0] % 24);
  functions::SetNumber(result, (static_cast<double>(parts[1]) * 60 + hour * 3600 + parts[2]) / 86400);
  Suggest(env, kFormatTime);
}

void xls_func_date(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  double parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!functions::NumberArg(result, env, args[i], &parts[i])) {
      return;
    }
  }
  const double raw_year = parts[0] >= 0 ? std::floor(xls_math_add_epsilon(parts[0]))
                                        : -std::floor(xls_math_add_epsilon(-parts[0]));
  const double month = DatePart(parts[1]);
  const double day = DatePart(parts[2]);
  // Written as a negated range test so that a year that isn't a number fails too. The limits on
  // month and day keep the conversions to int64_t and the arithmetic after them within range.
  if (!(raw_year >= 0 && raw_year <= 9999) || !std::isfinite(month) || !std::isfinite(day) ||
      std::fabs(month) > 1e9 || std::fabs(day) > 1e9) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // Years below 1900 are offsets from 1900: 99 means 1999, and 1899 means 3799.
  const int64_t year = raw_year < 1900 ? static_cast<int64_t>(raw_year) + 1900 : static_cast<int64_t>(raw_year);
  const int64_t m = static_cast<int64_t>(month);
  if (m <= 0 && (1 - m) / 12 >= year - 1900) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // Counting in months lets a month beyond 12 carry into the year: month 14 of 2023 is 24276 + 13
  // = 24289 months, which is 2024 with remainder 1, February.
  const int64_t months = year * 12 + (m - 1);
  const int64_t reached_year = months / 12;
  const int64_t reached_month = months % 12;
  const int64_t d = static_cast<int64_t>(day);
  // The day is added to the first of the month without a check against the month's length, so day
  // 0 is the last day of the month before and 31 April is 1 May.
  const int64_t day_number = DayOf(reached_year, reached_month) + (d - 1);
  struct tm tm {};
  // The range is tested before the cast to uint32_t, which would otherwise wrap. The broken-down
  // date serves just to find the year reached.
  if (day_number < 1 || day_number > UINT32_MAX ||
      datetime_julian_to_tm(&tm, static_cast<uint32_t>(day_number)) != NO_ERROR || tm.tm_year + 1900 > 9999) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  const bool is_1904 = Is1904(env);
  // The calendar has no 29 February 1900, so DayOf would already be at 1 March. Counting on from
  // January's 31 days gives the 1900 system's serials: day 29 is 60 and day 30 is 61, its 1 March.
  if (!is_1904 && reached_year == 1900 && reached_month == 1 && d > 28) {
    functions::SetWhole(result, static_cast<double>(d + 31));
  } else {
    const int64_t serial = datetime_julian_to_serial(static_cast<uint32_t>(day_number), is_1904 ? 1 : 0);
    // Dates before the start of the date system have no serial.
    if (serial < 0) {
      SetError(result, BIFF_ERR_NUM);
      return;
    }
    functions::SetWhole(result, static_cast<double>(serial));
  }
  // Reached on success only; the error paths above return without suggesting a format.
  Suggest(env, kFormatDate);
}

void xls_func_now(xls_value_t* result, xls_recalc_env* env, xls_value_t*, int) {
  const struct tm local = Now();
  double value = 0;
  datetime_assemble_time(&local, &value, Is1904(env) ? 1 : 0);
  functions::SetNumber(result, value);
  Suggest(env, kFormatDateTime);
}

void xls_func_today(xls_value_t* result, xls_recalc_env* env, xls_value_t*, int) {
  const struct tm local = Now();
  xls_value_long(result, datetime_tm_to_serial(&local, Is1904(env) ? 1 : 0));
  Suggest(env, kFormatDate);
}
