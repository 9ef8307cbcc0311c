// The steps a document window's save roads share, whatever its engine: the "Saving" and "Saved"
// notices around a save, and a save-as over a file the user agreed to replace.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class WindowQuestions;

// The save-as chooser with the proposal, until the user gives a name (the document's suffix appended
// when its own differs) that does not exist or that they agree to replace; "" when they cancel.
// *choosing is set while the chooser is open.
QString askSaveAsName(QWidget* parent, WindowQuestions* questions, const std::function<QString()>& proposal,
                      const QString& documentSuffix, bool* choosing);

// Shows "Saving" for the save's duration, then "Saved" (each for 3 s); save's code, 0 success.
uint32_t saveWithNotices(QWidget* parent, const std::function<uint32_t()>& save);

// Saves under name through saveAs. The engines write only new files: an existing file steps aside
// (a hidden name beside it) until the document is safely written, and comes back when it is not.
// renameFailure is the code when the existing file cannot step aside.
uint32_t saveAsReplacing(const QString& name, const std::function<uint32_t(const QString&)>& saveAs,
                         uint32_t renameFailure);
