#include "lettrino/LTNWindow.h"

#include <QFile>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtDebug>

#include <new>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/PrivateFolder.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/bridge/EngineText.h"
#include "framework/device/ZoomKeys.h"
#include "framework/dialogs/PasswordDialog.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNFindReplaceToolbar.h"
#include "lettrino/LtnResults.h"
#include "platform/fonts/FontFolders.h"

LTNWindow::LTNWindow(QWidget* parent) : IDocumentWindow(parent), questions(new WindowQuestions) {
  grabZoomKeys(this, 1);
}

LTNWindow::~LTNWindow() {
  qDebug() << "LTNWindow::~LTNWindow()";
  CloseFileSlot();
  // Posted work of the layout and the callbacks names the view and the window: dropped with them.
  // The view's renderer thread stops before the tiles' prototype and the bridge go.
  delete view;
  view = nullptr;
  prototypeTile.reset();
  file.reset();
  QFile::remove(engineClipboardPath);
  QFile::remove(textClipboardPath);
}

void LTNWindow::setQuestions(std::unique_ptr<WindowQuestions> replacement) { questions = std::move(replacement); }

int32_t LTNWindow::Init() {
  qDebug() << "LTNWindow::Init() entered";
  setWindowTitle(translatedText("Lettrino"));
  uint32_t result = createEngineFile();
  if (result != ltnOk) {
    qDebug() << "LTNWindow::Init() left with error code " << result;
    showErrorMessage(result);
    return static_cast<int32_t>(result);
  }
  createMenus();
  buildViews();
  return 0;
}

uint32_t LTNWindow::createEngineFile() {
  // Working files go in a folder of this user's that no one else can enter, not in /var/tmp itself.
  int32_t folderResult = privateWorkingFolder(workingFolderBase(), "Lettrino", &privateFolder);
  if (folderResult != 0) {
    return static_cast<uint32_t>(folderResult);
  }
  ltn_file* instance = nullptr;
  QString fonts = QFile::decodeName(BrmFontFolder());
  uint32_t result = ltn_get_file_instance(engineUnits(fonts), engineUnits(privateFolder), &instance);
  if (result != ltnOk) {
    return result;
  }
  file.reset(new (std::nothrow) DLTNFile(instance));
  if (file == nullptr) {
    ltn_release_file_instance(&instance);
    return ltnErrMemory;
  }
  return createClipboardFiles();
}

void LTNWindow::buildViews() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setAlignment(Qt::AlignTop);
  layout->setContentsMargins(0, 0, 0, 0);
  prototypeTile = std::make_unique<DLTNTile>(0, 0, LTN_VIEW_MODE_MAIN);
  view = new DLTNScrollViewPane(central, LTN_VIEW_MODE_MAIN);
  layout->addWidget(view);
  buildBars(central);
  setCentralWidget(central);
  // The framework shows the window before building it and opens the document at once: shown now,
  // the view takes its size at once, and the layout width is measured from it. That is done
  // before the view's renderer thread starts.
  if (isVisible()) {
    central->show();
  }
  view->Init(file.get(), prototypeTile.get(), DLTNTile::kWidth, DLTNTile::kHeight);
  connect(file.get(), &DLTNFile::filenameChangedSignal, this, &LTNWindow::filenameChangedSlot);
  connect(file.get(), &DLTNFile::scrollTo, view, &DScrollViewPane::scrollTo);
  // Queued: the caret the engine reported during the edit reaches the view first.
  connect(file.get(), &DLTNFile::selectionChanged, view, &DLTNScrollViewPane::selectionChangedSlot,
          Qt::QueuedConnection);
  connect(view, &DScrollViewPane::openFileSignal, this, &LTNWindow::OpenFileCommandSlot);
  connect(view, &DScrollViewPane::newFileSignal, this, &LTNWindow::NewFileCommandSlot);
  connect(view, &DScrollViewPane::saveFileSignal, this, &LTNWindow::saveActionSlot);
  view->setWindow(this);
  view->setKeyTarget(this);
  connect(view, &DLTNScrollViewPane::zoomLevelChanged, this, &LTNWindow::zoomLevelChanged);
  connect(view, &DScrollViewPane::resizedSignal, this, &LTNWindow::viewResizedSlot, Qt::QueuedConnection);
  // The layout task's reports reach the GUI thread queued; so do an edit's, which arrive with the
  // bridge held.
  connect(this, &LTNWindow::paginationProgress, this, &LTNWindow::showPaginationProgressState, Qt::QueuedConnection);
  connect(this, &LTNWindow::paginationErrorSignal, this, &LTNWindow::paginationError, Qt::QueuedConnection);
  connect(this, &LTNWindow::paginationChunkSignal, view, &DScrollViewPane::heightChangeSlot, Qt::QueuedConnection);
  connect(this, &LTNWindow::paginationCompleteSignal, view, &DScrollViewPane::heightChangeSlot,
          Qt::QueuedConnection);
  connect(this, &LTNWindow::editHeightChangeSignal, view, &DScrollViewPane::heightChangeSlot, Qt::QueuedConnection);
  connect(this, &LTNWindow::paginationFinishedSignal, this, &LTNWindow::paginationFinished, Qt::QueuedConnection);
  connect(this, &LTNWindow::areaChangedSignal, view, &DLTNScrollViewPane::invalidateRect, Qt::QueuedConnection);
  connect(this, &LTNWindow::caretShownSignal, view, &DLTNScrollViewPane::showCaret, Qt::QueuedConnection);
  connect(this, &LTNWindow::caretHiddenSignal, view, &DLTNScrollViewPane::hideCaret, Qt::QueuedConnection);
  view->setFocus();
}

// Measured from the view's own geometry, which its layout sets at once, rather than from its
// viewport, which follows only once the view has been shown: the framework opens the document
// before that. The vertical scroll bar's room is kept whether or not the bar shows.
int32_t LTNWindow::contentWidth() const {
  if (view == nullptr) {
    return 0;
  }
  return view->layoutWidth(currentZoom());
}

int32_t LTNWindow::visibleHeight() const {
  if (view == nullptr) {
    return 0;
  }
  return view->visibleHeight();
}

int32_t LTNWindow::OpenFileSlot(QString filename) {
  uint32_t result = ltnErrNullPointer;
  if (file != nullptr) {
    CloseFileSlot();
    result = file->openFile(filename, QString());
  }
  if (result == ltnErrPasswordProtected) {
    result = askPassword(filename);
  }
  return static_cast<int32_t>(documentOpened(result, "OpenFile"));
}

uint32_t LTNWindow::askPassword(const QString& path) {
  PasswordDialog dialog(this, path);
  passwordDialog = &dialog;
  connect(&dialog, &PasswordDialog::PasswordCheckSignal, this, &LTNWindow::tryPasswordSlot);
  bool opened = dialog.exec() == QDialog::Accepted;
  passwordDialog = nullptr;
  return opened ? static_cast<uint32_t>(dialog.checkResult()) : ltnErrCanceled;
}

void LTNWindow::tryPasswordSlot(const QString& password, int32_t* result) {
  uint32_t code = file->openFile(passwordDialog->filePath(), password);
  *result = static_cast<int32_t>(code);
  if (code == ltnOk) {
    passwordDialog->done(1);
  } else if (code == ltnErrPasswordProtected) {
    passwordDialog->refusePassword();
  } else {
    showErrorMessage(code);
  }
}

int32_t LTNWindow::NewFileSlot() {
  if (file == nullptr) {
    return 0;
  }
  qDebug() << "LTNWindow: Creating new file.";
  bool docx = DApplicationSettings::instance()->commonInt("NewFileType") == 1;
  // The engine creates the document itself and refuses a path that exists: the private name is
  // reserved, then handed over empty.
  QString path;
  uint32_t result = static_cast<uint32_t>(createPrivateFile(privateFolder, "LTN", docx ? ".docx" : ".doc", &path));
  if (result == ltnOk) {
    QFile::remove(path);
    CloseFileSlot();
    result = file->createFile(path, docx ? LTN_FORMAT_OOXML : LTN_FORMAT_WORD_97);
  }
  return static_cast<int32_t>(documentOpened(result, "NewFile"));
}

uint32_t LTNWindow::documentOpened(uint32_t result, const char* road) {
  if (result == ltnOk && view == nullptr) {
    CloseFileSlot();
    result = ltnErrNullPointer;
  }
  if (result == ltnOk) {
    // Shown at once: the first rows appear while the rest is laid out.
    setWindowTitle(file->displayName());
    view->heightChangeSlot(0);
    view->setFrozen(true);
    resetSlots();
    initPagination(startZoom());
    updateToolbar();
    return ltnOk;
  }
  qDebug().noquote() << QString("Error in LTNWindow::%1. Error Code %2").arg(QLatin1String(road)).arg(result);
  if (result != ltnErrCanceled) {
    showErrorMessage(result);
  }
  return result;
}

void LTNWindow::CloseFileSlot() {
  if (view != nullptr) {
    view->setFrozen(false);
  }
  if (file == nullptr) {
    return;
  }
  // A search of the find bar ends with its document.
  if (findBar != nullptr && findBar->isVisible()) {
    onCloseFindToolbar();
  }
  // The layout task uses the paginations and the bridge: it ends before they are released.
  stopPagination();
  releaseAllSlots();
  qDebug() << "Closing file";
  file->Close();
  resetSlots();
}

void LTNWindow::filenameChangedSlot(QString) { setWindowTitle(file->displayName()); }
