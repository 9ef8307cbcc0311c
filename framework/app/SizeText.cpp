/*
 * Formats sizes with whole kilobytes first: 1536000 bytes give 1500, shown as "1.46MB".
 */
#include "framework/app/SizeText.h"

QString sizeText(qint64 bytes) {
  qint64 kilobytes = bytes / 1024;
  if (kilobytes > 1024) {
    return QString::number(static_cast<double>(kilobytes) / 1024.0, 'g', 3) + "MB";
  }
  return QString::number(kilobytes) + "kB";
}
