// Translated texts: gettext with the program's name as text domain.
#pragma once

#include <QString>

// The process locale from the environment, the domain's catalogues in localeFolder(), UTF-8
// output, and domain as the default text domain.
void setUpTextDomain(const char* domain);

// The translation of msgid in the default text domain (msgid itself when there is none).
QString translatedText(const char* msgid);
