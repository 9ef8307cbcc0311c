// Recognising a typed date, time or date and time ("12/25/2010", "10:30 PM", "25/12 8:15:02.5")
// by the locale's separators and date order.
#pragma once

#include <cstdint>

struct xls_locale;

// Which format a recognised text suggests.
enum xls_typed_datetime_kind : uint32_t {
  xls_typed_date = 0,
  xls_typed_time = 1,
  xls_typed_time_seconds = 2,
  xls_typed_time_ampm = 3,
  xls_typed_time_ampm_seconds = 4,
  xls_typed_date_time = 5,
};

// text is terminated. true with the serial value (in the 1904 system when is_1904) and the kind;
// false when the text is no valid date or time. Two-number dates fall in the clock's current year.
bool xls_read_typed_datetime(const uint16_t* text, const xls_locale* locale, bool is_1904, double* value,
                             uint32_t* kind);

// The format a kind suggests under the locale's date order.
const uint16_t* xls_typed_datetime_format(uint32_t kind, const xls_locale* locale);

// Years since 1900 of a typed year: below 30 first gets 2000 added, 1900 or more has 1900 taken off
// (so 30-99 mean 1930-1999).
int number_to_year(int* year);
