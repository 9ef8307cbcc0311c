/*
 * Fills the regional half of a locale record from constant tables and releases the half that holds
 * allocated words and lists. A locale type from 1 to 8 selects its own row and any other value the
 * United States one; the row's format strings are copied into fixed slots of the record, so that
 * half owns no memory. Neither half touches the other, so they can be set up or cleared in any
 * order. The two lookups at the end accept a null locale and supply a default where the record has
 * nothing usable.
 */
#include "cellarium-engine/calc/XlsLocale.h"

namespace {

// The rows are filled by position, and formats follows the slot order of xls_locale_format. A new
// slot needs a string in every row: a missing one would be null, and CopyFormat reads its text
// without a test.
struct RegionFormats {
  char16_t decimal;
  char16_t thousands;
  char16_t date_separator;
  char16_t time_separator;
  xls_date_order order;
  uint32_t clock_24h;
  uint32_t currency;
  const char16_t* formats[xls_locale_format_count];
};

const RegionFormats kUnitedStates = {
    u'.', u',', u'/', u':', xls_date_order_mdy, 0, 6,
    {u"m/d/yyyy", u"d\\-mmm\\-yy", u"d\\-mmm", u"mmm\\-yy", u"h:mm", u"h:mm:ss",
     u"dddd\\,\\ mmmm\\ dd\\,\\ yyyy", u"h:mm:ss\\ AM/PM"}};

// Indexed by locale type 1 to 8.
const RegionFormats kRegions[] = {
    {u'.', u',', u'/', u':', xls_date_order_dmy, 1, 16,
     {u"dd/mm/yyyy", u"dd\\-mmm\\-yy", u"dd\\-mmm", u"mmm\\-yy", u"h:mm", u"hh:mm:ss",
      u"dd\\ mmmm\\ yyyy", u"hh:mm:ss"}},
    {u',', u'.', u'/', u':', xls_date_order_dmy, 1, 42,
     {u"dd/mm/yyyy", u"dd\\-mmm\\-yy", u"dd\\-mmm", u"mmm\\-yy", u"h:mm", u"h:mm:ss",
      u"dddd\\,\\ dd\\ \"de\"\\ mmmm\\ \"de\"\\ yyyy", u"h:mm:ss"}},
    {u',', u'.', u'.', u':', xls_date_order_dmy, 1, 34,
     {u"dd/mm/yyyy", u"dd/\\ mmm\\ yy", u"dd/\\ mmm", u"mmm\\ yy", u"h:mm", u"h:mm:ss",
      u"dddd\\,\\ d/\\ mmmm\\ yyyy", u"hh:mm:ss"}},
    {u',', u' ', u'/', u':', xls_date_order_dmy, 1, 29,
     {u"dd/mm/yyyy", u"dd\\-mmm\\-yy", u"dd\\-mmm", u"mmm\\-yy", u"h:mm", u"h:mm:ss",
      u"dddd\\ d\\ mmmm\\ yyyy", u"h:mm:ss"}},
    {u',', u'.', u'/', u'.', xls_date_order_dmy, 1, 37,
     {u"dd/mm/yyyy", u"dd\\-mmm\\-yy", u"dd\\-mmm", u"mmm\\-yy", u"h:mm", u"h:mm:ss",
      u"dddd\\ d\\ mmmm\\ yyyy", u"h:mm:ss"}},
    {u',', u'.', u'/', u':', xls_date_order_dmy, 1, 63,
     {u"d/m/yyyy", u"d/mmm/yy", u"d/mmm", u"mmm/yy", u"hh:mm", u"hh:mm:ss",
      u"dddd\\,\\ d\\ \"de\"\\ mmmm\\ \"de\"\\ yyyy", u"hh:mm:ss"}},
    {u',', u' ', u'.', u':', xls_date_order_dmy, 1, 27,
     {u"d/m/yyyy", u"d/mmm/yy", u"d/mmm", u"mmm/yy", u"h:mm", u"h:mm:ss",
      u"d\\.\\ mmm\\t\\a yyyy", u"h:mm:ss"}},
    {u',', u' ', u'.', u':', xls_date_order_dmy, 1, 70,
     {u"dd/mm/yyyy", u"dd/mmm/yy", u"dd/mmm", u"mmm/yy", u"h:mm", u"h:mm:ss",
      u"dd\\ mmm\\ yyyy\\ \\\u0433\\.", u"h:mm:ss"}},
};

// Type 3 gives kRegions[2]. The upper bound comes from the table's size, so an added row is
// reachable at once, but only at the end without renumbering the others.
const RegionFormats& FormatsOf(ofc_locale_type_t type) {
  const int32_t index = static_cast<int32_t>(type);
  if (index < 1 || index > static_cast<int32_t>(sizeof kRegions / sizeof kRegions[0])) {
    return kUnitedStates;
  }
  return kRegions[index - 1];
}

// Cuts a format at 39 units and fills the rest of the slot with zeros, which supplies the
// terminator and leaves no tail of a longer earlier string.
void CopyFormat(uint16_t* slot, const char16_t* text) {
  uint32_t i = 0;
  for (; i + 1 < kXlsLocaleFormatLength && text[i] != 0; ++i) slot[i] = text[i];
  for (; i < kXlsLocaleFormatLength; ++i) slot[i] = 0;
}

// Clearing the pointer makes a second release harmless.
void FreeString(uint16_t** text) {
  delete[] *text;
  *text = nullptr;
}

// The strings go before the array that holds their pointers. A null list is never indexed,
// whatever its count says.
void FreeList(uint16_t*** list, uint32_t* count) {
  if (*list != nullptr) {
    for (uint32_t i = 0; i < *count; ++i) delete[] (*list)[i];
    delete[] *list;
  }
  *list = nullptr;
  *count = 0;
}

}  // namespace

BrmResult xls_init_locale_formats(xls_locale* locale, ofc_locale_type_t type) {
  if (locale == nullptr) return generalErrNULLPointer;
  const RegionFormats& region = FormatsOf(type);
  locale->decimal_separator = region.decimal;
  locale->thousands_separator = region.thousands;
  locale->date_separator = region.date_separator;
  locale->time_separator = region.time_separator;
  locale->date_order = region.order;
  locale->clock_24h = region.clock_24h;
  locale->default_currency = region.currency;
  for (uint32_t f = 0; f < xls_locale_format_count; ++f) {
    CopyFormat(locale->format_block[f], region.formats[f]);
  }
  return NO_ERROR;
}

// Every pointer in the record is deleted, so the record must have been zeroed before it was
// filled.
void xls_free_locale_strings(xls_locale* locale) {
  if (locale == nullptr) return;
  for (auto& day : locale->day_names) {
    for (uint16_t*& name : day) FreeString(&name);
  }
  for (auto& month : locale->month_names) {
    for (uint16_t*& name : month) FreeString(&name);
  }
  for (uint16_t*& name : locale->new_book_sheet_names) FreeString(&name);
  FreeString(&locale->new_sheet_base);
  FreeString(&locale->new_chart_base);
  for (uint16_t*& name : locale->function_names) FreeString(&name);
  for (uint16_t*& word : locale->error_words) FreeString(&word);
  FreeString(&locale->true_word);
  FreeString(&locale->false_word);
  FreeList(&locale->time_formats, &locale->time_format_count);
  FreeList(&locale->date_formats, &locale->date_format_count);
  // Walks the whole array, not just currency_desc_count entries, so unused slots must hold null.
  // The currency numbers themselves stay.
  for (xls_currency_desc& desc : locale->currency_descs) FreeString(&desc.text);
  locale->currency_desc_count = 0;
}

// A null locale gives ','. If both separators are ',' the result is '.'; if both are anything else
// it is ','.
uint16_t xls_thousand_separator(const xls_locale* locale) {
  if (locale == nullptr) return ',';
  if (locale->thousands_separator != locale->decimal_separator) return locale->thousands_separator;
  return locale->decimal_separator == ',' ? uint16_t{'.'} : uint16_t{','};
}

// An empty localised name counts as missing. The result points into the locale or into fallback
// and lives only as long as that does.
const uint16_t* xls_new_book_sheet_name(const xls_locale* locale, unsigned k, uint16_t (&fallback)[8]) {
  const uint16_t* named = locale != nullptr && k < 3 ? locale->new_book_sheet_names[k] : nullptr;
  if (named != nullptr && named[0] != 0) return named;
  const char* base = "Sheet";
  for (unsigned i = 0; i < 5; ++i) fallback[i] = static_cast<uint16_t>(base[i]);
  // The remainder keeps the number to one digit so that the name fits: k = 0 gives "Sheet1", k = 8
  // "Sheet9" and k = 9 "Sheet1" again.
  fallback[5] = static_cast<uint16_t>('1' + k % 9);
  fallback[6] = 0;
  return fallback;
}
