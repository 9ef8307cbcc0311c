/*
 * Turns the process locale into the values of a LocaleChoice. The codeset is cut off first, then
 * the overlay path of the remaining name is tried through exists, and on a miss a fallback of the
 * same language replaces both name and path. The engine index is looked up last, so that it
 * belongs to the name finally chosen.
 */
#include "cellarium/LocaleChoice.h"

#include <QtDebug>

namespace {

// The order in which a language finds its fallback.
const char* const kSupportedLocales[] = {"en_US", "en_GB", "es_ES", "it_IT", "fr_FR",
                                         "fi_FI", "pt_BR", "ru_RU", "de_DE"};

struct EngineLocale {
  const char* name;
  int index;
};

const EngineLocale kEngineLocales[] = {{"en_US", 0}, {"en_GB", 1}, {"es_ES", 2}, {"de_DE", 3}, {"fr_FR", 4},
                                       {"it_IT", 5}, {"pt_BR", 6}, {"fi_FI", 7}, {"ru_RU", 8}};

QString overlayPath(const QString& folder, const QString& name) {
  return QString("%1/cel_%2.xml").arg(folder, name);
}

// "en_GB.UTF-8@euro" is the locale en_GB.
QString withoutCodeset(const QString& locale) {
  int end = locale.size();
  for (QChar stop : {QChar('.'), QChar('@')}) {
    int at = locale.indexOf(stop);
    // The earliest mark wins: in "en_GB.UTF-8@euro" the dot at 5 sets end, and the @ at 11 no
    // longer lowers it.
    if (at >= 0 && at < end) {
      end = at;
    }
  }
  return locale.left(end);
}

// Compares the first two letters only: "de_AT" finds "de_DE", "en_AU" finds "en_US" because it
// stands before "en_GB", and "C" matches no entry.
QString fallbackFor(const QString& locale) {
  QString language = locale.left(2);
  for (const char* candidate : kSupportedLocales) {
    if (QString::fromLatin1(candidate).startsWith(language)) {
      return QString::fromLatin1(candidate);
    }
  }
  return QStringLiteral("en_US");
}

}  // namespace

int engineLocaleIndex(const QString& name) {
  for (const EngineLocale& entry : kEngineLocales) {
    if (name == QLatin1String(entry.name)) {
      return entry.index;
    }
  }
  return 0;
}

LocaleChoice chooseLocale(const QString& processLocale, const QString& overlayFolder,
                          const std::function<bool(const QString&)>& exists) {
  LocaleChoice choice;
  choice.name = withoutCodeset(processLocale);
  choice.overlayPath = overlayPath(overlayFolder, choice.name);
  // An empty name goes to the fallback without asking exists; the fallback's own overlay is not
  // looked for.
  if (choice.name.isEmpty() || !exists(choice.overlayPath)) {
    QString fallback = fallbackFor(choice.name);
    qDebug() << "DCELFile::initLocale() : Unknown locale " << processLocale << ". Falling back to " << fallback;
    choice.name = fallback;
    choice.overlayPath = overlayPath(overlayFolder, fallback);
  }
  choice.engineIndex = engineLocaleIndex(choice.name);
  return choice;
}
