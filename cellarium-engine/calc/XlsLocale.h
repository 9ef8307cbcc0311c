// The locale record of a file instance: everything regional that reading, formatting, parsing and
// drawing need. Numbers are never read or printed through the C library's locale; they are
// printed with '.' and these separators are put in afterwards.
//
// Filled in two independent steps: the regional formats by locale type (xls_init_locale_formats)
// and the words and lists from a localisation file. A zero field means "not set"; a null string
// means the reader's built-in default (English names, error and boolean words).
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

// One localised name per entry of the worksheet-function table, in its order.
constexpr uint32_t kXlsLocaleFunctionNames = 380;
constexpr uint32_t kXlsLocaleCurrencyDescs = 71;
constexpr uint32_t kXlsLocaleFormatLength = 40;  // units per format-block string, terminator included

// Regions with formats of their own; every other value gives the United States settings.
enum ofc_locale_type_t : int32_t {
  ofc_locale_united_states = 0,
  ofc_locale_united_kingdom = 1,
  ofc_locale_spain = 2,
  ofc_locale_germany = 3,
  ofc_locale_france = 4,
  ofc_locale_italy = 5,
  ofc_locale_brazil = 6,
  ofc_locale_finland = 7,
  ofc_locale_russia = 8,
};

enum xls_date_order : uint32_t {
  xls_date_order_mdy = 0,
  xls_date_order_dmy = 1,
  xls_date_order_ymd = 2,
};

// Slots of the format block: the region's built-in formats 14, 15, 16, 17, 20 and 21, then the
// long date and long time that stand in for the workbook's "[$-F800]" and "[$-F400]" formats.
enum xls_locale_format : uint32_t {
  xls_locale_format_14 = 0,
  xls_locale_format_15 = 1,
  xls_locale_format_16 = 2,
  xls_locale_format_17 = 3,
  xls_locale_format_20 = 4,
  xls_locale_format_21 = 5,
  xls_locale_format_long_date = 6,
  xls_locale_format_long_time = 7,
  xls_locale_format_count = 8,
};

// Error words in the order of the spreadsheet error values.
enum xls_locale_error : uint32_t {
  xls_locale_error_null = 0,
  xls_locale_error_div0 = 1,
  xls_locale_error_value = 2,
  xls_locale_error_ref = 3,
  xls_locale_error_name = 4,
  xls_locale_error_num = 5,
  xls_locale_error_na = 6,
  xls_locale_error_count = 7,
};

struct xls_currency_desc {
  uint32_t currency;  // index into the currency table of the number formats
  uint16_t* text;
};

// Strings are UCS-2 and terminated. Those of the names, words and lists belong to the locale and
// are released with delete[] by whoever filled them (xls_free_locale_strings).
struct xls_locale {
  uint16_t decimal_separator;
  uint16_t thousands_separator;
  uint16_t* day_names[7][2];     // Sunday first: full, abbreviated
  uint16_t* month_names[12][3];  // January first: full, abbreviated, first letter
  uint16_t* new_book_sheet_names[3];
  uint16_t* new_sheet_base;
  uint16_t* new_chart_base;
  uint16_t* function_names[kXlsLocaleFunctionNames];
  uint16_t* error_words[xls_locale_error_count];
  uint16_t* true_word;
  uint16_t* false_word;
  uint16_t time_separator;
  uint16_t date_separator;
  uint32_t date_order;  // xls_date_order
  uint32_t clock_24h;   // 0: 12-hour clock with AM/PM, 1: 24-hour clock
  uint32_t time_format_count;
  uint16_t** time_formats;
  uint32_t date_format_count;
  uint16_t** date_formats;
  uint32_t default_currency;
  uint32_t currency_desc_count;
  xls_currency_desc currency_descs[kXlsLocaleCurrencyDescs];
  uint16_t format_block[xls_locale_format_count][kXlsLocaleFormatLength];
};

// Separators, date order, clock, default currency and format block of the locale type; strings
// are left alone. generalErrNULLPointer for a null locale.
BrmResult xls_init_locale_formats(xls_locale* locale, ofc_locale_type_t type);
// Frees (delete[]) every name, word and list with its strings and clears them and their counts;
// separators, order, clock, currency and format block stay. A null locale is ignored.
void xls_free_locale_strings(xls_locale* locale);
// The thousands separator, or when it equals the decimal separator the other of '.' and ','.
// Every printer of grouped digits uses this.
uint16_t xls_thousand_separator(const xls_locale* locale);
// The name of sheet k (0 to 2) of a new workbook: the locale's when it has one, else "Sheet<k+1>"
// written into fallback.
const uint16_t* xls_new_book_sheet_name(const xls_locale* locale, unsigned k, uint16_t (&fallback)[8]);
