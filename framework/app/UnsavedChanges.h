// Whether a document window may let its document go (close, or give way to another document)
// while it may hold unsaved changes: the one question every program's window asks.
#pragma once

#include <functional>

class QWidget;
class WindowQuestions;

// Unchanged: yes. Changed, or not known because the change check failed (nothing is discarded
// unasked): the unsaved-changes question; Discard lets go, Save lets go only when save() answers
// that the document was written (it tells its own failures and cancels), Cancel keeps it.
bool mayLetDocumentGo(QWidget* parent, WindowQuestions* questions, bool checked, bool changed,
                      const std::function<bool()>& save);
