/*
 * Builds the engine's locale record from what the C library reports for the process. Separators
 * and day and month names come from nl_langinfo; the time and date settings, error words and sheet
 * words are fixed, and the function names are copied from the function table. cel_os_get_locale
 * sets the process locale first, then has setup_locale run the init steps in turn. Each text in
 * the record is a new[] block of its own, which the destructor releases through
 * xls_free_locale_strings.
 */
#include "cellarium-engine/calc/LinuxCelLocale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <new>

#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"

CLinuxCELLocale* g_os_locale = nullptr;

namespace {

// The first character of a C-library separator, which may take several UTF-8 bytes (a no-break
// space for thousands, say); fallback when the library gives none.
uint16_t FirstCharacter(const char* text, uint16_t fallback) {
  if (text == nullptr || *text == 0) return fallback;
  return decode_utf8_char(text);
}

const nl_item kDays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
const nl_item kAbbreviatedDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
const nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                             MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
const nl_item kAbbreviatedMonths[12] = {ABMON_1, ABMON_2, ABMON_3,  ABMON_4,  ABMON_5,  ABMON_6,
                                        ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};

}  // namespace

// Value-initialises the base record, so that setup_locale and the destructor have null pointers to
// free when nothing has been filled yet.
CLinuxCELLocale::CLinuxCELLocale() : xls_locale() {}

CLinuxCELLocale::~CLinuxCELLocale() { xls_free_locale_strings(this); }

BrmResult CLinuxCELLocale::set_locale_string(uint16_t** out, const char* utf8) {
  if (utf8 == nullptr) utf8 = "";
  // One unit per UTF-8 byte is always enough, because a character takes at least one byte: "März"
  // has 5 bytes, so 6 units are allocated and 5 used, terminator included.
  uint16_t* text = new (std::nothrow) uint16_t[strlen(utf8) + 1];
  if (text == nullptr) return generalErrMemoryError;
  utf8_to_ucs2(text, utf8);
  *out = text;
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::setup_locale() {
  // Frees before the reset; the other way round the pointers to the old strings would be lost.
  // This also lets the method run again on a filled record.
  xls_free_locale_strings(this);
  *static_cast<xls_locale*>(this) = xls_locale();
  BrmResult (CLinuxCELLocale::*const steps[])() = {
      &CLinuxCELLocale::init_format_number, &CLinuxCELLocale::init_time_and_date_separator,
      &CLinuxCELLocale::init_day_and_month, &CLinuxCELLocale::init_error_strings,
      &CLinuxCELLocale::init_misc_strings, &CLinuxCELLocale::init_func_names};
  for (auto step : steps) {
    BrmResult rc = (this->*step)();
    // Texts filled by earlier steps stay in the record, and slots not reached keep their zero from
    // the reset above.
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_format_number() {
  decimal_separator = FirstCharacter(nl_langinfo(RADIXCHAR), '.');
  // The plain "C" locale has an empty thousands separator, so FirstCharacter falls back to a comma
  // there.
  thousands_separator = FirstCharacter(nl_langinfo(THOUSEP), ',');
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_time_and_date_separator() {
  time_separator = ':';
  date_separator = '/';
  date_order = xls_date_order_mdy;
  clock_24h = 0;
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_day_and_month() {
  for (int d = 0; d < 7; ++d) {
    BrmResult rc = set_locale_string(&day_names[d][0], nl_langinfo(kDays[d]));
    if (rc == NO_ERROR) rc = set_locale_string(&day_names[d][1], nl_langinfo(kAbbreviatedDays[d]));
    if (rc != NO_ERROR) return rc;
  }
  for (int m = 0; m < 12; ++m) {
    BrmResult rc = set_locale_string(&month_names[m][0], nl_langinfo(kMonths[m]));
    if (rc == NO_ERROR) rc = set_locale_string(&month_names[m][1], nl_langinfo(kAbbreviatedMonths[m]));
    if (rc != NO_ERROR) return rc;
    uint16_t* letter = new (std::nothrow) uint16_t[2];
    if (letter == nullptr) return generalErrMemoryError;
    // The third form is the first UCS-2 unit of the full name just stored, "J" for "January". An
    // empty full name gives an empty string, since its first unit is the terminator.
    letter[0] = month_names[m][0][0];
    letter[1] = 0;
    month_names[m][2] = letter;
  }
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_error_strings() {
  static const char* const kWords[xls_locale_error_count] = {
      "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (uint32_t e = 0; e < xls_locale_error_count; ++e) {
    BrmResult rc = set_locale_string(&error_words[e], kWords[e]);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_misc_strings() {
  struct Word {
    uint16_t** slot;
    const char* text;
  } words[] = {{&new_book_sheet_names[0], "Sheet1"},
               {&new_book_sheet_names[1], "Sheet2"},
               {&new_book_sheet_names[2], "Sheet3"},
               {&new_sheet_base, "Sheet"},
               {&new_chart_base, "Chart"},
               {&true_word, "TRUE"},
               {&false_word, "FALSE"}};
  for (const Word& word : words) {
    BrmResult rc = set_locale_string(word.slot, word.text);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult cel_os_get_locale(xls_locale** out) {
  if (out == nullptr) return generalErrNULLPointer;
  // Has to come before setup_locale, because nl_langinfo answers for the locale currently set.
  setlocale(LC_ALL, "");
  // The record is filled on the first call only. Later calls set the process locale again but hand
  // out the same record with its texts unchanged.
  if (g_os_locale == nullptr) {
    g_os_locale = new (std::nothrow) CLinuxCELLocale();
    if (g_os_locale == nullptr) return generalErrMemoryError;
    g_os_locale->setup_locale();
  }
  *out = g_os_locale;
  return NO_ERROR;
}

BrmResult CLinuxCELLocale::init_func_names() {
  constexpr uint32_t kNotByName = EXPR_FUNC_MACRO_SHEET | EXPR_FUNC_UNASSIGNED | EXPR_FUNC_EXTENSION_SLOT;
  for (uint32_t n = 0; n < kXlsLocaleFunctionNames; ++n) {
    const expr_func_row_t* row = expr_func_row(static_cast<int32_t>(n));
    const bool by_name = row != nullptr && (row->flags & kNotByName) == 0;
    // Excluded rows and numbers beyond the table get length 0 and so an allocated empty string,
    // not a null slot. SUM has length 3 and takes 4 units.
    const uint32_t length = by_name ? ucs2_len(row->name) : 0;
    uint16_t* name = new (std::nothrow) uint16_t[length + 1];
    if (name == nullptr) return generalErrMemoryError;
    if (length > 0) std::memcpy(name, row->name, length * sizeof(uint16_t));
    name[length] = 0;
    function_names[n] = name;
  }
  return NO_ERROR;
}
