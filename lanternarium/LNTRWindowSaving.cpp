// The document window's side of writing a presentation back, sending it, and letting it go.
//
// A save counts as done only when the document was written: a cancelled or failed save-as leaves
// *written false, so a close, a New or Open command or a send that asked keeps the window, the
// document and its changes.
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
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"

void LNTRWindow::saveSlot() {
  bool written = false;
  doSave(&written);
}

uint32_t LNTRWindow::doSave(bool* written) {
  *written = false;
  if (file == nullptr) {
    return lntrOk;
  }
  if (file->isNewFile()) {
    return saveAs(written);
  }
  if (file->isReadOnly()) {
    // Save-as tells its own failures; a cancel saves nothing.
    return questions->readOnlySaveAs(this) == QMessageBox::AcceptRole ? saveAs(written) : lntrOk;
  }
  const uint32_t result = saveWithNotices(this, [this] { return file->saveFile(); });
  if (result != lntrOk) {
    qDebug() << "LNTRWindow::saveActionSlot() left with error code " << result;
    showErrorMessage(translatedText("Saving"), result);
    return result;
  }
  *written = true;
  return lntrOk;
}

QString LNTRWindow::saveAsProposal() const {
  if (file->isNewFile()) {
    const QString base = defaultDocumentsFolder() + "/" + translatedText("Presentation");
    return firstFreeNumberedName(base, file->suffix(), [](const QString& path) { return QFileInfo::exists(path); });
  }
  const QString temporary = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  if (file->folderPath().startsWith(temporary) || file->folderPath().startsWith(privateFolder)) {
    return defaultDocumentsFolder() + "/" + file->displayName();
  }
  return file->fileName();
}

void LNTRWindow::saveAsSlot() {
  bool written = false;
  saveAs(&written);
}

uint32_t LNTRWindow::saveAs(bool* written) {
  *written = false;
  if (file == nullptr || saveAsDialogOpen) {
    return lntrOk;
  }
  const QString name = askSaveAsName(
      this, questions.get(), [this] { return saveAsProposal(); }, file->suffix(), &saveAsDialogOpen);
  if (name.isEmpty()) {
    filenameChangedSlot(file->fileName());
    return lntrOk;
  }
  const uint32_t result = saveWithNotices(this, [this, &name] {
    return saveAsReplacing(name, [this](const QString& path) { return file->saveFileAs(path); }, lntrErrUnknown);
  });
  if (result != lntrOk) {
    showErrorMessage(translatedText("Saving"), result);
    qDebug() << "LNTRWindow::saveAsActionSlot() left with error code " << result;
    return result;
  }
  *written = true;
  DApplicationSettings::instance()->addRecentDocument(name);
  filenameChangedSlot(name);
  return lntrOk;
}

bool LNTRWindow::mayLetDocumentGo() {
  bool changed = false;
  const uint32_t result = file->isFileChanged(&changed);
  if (result != lntrOk) {
    // Whether it changed is not known: the user decides, nothing is discarded unasked.
    qDebug() << "LNTRWindow: the change check failed with " << result;
    showErrorMessage(translatedText("Close"), result);
  }
  return ::mayLetDocumentGo(this, questions.get(), result == lntrOk, changed, [this] {
    bool written = false;
    // A failed save tells its own failure; the document stays.
    return doSave(&written) == lntrOk && written;
  });
}

void LNTRWindow::runDocumentCommand(const char* name, void (IDocumentWindow::*request)()) {
  if (file == nullptr || switchingDocument) {
    return;
  }
  switchingDocument = true;
  if (mayLetDocumentGo()) {
    emit(this->*request)();
  } else {
    qDebug() << "LNTRWindow::" << name << "(): the document stays";
  }
  switchingDocument = false;
}

void LNTRWindow::OpenFileCommandSlot() {
  runDocumentCommand("OpenFileCommandSlot", &IDocumentWindow::openFileSignal);
}

void LNTRWindow::NewFileCommandSlot() { runDocumentCommand("NewFileCommandSlot", &IDocumentWindow::newFileSignal); }

void LNTRWindow::closeEvent(QCloseEvent* event) {
  // A file command asked already and handed the document over.
  if (file != nullptr && !switchingDocument && !mayLetDocumentGo()) {
    event->ignore();
    return;
  }
  CloseFileSlot();
  QWidget::closeEvent(event);
}

// A presentation is sent as the file it is saved in: a new or changed one is saved first, with the
// user's consent; a save that was cancelled or failed sends nothing.
void LNTRWindow::sendSlot() {
  if (file == nullptr) {
    return;
  }
  bool changed = false;
  uint32_t result = file->isFileChanged(&changed);
  bool send = result == lntrOk && !changed && !file->isNewFile();
  if (result == lntrOk && !send && questions->saveBeforeSending(this) == QMessageBox::Yes) {
    bool written = false;
    result = doSave(&written);
    send = result == lntrOk && written;
  }
  if (result != lntrOk) {
    qDebug() << "LNTRWindow::sendActionSlot left with error code " << result;
    showErrorMessage(translatedText("Send"), result);
    return;
  }
  if (!send) {
    return;
  }
  // A hand-over the mail program refused must not look like a mail on its way.
  const int32_t mailed = sendFileByMail(file->fileName());
  if (mailed != 0) {
    qDebug() << "LNTRWindow::sendActionSlot left with error code " << mailed;
    QMessageBox::warning(this, translatedText("Send"), translatedText("No mail program could be started."));
  }
}
