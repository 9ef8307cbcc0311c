// The walk over one format section: digit placeholders are counted until the first literal after
// them (or the section's end), where the number is printed once; percent, exponent, fraction and
// date and time tokens take over where they appear.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormatPrinting.h"

namespace {

constexpr int kSignificantDigits = 15;
// Nine digits keep the largest denominator, 999999999, under INT32_MAX, the bound used in
// Continued.
constexpr uint32_t kMaxFractionDigits = 9;
// One digit before the point and 14 after it make 15 significant digits.
constexpr int kMaxExponentDecimals = 14;
constexpr double kMaxSerial = 2958466.0;

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// The kind of token handled just before. A '/' directly after a date token, or a ':' directly
// after a time token, prints as the locale's separator.
enum class Last { kNone, kDate, kTime };

// A number's 15 significant decimal digits, rounded to a count of decimals.
struct RoundedDigits {
  char digits[kSignificantDigits + 1];  // digits[0] is room for a carry and stands for 10^(exponent + 1)
  int exponent;                         // digits[1] stands for 10^exponent

  // The digit that stands for 10^power. For 12.5 the exponent is 1, so At(0) reads digits[2], the
  // 2, and At(-1) reads digits[3], the 5. A power outside the stored digits gives '0', which
  // supplies the leading zeros of 0.05 and the trailing zeros of 1e20.
  char At(long power) const {
    const long index = static_cast<long>(exponent) + 1 - power;
    return index >= 0 && index <= kSignificantDigits ? digits[index] : '0';
  }
  // The power of the highest digit written before the point (the ones at least).
  long Top() const {
    // After a carry digits[0] is no longer '0' and the number is one digit longer.
    const long high = digits[0] != '0' ? exponent + 1 : exponent;
    return high > 0 ? high : 0;
  }
};

// Rounds once, half away from zero, on the value's 15 significant digits; v is 0 or more.
bool RoundDigits(double v, uint32_t places, RoundedDigits* out) {
  // The text has the form d.dddddddddddddde+XX: one digit, the point, 14 digits, then the
  // exponent, which starts at kSignificantDigits + 1.
  char sci[32];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, kSignificantDigits - 1);
  if (r.ec != std::errc()) return false;
  out->digits[0] = '0';
  out->digits[1] = sci[0];
  std::memcpy(out->digits + 2, sci + 2, kSignificantDigits - 1);
  const char* e = sci + kSignificantDigits + 1;
  out->exponent = 0;
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is passed on.
  if (v != 0) std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, out->exponent);
  // The digit digits[1 + k] is kept when its power, exponent - k, is at least -places.
  const long keep = static_cast<long>(out->exponent) + static_cast<long>(places) + 1;
  if (keep >= kSignificantDigits) return true;
  // A negative keep means the value is under a tenth of the last place and becomes 0. At keep 0
  // the first digit decides: 0.005 at two places carries into digits[0] and gives 0.01.
  const bool up = keep >= 0 && out->digits[1 + keep] >= '5';
  for (long k = keep < 0 ? 0 : keep; k < kSignificantDigits; ++k) out->digits[1 + k] = '0';
  // Carries to the left through nines: 9.99 at one place turns both kept digits to 0 and digits[0]
  // to 1, giving 10.0. digits[0] starts as '0', so the carry ends there at the latest.
  for (long k = keep; up && k >= 0; --k) {
    if (out->digits[k] != '9') {
      ++out->digits[k];
      break;
    }
    out->digits[k] = '0';
  }
  return true;
}

// The rounded number as integer digits, then '.' and exactly places decimals when places > 0;
// false when it does not fit.
bool FixedDigits(double v, uint32_t places, char* out, size_t capacity, size_t* length) {
  RoundedDigits d{};
  if (!RoundDigits(v, places, &d)) return false;
  const long top = d.Top();
  // Needs top + 1 integer digits, the point and the decimals. No terminator is written; the caller
  // works with the length.
  if (static_cast<size_t>(top) + 2 + places > capacity) return false;
  size_t n = 0;
  for (long power = top; power >= 0; --power) out[n++] = d.At(power);
  if (places > 0) out[n++] = '.';
  for (long power = -1; power >= -static_cast<long>(places); --power) out[n++] = d.At(power);
  *length = n;
  return true;
}

// Walks the section once, from left to right. Placeholders only add to counters; the number is
// pending while placeholder_ is set and printed_ is not, and the next literal or the end of the
// section prints it. The counters and the scaled value are used up on the way, so each print needs
// a new object. The section is held by reference and must outlive the walk.
class SectionWalk {
 public:
  SectionWalk(FormatWriter* w, const FormatSection& s, double value, bool is_1904, const xls_locale* locale)
      : w_(w), s_(s), t_(s.text), n_(s.length), value_(value), is_1904_(is_1904), locale_(locale) {}

  // A mixed fraction whose fraction rounded to 0 or 1 gives the whole number it rounded to.
  bool RoundedWhole(double* whole) const {
    *whole = rounded_whole_;
    return rounded_whole_ >= 0;
  }
  // Prints whole in place of the integer part and the fraction as spaces.
  void ShowWhole(double whole) { whole_ = whole; }

  bool Run() {
    // The parts of the date are needed by all date tokens, so a serial that cannot be split ends
    // the walk before anything is written.
    if (s_.has_date && !SplitSerial(value_, is_1904_, s_.has_point, &dt_)) return false;
    uint32_t i = 0;
    while (i < n_ && ok_) {
      const uint32_t next = Step(i);
      if (next == n_ + 1) return ok_;  // the rest of the section is not printed
      i = next;
    }
    // A section that ends in placeholders, such as "0.00", has no literal behind them to set off
    // the number.
    if (ok_ && placeholder_ && !printed_) PrintNumber();
    return ok_;
  }

 private:
  // Handles the token at i and returns the index after it, or n_ + 1 to stop.
  uint32_t Step(uint32_t i) {
    const uint16_t c = t_[i];
    const Last last = last_;
    // Cleared for each token, so only the token directly before counts: in "d /m" the '/' stays a
    // plain literal.
    last_ = Last::kNone;
    if (c == '"' || c == '\'') return QuotedLiteral(i);
    if (c == '\\') {
      if (i + 1 < n_) Literal(t_[i + 1]);
      return i + 2;
    }
    // Stands for the width of the next character, but prints one space whatever that character is.
    if (c == '_') {
      Literal(' ');
      return i + 2;
    }
    if (c == '*') return i + 2;
    if (c == '[') return Bracket(i);
    // Date tokens go first, because they claim letters and separators that mean something else
    // below. An unchanged index means that the character was not one of them.
    if (s_.has_date) {
      const uint32_t next = DateStep(i, last);
      if (next != i) return next;
    }
    if (c == 'G' && FormatStartsAscii({t_ + i, n_ - i}, "General")) {
      PrintGeneral(w_, value_, 0, nullptr, locale_);
      printed_ = true;
      return i + 7;
    }
    if (c == '0' || c == '#' || c == '?') {
      Placeholder(c);
      return i + 1;
    }
    // Only noted here; PrintNumber writes the locale's separator later. In a date section the
    // point falls through to the literals.
    if (c == '.' && !printed_ && !s_.has_date) {
      point_ = true;
      return i + 1;
    }
    // Commas after a placeholder switch on grouping and print nothing themselves. A comma before
    // any placeholder is a literal.
    if (c == ',' && placeholder_ && !printed_) {
      grouping_ = true;
      while (i < n_ && t_[i] == ',') ++i;
      return i;
    }
    // Scaled before Literal is called, because Literal prints the pending number: 0.25 under "0%"
    // gives 25%. A second '%' is written but does not scale again.
    if (c == '%') {
      if (!percent_) {
        percent_ = true;
        value_ *= 100;
        if (value_ >= 1e250) ok_ = false;
      }
      Literal('%');
      return i + 1;
    }
    // zq_before_ is larger than zero_before_ only when a '?' has been counted, so "0/0" is no
    // fraction and its slash is a literal. Fraction also handles the denominator, hence the stop.
    if (c == '/' && placeholder_ && zq_before_ > zero_before_ && i + 1 < n_ &&
        (t_[i + 1] == '?' || IsDigit(t_[i + 1]))) {
      Fraction(i);
      return n_ + 1;
    }
    // Scientific writes the exponent too, so the "+00" behind the letter must not be walked again.
    if ((c == 'E' || c == 'e') && placeholder_ && !printed_) {
      Scientific(c);
      return n_ + 1;
    }
    // Only these characters print without quotes or a backslash, the last three being the pound,
    // yen and euro signs. Others are dropped.
    switch (c) {
      case ' ': case '$': case '(': case ')': case '+': case '-': case ':': case ',': case '/': case '.':
      case 0x00A3: case 0x00A5: case 0x20AC:
        Literal(c);
        break;
      default:
        break;
    }
    return i + 1;
  }

  // The pending number goes out first, which puts it in its place: in "(0)" the '(' prints alone,
  // the '0' is counted, and the ')' sets off the number before itself.
  void Literal(uint16_t c) {
    if (placeholder_ && !printed_) PrintNumber();
    w_->Put(c);
  }

  // Ends at the same kind of quote that opened it. A backslash inside takes the next character as
  // it is, and without a closing quote the text runs to the end of the section.
  uint32_t QuotedLiteral(uint32_t open) {
    if (placeholder_ && !printed_) PrintNumber();
    uint32_t i = open + 1;
    while (i < n_ && t_[i] != t_[open]) {
      if (t_[i] == '\\' && i + 1 < n_) ++i;
      w_->Put(t_[i]);
      ++i;
    }
    return i < n_ ? i + 1 : i;
  }

  // Without a closing bracket only the '[' is skipped. [$...] prints its symbol up to the dash, a
  // single letter in a date section prints elapsed time, and others, such as [Red], print nothing.
  uint32_t Bracket(uint32_t open) {
    uint32_t close = open + 1;
    while (close < n_ && t_[close] != ']') ++close;
    if (close >= n_) return open + 1;
    if (t_[open + 1] == '$') {
      if (placeholder_ && !printed_) PrintNumber();
      for (uint32_t i = open + 2; i < close && t_[i] != '-'; ++i) w_->Put(t_[i]);
    } else if (close == open + 2 && s_.has_date) {
      Elapsed(FormatUpper(t_[open + 1]));
    }
    return close + 1;
  }

  // Counts by phase. Before the point, '0' sets the least number of integer digits and '#' needs
  // no count, as the integer digits are written anyway. After the point, the three kinds are
  // counted apart. Once the number is printed, further placeholders belong to a fraction's
  // numerator.
  void Placeholder(uint16_t c) {
    placeholder_ = true;
    if (printed_) {
      if (c != '#') {
        ++fraction_width_;
        ++zq_before_;
      }
      if (c == '0') ++zero_before_;
      return;
    }
    if (!point_) {
      if (c != '#') {
        ++zq_before_;
        ++fraction_width_;
      }
      if (c == '0') ++zero_before_;
      return;
    }
    if (c == '0') ++zero_after_;
    if (c == '#') ++hash_after_;
    if (c == '?') ++question_after_;
  }

  void PutAscii(const char* text) { w_->PutAscii(text); }

  void PutDigits(const char* digits, size_t count) {
    for (size_t k = 0; k < count; ++k) w_->Put(static_cast<unsigned char>(digits[k]));
  }

  uint16_t DecimalSeparator() const {
    return locale_ != nullptr && locale_->decimal_separator != 0 ? locale_->decimal_separator : uint16_t{'.'};
  }

  void PrintNumber() {
    printed_ = true;
    // Starts again, so that Fraction gets the width of the numerator alone and not that of the
    // whole part before it.
    fraction_width_ = 0;
    const uint32_t places = s_.has_fraction ? 0 : zero_after_ + hash_after_;
    // A fraction section prints only the whole part here, or the whole number that the first walk
    // found by rounding.
    double v = s_.has_fraction ? (whole_ >= 0 ? whole_ : std::floor(value_)) : value_;
    // Room enough: v under 1e253 has at most 253 integer digits, and places is at most 252.
    char buf[800];
    size_t total = 0;
    if (!std::isfinite(v) || v >= 1e253 || places > kXlsFormattedNumberMax ||
        !FixedDigits(v, places, buf, sizeof buf, &total)) {
      ok_ = false;
      return;
    }
    const char* point = static_cast<const char*>(std::memchr(buf, '.', total));
    const size_t int_count = point != nullptr ? static_cast<size_t>(point - buf) : total;
    const char* decimals = point != nullptr ? point + 1 : buf + total;
    const bool zero_integer = int_count == 1 && buf[0] == '0';
    // A zero before the point is normally left out, so 0.5 under "#.00" prints .50. In a fraction
    // section it is kept when nothing else would show, as for the value 0 itself.
    const bool shown_zero = s_.has_fraction && (value_ == 0 || whole_ == 0);
    const size_t written = (zero_integer && !shown_zero) ? 0 : int_count;
    // Pads to the number of '0' placeholders: 7 under "000" has one digit written, so two zeros go
    // first.
    if (written < zero_before_) {
      for (uint32_t k = zero_before_; k < zq_before_; ++k) w_->Put(' ');
      for (size_t k = written; k < zero_before_; ++k) w_->Put('0');
    }
    const uint16_t thousands = xls_thousand_separator(locale_);
    for (size_t k = 0; k < written; ++k) {
      // A separator goes where a multiple of three digits remains: 1234567 gets one with 6 and one
      // with 3 left.
      if (grouping_ && k > 0 && (written - k) % 3 == 0) w_->Put(thousands);
      w_->Put(static_cast<unsigned char>(buf[k]));
    }
    // Depends on the point in the section and not on the decimals, so "0." keeps its separator.
    if (s_.has_point) w_->Put(DecimalSeparator());
    PutDigits(decimals, zero_after_);
    // Decimals under '#' lose their trailing zeros, while those under '0' stay: 1.5 under "0.0##"
    // is rounded to 1.500 and prints 1.5.
    size_t optional = hash_after_;
    while (optional > 0 && decimals[zero_after_ + optional - 1] == '0') --optional;
    PutDigits(decimals + zero_after_, optional);
    for (uint32_t k = 0; k < question_after_; ++k) w_->Put(' ');
  }

  void Scientific(uint16_t letter) {
    printed_ = true;
    const uint32_t places = zero_after_ + hash_after_;
    // Digits past the fourteenth are not asked of to_chars; the loop below fills those places with
    // zeros.
    const int decimals = places > static_cast<uint32_t>(kMaxExponentDecimals) ? kMaxExponentDecimals
                                                                               : static_cast<int>(places);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value_, std::chars_format::scientific, decimals);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
    if (r.ec != std::errc() || e == nullptr) {
      ok_ = false;
      return;
    }
    w_->Put(static_cast<unsigned char>(buf[0]));
    w_->Put(DecimalSeparator());
    if (decimals > 0) PutDigits(buf + 2, static_cast<size_t>(decimals));
    for (uint32_t k = static_cast<uint32_t>(decimals); k < places; ++k) w_->Put('0');
    // The letter is copied from the section, so its case is kept. 12345 under "0.00E+00" prints
    // 1.23E+04.
    w_->Put(letter);
    w_->Put(static_cast<unsigned char>(e[1]));
    const size_t exponent_digits = static_cast<size_t>(r.ptr - (e + 2));
    if (exponent_digits < 2) w_->Put('0');
    PutDigits(e + 2, exponent_digits);
  }

  // Builds the continued fraction of x and keeps the last convergent whose denominator is within
  // limit. For 0.14159 and limit 99 it passes 0/1 and 1/7; the next denominator is 106, so 1/7
  // stays.
  static bool Continued(double x, int64_t limit, int64_t* numerator, int64_t* denominator) {
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    for (int step = 0; step < 64; ++step) {
      const double a = std::floor(x);
      // Keeps each factor within 31 bits, so the products below fit int64_t.
      if (a > INT32_MAX) break;
      const int64_t ai = static_cast<int64_t>(a);
      const int64_t h2 = ai * h1 + h0;
      const int64_t k2 = ai * k1 + k0;
      if (k2 > limit || h2 > INT32_MAX || k2 > INT32_MAX) break;
      h0 = h1;
      h1 = h2;
      k0 = k1;
      k1 = k2;
      const double rest = x - a;
      // A rest this small is rounding noise, and its inverse would add a huge, meaningless term.
      if (rest <= 1e-10) break;
      x = 1 / rest;
    }
    // Still 0 only when the first step already broke off, for an x too large to handle.
    if (k1 == 0) return false;
    *numerator = h1;
    *denominator = k1;
    return true;
  }

  static uint32_t DigitCount(int64_t v) {
    uint32_t n = 1;
    while (v >= 10) {
      v /= 10;
      ++n;
    }
    return n;
  }

  void PutInteger(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    PutDigits(buf, static_cast<size_t>(r.ptr - buf));
  }

  void Fraction(uint32_t slash) {
    uint32_t i = slash + 1;
    const bool by_question = t_[i] == '?';
    uint32_t digits = 0;
    int64_t fixed = 0;
    while (i < n_ && (by_question ? t_[i] == '?' : IsDigit(t_[i]))) {
      // Eighteen digits fit int64_t; further ones are counted but not added.
      if (!by_question && digits < 18) fixed = fixed * 10 + (t_[i] - '0');
      ++digits;
      ++i;
    }
    const uint32_t n = digits > kMaxFractionDigits ? kMaxFractionDigits : digits;
    // Without a printed whole part the fraction takes the entire value: 1.5 under "?/?" becomes
    // 3/2.
    const double x = printed_ ? value_ - std::floor(value_) : value_;
    int64_t numerator = 0;
    int64_t denominator = 1;
    if (by_question) {
      int64_t limit = 1;
      for (uint32_t k = 0; k < n; ++k) limit *= 10;
      if (!Continued(x, limit - 1, &numerator, &denominator)) numerator = 0;
    } else {
      // A fixed denominator is not reduced: 2.3 under "# ?/8" gives 0.3 * 8 + 0.5 = 2.9, cut to 2,
      // and prints 2 2/8.
      denominator = fixed;
      const double scaled = x * static_cast<double>(fixed) + 0.5;
      numerator = scaled < 9e18 ? static_cast<int64_t>(scaled) : 0;
    }
    const uint32_t width = fraction_width_;
    // The fraction came out as 0 or 1. For 2.96 under "# ?/8" the numerator is 8, so
    // rounded_whole_ becomes 3 and PrintSection hands it to the second walk.
    if (printed_ && denominator >= 1 && (numerator < 1 || numerator >= denominator)) {
      rounded_whole_ = std::floor(value_) + (numerator >= denominator ? 1 : 0);
    }
    if (whole_ >= 0 || numerator < 1 || denominator < 1 || DigitCount(denominator) > n) {
      // As many spaces as numerator, slash and denominator would take, so the column keeps its
      // alignment.
      for (uint32_t k = 0; k < width + n + 1; ++k) w_->Put(' ');
      return;
    }
    // The numerator is set to the right and the denominator to the left, which keeps the slashes
    // of a column in line.
    for (uint32_t k = DigitCount(numerator); k < width; ++k) w_->Put(' ');
    PutInteger(numerator);
    w_->Put('/');
    PutInteger(denominator);
    for (uint32_t k = DigitCount(denominator); k < n; ++k) w_->Put(' ');
  }

  // --- dates and times ---

  uint32_t Run(uint32_t i) const {
    // Length of the run of one letter from i, upper and lower case taken as equal.
    uint32_t k = i;
    while (k < n_ && FormatUpper(t_[k]) == FormatUpper(t_[i])) ++k;
    return k - i;
  }

  void Padded(int64_t v, uint32_t width) {
    if (v < 0) v = 0;
    for (uint32_t k = DigitCount(v); k < width; ++k) w_->Put('0');
    PutInteger(v);
  }

  void Name(const uint16_t* local, const char* builtin, uint32_t max) {
    // A local name is written in full, as its form was already chosen by the caller. The built-in
    // name is cut to max letters, so the abbreviation of January is Jan.
    if (local != nullptr) {
      w_->PutText(local);
      return;
    }
    for (uint32_t k = 0; builtin[k] != 0 && k < max; ++k) w_->Put(static_cast<unsigned char>(builtin[k]));
  }

  void MonthName(int month, int form) {  // form 0 full, 1 abbreviated, 2 first letter
    const uint16_t* local = locale_ != nullptr ? locale_->month_names[month][form] : nullptr;
    Name(local, kMonthNames[month], form == 0 ? 32 : (form == 1 ? 3 : 1));
  }

  void DayName(int day, int form) {
    const uint16_t* local = locale_ != nullptr ? locale_->day_names[day][form] : nullptr;
    Name(local, kDayNames[day], form == 0 ? 32 : 3);
  }

  bool MinutesAhead(uint32_t after) const {
    return after + 1 < n_ && t_[after] == ':' && FormatUpper(t_[after + 1]) == 'S';
  }

  // Date and time tokens; returns i when the character is none of them.
  uint32_t DateStep(uint32_t i, Last last) {
    const uint16_t c = t_[i];
    const uint16_t u = FormatUpper(c);
    if (c == '/' && last == Last::kDate) {
      w_->Put(locale_ != nullptr && locale_->date_separator != 0 ? locale_->date_separator : uint16_t{'/'});
      return i + 1;
    }
    if (c == ':' && last == Last::kTime) {
      w_->Put(locale_ != nullptr && locale_->time_separator != 0 ? locale_->time_separator : uint16_t{':'});
      return i + 1;
    }
    // AmPm gives back i when neither marker stands here, which DateStep passes on as not its
    // token.
    if (u == 'A' || u == 'P') return AmPm(i);
    const uint32_t run = Run(i);
    switch (u) {
      case 'D':
        DayToken(run);
        last_ = Last::kDate;
        return i + run;
      case 'Y':
        YearToken(c, run);
        last_ = Last::kDate;
        return i + run;
      case 'M':
        // M is ambiguous: it means minutes after an hour token or directly before ":s", and the
        // month otherwise. hour_seen_ stays set to the end of the section, so in "M/D/YYYY h:mm"
        // the first M is the month and the second the minutes.
        if (hour_seen_ || MinutesAhead(i + run)) {
          Padded(dt_.minute, run > 9 ? 9 : run);
          last_ = Last::kTime;
        } else {
          MonthToken(run);
          last_ = Last::kDate;
        }
        return i + run;
      case 'H': {
        int hour = dt_.hour;
        // On the twelve-hour clock 0 becomes 12 and 13 becomes 1.
        if (s_.has_ampm) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        Padded(hour, run >= 2 ? 2 : 1);
        hour_seen_ = true;
        last_ = Last::kTime;
        return i + run;
      }
      case 'S':
        return SecondToken(i, run);
      default:
        return i;
    }
  }

  // Takes at most four letters at a time, so "ddddd" prints the full weekday name followed by the
  // day number.
  void DayToken(uint32_t run) {
    while (run > 0) {
      const uint32_t take = run > 4 ? 4 : run;
      if (take == 1) Padded(dt_.day, 1);
      if (take == 2) Padded(dt_.day, 2);
      if (take == 3) DayName(dt_.weekday, 1);
      if (take == 4) DayName(dt_.weekday, 0);
      run -= take;
    }
  }

  // Uses up four letters for a full year and two for its last two digits. A single letter that
  // remains is printed as itself.
  void YearToken(uint16_t letter, uint32_t run) {
    while (run >= 4) {
      Padded(dt_.year, 4);
      run -= 4;
    }
    if (run >= 2) {
      Padded(dt_.year % 100, 2);
      run -= 2;
    }
    if (run == 1) w_->Put(letter);
  }

  // dt_.month counts from 0, hence the + 1 for numbers and the direct use as an index for names.
  // Five letters give the first letter of the name.
  void MonthToken(uint32_t run) {
    if (run == 1) Padded(dt_.month + 1, 1);
    if (run == 2) Padded(dt_.month + 1, 2);
    if (run == 3) MonthName(dt_.month, 1);
    if (run == 5) MonthName(dt_.month, 2);
    if (run == 4 || run >= 6) MonthName(dt_.month, 0);
  }

  uint32_t SecondToken(uint32_t i, uint32_t run) {
    Padded(dt_.second, run > 9 ? 9 : run);
    uint32_t k = i + run;
    // Takes the fraction of the seconds along with the token, before Step could see the point. The
    // digits are cut, not rounded: 678 milliseconds under ".0" print 6, and places past the third
    // print 0.
    if (k < n_ && t_[k] == '.') {
      w_->Put(DecimalSeparator());
      ++k;
      char ms[3] = {static_cast<char>('0' + dt_.millisecond / 100), static_cast<char>('0' + dt_.millisecond / 10 % 10),
                    static_cast<char>('0' + dt_.millisecond % 10)};
      for (uint32_t digit = 0; k < n_ && t_[k] == '0'; ++k, ++digit) w_->Put(digit < 3 ? ms[digit] : '0');
    }
    return k;
  }

  uint32_t AmPm(uint32_t i) {
    const FormatSpan rest{t_ + i, n_ - i};
    const bool afternoon = dt_.hour >= 12;
    if (FormatStartsAscii(rest, "AM/PM")) {
      // Copies the letters from the section itself, at offset 0 for morning and 3 for afternoon,
      // so the output is spelled as the format is.
      w_->Put(t_[i + (afternoon ? 3 : 0)]);
      w_->Put(t_[i + (afternoon ? 4 : 1)]);
      return i + 5;
    }
    if (FormatStartsAscii(rest, "A/P")) {
      w_->Put(t_[i + (afternoon ? 2 : 0)]);
      return i + 3;
    }
    return i;
  }

  void Elapsed(uint16_t unit) {
    // Letters other than M and S count as hours. The total is cut to a whole number and not
    // padded.
    double v = dt_.elapsed_hours;
    if (unit == 'M') v = dt_.elapsed_minutes;
    if (unit == 'S') v = dt_.elapsed_seconds;
    PutInteger(static_cast<int64_t>(v));
    // Makes the mm in "[h]:mm" read as minutes, as after a normal hour.
    hour_seen_ = true;
  }

  FormatWriter* w_;
  const FormatSection& s_;
  const uint16_t* t_;
  uint32_t n_;
  // Changed during the walk: '%' multiplies it by 100.
  double value_;
  bool is_1904_;
  const xls_locale* locale_;
  bool ok_ = true;
  bool placeholder_ = false;
  bool printed_ = false;
  bool point_ = false;
  bool grouping_ = false;
  bool percent_ = false;
  uint32_t hash_after_ = 0;
  uint32_t zero_after_ = 0;
  uint32_t question_after_ = 0;
  uint32_t zq_before_ = 0;
  uint32_t zero_before_ = 0;
  uint32_t fraction_width_ = 0;
  // -1 means that no fraction rounded to a whole number; a real result is 0 or more.
  double rounded_whole_ = -1;
  // -1 means that no whole number was handed in through ShowWhole.
  double whole_ = -1;
  FormatDateTime dt_{};
  bool hour_seen_ = false;
  Last last_ = Last::kNone;
};

}  // namespace

bool PrintSection(FormatWriter* w, const FormatSection& section, double value, bool sign, bool is_1904,
                  const xls_locale* locale) {
  // Dates have no negative form and an exclusive upper limit. The caller turns false into the '#'
  // fill.
  if (section.has_date && (sign || value < 0 || value >= kMaxSerial)) return false;
  // Goes before the whole section, so a leading literal such as '$' comes after the minus. value
  // is the amount without its sign.
  if (sign) w->Put('-');
  SectionWalk walk(w, section, value, is_1904, locale);
  if (section.has_fraction) {
    // A fraction rounding to a whole number shows that number: a first walk finds out.
    uint16_t scratch[kXlsFormattedNumberUnits];
    // The first walk writes into a scratch buffer. It is needed because the whole part is printed
    // before the fraction is worked out: 2.96 under "# ?/8" would otherwise already show 2 when
    // the fraction turns out to be 8/8.
    FormatWriter discard(scratch, kXlsFormattedNumberUnits);
    SectionWalk probe(&discard, section, value, is_1904, locale);
    double whole = 0;
    // Run has to come first, as it sets the number that RoundedWhole reads. If the first walk
    // fails, the second runs without a replacement and reports its own result.
    if (probe.Run() && probe.RoundedWhole(&whole)) walk.ShowWhole(whole);
  }
  return walk.Run();
}
