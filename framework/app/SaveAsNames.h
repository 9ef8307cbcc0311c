// The names a document window's save-as road proposes and finally uses.
#pragma once

#include <QString>

#include <functional>

// base + n + "." + suffix for the first n from 1 to 100 that exists() denies; n = 100 when all do.
QString firstFreeNumberedName(const QString& base, const QString& suffix,
                              const std::function<bool(const QString&)>& exists);

// The chosen name with "." and the document's suffix appended when its own suffix differs
// (case-sensitive, so "XLS" differs from "xls").
QString withDocumentSuffix(const QString& chosen, const QString& documentSuffix);
