// An engine locale filled from the C library's own locale (the user's environment). Part of the
// engine's exported interface; the programs fill their locales by region and localisation file.
#pragma once

#include "cellarium-engine/calc/XlsLocale.h"
#include "platform/core/ResultCodes.h"

class CLinuxCELLocale : public xls_locale {
 public:
  CLinuxCELLocale();
  ~CLinuxCELLocale();
  CLinuxCELLocale(const CLinuxCELLocale&) = delete;
  CLinuxCELLocale& operator=(const CLinuxCELLocale&) = delete;

  // Zeroes the record and fills separators, names and words; stops at the first failure.
  BrmResult setup_locale();
  // A new UCS-2 copy (new[]) of UTF-8 text; a null text gives an empty string.
  static BrmResult set_locale_string(uint16_t** out, const char* utf8);

 private:
  BrmResult init_format_number();
  BrmResult init_time_and_date_separator();
  BrmResult init_day_and_month();
  BrmResult init_error_strings();
  BrmResult init_misc_strings();
  // The table's English names, but none that a typed name matches for the macro-sheet functions,
  // the unassigned numbers and the extension slot: formulas cannot call those by name.
  BrmResult init_func_names();
};

// The process-wide operating-system locale, made on demand; the engine's shutdown deletes it.
extern CLinuxCELLocale* g_os_locale;

// Sets the process locale from the environment, then makes (once) and fills g_os_locale and
// hands it out. generalErrMemoryError when it cannot be allocated; a record only partly filled
// for lack of memory is still handed out.
BrmResult cel_os_get_locale(xls_locale** out);
