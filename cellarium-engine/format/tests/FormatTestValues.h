// Values and locales for the display and formula-bar tests.
#pragma once

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/XlsLocale.h"

namespace format_test {

inline xls_value_t NumberValue(double v) {
  xls_value_t value{};
  xls_value_double(&value, v);
  return value;
}

inline xls_locale RegionLocale(ofc_locale_type_t type) {
  xls_locale locale{};
  xls_init_locale_formats(&locale, type);
  return locale;
}

}  // namespace format_test
