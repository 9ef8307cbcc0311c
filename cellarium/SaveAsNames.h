// The names the save-as road proposes and finally uses, and the type text of the properties page.
#pragma once

#include <QString>

#include <functional>

// base + n + "." + suffix for the first n from 1 to 100 that exists() denies; n = 100 when all do.
QString firstFreeBookName(const QString& base, const QString& suffix, const std::function<bool(const QString&)>& exists);

// The chosen name with "." and the document's suffix appended when its own suffix differs
// (case-sensitive, so "XLS" differs from "xls").
QString withDocumentSuffix(const QString& chosen, const QString& documentSuffix);

// "MS Excel 97-2004, X, XP Document" and the like, by the path's suffix in any case (msgid).
const char* documentTypeText(const QString& path);
