// Rebuilding a format string from a changed description, and comparing descriptions.
#include <cstring>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormatText.h"
#include "cellarium-engine/format/NumberFormatKinds.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/format/NumberFormatTables.h"

namespace {

// Zero places write no point either, so the format stays "0" and not "0.". The overflow test ends
// the loop early when the count is far larger than the buffer.
void PutPlaces(FormatWriter* w, uint32_t places) {
  if (places == 0) return;
  w->Put('.');
  for (uint32_t i = 0; i < places && !w->overflow(); ++i) w->Put('0');
}

// The positive part of a number or currency format, without its "_)".
void PutPositive(FormatWriter* w, const xls_nf_parser::inf& info) {
  // Only this category looks at thousands. The currency branch below groups in every case, which
  // is why nf_infos_equal leaves thousands out when it compares currencies.
  if (info.category == xls_nf_number) {
    w->PutAscii(info.thousands ? "#,##0" : "0");
    PutPlaces(w, info.decimal_places);
    return;
  }
  int position = 0;
  const uint16_t* token = xls_currency_format(info.currency, &position);
  // An index outside the table leaves position untouched, so this second lookup supplies both the
  // dollar token and its position.
  if (token == nullptr) token = xls_currency_format(xls_currency_dollar, &position);
  // Bit 0 puts the token after the number and bit 1 puts a space between. Position 3 with two
  // places gives #,##0.00, an escaped space and the token; position 2 gives the token, an escaped
  // space and the number.
  const bool after = (position & xls_currency_after) != 0;
  const bool space = (position & 2) != 0;
  if (!after) {
    w->PutText(token);
    if (space) w->PutAscii("\\ ");
  }
  w->PutAscii("#,##0");
  PutPlaces(w, info.decimal_places);
  if (after) {
    if (space) w->PutAscii("\\ ");
    w->PutText(token);
  }
}

// Writes one or two sections. A grouped number with two places, red and in parentheses, becomes
// #,##0.00_);[Red](#,##0.00), and with red alone #,##0.00;[Red]#,##0.00. The printer adds no minus
// when it uses a second section, so there the colour or the parentheses mark the negative.
void PutNumber(FormatWriter* w, const xls_nf_parser::inf& info) {
  PutPositive(w, info);
  // "_)" prints as a space and keeps positive numbers in line with negatives that end in ")".
  if (info.paren_negative) w->PutAscii("_)");
  // Without either flag one section is enough, because the printer then writes the minus itself.
  if (!info.red_negative && !info.paren_negative) return;
  w->Put(';');
  if (info.red_negative) w->PutAscii("[Red]");
  if (info.paren_negative) w->Put('(');
  PutPositive(w, info);
  if (info.paren_negative) w->Put(')');
}

// Null stands for no list, a negative index or one past the end; PutDate and PutTime then use
// their fallback text.
const uint16_t* ListEntry(uint16_t* const* list, uint32_t count, int32_t index) {
  if (list == nullptr || index < 0 || static_cast<uint32_t>(index) >= count) return nullptr;
  return list[index];
}

// The text comes from the custom string, from the locale's list or from the fixed kinds. A null
// locale, an index outside the list and an unknown kind all end at the text of kind 4, so a date
// description does not turn into an empty format.
void PutDate(FormatWriter* w, const xls_nf_parser::inf& info, const xls_locale* locale) {
  if (info.date_kind == kXlsNfDateCustom) {
    w->PutSpan({info.custom_date, FormatLength(info.custom_date, kXlsNfStringUnits)});
  } else if (info.date_kind == kXlsNfDateFromList) {
    const uint16_t* entry = locale == nullptr ? nullptr
                                              : ListEntry(locale->date_formats, locale->date_format_count,
                                                          info.date_list_index);
    if (entry != nullptr) {
      w->PutText(entry);
    } else {
      w->PutAscii(NfDateKindText(4));
    }
  } else {
    const char* text = NfDateKindText(info.date_kind);
    w->PutAscii(text != nullptr ? text : NfDateKindText(4));
  }
  // Adds a text section after the date. The printer does not take "@" as the negative section, so
  // a negative value still meets the date section and is refused there.
  w->PutAscii(";@");
}

// Works as PutDate does, with kind 3 as the fallback.
void PutTime(FormatWriter* w, const xls_nf_parser::inf& info, const xls_locale* locale) {
  if (info.time_kind == kXlsNfTimeCustom) {
    w->PutSpan({info.custom_time, FormatLength(info.custom_time, kXlsNfStringUnits)});
  } else if (info.time_kind == kXlsNfTimeFromList) {
    const uint16_t* entry = locale == nullptr ? nullptr
                                              : ListEntry(locale->time_formats, locale->time_format_count,
                                                          info.time_list_index);
    if (entry != nullptr) {
      w->PutText(entry);
    } else {
      w->PutAscii(NfTimeKindText(3));
    }
  } else {
    const char* text = NfTimeKindText(info.time_kind);
    w->PutAscii(text != nullptr ? text : NfTimeKindText(3));
  }
  w->PutAscii(";@");
}

// Turns a description into one format string. A category without a case of its own becomes
// General.
void Rebuild(FormatWriter* w, const xls_nf_parser::inf& info, const xls_locale* locale) {
  switch (info.category) {
    case xls_nf_number:
    case xls_nf_currency:
      PutNumber(w, info);
      return;
    case xls_nf_date:
      PutDate(w, info, locale);
      return;
    case xls_nf_time:
      PutTime(w, info, locale);
      return;
    case xls_nf_percentage:
      w->Put('0');
      PutPlaces(w, info.decimal_places);
      w->Put('%');
      return;
    // Two places give 0.00E+00.
    case xls_nf_scientific:
      w->PutAscii("0.");
      for (uint32_t i = 0; i < info.decimal_places && !w->overflow(); ++i) w->Put('0');
      w->PutAscii("E+00");
      return;
    case xls_nf_text:
      w->Put('@');
      return;
    default:
      w->PutAscii("General");
      return;
  }
}

// Compares up to the terminator only, so leftover units behind it cannot make equal strings
// differ.
bool SameCustom(const uint16_t* a, const uint16_t* b) {
  const uint32_t n = FormatLength(a, kXlsNfStringUnits);
  return n == FormatLength(b, kXlsNfStringUnits) && std::memcmp(a, b, n * sizeof(uint16_t)) == 0;
}

}  // namespace

// Compares only the fields that matter to the shared category, so a leftover value in another
// field is no difference. Two null pointers are equal, and one null is not.
int nf_infos_equal(const xls_nf_parser::inf* a, const xls_nf_parser::inf* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->category != b->category) return 0;
  switch (a->category) {
    case xls_nf_number:
      return a->decimal_places == b->decimal_places && a->thousands == b->thousands &&
             a->red_negative == b->red_negative && a->paren_negative == b->paren_negative;
    case xls_nf_currency:
      return a->decimal_places == b->decimal_places && a->red_negative == b->red_negative &&
             a->paren_negative == b->paren_negative && a->currency == b->currency;
    case xls_nf_percentage:
    case xls_nf_scientific:
      return a->decimal_places == b->decimal_places;
    case xls_nf_date:
      if (a->date_kind != b->date_kind) return 0;
      // For a custom date the text decides and the list index is ignored.
      return a->date_kind == kXlsNfDateCustom ? SameCustom(a->custom_date, b->custom_date)
                                              : a->date_list_index == b->date_list_index;
    case xls_nf_time:
      if (a->time_kind != b->time_kind || a->time_list_index != b->time_list_index) return 0;
      return a->time_kind != kXlsNfTimeCustom || SameCustom(a->custom_time, b->custom_time);
    default:
      return 1;
  }
}

// Keeps current_, rebuilt_ and changed_ in step. A description equal to the current one does
// nothing, one equal to the parsed one drops the change, and any other is rebuilt.
BrmResult xls_nf_parser::make_changes(const inf* changed, const xls_locale* locale) {
  if (changed == nullptr) return generalErrNULLPointer;
  if (nf_infos_equal(changed, &current_)) return 0;
  // Back at the description that was parsed: clearing changed_ is enough, and rebuilt_ keeps its
  // old text.
  if (nf_infos_equal(changed, &parsed_)) {
    current_ = *changed;
    changed_ = 0;
    return 0;
  }
  // Built in a local buffer first. If it overflows, the method returns before any member is
  // touched and the earlier state stays whole.
  uint16_t text[kXlsNfStringUnits];
  FormatWriter writer(text, kXlsNfStringUnits);
  Rebuild(&writer, *changed, locale);
  if (writer.overflow()) return generalErrBufferTooSmall;
  current_ = *changed;
  // Copies the whole array and not just the string, so rebuilt_ must be at least as large as text.
  std::memcpy(rebuilt_, text, sizeof text);
  changed_ = 1;
  return 0;
}
