/*
 * Reads a locale's words and decimal separator, answering null or '.' where the locale is null, so
 * callers need no check of their own.
 */
#include "cellarium-engine/calc/CellValueLocale.h"

#include "cellarium-engine/calc/XlsLocale.h"

// The index check in LocaleErrorWord relies on this count.
static_assert(kLocaleErrorWordCount == xls_locale_error_count, "one word per standard error");

const unsigned short* LocaleErrorWord(const xls_locale* locale, int index) {
  if (locale == nullptr || index < 0 || index >= kLocaleErrorWordCount) {
    return nullptr;
  }
  return locale->error_words[index];
}

const unsigned short* LocaleBoolWord(const xls_locale* locale, int index) {
  if (locale == nullptr) {
    return nullptr;
  }
  return index == 0 ? locale->true_word : locale->false_word;
}

unsigned short LocaleDecimalSeparator(const xls_locale* locale) {
  if (locale == nullptr || locale->decimal_separator == 0) {
    return '.';
  }
  return locale->decimal_separator;
}
