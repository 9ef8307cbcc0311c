/*
 * Builds file names for saving without touching the disk beyond what the exists callback does.
 */
#include "framework/app/SaveAsNames.h"

#include <QFileInfo>
#include <QtDebug>

QString firstFreeNumberedName(const QString& base, const QString& suffix,
                              const std::function<bool(const QString&)>& exists) {
  QString candidate;
  for (int n = 1; n <= 100; ++n) {
    candidate = QString("%1%2.%3").arg(base).arg(n).arg(suffix);
    qDebug() << candidate;
    if (!exists(candidate)) {
      break;
    }
  }
  return candidate;
}

QString withDocumentSuffix(const QString& chosen, const QString& documentSuffix) {
  // suffix() is the part after the last dot, so "report.v2" with "xls" becomes "report.v2.xls".
  if (QFileInfo(chosen).suffix() == documentSuffix) {
    return chosen;
  }
  return chosen + "." + documentSuffix;
}
