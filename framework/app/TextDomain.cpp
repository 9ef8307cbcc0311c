/*
 * Connects gettext to the program's catalogues; setUpTextDomain must run before translatedText can
 * find them.
 */
#include "framework/app/TextDomain.h"

#include <libintl.h>

#include <clocale>

#include "framework/app/InstalledFolders.h"

void setUpTextDomain(const char* domain) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(domain, localeFolder().constData());
  bind_textdomain_codeset(domain, "UTF-8");
  textdomain(domain);
}

QString translatedText(const char* msgid) { return QString::fromUtf8(gettext(msgid)); }
