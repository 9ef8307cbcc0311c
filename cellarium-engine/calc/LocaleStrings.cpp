// Filling an engine locale's words and lists from a spreadsheet localisation file. Locale strings
// are new[] blocks (xls_free_locale_strings); the loader hands out malloc'd ones, so each is copied.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/XmlLocalizationLoader.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Indexed like day_names, Sunday first; DaysAndMonths puts "full-" or "part-" in front to form the
// id.
const char* const kDays[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const char* const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};
// Must stay in the order of error_words, since Words uses one index for both arrays.
const char* const kErrors[xls_locale_error_count] = {"err-null", "err-div0", "err-value", "err-ref",
                                                     "err-name", "err-num",  "err-na"};

// A new[] copy of a malloc'd text, which is freed.
BrmResult Adopt(uint16_t* text, uint16_t** slot) {
  // A text the file lacks is no failure: the slot keeps what it had, and the caller decides
  // whether the gap matters.
  if (text == nullptr) return NO_ERROR;
  const uint32_t n = ucs2_len(text);
  uint16_t* copy = new (std::nothrow) uint16_t[n + 1];
  if (copy != nullptr) std::memcpy(copy, text, (n + 1) * sizeof(uint16_t));
  // Freed whether or not the copy succeeded, so the caller has nothing to release after either
  // result.
  std::free(text);
  if (copy == nullptr) return generalErrMemoryError;
  *slot = copy;
  return NO_ERROR;
}

BrmResult Named(const DXmlLocalizationLoader* loader, const char* id, uint16_t** slot) {
  uint16_t* text = nullptr;
  const BrmResult rc = loader->AllocLocalizedStringForId(id, &text);
  return rc != NO_ERROR ? rc : Adopt(text, slot);
}

// Names of a series may be missing at its start but not after the first one found.
class Series {
 public:
  // gap is the result code Check returns when a text is missing after an earlier one was found.
  explicit Series(BrmResult gap) : gap_(gap) {}
  BrmResult Take(const DXmlLocalizationLoader* loader, const char* id, uint16_t** slot) {
    const BrmResult rc = Named(loader, id, slot);
    if (rc != NO_ERROR) return rc;
    // Reads the slot and not the loader's answer, so the slot must be null on entry; a missing
    // text leaves it untouched.
    return Check(*slot != nullptr);
  }
  BrmResult Check(bool found) {
    if (found) found_ = true;
    // Missing, missing, found passes; found, missing returns gap_. A series with no text at all
    // passes too.
    return !found && found_ ? gap_ : NO_ERROR;
  }

 private:
  BrmResult gap_;
  bool found_ = false;
};

BrmResult DaysAndMonths(xls_locale* locale, const DXmlLocalizationLoader* loader) {
  char id[16];
  // One series covers both forms of all days in the order of the loops. If "full-sun" and
  // "part-sun" are missing the search goes on, but once "full-mon" is found, a missing "part-mon"
  // ends it with sdmErrLocaleMissingWeekday.
  Series days(sdmErrLocaleMissingWeekday);
  for (int d = 0; d < 7; ++d) {
    for (int form = 0; form < 2; ++form) {
      std::snprintf(id, sizeof id, "%s-%s", form == 0 ? "full" : "part", kDays[d]);
      const BrmResult rc = days.Take(loader, id, &locale->day_names[d][form]);
      if (rc != NO_ERROR) return rc;
    }
  }
  Series months(sdmErrLocaleMissingMonth);
  static const char* const kForms[3] = {"full", "part", "char"};
  for (int m = 0; m < 12; ++m) {
    for (int form = 0; form < 3; ++form) {
      std::snprintf(id, sizeof id, "%s-%s", kForms[form], kMonths[m]);
      const BrmResult rc = months.Take(loader, id, &locale->month_names[m][form]);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

// "fn-" and the table's name with its letters lowered; the extension slot is "fn-extension.slot".
void FunctionId(int32_t number, char* id, size_t size) {
  // Tested before the table is consulted, so the name in that row never reaches the id.
  if (number == EXPR_FUNC_EXTENSION_NUMBER) {
    std::snprintf(id, size, "fn-extension.slot");
    return;
  }
  const expr_func_row_t* row = expr_func_row(number);
  size_t n = std::snprintf(id, size, "fn-");
  // Stops one short of size to keep room for the terminator. SUM becomes "fn-sum"; characters
  // outside ASCII become '?', and a number without a row leaves just "fn-".
  for (const unsigned short* p = row != nullptr ? row->name : nullptr; p != nullptr && *p != 0 && n + 1 < size; ++p) {
    const unsigned short c = *p;
    id[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : (c < 0x80 ? c : '?'));
  }
  id[n] = 0;
}

// Each step runs only while rc is NO_ERROR, so the first failure is the one returned. No Series is
// used here: a word the file lacks leaves its slot as it was and does not stop the others.
BrmResult Words(xls_locale* locale, const DXmlLocalizationLoader* loader) {
  BrmResult rc = Named(loader, "default_new_sheet", &locale->new_sheet_base);
  if (rc == NO_ERROR) rc = Named(loader, "default_new_chart", &locale->new_chart_base);
  static const char* const kSheets[3] = {"sheet1", "sheet2", "sheet3"};
  for (int i = 0; rc == NO_ERROR && i < 3; ++i) rc = Named(loader, kSheets[i], &locale->new_book_sheet_names[i]);
  char id[64];
  for (int32_t n = 0; rc == NO_ERROR && n < static_cast<int32_t>(kXlsLocaleFunctionNames); ++n) {
    FunctionId(n, id, sizeof id);
    rc = Named(loader, id, &locale->function_names[n]);
  }
  for (uint32_t e = 0; rc == NO_ERROR && e < xls_locale_error_count; ++e) {
    rc = Named(loader, kErrors[e], &locale->error_words[e]);
  }
  if (rc == NO_ERROR) rc = Named(loader, "true", &locale->true_word);
  if (rc == NO_ERROR) rc = Named(loader, "false", &locale->false_word);
  return rc;
}

BrmResult Currencies(xls_locale* locale, const DXmlLocalizationLoader* loader) {
  Series series(sdmErrLocaleMissingCurrency);
  for (uint32_t i = 0; i < kXlsLocaleCurrencyDescs; ++i) {
    uint16_t* text = nullptr;
    BrmResult rc = loader->AllocLocalizedCurrencyStringForId(static_cast<int>(i), &text);
    if (rc == NO_ERROR) rc = series.Check(text != nullptr);
    // Check reports a gap with text still null, and freeing null does nothing, so one branch
    // serves both failure and a currency missing at the start.
    if (rc != NO_ERROR || text == nullptr) {
      std::free(text);
      if (rc != NO_ERROR) return rc;
      continue;
    }
    // Leading gaps are closed up while the id is kept. With ids 0 to 2 missing and 3 found, entry
    // 0 holds currency 3.
    xls_currency_desc& desc = locale->currency_descs[locale->currency_desc_count];
    rc = Adopt(text, &desc.text);
    if (rc != NO_ERROR) return rc;
    desc.currency = i;
    // Counted only after Adopt succeeded, so each counted entry has its text.
    ++locale->currency_desc_count;
  }
  return NO_ERROR;
}

// Entry m of the list is the format with id m, empty when the file has none.
BrmResult FormatList(const DXmlLocalizationLoader* loader, bool dates, uint16_t*** list, uint32_t* count) {
  unsigned n = 0;
  BrmResult rc = dates ? loader->GetDateFormatCount(&n) : loader->GetTimeFormatCount(&n);
  if (rc != NO_ERROR || n == 0) return rc;
  *list = new (std::nothrow) uint16_t*[n]();
  // The pointers start out null and the count is set before the loop, so that a failure halfway
  // leaves a list xls_free_locale_strings can walk.
  if (*list == nullptr) return generalErrMemoryError;
  *count = n;
  for (unsigned m = 0; m < n; ++m) {
    uint16_t* text = nullptr;
    rc = dates ? loader->AllocLocalizedDateFormatString(static_cast<int>(m), &text)
               : loader->AllocLocalizedTimeFormatString(static_cast<int>(m), &text);
    // The empty text comes from calloc because Adopt releases its argument with free. Should
    // calloc fail, text stays null and the next line reports the lack of memory.
    if (rc == NO_ERROR && text == nullptr) text = static_cast<uint16_t*>(std::calloc(1, sizeof(uint16_t)));
    if (rc == NO_ERROR) rc = text != nullptr ? Adopt(text, &(*list)[m]) : generalErrMemoryError;
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

// Replaces the locale's strings with those of the loaded file. The component is checked before
// anything is freed, so a file that does not apply costs the locale none of its words.
BrmResult xls_init_locale_strings(xls_locale* locale, const DXmlLocalizationLoader* loader) {
  if (locale == nullptr || loader == nullptr) return generalErrNULLPointer;
  // Another component's file (or none loaded) leaves the spreadsheet's words alone.
  if (loader->GetComponent() != xls_localization_spreadsheet) return NO_ERROR;
  // The old strings go first: Adopt overwrites slots without freeing them, and Currencies appends
  // at currency_desc_count.
  xls_free_locale_strings(locale);
  BrmResult rc = DaysAndMonths(locale, loader);
  if (rc == NO_ERROR) rc = Words(locale, loader);
  if (rc == NO_ERROR) rc = Currencies(locale, loader);
  if (rc == NO_ERROR) rc = FormatList(loader, true, &locale->date_formats, &locale->date_format_count);
  if (rc == NO_ERROR) rc = FormatList(loader, false, &locale->time_formats, &locale->time_format_count);
  // On failure everything read so far is released, so the caller does not get a mixture of filled
  // and missing words.
  if (rc != NO_ERROR) xls_free_locale_strings(locale);
  return rc;
}
