#include "lettrino/LTNWindow.h"

#include <QCloseEvent>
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
#include "lettrino/LtnResults.h"
#include "platform/fonts/FontFolders.h"

namespace {

// Tiles of the document view.
constexpr int kTileWidth = 800;
constexpr int kTileHeight = 320;
// The layout's resolution at the start zoom (100).
constexpr uint32_t kLayoutDpi = 144;

}  // namespace

LTNWindow::LTNWindow(QWidget* parent) : IDocumentWindow(parent), questions(new WindowQuestions) {
  grabZoomKeys(this, 1);
}

LTNWindow::~LTNWindow() {
  qDebug() << "LTNWindow::~LTNWindow()";
  CloseFileSlot();
  // The view's renderer thread stops before the tiles' prototype and the bridge go.
  delete view;
  view = nullptr;
  prototypeTile.reset();
  file.reset();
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
  file->setPagination(&mainText);
  return ltnOk;
}

void LTNWindow::buildViews() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setAlignment(Qt::AlignTop);
  layout->setContentsMargins(0, 0, 0, 0);
  prototypeTile = std::make_unique<DLTNTile>(0, 0, LTN_VIEW_MODE_MAIN);
  view = new DLTNScrollViewPane(central, LTN_VIEW_MODE_MAIN);
  layout->addWidget(view);
  setCentralWidget(central);
  // The framework shows the window before building it and opens the document at once: shown now,
  // the view takes its size at once, and the layout width is measured from it. That is done
  // before the view's renderer thread starts.
  if (isVisible()) {
    central->show();
  }
  view->Init(file.get(), prototypeTile.get(), kTileWidth, kTileHeight);
  connect(file.get(), &DLTNFile::filenameChangedSignal, this, &LTNWindow::filenameChangedSlot);
  connect(file.get(), &DLTNFile::scrollTo, view, &DScrollViewPane::scrollTo);
  connect(view, &DScrollViewPane::openFileSignal, this, &IDocumentWindow::openFileSignal);
  connect(view, &DScrollViewPane::newFileSignal, this, &IDocumentWindow::newFileSignal);
  view->setFocus();
}

// Measured from the view's own geometry, which its layout sets at once, rather than from its
// viewport, which follows only once the view has been shown: the framework opens the document
// before that. The vertical scroll bar's room is kept whether or not the bar shows.
int32_t LTNWindow::contentWidth() const {
  if (view == nullptr) {
    return 0;
  }
  return view->contentsRect().width() - view->verticalScrollBar()->sizeHint().width();
}

int32_t LTNWindow::visibleHeight() const {
  if (view == nullptr) {
    return 0;
  }
  return view->contentsRect().height() + 2;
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
  if (result == ltnOk) {
    result = paginate();
    if (result != ltnOk) {
      CloseFileSlot();
    }
  }
  if (result == ltnOk) {
    return ltnOk;
  }
  qDebug().noquote() << QString("Error in LTNWindow::%1. Error Code %2").arg(QLatin1String(road)).arg(result);
  if (result != ltnErrCanceled) {
    showErrorMessage(result);
  }
  return result;
}

uint32_t LTNWindow::paginate() {
  if (view == nullptr) {
    return ltnErrNullPointer;
  }
  int32_t height = 0;
  uint32_t result = layOutMainText(&height);
  if (result != ltnOk) {
    return result;
  }
  // The view is reached with the bridge given back: its renderer takes the tile cache first and
  // the bridge inside it.
  view->setFrozen(true);
  view->heightChangeSlot(height);
  view->resizeContents();
  setWindowTitle(file->displayName());
  return ltnOk;
}

uint32_t LTNWindow::layOutMainText(int32_t* height) {
  EngineCheckout checkout(file.get());
  ltn_file* engine = checkout.engine();
  if (engine == nullptr) {
    return ltnErrNullPointer;
  }
  mainText = ViewModePagination{};
  mainText.width = contentWidth();
  mainText.height = visibleHeight();
  mainText.textWidth = mainText.width;
  ltn_pagination_settings settings{0, mainText.width, mainText.viewMask, mainText.height, mainText.textWidth,
                                   mainText.margin, kLayoutDpi, 0};
  uint32_t result = engineCall(ltn_file_initialize_word_wrap_pagination, engine, &settings, -1, &mainText.handle);
  qDebug() << "Start word wrap pagination " << mainText.viewMask << mainText.width << mainText.height
           << mainText.textWidth << mainText.margin << "with err: " << result;
  // The main text is laid out chunk by chunk until the engine says it is complete.
  uint32_t progress = 0;
  while (result == ltnOk && progress < 100) {
    result = engineCall(ltn_pagination_process_chunk, mainText.handle, &progress);
  }
  if (result == ltnPaginationComplete) {
    result = ltnOk;
  }
  if (result == ltnOk) {
    result = engineCall(ltn_pagination_get_view_height, mainText.handle, LTN_VIEW_MODE_MAIN, height);
  }
  if (result != ltnOk) {
    return result;
  }
  mainText.height = *height;
  file->setPagination(&mainText);
  file->setPaginationState(2);
  return ltnOk;
}

void LTNWindow::releasePagination() {
  if (file == nullptr || mainText.handle == nullptr) {
    return;
  }
  EngineCheckout checkout(file.get());
  file->setPaginationState(0);
  engineCall(ltn_release_pagination, &mainText.handle);
}

void LTNWindow::CloseFileSlot() {
  if (view != nullptr) {
    view->setFrozen(false);
  }
  if (file == nullptr) {
    return;
  }
  releasePagination();
  qDebug() << "Closing file";
  file->Close();
}

void LTNWindow::filenameChangedSlot(QString) { setWindowTitle(file->displayName()); }

void LTNWindow::closeEvent(QCloseEvent* event) {
  if (file == nullptr) {
    QWidget::closeEvent(event);
    return;
  }
  bool changed = false;
  uint32_t result = file->isFileChanged(&changed);
  bool close = true;
  if (result == ltnOk && changed) {
    QMessageBox::StandardButton answer = questions->unsavedChanges(this);
    if (answer == QMessageBox::Save) {
      result = file->saveFile();
      close = result == ltnOk;
    } else {
      close = answer == QMessageBox::Discard;
    }
  }
  if (result != ltnOk) {
    showErrorMessage(result);
  }
  if (!close) {
    event->ignore();
    return;
  }
  CloseFileSlot();
  QWidget::closeEvent(event);
}
