/*
 * Looks an icon up in the current theme, with a PNG file as fallback.
 */
#include "framework/app/ThemeIcon.h"

#include "framework/app/InstalledFolders.h"

QIcon themeIcon(const char* name) {
  QString fileName = QString::fromUtf8(name) + QStringLiteral(".png");
  return QIcon::fromTheme(QString::fromUtf8(name), QIcon(iconFolder() + "/" + fileName));
}
