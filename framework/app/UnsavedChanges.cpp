/*
 * Decides from the change check and the user's answer whether a document may go.
 */
#include "framework/app/UnsavedChanges.h"

#include <QMessageBox>

#include "framework/app/WindowQuestions.h"

bool mayLetDocumentGo(QWidget* parent, WindowQuestions* questions, bool checked, bool changed,
                      const std::function<bool()>& save) {
  if (checked && !changed) return true;
  // With no one to ask, the document is kept.
  if (questions == nullptr) return false;
  switch (questions->unsavedChanges(parent)) {
    case QMessageBox::Discard:
      return true;
    case QMessageBox::Save:
      return save();
    default:
      return false;
  }
}
