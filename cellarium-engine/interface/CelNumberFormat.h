// The number-format object behind the C interface's opaque cel_number_format, and the default
// lists of the number page: formats by category and currencies, from the instance's locale where it
// has its own lists, else built in.
#pragma once

#include <cstdint>

#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/interface/CelInterface.h"

struct xls_locale;

// The parser reads the string copy, which the object owns, and rebuilds its own when a property
// changes. The locale is the engine locale of the file instance the object was made for.
struct cel_number_format {
  xls_nf_parser parser;
  uint16_t* format = nullptr;  // owned copy of the initial string, or null
  const xls_locale* locale = nullptr;
};

constexpr uint32_t kCelNumberFormatCategories = 9;
constexpr int32_t kCelCurrencyCount = 71;
constexpr int32_t kCelPlainDollar = 6;  // the currency identifier of a bare "$"

// The length of a category's default list under the locale (0 for a category above 8).
uint32_t cel_number_format_list_length(const xls_locale* locale, uint32_t category);
// Entry index of a category's default list under the locale as a new string (free()), or null
// when there is no such entry; *rc tells a refused index (0x07370004) from a failed allocation.
uint16_t* cel_number_format_list_entry(const xls_locale* locale, uint32_t category, uint32_t index, BrmResult* rc);
// The currency identifier of the interface's currency index 0 to 70.
int32_t cel_currency_identifier(const xls_locale* locale, int32_t index);
