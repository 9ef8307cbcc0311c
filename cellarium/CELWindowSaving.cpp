// The document window's side of writing a workbook back, sending it by mail and closing it.
//
// Unlike a plain reading of the save road, a save counts as done only when the workbook was
// written: a cancelled or failed save-as reports RejectRole, so close, new, open and send keep the
// changes; and a close whose change query or save fails keeps the window open.
#include <QCloseEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include "cellarium/CELPropertiesDialog.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/SaveAsNames.h"
#include "framework/app/SaveRoads.h"
#include "framework/app/TextDomain.h"
#include "framework/app/UnsavedChanges.h"
#include "framework/app/WindowQuestions.h"

uint32_t CELWindow::saveWithNotices(const std::function<uint32_t()>& save) { return ::saveWithNotices(this, save); }

void CELWindow::saveActionSlot() { doSave(nullptr); }

uint32_t CELWindow::doSave(QMessageBox::ButtonRole* role) {
  if (file == nullptr) {
    if (role != nullptr) *role = QMessageBox::AcceptRole;
    return celOk;
  }
  bool locked = false;
  bool written = false;
  uint32_t result = file->isLockedByUnsupportedFeature(&locked);
  if (result == celOk && (locked || file->isWriteProtected())) {
    // Save-as shows its own failures.
    if (questions->readOnlySaveAs(this) == QMessageBox::AcceptRole) {
      return finishSave(saveAs(&written), written, role);
    }
  } else if (result == celOk && file->isNewFile()) {
    return finishSave(saveAs(&written), written, role);
  } else if (result == celOk) {
    result = saveWithNotices([this] { return file->saveFile(); });
    written = result == celOk;
  }
  if (result != celOk) {
    qDebug() << "CELWindow::saveActionSlot() left with error code " << result;
    showEngineError(result);
  }
  return finishSave(result, written, role);
}

uint32_t CELWindow::finishSave(uint32_t result, bool written, QMessageBox::ButtonRole* role) {
  if (result != celOk) {
    return result;
  }
  if (role != nullptr) {
    *role = written ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
  }
  return celOk;
}

QString CELWindow::saveAsProposal() const {
  if (file->isNewFile()) {
    QString base = defaultDocumentsFolder() + "/" + translatedText("Book");
    return firstFreeNumberedName(base, file->fileSuffix(), [](const QString& path) { return QFileInfo::exists(path); });
  }
  QString temporary = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  if (file->folderPath().startsWith(temporary) || file->folderPath().startsWith(privateFolder)) {
    return defaultDocumentsFolder() + "/" + file->displayName();
  }
  return file->fileName();
}

uint32_t CELWindow::saveAsActionSlot() {
  bool written = false;
  return saveAs(&written);
}

uint32_t CELWindow::saveAs(bool* written) {
  *written = false;
  if (file == nullptr || saveAsDialogOpen) {
    return celOk;
  }
  const QString name = askSaveAsName(
      this, questions.get(), [this] { return saveAsProposal(); }, file->fileSuffix(), &saveAsDialogOpen);
  if (name.isEmpty()) {
    return celOk;
  }
  uint32_t result = saveWithNotices([this, &name] { return saveAsReplacing(name); });
  if (result != celOk) {
    showEngineError(result);
    qDebug() << "CELWindow::saveAsActionSlot() left with error code " << result;
    return result;
  }
  *written = true;
  DApplicationSettings::instance()->addRecentDocument(name);
  return celOk;
}

uint32_t CELWindow::saveAsReplacing(const QString& name) {
  return ::saveAsReplacing(name, [this](const QString& path) { return file->saveFileAs(path); }, celErrUnknown);
}

void CELWindow::sendActionSlot() {
  if (file == nullptr) {
    return;
  }
  bool changed = false;
  uint32_t result = file->isFileChanged(&changed);
  if (result == celOk && !changed && !file->isNewFile()) {
    sendSaved();
    return;
  }
  if (result == celOk && questions->saveBeforeSending(this) == QMessageBox::Yes) {
    QMessageBox::ButtonRole role = QMessageBox::RejectRole;
    result = doSave(&role);
    if (result == celOk && role == QMessageBox::AcceptRole) {
      sendSaved();
    }
  }
  if (result != celOk) {
    showEngineError(result);
    qDebug() << "CELWindow::sendActionSlot left with error code " << result;
  }
}

void CELWindow::sendSaved() {
  // A hand-over the mail program refused must not look like a mail on its way.
  const int32_t result = sendFileByMail(file->fileName());
  if (result != 0) {
    qDebug() << "CELWindow::sendActionSlot left with error code " << result;
    QMessageBox::warning(this, translatedText("Send"), translatedText("No mail program could be started."));
  }
}

void CELWindow::CloseFileSlot() {
  if (gridView != nullptr) {
    gridView->setFrozen(false);
  }
  if (file != nullptr) {
    file->closeFile();
  }
}

bool CELWindow::mayLetWorkbookGo() {
  bool changed = false;
  const uint32_t result = file->isFileChanged(&changed);
  if (result != celOk) {
    // Whether it changed is not known: the user decides, nothing is discarded unasked.
    showEngineError(result);
  }
  return mayLetDocumentGo(this, questions.get(), result == celOk, changed, [this] {
    QMessageBox::ButtonRole role = QMessageBox::RejectRole;
    // A failed save tells its own failure; the workbook stays.
    return doSave(&role) == celOk && role == QMessageBox::AcceptRole;
  });
}

void CELWindow::closeEvent(QCloseEvent* event) {
  if (file == nullptr) {
    return;
  }
  // A file command asked already and handed the workbook over.
  if (!commandInProgress && !mayLetWorkbookGo()) {
    event->ignore();
    return;
  }
  CloseFileSlot();
  QWidget::closeEvent(event);
}

void CELWindow::filePropertiesActionSlot() {
  if (file == nullptr) return;
  CELPropertiesDialog dialog(this, this);
  const QString path = file->fileName();
  dialog.buildContents(path, CELPropertiesDialog::typeText(path), file->displayName());
  dialog.exec();
}
