// Which of the engine's nine locales and which overlay file serve a process locale.
#pragma once

#include <QString>

#include <functional>

struct LocaleChoice {
  QString name;         // "de_DE"
  int engineIndex = 0;  // the argument of cel_locale_set
  QString overlayPath;  // folder + "/cel_" + name + ".xml"
};

// The locale string as setlocale gives it ("de_AT.UTF-8", "C"). The codeset and modifier are
// dropped first; a locale with an overlay file of its own keeps it; else the first supported
// locale of the same language, else "en_US". exists tells whether a file is there.
LocaleChoice chooseLocale(const QString& processLocale, const QString& overlayFolder,
                          const std::function<bool(const QString&)>& exists);

// The engine's index of a locale name; 0 for a name outside its table.
int engineLocaleIndex(const QString& name);
