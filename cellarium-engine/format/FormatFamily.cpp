// The family test: one pass that tells date letters from time letters, where 'm' is minutes after
// a time token or before ":s" and a month otherwise. Quoted text is deliberately not skipped.
#include "cellarium-engine/format/NumberFormatParser.h"

namespace {

bool IsAmPmStart(uint16_t c) { return c == 'A' || c == 'a' || c == 'P' || c == 'p'; }
bool IsTimeMark(uint16_t c) { return c == ':' || c == 'H' || c == 'h' || c == 'S' || c == 's'; }
bool IsDateMark(uint16_t c) { return c == 'D' || c == 'd' || c == 'Y' || c == 'y'; }
bool IsElapsedLetter(uint16_t c) {
  return c == 'h' || c == 'H' || c == 'm' || c == 'M' || c == 's' || c == 'S';
}

int FamilyOf(bool date, bool time) {
  if (date && time) return xls_nf_family_date_time;
  if (date) return xls_nf_family_date;
  if (time) return xls_nf_family_time;
  return xls_nf_family_none;
}

// Index after the bracket that starts at open; a backslash escapes one unit.
uint32_t SkipBracket(const uint16_t* s, uint32_t open) {
  uint32_t i = open + 1;
  while (s[i] != 0 && s[i] != ']') {
    if (s[i] == '\\' && s[i + 1] != 0) ++i;
    ++i;
  }
  return s[i] == ']' ? i + 1 : i;
}

}  // namespace

int xls_nf_parser::format_family(const uint16_t* s) {
  if (s == nullptr || s[0] == 0) return xls_nf_family_none;
  bool date = false;
  bool time = false;
  bool time_last = false;
  uint32_t i = 0;
  while (s[i] != 0) {
    const uint16_t c = s[i];
    if (c == '%') {
      return (date || time) ? FamilyOf(date, time) : xls_nf_family_percentage;
    }
    if (IsAmPmStart(c)) {
      if (s[i + 1] == 'm' || s[i + 1] == 'M') {
        time = true;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (IsTimeMark(c)) {
      time = true;
      time_last = true;
      ++i;
      continue;
    }
    if (IsDateMark(c)) {
      date = true;
      ++i;
      continue;
    }
    if (c == 'M' || c == 'm') {
      const bool minutes_ahead = s[i + 1] != 0 && s[i + 2] == ':' && (s[i + 3] == 's' || s[i + 3] == 'S');
      if (time_last || minutes_ahead) {
        time = true;
        if (s[i + 1] == 0) break;
        i += 2;
      } else {
        date = true;
        ++i;
      }
      continue;
    }
    if (c == '[') {
      const uint32_t end = SkipBracket(s, i);
      if (end == i + 3 && s[i + 2] == ']' && IsElapsedLetter(s[i + 1])) time = true;
      i = end;
      continue;
    }
    time_last = false;
    ++i;
  }
  return FamilyOf(date, time);
}
