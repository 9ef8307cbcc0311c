// The text is read in one pass over numbers and separators. The locale's separators come first;
// '/', ':' and '.' are accepted besides them, and the first one used stays the separator of its
// kind for the rest of the text, so "1/2.2010" is no date.
#include "cellarium-engine/calc/TypedDateTime.h"

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/format/Ucs2Literal.h"
#include "cellarium-engine/util/Clock.h"
#include "cellarium-engine/util/DateTime.h"

namespace {

// xls_typed_datetime_format hands out pointers into these two, so they need static storage.
constexpr auto kTimeAmPm = MakeUcs2(u"[$-409]h:mm AM/PM;@");
constexpr auto kTimeAmPmSeconds = MakeUcs2(u"[$-409]h:mm:ss AM/PM;@");

enum SeparatorKind { kNone, kDate, kTimeMark, kPoint };

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// Holds the position in the text and the separator now in force for each kind. Count and
// xls_read_typed_datetime each build their own, because separators adopted while counting must not
// carry over into the reading pass.
class Scanner {
 public:
  Scanner(const uint16_t* text, const xls_locale* locale) : s_(text) {
    date_ = locale != nullptr && locale->date_separator != 0 ? locale->date_separator : '/';
    time_ = locale != nullptr && locale->time_separator != 0 ? locale->time_separator : ':';
    point_ = LocaleDecimalSeparator(locale);
  }

  // What a unit separates; a fallback separator becomes the one of its kind once used.
  SeparatorKind Kind(uint16_t c) {
    // The locale's own separators are tested before the fallbacks, so where '.' separates dates it
    // is a date mark and not a point. Adopting replaces the locale's separator: with '-' as date
    // separator, "1/2-2010" takes '/' and then no longer knows '-'.
    if (c == date_) return kDate;
    if (c == time_) return kTimeMark;
    if (c == point_) return kPoint;
    if (c == '/' && !date_used_) return Adopt(&date_, c, kDate);
    if (c == ':' && !time_used_) return Adopt(&time_, c, kTimeMark);
    if (c == '.' && !point_used_) return Adopt(&point_, c, kPoint);
    return kNone;
  }
  void Used(SeparatorKind kind) {
    if (kind == kDate) date_used_ = true;
    if (kind == kTimeMark) time_used_ = true;
    if (kind == kPoint) point_used_ = true;
  }

  uint16_t At() const { return s_[pos_]; }
  void SkipSpaces() {
    while (s_[pos_] == ' ') ++pos_;
  }
  // A whole number of at most max_digits digits.
  bool Number(int* out, int max_digits = 5) {
    int digits = 0;
    int value = 0;
    // The digit limit keeps value far from overflow. A longer run fails instead of being split:
    // "123456" stops after 12345, finds another digit and returns false, with the position already
    // moved.
    while (IsDigit(s_[pos_]) && digits < max_digits) {
      value = value * 10 + (s_[pos_++] - '0');
      ++digits;
    }
    *out = value;
    return digits > 0 && !IsDigit(s_[pos_]);
  }
  bool Separator(SeparatorKind kind) {
    if (s_[pos_] == 0 || Kind(s_[pos_]) != kind) return false;
    Used(kind);
    ++pos_;
    return true;
  }
  uint32_t pos() const { return pos_; }
  void set_pos(uint32_t pos) { pos_ = pos; }

 private:
  static SeparatorKind Adopt(uint16_t* slot, uint16_t c, SeparatorKind kind) {
    *slot = c;
    return kind;
  }
  const uint16_t* s_;
  uint32_t pos_ = 0;
  uint16_t date_;
  uint16_t time_;
  uint16_t point_;
  bool date_used_ = false;
  bool time_used_ = false;
  bool point_used_ = false;
};

struct Counts {
  int date = 0;
  int time = 0;
  int point = 0;
  bool date_part = false;
  bool time_part = false;
};

// A first pass over the whole text that tells the reader which parts to expect. A part counts as
// present only when something follows one of its separators, so "5/" gives date 1 but leaves
// date_part false.
Counts Count(const uint16_t* text, const xls_locale* locale) {
  Scanner probe(text, locale);
  Counts c;
  for (uint32_t i = 0; text[i] != 0; ++i) {
    const SeparatorKind kind = probe.Kind(text[i]);
    probe.Used(kind);
    if (kind == kDate) {
      ++c.date;
      c.date_part = c.date_part || text[i + 1] != 0;
    } else if (kind == kTimeMark) {
      ++c.time;
      c.time_part = c.time_part || text[i + 1] != 0;
    } else if (kind == kPoint) {
      ++c.point;
    }
  }
  return c;
}

// Takes the year as an offset from 1900 and the month from 0. Year 0 is 1900, no leap year, so
// month 1 has 28 days; year 100 is 2000 and gives 29.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = year + 1900;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return month == 1 && leap ? 29 : kDays[month];
}

bool SetDate(int year, int month, int day, struct tm* tm) {
  // Turns the year into the offset from 1900 that both struct tm and DaysInMonth expect.
  number_to_year(&year);
  tm->tm_year = year;
  tm->tm_mon = month - 1;
  tm->tm_mday = day;
  // This check has to come before DaysInMonth, which uses the month as an index into a table of
  // twelve.
  if (datetime_validate_tm(tm) != 0) return false;
  // The store's check leaves the day to the caller: 31 February is no date.
  return day <= DaysInMonth(year, month - 1);
}

bool ReadDate(Scanner* s, const xls_locale* locale, struct tm* tm) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  if (!s->Number(&parts[count++])) return false;
  while (count < 3 && s->Separator(kDate)) {
    if (!s->Number(&parts[count++])) return false;
  }
  if (count < 2) return false;
  const uint32_t order = locale != nullptr ? locale->date_order : xls_date_order_mdy;
  int year = 0;
  int month = 0;
  int day = 0;
  // With two numbers the current year is filled in, and only day-first order swaps them: "3/4" is
  // 3 April there and 4 March in the other orders. The 1900 added here is taken off again in
  // SetDate.
  if (count == 2) {
    year = cel_clock_current_year() + 1900;
    month = order == xls_date_order_dmy ? parts[1] : parts[0];
    day = order == xls_date_order_dmy ? parts[0] : parts[1];
  } else if (order == xls_date_order_dmy) {
    day = parts[0], month = parts[1], year = parts[2];
  } else if (order == xls_date_order_ymd) {
    year = parts[0], month = parts[1], day = parts[2];
  } else {
    month = parts[0], day = parts[1], year = parts[2];
  }
  return SetDate(year, month, day, tm);
}

// An ISO 8601 date: a four-digit year, the month and the day joined by hyphens ("2000-01-01"). It
// means the same in every locale, and files and users write it so.
bool IsIsoDate(const uint16_t* text) {
  while (*text == ' ') ++text;
  // Each test stops the chain at the terminator, so a short text is not read past its end.
  return IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) && text[4] == '-';
}

bool ReadIsoDate(Scanner* s, struct tm* tm) {
  int year = 0;
  int month = 0;
  int day = 0;
  // Years below 1900 are refused here because number_to_year would turn 0020 into 2020. The
  // hyphens are stepped over by hand, since Separator would accept them only where the locale uses
  // them.
  if (!s->Number(&year, 4) || year < 1900 || s->At() != '-') return false;
  s->set_pos(s->pos() + 1);
  if (!s->Number(&month, 2) || s->At() != '-') return false;
  s->set_pos(s->pos() + 1);
  return s->Number(&day, 2) && SetDate(year, month, day, tm);
}

// The result says whether a marker was found, not whether the hour is valid. 12 AM becomes 0, 12
// PM stays 12 and 3 PM becomes 15; the "m" may be left out.
bool ReadAmPm(Scanner* s, int* hour) {
  s->SkipSpaces();
  const uint16_t c = s->At();
  const bool am = c == 'a' || c == 'A';
  const bool pm = c == 'p' || c == 'P';
  if (!am && !pm) return false;
  s->set_pos(s->pos() + 1);
  if (s->At() == 'm' || s->At() == 'M') s->set_pos(s->pos() + 1);
  if (*hour > 12) *hour = 99;  // no such hour: the check refuses it
  else if (am && *hour == 12) *hour = 0;
  else if (pm && *hour < 12) *hour += 12;
  return true;
}

bool ReadFraction(Scanner* s, int* milliseconds) {
  int digits = 0;
  int value = 0;
  // A fourth digit is read only to notice that there are too many. Shorter fractions are scaled to
  // milliseconds: ".5" gives 500 and ".25" gives 250.
  while (IsDigit(s->At()) && digits < 4) {
    value = value * 10 + (s->At() - '0');
    s->set_pos(s->pos() + 1);
    ++digits;
  }
  if (digits == 0 || digits > 3) return false;
  *milliseconds = digits == 1 ? value * 100 : (digits == 2 ? value * 10 : value);
  return true;
}

bool ReadTime(Scanner* s, const Counts& counts, struct tm* tm, int* milliseconds, uint32_t* kind) {
  int first = 0;
  int second = 0;
  if (!s->Number(&first) || !s->Separator(kTimeMark) || !s->Number(&second)) return false;
  int hour = first;
  int minute = second;
  int sec = 0;
  bool seconds = false;
  if (counts.time == 1 && counts.point == 1) {
    // 12:30.5 is minutes, seconds and tenths.
    hour = 0, minute = first, sec = second, seconds = true;
    if (!s->Separator(kPoint) || !ReadFraction(s, milliseconds)) return false;
  } else {
    // Outside the minutes form, a fraction is accepted only after seconds, as in "1:02:03.25".
    if (s->Separator(kTimeMark)) {
      if (!s->Number(&sec)) return false;
      seconds = true;
    }
    if (seconds && s->Separator(kPoint) && !ReadFraction(s, milliseconds)) return false;
  }
  const bool ampm = ReadAmPm(s, &hour);
  s->SkipSpaces();
  // Anything still unread, such as a word after the time, makes the whole text no time.
  if (s->At() != 0) return false;
  tm->tm_hour = hour;
  tm->tm_min = minute;
  tm->tm_sec = sec;
  if (datetime_validate_tm(tm) != 0) return false;
  *kind = ampm ? (seconds ? xls_typed_time_ampm_seconds : xls_typed_time_ampm)
               : (seconds ? xls_typed_time_seconds : xls_typed_time);
  return true;
}

}  // namespace

// Changes the year in place to an offset from 1900: 29 becomes 2029 and then 129, 30 stays 30 for
// 1930, and 2010 becomes 110. Apply it only once: 1905 gives 5, which a second call would turn
// into 105.
int number_to_year(int* year) {
  if (year == nullptr) return 0;
  if (*year < 30) *year += 2000;
  if (*year >= 1900) *year -= 1900;
  return *year;
}

// Counts the separators, then reads an optional date followed by an optional time, and the text
// must be used up. value and kind are written only on success.
bool xls_read_typed_datetime(const uint16_t* text, const xls_locale* locale, bool is_1904, double* value,
                             uint32_t* kind) {
  if (text == nullptr || value == nullptr || kind == nullptr) return false;
  const Counts counts = Count(text, locale);
  const bool iso = IsIsoDate(text);
  // A plain number has no separator with something after it and is turned away here, as is a text
  // with three or more marks of one kind.
  if ((!counts.date_part && !counts.time_part && !iso) || counts.date >= 3 || counts.time >= 3) return false;
  Scanner s(text, locale);
  s.SkipSpaces();
  struct tm tm {};
  datetime_init(&tm);
  int milliseconds = 0;
  bool dated = false;
  if (iso || counts.date_part) {
    if (!(iso ? ReadIsoDate(&s, &tm) : ReadDate(&s, locale, &tm))) return false;
    dated = true;
    const uint32_t after = s.pos();
    s.SkipSpaces();
    if (!counts.time_part && s.At() != 0) return false;
    if (counts.time_part && s.pos() == after) return false;  // a time needs a space before it
  }
  uint32_t time_kind = xls_typed_date;
  if (counts.time_part && !ReadTime(&s, counts, &tm, &milliseconds, &time_kind)) return false;
  if (!counts.time_part && s.At() != 0) return false;
  // A time alone has serial 0, so its value is just the fraction of a day: 6:00 PM is 64800
  // seconds, or 0.75.
  const int32_t serial = dated ? datetime_tm_to_serial(&tm, is_1904 ? 1 : 0) : 0;
  if (serial < 0) return false;
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + milliseconds / 1000.0;
  *value = serial + seconds / 86400.0;
  *kind = dated && counts.time_part ? xls_typed_date_time : time_kind;
  return true;
}

// A missing locale counts as month-first, and a kind not listed gets the plain time format.
const uint16_t* xls_typed_datetime_format(uint32_t kind, const xls_locale* locale) {
  const uint32_t order = locale != nullptr ? locale->date_order : xls_date_order_mdy;
  const bool dmy = order == xls_date_order_dmy;
  const bool ymd = order == xls_date_order_ymd;
  switch (kind) {
    case xls_typed_date:
      return dmy ? xls_fmt_D_M_YYYY_str : (ymd ? xls_fmt_YYYY_M_D_str : xls_bfmt_date_str);
    case xls_typed_date_time:
      return dmy ? xls_fmt_D_M_YYYY_H_MM_str : (ymd ? xls_fmt_YYYY_M_D_H_MM_str : xls_fmt_M_D_YYYY_H_MM_str);
    case xls_typed_time_seconds: return xls_bfmt_time_sec_str;
    case xls_typed_time_ampm: return kTimeAmPm.units;
    case xls_typed_time_ampm_seconds: return kTimeAmPmSeconds.units;
    default: return xls_bfmt_time_str;
  }
}
