// The steps a document window's save roads share, whatever its engine: the "Saving" and "Saved"
// notices around a save, and a save-as over a file the user agreed to replace.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Shows "Saving" for the save's duration, then "Saved" (each for 3 s); save's code, 0 success.
uint32_t saveWithNotices(QWidget* parent, const std::function<uint32_t()>& save);

// Saves under name through saveAs. The engines write only new files: an existing file steps aside
// (a hidden name beside it) until the document is safely written, and comes back when it is not.
// renameFailure is the code when the existing file cannot step aside.
uint32_t saveAsReplacing(const QString& name, const std::function<uint32_t(const QString&)>& saveAs,
                         uint32_t renameFailure);
