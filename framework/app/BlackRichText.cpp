/*
 * Turns plain text into rich text that shows its markup characters literally.
 */
#include "framework/app/BlackRichText.h"

QString blackRichText(const QString& text) {
  return QStringLiteral("<font color=\"black\">") + text.toHtmlEscaped() + QStringLiteral("</font>");
}
