// The questions the document window puts to its user, in one place, so that a test can answer them
// without a modal box. The window owns one; the default asks with Qt's standard boxes.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

class WindowQuestions {
 public:
  virtual ~WindowQuestions() = default;

  // "Unsaved changes": Save, Discard or Cancel (a box closed otherwise reads as Cancel).
  virtual QMessageBox::StandardButton unsavedChanges(QWidget* parent);
  // "File already exists, overwrite?": Yes or No.
  virtual QMessageBox::StandardButton overwrite(QWidget* parent, const QString& path);
  // "Save changes" before sending: Yes or No.
  virtual QMessageBox::StandardButton saveBeforeSending(QWidget* parent);
  // "Read only file": the role of the button (AcceptRole to save under a new name).
  virtual int readOnlySaveAs(QWidget* parent);
  // The save-as file chooser; "" when cancelled.
  virtual QString saveFileName(QWidget* parent, const QString& proposal);
};
