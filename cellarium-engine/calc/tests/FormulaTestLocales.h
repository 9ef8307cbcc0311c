// Locales of the formula-text tests: German function names loaded into an engine locale from a
// localisation file the test writes.
#pragma once

#include <fstream>
#include <string>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/XmlLocalizationLoader.h"
#include "testsupport/TestSupport.h"

namespace calc_test {

// SUM is SUMME, IF is WENN and a few more; every other function keeps its English name.
inline BrmResult RenameFunctions(xls_locale* locale) {
  const std::string path = officina::test::MakeTempDir() + "/cel_de_DE.xml";
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<localization component=\"cel\" locale=\"de_DE\">\n"
                         "  <string id=\"fn-sum\">SUMME</string>\n"
                         "  <string id=\"fn-if\">WENN</string>\n"
                         "  <string id=\"fn-count\">ANZAHL</string>\n"
                         "  <string id=\"fn-average\">MITTELWERT</string>\n"
                         "  <string id=\"fn-vlookup\">SVERWEIS</string>\n"
                         "  <string id=\"fn-round\">RUNDEN</string>\n"
                         "  <string id=\"fn-true\">WAHR</string>\n"
                         "  <string id=\"fn-false\">FALSCH</string>\n"
                         "</localization>\n";
  DXmlLocalizationLoader loader;
  const BrmResult rc = loader.Init(path.c_str());
  return rc != NO_ERROR ? rc : xls_init_locale_strings(locale, &loader);
}

}  // namespace calc_test
