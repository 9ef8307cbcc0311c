// What the value texts take from the engine locale: its words for the seven errors and for true and
// false, and its decimal separator. A null locale or a missing word means the built-in one.
#pragma once

struct xls_locale;

constexpr int kLocaleErrorWordCount = 7;

// index in the order #NULL!, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A; null when not set.
const unsigned short* LocaleErrorWord(const xls_locale* locale, int index);
// index 0 true, 1 false; null when not set.
const unsigned short* LocaleBoolWord(const xls_locale* locale, int index);
// '.' when the locale is null or sets none.
unsigned short LocaleDecimalSeparator(const xls_locale* locale);
