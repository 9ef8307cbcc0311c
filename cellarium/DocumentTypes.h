// The type text of a workbook's properties page.
#pragma once

#include <QString>

// "MS Excel 97-2004, X, XP Document" and the like, by the path's suffix in any case (msgid).
const char* documentTypeText(const QString& path);
