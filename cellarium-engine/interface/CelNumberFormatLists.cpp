// The number page's default lists: a format list per category and the currencies, the locale's own
// where it has them, else built in; and the entry points that hand them out.
#include <cstdlib>
#include <string>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/interface/CelNumberFormat.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

const char16_t* const kBuiltInDates[] = {u"M/D;@",     u"M/D/YY;@",   u"MM/DD/YY;@", u"M/D/YYYY",
                                         u"D/M;@",     u"D/M/YY;@",   u"DD/MM/YY;@", u"DD/MM/YYYY;@"};
const char16_t* const kBuiltInTimes[] = {u"[$-409]h:mm AM/PM;@", u"[$-409]h:mm:ss AM/PM;@", u"h:mm;@", u"h:mm:ss;@"};
constexpr uint32_t kDateCount = 8;
constexpr uint32_t kTimeCount = 4;
// The one entry of the other categories; currency's is the locale's currency token before this.
const char16_t* const kSingleEntries[kCelNumberFormatCategories] = {
    nullptr, u"General", u"0", u"0.00", nullptr, nullptr, u"0%", u"0.00E+00", u"@"};

// Position in this table is the interface's currency index, so the order must stay in step with
// cel_currency_identifier. Entries must also stay plain ASCII, because they are widened one char
// at a time when handed out.
const char* const kCurrencyDescriptions[kCelCurrencyCount] = {
    "$ English (United States)", "$ Chinese (Singapore)", "$ English (Australia)", "$ English (Canada)",
    "$ English (Caribbean)", "$ English (New Zealand)", "$", "$ French (Canada)", "$ Malay (Brunei Darussalam)",
    "$ Spanish (Argentina)", "$ Spanish (Chile)", "$ Spanish (Colombia)", "$ Spanish (Ecuador)",
    "$ Spanish (El Salvador)", "$ Spanish (Mexico)", "$ Spanish (Puerto Rico)", "GBP English (United Kingdom)",
    "GBP Welsh", "JPY Japanese", "cny Chinese", "EUR Basque", "EUR Catalan", "EUR Dutch (Belgium)",
    "EUR Dutch (Netherlands)", "EUR English (Ireland)", "EUR Euro (EUR 123)", "EUR Euro (123 EUR)", "EUR Finnish",
    "EUR French (Belgium)", "EUR French (France)", "EUR French (Luxembourg)", "EUR French (Monaco)", "EUR Galician",
    "EUR German (Austria)", "EUR German (Germany)", "EUR German (Luxembourg)", "EUR Greek", "EUR Italian (Italy)",
    "EUR Portuguese (Portugal)", "EUR Sami, Inari (Finland)", "EUR Sami, Northern (Finland)",
    "EUR Sami, Skolt (Finland)", "EUR Spanish (International Sort)", "EUR Spanish (Traditional Sort)",
    "EUR Swedish (Finland)", "CHF German (Liechtenstein)", "Ft Hungarian", "HK$ Chinese (Hong Kong)", "kr Danish",
    "kr Estonian", "kr Faeroese", "kr Norwegian (Bokmal)", "kr Norwegian (Nynorsk)", "kr Swedish",
    "kr. Icelandic", "Lm Maltese", "Ls Latvian", "Lt Lithuanian", "NT$ Chinese (Taiwan)", "P Chinese (Macau)",
    "Php English (Philippines)", "R English (South Africa)", "R Malay (Malaysia)", "R$ Portuguese (Brazil)",
    "SFr. French (Switzerland)", "SFr. German (Switzerland)", "SFr. Italian (Switzerland)", "SIT Slovenian",
    "TL Turkish", "zl Polish", "p. Russian"};

const uint16_t* Units(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// The locale's date or time list, when it has one of at least one entry.
uint32_t LocaleListLength(const xls_locale* locale, uint32_t category) {
  // Only categories 4 and 5, dates and times, can come from the locale. A null list counts as
  // empty whatever its count says, which sends callers to the built-in list.
  if (locale == nullptr) return 0;
  if (category == 4) return locale->date_formats != nullptr ? locale->date_format_count : 0;
  if (category == 5) return locale->time_formats != nullptr ? locale->time_format_count : 0;
  return 0;
}

uint32_t BuiltInLength(uint32_t category) {
  if (category == 4) return kDateCount;
  if (category == 5) return kTimeCount;
  // The range test guards the table read. Category 0 has no entry and so has length 0; dates and
  // times are null in the table too, but were answered above from their own arrays.
  return category < kCelNumberFormatCategories && kSingleEntries[category] != nullptr ? 1 : 0;
}

// The default currency's identifier: plain dollars when the locale names none.
int32_t DefaultCurrency(const xls_locale* locale) {
  const int32_t id = locale != nullptr ? int32_t(locale->default_currency) : 0;
  // Zero, negative and out-of-range identifiers all fall back to the plain dollar, so the result
  // is always above 0.
  return id <= 0 || id >= xls_currency_count ? kCelPlainDollar : id;
}

uint16_t* Duplicate(const std::u16string& text, BrmResult* rc) {
  uint16_t* copy = ucs2_dup(Units(text.c_str()));
  *rc = copy != nullptr ? NO_ERROR : generalErrMemoryError;
  return copy;
}

BrmResult CopyDescription(const uint16_t* text, uint16_t* buffer, uint16_t* capacity) {
  cel_copy_text_limited(text, ucs2_len(text), buffer, capacity);
  return NO_ERROR;
}

}  // namespace

uint32_t cel_number_format_list_length(const xls_locale* locale, uint32_t category) {
  const uint32_t own = LocaleListLength(locale, category);
  // A locale list replaces the built-in one rather than extending it: a locale with three date
  // formats gives a length of 3, not 8.
  return own > 0 ? own : BuiltInLength(category);
}

uint16_t* cel_number_format_list_entry(const xls_locale* locale, uint32_t category, uint32_t index, BrmResult* rc) {
  *rc = generalErrInvalidParameter;
  // rc starts as the refused-index code, so each early null return reports that; only Duplicate
  // changes it, to success or a failed allocation.
  if (category >= kCelNumberFormatCategories || index >= cel_number_format_list_length(locale, category)) {
    return nullptr;
  }
  if (index < LocaleListLength(locale, category)) {
    // Only dates and times have a locale length above 0, so reaching this line with a category
    // other than 4 means times.
    const uint16_t* own = (category == 4 ? locale->date_formats : locale->time_formats)[index];
    // A gap in the locale's list is refused, not filled from the built-in list. A caller that
    // wants the built-in entry asks again with a null locale, as the default-index search does.
    if (own == nullptr) return nullptr;
    return Duplicate(std::u16string(reinterpret_cast<const char16_t*>(own)), rc);
  }
  if (category == 4 || category == 5) {
    const bool dates = category == 4;
    if (index >= (dates ? kDateCount : kTimeCount)) return nullptr;
    return Duplicate(dates ? kBuiltInDates[index] : kBuiltInTimes[index], rc);
  }
  // The pointer cannot be null here: category 0 has length 0, so the check at the top has already
  // refused its every index, and dates and times have returned.
  std::u16string text = kSingleEntries[category];
  if (category == 3) {
    // The currency entry is put together on each call, because its token depends on the locale: a
    // token of "$" before "0.00" gives "$0.00".
    const uint16_t* token = xls_currency_format(DefaultCurrency(locale), nullptr);
    text.insert(0, reinterpret_cast<const char16_t*>(token));
  }
  return Duplicate(text, rc);
}

int32_t cel_currency_identifier(const xls_locale* locale, int32_t index) {
  // The cast turns a negative index into a huge one, so it cannot read before the locale's list.
  // Indexes past a short locale list go on to the built-in numbering: with ten locale entries, 3
  // is read from the list and 20 gives 20.
  if (locale != nullptr && uint32_t(index) < locale->currency_desc_count) {
    return int32_t(locale->currency_descs[index].currency);
  }
  // The built-in numbering is the index itself, except that 0 and 6 trade places: 0 gives 6 and 6
  // gives 0.
  if (index == 0) return kCelPlainDollar;
  return index == kCelPlainDollar ? 0 : index;
}

extern "C" {

cel_result cel_file_get_number_format_default_list_count(cel_file* file, int32_t category, uint32_t* count) {
  cel_call_scope call(file);
  if (file == nullptr || count == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  // The sign is tested before the cast. Category 0 is accepted and reports a count of 0.
  if (category < 0 || uint32_t(category) >= kCelNumberFormatCategories) return generalErrInvalidParameter;
  *count = cel_number_format_list_length(file->locale, uint32_t(category));
  return NO_ERROR;
}

cel_result cel_file_get_currency_default_list_count(cel_file* file, uint32_t* count) {
  cel_call_scope call(file);
  if (file == nullptr || count == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  const uint32_t own = file->locale->currency_desc_count;
  *count = own > 0 ? own : uint32_t(kCelCurrencyCount);
  return NO_ERROR;
}

cel_result cel_file_get_currency_description(cel_file* file, int32_t index, uint16_t* buffer, uint16_t* capacity) {
  cel_call_scope call(file);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (index < 0 || index >= kCelCurrencyCount) return generalErrInvalidParameter;
  if (capacity == nullptr) return generalErrNULLPointer;
  const xls_locale* locale = file->locale;
  // The fallback works entry by entry: a locale currency without a text gets the built-in
  // description at the same index, even though its identifier still comes from the locale.
  if (uint32_t(index) < locale->currency_desc_count && locale->currency_descs[index].text != nullptr) {
    return CopyDescription(locale->currency_descs[index].text, buffer, capacity);
  }
  const std::string ascii = kCurrencyDescriptions[index];
  // Each ASCII char becomes one 16-bit unit of the same value. The wide string is local, so its
  // text has to be copied into the caller's buffer before returning.
  const std::u16string wide(ascii.begin(), ascii.end());
  return CopyDescription(Units(wide.c_str()), buffer, capacity);
}

}  // extern "C"
