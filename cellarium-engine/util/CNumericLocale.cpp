/*
 * Creates one shared "C" locale on first use and switches a thread to it, restoring the earlier
 * one afterwards; without it, nothing is switched.
 */
#include "cellarium-engine/util/CNumericLocale.h"

locale_t c_numeric_locale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c_locale;
}

CNumericScope::CNumericScope() : previous_(static_cast<locale_t>(0)) {
  locale_t c_locale = c_numeric_locale();
  if (c_locale != static_cast<locale_t>(0)) previous_ = uselocale(c_locale);
}

CNumericScope::~CNumericScope() {
  if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
}
