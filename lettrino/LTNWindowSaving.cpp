// The document window's side of writing a document back and closing it.
//
// A save counts as done only when the document was written: a cancelled or failed save-as leaves
// *written false, so a close that asked keeps its window and its changes; a close whose save fails
// keeps the window open.
#include <QCloseEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/SaveAsNames.h"
#include "framework/app/SaveRoads.h"
#include "framework/app/TextDomain.h"
#include "framework/app/UnsavedChanges.h"
#include "framework/app/WindowQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"

void LTNWindow::saveActionSlot() {
  bool written = false;
  doSave(&written);
}

uint32_t LTNWindow::doSave(bool* written) {
  *written = false;
  if (file == nullptr) {
    return ltnOk;
  }
  if (file->isNewFile()) {
    return saveAs(written);
  }
  if (file->isReadOnly()) {
    // Save-as shows its own failures; a cancel saves nothing.
    return questions->readOnlySaveAs(this) == QMessageBox::AcceptRole ? saveAs(written) : ltnOk;
  }
  uint32_t result = saveWithNotices(this, [this] { return file->saveFile(); });
  if (result != ltnOk) {
    qDebug() << "LTNWindow::saveActionSlot() left with error code " << result;
    showErrorMessage(result);
    return result;
  }
  *written = true;
  return ltnOk;
}

QString LTNWindow::saveAsProposal() const {
  if (file->isNewFile()) {
    QString base = defaultDocumentsFolder() + "/" + translatedText("Document");
    return firstFreeNumberedName(base, file->fileSuffix(), [](const QString& path) { return QFileInfo::exists(path); });
  }
  QString temporary = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  if (file->folderPath().startsWith(temporary) || file->folderPath().startsWith(privateFolder)) {
    return defaultDocumentsFolder() + "/" + file->displayName();
  }
  return file->fileName();
}

void LTNWindow::saveAsActionSlot() {
  bool written = false;
  saveAs(&written);
}

uint32_t LTNWindow::saveAs(bool* written) {
  *written = false;
  if (file == nullptr || saveAsActive) {
    return ltnOk;
  }
  const QString name = askSaveAsName(
      this, questions.get(), [this] { return saveAsProposal(); }, file->fileSuffix(), &saveAsActive);
  if (name.isEmpty()) {
    return ltnOk;
  }
  uint32_t result = saveWithNotices(this, [this, &name] {
    return saveAsReplacing(name, [this](const QString& path) { return file->saveFileAs(path); }, ltnErrUnknown);
  });
  if (result != ltnOk) {
    qDebug() << "LTNWindow::saveAsActionSlot() left with error code " << result;
    showErrorMessage(result);
    return result;
  }
  *written = true;
  DApplicationSettings::instance()->addRecentDocument(name);
  return ltnOk;
}

bool LTNWindow::mayLetDocumentGo() {
  bool changed = false;
  const uint32_t result = file->isFileChanged(&changed);
  if (result != ltnOk) {
    // Whether it changed is not known: the user decides, nothing is discarded unasked.
    qDebug() << "LTNWindow: the change check failed with " << result;
    showErrorMessage(result);
  }
  return ::mayLetDocumentGo(this, questions.get(), result == ltnOk, changed, [this] {
    bool written = false;
    // A failed save tells its own failure; the document stays.
    return doSave(&written) == ltnOk && written;
  });
}

void LTNWindow::runDocumentCommand(const char* name, void (IDocumentWindow::*request)()) {
  if (file == nullptr || fileCommandActive) {
    return;
  }
  fileCommandActive = true;
  if (mayLetDocumentGo()) {
    emit(this->*request)();
  } else {
    qDebug() << "LTNWindow::" << name << "(): the document stays";
  }
  fileCommandActive = false;
}

void LTNWindow::OpenFileCommandSlot() { runDocumentCommand("OpenFileCommandSlot", &IDocumentWindow::openFileSignal); }

void LTNWindow::NewFileCommandSlot() { runDocumentCommand("NewFileCommandSlot", &IDocumentWindow::newFileSignal); }

void LTNWindow::closeEvent(QCloseEvent* event) {
  // A file command asked already and handed the document over.
  if (file != nullptr && !fileCommandActive && !mayLetDocumentGo()) {
    event->ignore();
    return;
  }
  CloseFileSlot();
  QWidget::closeEvent(event);
}

// A document is sent as the file it is saved in: a new or changed one is saved first, with the
// user's consent; a save that was cancelled or failed sends nothing.
void LTNWindow::sendActionSlot() {
  if (file == nullptr) {
    return;
  }
  bool changed = false;
  uint32_t result = file->isFileChanged(&changed);
  bool send = result == ltnOk && !changed && !file->isNewFile();
  if (result == ltnOk && !send && questions->saveBeforeSending(this) == QMessageBox::Yes) {
    bool written = false;
    result = doSave(&written);
    send = result == ltnOk && written;
  }
  if (result != ltnOk) {
    qDebug() << "LTNWindow::sendActionSlot left with error code " << result;
    showErrorMessage(result);
    return;
  }
  if (!send) {
    return;
  }
  // A hand-over the mail program refused must not look like a mail on its way.
  const int32_t mailed = sendFileByMail(file->fileName());
  if (mailed != 0) {
    qDebug() << "LTNWindow::sendActionSlot left with error code " << mailed;
    QMessageBox::warning(this, translatedText("Send"), translatedText("No mail program could be started."));
  }
}
