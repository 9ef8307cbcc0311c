// Locales of the formula-text tests: German function names put into an engine locale the way a
// localisation file does (released with the locale's strings).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "cellarium-engine/calc/XlsLocale.h"

namespace calc_test {

constexpr int32_t kSumFunction = 4;
constexpr int32_t kIfFunction = 1;

inline uint16_t* NewUcs2(const char* ascii) {
  const size_t n = std::strlen(ascii);
  uint16_t* out = new (std::nothrow) uint16_t[n + 1];
  if (out == nullptr) return nullptr;
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(ascii[i]);
  return out;
}

// SUM is SUMME and IF is WENN; every other function keeps its English name.
inline void RenameFunctions(xls_locale* locale) {
  locale->function_names[kSumFunction] = NewUcs2("SUMME");
  locale->function_names[kIfFunction] = NewUcs2("WENN");
}

}  // namespace calc_test
