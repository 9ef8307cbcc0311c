/*
 * Chooses a fixed description from the lowercased text after the path's last dot; the file itself
 * is not opened.
 */
#include "cellarium/DocumentTypes.h"

#include <QFileInfo>

const char* documentTypeText(const QString& path) {
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "xls") {
    return "MS Excel 97-2004, X, XP Document";
  }
  if (suffix == "xlsx" || suffix == "xlsm") {
    return "MS Excel 2007-2008 Document";
  }
  return "Unknown Document";
}
