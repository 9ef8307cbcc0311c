// Classification of a format string into the description the format-cells dialog edits. Only
// the shapes the dialog can produce are recognised; everything else stays custom, so that a
// string is never rewritten into something that formats differently.
#include "cellarium-engine/format/NumberFormatParser.h"

#include <cstring>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormatText.h"
#include "cellarium-engine/format/NumberFormatKinds.h"
#include "cellarium-engine/format/NumberFormatTables.h"

namespace {

constexpr uint32_t kMaxSections = 4;
constexpr uint32_t kMaxFormatUnits = 0x10000;  // longer strings are read only this far

// The parts point into the format string and own nothing, so they are valid only as long as it is.
struct Sections {
  FormatSpan part[kMaxSections];
  uint32_t count;
};

// Splits at ';' outside quotes and brackets and not escaped by '\', '_' or '*'; the fourth
// section takes the rest.
Sections SplitSections(FormatSpan whole) {
  // Brackets and quotes are tracked with two flags that are never both set, so a quote inside
  // brackets, or a bracket inside quotes, has no effect.
  Sections out{};
  uint32_t start = 0;
  bool quoted = false;
  bool bracket = false;
  for (uint32_t i = 0; i < whole.length; ++i) {
    const uint16_t c = whole.text[i];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (bracket) {
      bracket = c != ']';
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Skipping the next unit keeps an escaped ';' from splitting. The bound covers a string that
      // ends in the escape character.
      if (i + 1 < whole.length) ++i;
    } else if (c == ';' && out.count + 1 < kMaxSections) {
      out.part[out.count++] = {whole.text + start, i - start};
      start = i + 1;
    }
  }
  // Runs for an empty string too, so count is at least 1 and part[0] can be used without a check.
  out.part[out.count++] = {whole.text + start, whole.length - start};
  return out;
}

// Zeros from pos on; pos moves past them.
uint32_t CountZeros(FormatSpan s, uint32_t* pos) {
  uint32_t n = 0;
  while (*pos < s.length && s.text[*pos] == '0') {
    ++n;
    ++*pos;
  }
  return n;
}

// "0%" or "0." and zeros and '%'.
bool MatchPercent(FormatSpan s, uint32_t* places) {
  if (s.length < 2 || s.text[0] != '0') return false;
  if (s.length == 2 && s.text[1] == '%') {
    *places = 0;
    return true;
  }
  if (s.text[1] != '.') return false;
  uint32_t pos = 2;
  const uint32_t zeros = CountZeros(s, &pos);
  // The '%' must be the very last unit: "0.00%" gives 2 places, while "0.00% " is refused.
  if (pos + 1 != s.length || s.text[pos] != '%') return false;
  *places = zeros;
  return true;
}

// "0." and zeros and "E+00".
bool MatchScientific(FormatSpan s, uint32_t* places) {
  if (s.length < 2 || s.text[0] != '0' || s.text[1] != '.') return false;
  uint32_t pos = 2;
  const uint32_t zeros = CountZeros(s, &pos);
  const FormatSpan rest{s.text + pos, s.length - pos};
  // FormatEqualsAscii ignores case, so the second test is what refuses "e+00". The dialog's own
  // form has a capital E, and a lower-case string stays as it is.
  if (!FormatEqualsAscii(rest, "E+00") || rest.text[0] != 'E') return false;
  *places = zeros;
  return true;
}

// What one section says about a number. ClassifyNumber compares the shapes of both sections before
// it fills the description.
struct NumberShape {
  uint32_t places;
  uint8_t thousands;
  uint8_t red;
  uint8_t paren;
  int32_t currency;  // -1 without a token
};

// Steps over spaces, escaped spaces and '_' with the unit after it, so "_)" counts as one piece of
// padding. It cannot fail; with no padding pos stays put.
void SkipPadding(FormatSpan s, uint32_t* pos) {
  while (*pos < s.length) {
    const uint16_t c = s.text[*pos];
    if (c == ' ') {
      ++*pos;
    } else if ((c == '\\' && *pos + 1 < s.length && s.text[*pos + 1] == ' ') ||
               (c == '_' && *pos + 1 < s.length)) {
      *pos += 2;
    } else {
      return;
    }
  }
}

// On success pos moves past the token and currency holds its table row. On failure both are
// unchanged, which lets MatchNumberSection try again behind the digits.
bool MatchCurrency(FormatSpan s, uint32_t* pos, int32_t* currency) {
  const FormatSpan rest{s.text + *pos, s.length - *pos};
  if (rest.length == 0) return false;
  if (rest.text[0] == '$') {
    *currency = xls_currency_dollar;
    *pos += 1;
    return true;
  }
  if (FormatStartsAscii(rest, "\"$\"")) {
    *currency = xls_currency_dollar;
    *pos += 3;
    return true;
  }
  // The first row whose token begins the rest wins, so the table order decides between tokens that
  // begin alike.
  for (int32_t row = 0; row < xls_currency_count; ++row) {
    const uint16_t* token = xls_currency_format(row, nullptr);
    if (FormatStartsWith(rest, token)) {
      *currency = row;
      *pos += FormatLength(token, kMaxFormatUnits);
      return true;
    }
  }
  return false;
}

bool MatchDigits(FormatSpan s, uint32_t* pos, NumberShape* shape) {
  // "#,##0.00" sets thousands and 2 places, and "0" alone gives 0 places. Other digit patterns,
  // such as "#.##", are refused.
  const FormatSpan rest{s.text + *pos, s.length - *pos};
  if (FormatStartsAscii(rest, "#,##0")) {
    shape->thousands = 1;
    *pos += 5;
  } else if (rest.length > 0 && rest.text[0] == '0') {
    *pos += 1;
  } else {
    return false;
  }
  shape->places = 0;
  // The point is consumed only if a zero follows. In "0." it stays unread, and the section then
  // fails the end check in MatchNumberSection.
  if (*pos + 1 < s.length && s.text[*pos] == '.' && s.text[*pos + 1] == '0') {
    ++*pos;
    shape->places = CountZeros(s, pos);
  }
  return true;
}

// '(' or "\(" at pos (close: ')' or "\)").
bool MatchParen(FormatSpan s, uint32_t* pos, uint16_t paren) {
  if (*pos < s.length && s.text[*pos] == paren) {
    *pos += 1;
    return true;
  }
  if (*pos + 1 < s.length && s.text[*pos] == '\\' && s.text[*pos + 1] == paren) {
    *pos += 2;
    return true;
  }
  return false;
}

// Padding, currency, padding, digits, padding, currency, padding; a negative section may carry
// "[Red]" and parentheses around it.
bool MatchNumberSection(FormatSpan s, bool negative, NumberShape* shape) {
  *shape = NumberShape{0, 0, 0, 0, -1};
  // Reads from left to right with one shared position. For the negative section
  // "[Red]\($#,##0.00\)" it finds red, an opening parenthesis, the dollar, thousands, 2 places and
  // the closing parenthesis.
  uint32_t pos = 0;
  if (negative) {
    if (FormatStartsAscii(s, "[Red]")) {
      shape->red = 1;
      pos = 5;
    }
    shape->paren = MatchParen(s, &pos, '(') ? 1 : 0;
  }
  SkipPadding(s, &pos);
  const bool leading = MatchCurrency(s, &pos, &shape->currency);
  SkipPadding(s, &pos);
  if (!MatchDigits(s, &pos, shape)) return false;
  SkipPadding(s, &pos);
  // A currency is looked for behind the digits only if none stood before them. The result is
  // ignored because a number without a currency is valid.
  if (!leading) MatchCurrency(s, &pos, &shape->currency);
  SkipPadding(s, &pos);
  if (shape->paren && !MatchParen(s, &pos, ')')) return false;
  // Anything left over means a shape the dialog cannot produce, so the section is refused and not
  // partly understood.
  return pos == s.length;
}

// info is written only after every check has passed. A refusal leaves the custom category and the
// defaults from SetDefaults.
bool ClassifyNumber(const Sections& sections, xls_nf_parser::inf* info) {
  if (sections.count > 2) return false;
  NumberShape positive;
  if (!MatchNumberSection(sections.part[0], false, &positive)) return false;
  NumberShape shape = positive;
  if (sections.count == 2) {
    NumberShape negative;
    if (!MatchNumberSection(sections.part[1], true, &negative)) return false;
    // The description has one set of places, thousands and currency for both sections, so sections
    // that differ in these cannot be expressed and stay custom. "0.00;[Red]0.00" passes and sets
    // red_negative.
    if (negative.places != positive.places || negative.thousands != positive.thousands ||
        negative.currency != positive.currency) {
      return false;
    }
    shape.red = negative.red;
    shape.paren = negative.paren;
  }
  info->decimal_places = shape.places;
  info->thousands = shape.thousands;
  info->red_negative = shape.red;
  info->paren_negative = shape.paren;
  if (shape.currency >= 0) {
    info->category = xls_nf_currency;
    info->currency = shape.currency;
  } else {
    // The currency field is left at its default here, so it is meaningful only with the currency
    // category.
    info->category = xls_nf_number;
  }
  return true;
}

// The slot has kXlsNfStringUnits units and is not checked here; both callers first refuse longer
// strings.
void CopyCustom(uint16_t* slot, FormatSpan whole) {
  std::memcpy(slot, whole.text, whole.length * sizeof(uint16_t));
  slot[whole.length] = 0;
}

// A leading bracket that begins with "[$" (a currency or language tag) set aside.
FormatSpan WithoutCurrencyBracket(FormatSpan s) {
  // Turns "[$-409]h:mm" into "h:mm". Without a closing bracket the span comes back unchanged.
  if (!FormatStartsAscii(s, "[$")) return s;
  for (uint32_t i = 2; i < s.length; ++i) {
    if (s.text[i] == ']') return {s.text + i + 1, s.length - i - 1};
  }
  return s;
}

// Returns 0 for no match, which is free for that use because kind 0 means a list entry. Kinds 1
// and 2 are also accepted with an escaped space before AM/PM.
uint32_t MatchTimeKind(FormatSpan s) {
  static const struct {
    const char* text;
    uint32_t kind;
  } kTimes[] = {
      {"h:mm AM/PM", 1}, {"h:mm\\ AM/PM", 1}, {"h:mm:ss AM/PM", 2}, {"h:mm:ss\\ AM/PM", 2},
      {"[$-409]h:mm AM/PM", 3}, {"[$-409]h:mm:ss AM/PM", 4}, {"h:mm", 5}, {"h:mm:ss", 6},
      {"hh:mm:ss", 7}, {"hh:mm:ss AM/PM", 8}, {"[h]:mm", 9}, {"[h]:mm:ss", 10},
  };
  for (const auto& t : kTimes) {
    if (FormatEqualsAscii(s, t.text)) return t.kind;
  }
  return 0;
}

// kNone lets Classify try the next matcher. kTooLong ends the search with the category still
// custom, so the string is not matched as something else.
enum class DateTimeResult { kNone, kClassified, kTooLong };

// Tries the locale's list, then the fixed strings, then the general family test, from the most
// specific description to the least.
DateTimeResult ClassifyDate(FormatSpan whole, FormatSpan first, const uint16_t* format, const xls_locale* locale,
                            xls_nf_parser::inf* info) {
  if (locale != nullptr && locale->date_formats != nullptr) {
    for (uint32_t i = 0; i < locale->date_format_count; ++i) {
      // A prefix is enough, so a string with ";@" behind a list entry still matches. The first
      // matching entry in list order wins.
      if (FormatStartsWith(whole, locale->date_formats[i])) {
        info->category = xls_nf_date;
        info->date_kind = kXlsNfDateFromList;
        info->date_list_index = static_cast<int32_t>(i);
        return DateTimeResult::kClassified;
      }
    }
  }
  // Kinds 1 to 9 only: NfDateKindText returns null for the list and custom kinds, and that must
  // not reach the comparison.
  for (uint32_t kind = 1; kind < kXlsNfDateCustom; ++kind) {
    if (FormatEqualsAscii(first, NfDateKindText(kind))) {
      info->category = xls_nf_date;
      info->date_kind = kind;
      return DateTimeResult::kClassified;
    }
  }
  const int family = xls_nf_parser::format_family(format);
  if (family != xls_nf_family_date && family != xls_nf_family_date_time) return DateTimeResult::kNone;
  // A custom string from a file may be of any length; one that does not fit stays custom.
  if (whole.length >= kXlsNfStringUnits) return DateTimeResult::kTooLong;
  info->category = xls_nf_date;
  info->date_kind = kXlsNfDateCustom;
  // The whole string is kept, a second section included, so nothing of a custom date is lost.
  CopyCustom(info->custom_date, whole);
  return DateTimeResult::kClassified;
}

DateTimeResult ClassifyTime(FormatSpan whole, FormatSpan first, const uint16_t* format, const xls_locale* locale,
                            xls_nf_parser::inf* info) {
  // The tag is set aside for the list comparison, so a tagged string can match an untagged list
  // entry.
  const FormatSpan rest = WithoutCurrencyBracket(whole);
  if (locale != nullptr && locale->time_formats != nullptr) {
    for (uint32_t i = 0; i < locale->time_format_count; ++i) {
      if (FormatStartsWith(rest, locale->time_formats[i])) {
        info->category = xls_nf_time;
        info->time_kind = kXlsNfTimeFromList;
        info->time_list_index = static_cast<int32_t>(i);
        return DateTimeResult::kClassified;
      }
    }
  }
  // The tagged form is tried first because kinds 3 and 4 contain the tag: "[$-409]h:mm AM/PM"
  // gives 3, and would give 1 if the tag were removed first. Another tag, as in "[$-809]h:mm",
  // falls through to the second try and gives 5.
  uint32_t kind = MatchTimeKind(first);
  if (kind == 0) kind = MatchTimeKind(WithoutCurrencyBracket(first));
  if (kind != 0) {
    info->category = xls_nf_time;
    info->time_kind = kind;
    return DateTimeResult::kClassified;
  }
  if (xls_nf_parser::format_family(format) != xls_nf_family_time) return DateTimeResult::kNone;
  if (whole.length >= kXlsNfStringUnits) return DateTimeResult::kTooLong;
  info->category = xls_nf_time;
  info->time_kind = kXlsNfTimeCustom;
  CopyCustom(info->custom_time, whole);
  return DateTimeResult::kClassified;
}

void SetDefaults(xls_nf_parser::inf* info, const xls_locale* locale) {
  // Clears the custom strings and list indexes too, so nothing remains from an earlier format.
  std::memset(info, 0, sizeof *info);
  // Custom is the answer unless a matcher replaces it, which is why Classify may simply return
  // when nothing fits.
  info->category = xls_nf_custom;
  info->decimal_places = 2;
  if (locale != nullptr) {
    info->currency = static_cast<int32_t>(locale->default_currency);
    // The preselected kind is a list entry only if the locale has entries; otherwise it is the
    // first fixed date, and for times kind 3.
    info->date_kind = locale->date_format_count > 0 ? kXlsNfDateFromList : 1;
    info->time_kind = locale->time_format_count > 0 ? kXlsNfTimeFromList : 3;
  } else {
    info->currency = -1;
    info->date_kind = 1;
    info->time_kind = 3;
  }
}

// Runs the matchers in a fixed order and stops at the first that fits. info must already hold the
// defaults from SetDefaults, since each matcher sets only its own fields.
void Classify(const uint16_t* format, const xls_locale* locale, xls_nf_parser::inf* info) {
  const FormatSpan whole{format, FormatLength(format, kMaxFormatUnits)};
  if (FormatEqualsAscii(whole, "General")) {
    info->category = xls_nf_general;
    return;
  }
  if (whole.length == 1 && whole.text[0] == '@') {
    info->category = xls_nf_text;
    return;
  }
  const Sections sections = SplitSections(whole);
  const FormatSpan first = sections.part[0];
  uint32_t places = 0;
  if (MatchPercent(first, &places)) {
    info->category = xls_nf_percentage;
    info->decimal_places = places;
    return;
  }
  if (sections.count == 1 && MatchScientific(first, &places)) {
    info->category = xls_nf_scientific;
    info->decimal_places = places;
    return;
  }
  // Dates and times are considered only with a single section, or with a second one that is just
  // "@", as in "M/D/YYYY;@".
  const bool text_second = sections.count == 1 ||
                           (sections.count == 2 && sections.part[1].length == 1 && sections.part[1].text[0] == '@');
  if (sections.count < 3 && text_second) {
    DateTimeResult r = ClassifyDate(whole, first, format, locale, info);
    // Time is tried only if the date matcher found nothing; a date that was too long must not be
    // classified as a time.
    if (r == DateTimeResult::kNone) r = ClassifyTime(whole, first, format, locale, info);
    if (r != DateTimeResult::kNone) return;
  }
  // The result can be ignored, because a refusal leaves the custom category in place.
  ClassifyNumber(sections, info);
}

}  // namespace

// Until init is called there is no format, and get_current_number_format returns null.
xls_nf_parser::xls_nf_parser() : format_(nullptr), changed_(0) {
  std::memset(&parsed_, 0, sizeof parsed_);
  std::memset(&current_, 0, sizeof current_);
  std::memset(rebuilt_, 0, sizeof rebuilt_);
}

void xls_nf_parser::init(const uint16_t* format, const xls_locale* locale) {
  format_ = format;
  // Without this reset, a parser used again would keep returning the string rebuilt for the
  // previous format.
  changed_ = 0;
  SetDefaults(&parsed_, locale);
  if (format != nullptr) Classify(format, locale, &parsed_);
  // Both descriptions start out equal, so parsed_ can later serve as the unchanged reference.
  current_ = parsed_;
}

const uint16_t* xls_nf_parser::get_current_number_format(const uint16_t** out) const {
  // After a change the pointer leads into this object and is valid no longer than the parser;
  // before that it is the caller's own string.
  const uint16_t* current = changed_ ? rebuilt_ : format_;
  if (out != nullptr) *out = current;
  return current;
}
