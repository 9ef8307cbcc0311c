/*
 * Picks a fixed, untranslated text by the file's suffix. The caller translates it and must not
 * free it.
 */
#include "lanternarium/PropertiesKind.h"

#include <QStringList>

const char* presentationKindText(const QString& suffix) {
  const QString lower = suffix.toLower();
  if (QStringList{"ppt", "pps", "pot"}.contains(lower)) {
    return "MS PowerPoint 97-2004, X, XP Document";
  }
  if (QStringList{"pptx", "pptm", "ppsx", "potx", "ppsm"}.contains(lower)) {
    return "MS PowerPoint 2007-2008 Document";
  }
  return "Unknown Document";
}
