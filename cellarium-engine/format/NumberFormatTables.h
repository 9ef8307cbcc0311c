// The fixed vocabulary of number-format strings: the built-in formats by the index an XF record
// names, the named format strings the dialogs and the formula bar use, and the currency table.
#pragma once

#include <cstdint>

struct xls_locale;

constexpr int32_t kXlsDefaultFormatCount = 50;

enum xls_currency : int32_t {
  xls_currency_dollar = 0,
  xls_currency_count = 71,
};

// Symbol position of a currency row: bit 0 after the number, bit 1 with one space between.
enum xls_currency_position : int32_t {
  xls_currency_before = 0,
  xls_currency_after = 1,
  xls_currency_before_space = 2,
  xls_currency_after_space = 3,
};

extern const uint16_t* const xls_bfmt_general_str;
extern const uint16_t* const xls_bfmt_decimal_str;
extern const uint16_t* const xls_bfmt_decimal_with_decimal_str;
extern const uint16_t* const xls_bfmt_percent_str;
extern const uint16_t* const xls_bfmt_percent_with_decimal_str;
extern const uint16_t* const xls_bfmt_scientific_str;
extern const uint16_t* const xls_bfmt_date_str;
extern const uint16_t* const xls_bfmt_time_am_pm_str;
extern const uint16_t* const xls_bfmt_time_am_pm_sec_str;
extern const uint16_t* const xls_bfmt_time_str;
extern const uint16_t* const xls_bfmt_time_sec_str;
extern const uint16_t* const xls_bfmt_date_time_str;
extern const uint16_t* const xls_bfmt_text_str;
extern const uint16_t* const xls_bfmt_time_am_pm_us_str;
extern const uint16_t* const xls_bfmt_time_am_pm_sec_us_str;
extern const uint16_t* const xls_fmt_D_M_YYYY_str;
extern const uint16_t* const xls_fmt_YYYY_M_D_str;
extern const uint16_t* const xls_fmt_D_M_YYYY_H_MM_str;
extern const uint16_t* const xls_fmt_YYYY_M_D_H_MM_str;
extern const uint16_t* const xls_fmt_M_D_YYYY_H_MM_str;
extern const uint16_t* const xls_fmt_M_D_YYYY_H_MM_SS_AM_PM_str;
extern const uint16_t* const xls_fmt_M_D_YYYY_H_MM_SS_str;
extern const uint16_t* const xls_fmt_D_M_YYYY_H_MM_SS_AM_PM_str;
extern const uint16_t* const xls_fmt_D_M_YYYY_H_MM_SS_str;
extern const uint16_t* const xls_fmt_YYYY_M_D_H_MM_SS_AM_PM_str;
extern const uint16_t* const xls_fmt_YYYY_M_D_H_MM_SS_str;

// The built-in format of an index 0 to 49, or null for an index outside the table or without an
// entry. With a locale, 14 to 17, 20 and 21 come from its format block and 22 follows its date order.
const uint16_t* xls_default_format_by_index(int index, const xls_locale* locale);

// The row's token and its position (xls_currency_position); null, and position untouched, for an
// index outside the table.
const uint16_t* xls_currency_format(int32_t currency, int* position);
