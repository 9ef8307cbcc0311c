// Untrusted localisation files: loaded, every kind of entry looked up, and an engine locale filled
// from them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/XmlLocalizationLoader.h"

// Writes the input to a scratch file, since the loader takes a path, and ends the run early when
// that file cannot be opened or does not load. After a good load it frees the copies the lookups
// hand out, then fills a locale and releases its strings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // input.
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/cel_fuzz_" + std::to_string(getpid()) + ".xml";
  }();
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  DXmlLocalizationLoader loader;
  if (loader.Init(path.c_str()) != NO_ERROR) return 0;
  char* narrow = nullptr;
  if (loader.AllocLocalizedStringForId("true", &narrow) == NO_ERROR) free(narrow);
  uint16_t* wide = nullptr;
  if (loader.AllocLocalizedCurrencyStringForId(0, &wide) == NO_ERROR) free(wide);
  xls_locale locale{};
  xls_init_locale_formats(&locale, ofc_locale_germany);
  xls_init_locale_strings(&locale, &loader);
  xls_free_locale_strings(&locale);
  return 0;
}
