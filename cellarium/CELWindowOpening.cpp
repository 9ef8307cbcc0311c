// The document window's side of bringing a workbook in: the engine instance and bridge, opening
// (with the password question), creating a new workbook, and the open and new commands.
#include <QFile>
#include <QtDebug>

#include <new>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELLockedFileDialog.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/PrivateFolder.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/bridge/EngineText.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/dialogs/PasswordDialog.h"
#include "platform/fonts/FontFolders.h"

// The bridge has to exist before the menus and widgets are built, so a failed createEngineFile
// leaves the window without them and hands its code to the caller.
int32_t CELWindow::Init() {
  qDebug() << "CELWindow::Init() entered";
  setWindowTitle(translatedText("Cellarium"));
  setBusyIndicator(true);
  QString why;
  uint32_t result = createEngineFile(&why);
  if (result != celOk) {
    qDebug() << "CELWindow::Init() left with error code " << result;
    // The window goes once this returns: the message must not go with it.
    QMaemo5InformationBox::information(nullptr, blackRichText(why + QString::asprintf(" (0x%08X)", result)),
                                       QMaemo5InformationBox::NoTimeout);
    return static_cast<int32_t>(result);
  }
  createMenus();
  createWidgets();
  return 0;
}

// Writes *why ahead of each step, so that after a failure it holds the words for the step that
// failed. The folder comes first because both the engine instance and the exchange files are made
// with it.
uint32_t CELWindow::createEngineFile(QString* why) {
  // Working files go in a folder of this user's that no one else can enter, not in /var/tmp itself.
  *why = translatedText("The working folder %1 cannot be made.").arg(workingFolderBase());
  int32_t folderResult = privateWorkingFolder(workingFolderBase(), "Cellarium", &privateFolder);
  if (folderResult != 0) {
    return static_cast<uint32_t>(folderResult);
  }
  *why = translatedText("The spreadsheet engine cannot be started.");
  cel_file* instance = nullptr;
  QString fonts = QFile::decodeName(BrmFontFolder());
  uint32_t result = cel_get_file_instance(engineUnits(fonts), engineUnits(privateFolder), &instance);
  if (result != celOk) {
    cel_release_file_instance(&instance);
    return result;
  }
  // Deleting an earlier bridge also releases the engine instance it owns; from the next line on,
  // the new bridge owns instance.
  delete file;
  file = new (std::nothrow) DCELFile(instance);
  if (file == nullptr) {
    // Without a bridge nobody else would release the instance.
    cel_release_file_instance(&instance);
    return celErrMemory;
  }
  *why = translatedText("The spreadsheet engine cannot read its locale files in %1.").arg(overlayLocaleFolder());
  result = file->initLocale();
  if (result != celOk) {
    return result;
  }
  *why = translatedText("The working folder %1 cannot be written.").arg(privateFolder);
  for (QString* name : {&engineClipboardFile, &textClipboardFile}) {
    int32_t created = createPrivateFile(privateFolder, "CELC", QString(), name);
    if (created != 0) {
      return static_cast<uint32_t>(created);
    }
  }
  // Filled once both names are final, because the entries are made from them: number 0 goes with
  // the engine's clipboard file, number 1 with the text file.
  exchangeList[0] = cel_copy_target{0, engineUnits(engineClipboardFile)};
  exchangeList[1] = cel_copy_target{1, engineUnits(textClipboardFile)};
  return celOk;
}

// Closes the present workbook before trying the new one, so a failed open does not bring the old
// one back. The first try carries no password; only celErrPasswordWrong leads to the question.
// Without a bridge, result keeps its starting value and takes the error path.
int32_t CELWindow::OpenFileSlot(QString filename) {
  uint32_t result = celErrNullPointer;
  if (file != nullptr) {
    file->closeFile();
    result = file->openFile(filename, QString(), gridView->zoom());
  }
  if (result == celErrPasswordWrong) {
    result = askPassword(filename);
  }
  if (result == celOk) {
    documentLoaded();
    bool locked = false;
    result = file->isLockedByUnsupportedFeature(&locked);
    if (result == celOk && locked) {
      DCELLockedFileDialog notice(this);
      result = notice.buildContents(file);
      notice.exec();
    }
    if (result == celOk) {
      return 0;
    }
  }
  qDebug() << "Error in CELWindow::OpenFile. Error Code " << result;
  setBusyIndicator(false);
  // A cancelled password question is the user's own choice and shows no error, yet its code still
  // goes back to the caller.
  if (result != celErrCanceled) {
    showEngineError(result);
  }
  return static_cast<int32_t>(result);
}

// The dialog lives on this stack frame, so passwordDialog is valid only while exec runs. Each
// password is tried by really opening the file in tryPasswordSlot; when the dialog ends as
// Accepted, the workbook is already loaded.
uint32_t CELWindow::askPassword(const QString& path) {
  PasswordDialog dialog(this, path);
  passwordDialog = &dialog;
  connect(&dialog, &PasswordDialog::PasswordCheckSignal, this, &CELWindow::tryPasswordSlot);
  bool opened = dialog.exec() == QDialog::Accepted;
  passwordDialog = nullptr;
  return opened ? static_cast<uint32_t>(dialog.checkResult()) : celErrCanceled;
}

// Answers through *result, so the dialog has its code as soon as the signal returns. Success alone
// ends the dialog from here; after a wrong password or another failure it stays for a further try.
void CELWindow::tryPasswordSlot(const QString& password, int32_t* result) {
  uint32_t code = file->openFile(passwordDialog->filePath(), password, gridView->zoom());
  *result = static_cast<int32_t>(code);
  if (code == celOk) {
    // 1 is QDialog::Accepted, the value askPassword compares with.
    passwordDialog->done(1);
  } else if (code == celErrPasswordWrong) {
    passwordDialog->refusePassword();
  } else {
    showEngineError(code);
  }
}

int32_t CELWindow::NewFileSlot() {
  bool xlsx = DApplicationSettings::instance()->commonInt("NewFileType") == 1;
  if (file == nullptr) {
    return 0;
  }
  qDebug() << "CELWindow: Creating new file.";
  // The engine creates the workbook itself and refuses a path that exists: the private name is
  // reserved, then handed over empty.
  QString path;
  uint32_t result = static_cast<uint32_t>(createPrivateFile(privateFolder, "CEL", xlsx ? ".xlsx" : ".xls", &path));
  if (result == celOk) {
    QFile::remove(path);
    // The format number has to agree with the suffix chosen above: 1 with .xlsx, 0 with .xls.
    result = file->createFile(path, xlsx ? 1 : 0, gridView->zoom());
  }
  if (result != celOk) {
    setBusyIndicator(false);
    showEngineError(result);
    return static_cast<int32_t>(result);
  }
  documentLoaded();
  return 0;
}

void CELWindow::OpenFileCommandSlot() { runDocumentCommand("OpenFileCommandSlot", &CELWindow::openFileSignal); }

void CELWindow::NewFileCommandSlot() { runDocumentCommand("NewFileCommandSlot", &CELWindow::newFileSignal); }

// Commands arriving while one is still asking or being carried out are dropped. The null check has
// to come first, since mayLetWorkbookGo uses file unchecked.
void CELWindow::runDocumentCommand(const char* name, void (CELWindow::*request)()) {
  if (file == nullptr || commandInProgress) {
    return;
  }
  commandInProgress = true;
  if (mayLetWorkbookGo()) {
    // commandInProgress is still set during the emission, so a close that the request causes does
    // not ask about the changes a second time.
    emit(this->*request)();
  } else {
    qDebug() << "CELWindow::" << name << "(): the workbook stays";
  }
  commandInProgress = false;
}
