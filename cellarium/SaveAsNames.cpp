/*
 * Builds file names and picks a type text from the suffix alone; files are looked for only through
 * the exists function passed in.
 */
#include "cellarium/SaveAsNames.h"

#include <QFileInfo>
#include <QtDebug>

QString firstFreeBookName(const QString& base, const QString& suffix,
                          const std::function<bool(const QString&)>& exists) {
  QString candidate;
  for (int n = 1; n <= 100; ++n) {
    candidate = QString("%1%2.%3").arg(base).arg(n).arg(suffix);
    qDebug() << candidate;
    if (!exists(candidate)) {
      break;
    }
  }
  // After a hundred taken names this is the last one tried, so the result may name an existing
  // file.
  return candidate;
}

QString withDocumentSuffix(const QString& chosen, const QString& documentSuffix) {
  if (QFileInfo(chosen).suffix() == documentSuffix) {
    return chosen;
  }
  // With "xls", "Budget" becomes "Budget.xls" and "Budget.XLS" becomes "Budget.XLS.xls".
  return chosen + "." + documentSuffix;
}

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
