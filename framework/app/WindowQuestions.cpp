/*
 * Puts the windows' questions to the user in modal dialogs and returns the answer unjudged.
 * Callers such as mayLetDocumentGo and askSaveAsName decide what follows from it.
 */
#include "framework/app/WindowQuestions.h"

#include <QFileDialog>

#include "framework/app/PlatformUtilities.h"
#include "framework/app/TextDomain.h"

QMessageBox::StandardButton WindowQuestions::unsavedChanges(QWidget* parent) {
  return QMessageBox::question(parent, translatedText("Unsaved changes"),
                               translatedText("There are unsaved changes in this document."),
                               QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

// The file name is accepted but not shown. No is the default button, so a stray Enter does not
// agree to replace the file.
QMessageBox::StandardButton WindowQuestions::overwrite(QWidget* parent, const QString&) {
  return QMessageBox::question(parent, translatedText("File already exists"),
                               translatedText("File already exists, overwrite?"), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No);
}

// NoButton as default leaves the choice of default button to QMessageBox.
QMessageBox::StandardButton WindowQuestions::saveBeforeSending(QWidget* parent) {
  return QMessageBox::question(parent, translatedText("Save changes"),
                               translatedText("You need to save this file before you can send it. Would you like to "
                                              "save now?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
}

// The result is a button role such as AcceptRole, not a StandardButton like the other questions
// give.
int WindowQuestions::readOnlySaveAs(QWidget* parent) { return askSaveAsForReadOnlyFile(parent); }

// A cancelled dialog gives an empty string, which askSaveAsName takes as the end of its loop. The
// empty filter hides no files.
QString WindowQuestions::saveFileName(QWidget* parent, const QString& proposal) {
  return QFileDialog::getSaveFileName(parent, translatedText("Save as"), proposal, QString());
}
