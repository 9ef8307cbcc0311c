/*
 * Sets up the engine bridge, menus and views, loads documents into them and takes everything apart
 * in a fixed order. Opening and creating both end in documentLoaded on success and in an error
 * message on failure, except that a cancelled password question stays silent. A protected file is
 * opened from within the password dialog, which calls back into tryPasswordSlot while askPassword
 * waits. privateFolder, set along with the bridge, decides where new presentations are reserved
 * and which file the destructor may remove.
 */
#include "lanternarium/LNTRWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtDebug>

#include <new>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/PrivateFolder.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/bridge/EngineText.h"
#include "framework/device/MaemoAttributes.h"
#include "framework/device/ZoomKeys.h"
#include "framework/dialogs/PasswordDialog.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRNoteViewDialog.h"
#include "lanternarium/LntrResults.h"
#include "platform/fonts/FontFolders.h"

LNTRWindow::LNTRWindow(QWidget* parent) : IDocumentWindow(parent), questions(new WindowQuestions) {
  grabZoomKeys(this, 1);
}

LNTRWindow::~LNTRWindow() {
  qDebug() << "LNTRWindow::~LNTRWindow()";
  // Both views are told to stop before the wait below, so it is not drawn out by further renders.
  // They are null when Init did not get as far as buildViews.
  if (view != nullptr) {
    view->stopRenderingThreads();
  }
  if (noteDialog != nullptr) {
    noteDialog->stopRenderingThreads();
  }
  // Render tasks of a slide view replaced meanwhile still hold the bridge: they end first.
  QThreadPool::globalInstance()->waitForDone();
  // Deleted by hand although Qt would delete them as children: that happens in the base
  // destructor, after the file member is gone, and the views hold plain pointers to the bridge.
  delete noteDialog;
  noteDialog = nullptr;
  delete view;
  view = nullptr;
  // A new presentation never saved under a name of the user's lives only in its reserved file.
  const QString reserved = file != nullptr && file->isNewFile() ? file->fileName() : QString();
  // The name was read above because the bridge is needed for it; the file is removed only once the
  // bridge has let go of it.
  file.reset();
  // The slash keeps a sibling folder from matching: "/w/Lan" must not claim "/w/Lantern/a.ppt".
  // The test for an empty folder matters as much, since the prefix would then be "/" and match any
  // absolute path.
  if (!reserved.isEmpty() && !privateFolder.isEmpty() && reserved.startsWith(privateFolder + "/")) {
    QFile::remove(reserved);
  }
}

void LNTRWindow::setQuestions(std::unique_ptr<WindowQuestions> replacement) { questions = std::move(replacement); }

int32_t LNTRWindow::Init() {
  qDebug() << "LNTRWindow::Init() entered";
  setWindowTitle(translatedText("Lanternarium"));
  // The busy indicator until the document is loaded.
  setMaemoAttribute(this, MaemoAttribute::ShowProgressIndicator);
  // Fails only when the bridge object cannot be allocated. Without a working folder or engine
  // instance the window is still built.
  const uint32_t result = createEngineFile();
  if (result != lntrOk) {
    qDebug() << "LNTRWindow::Init() left with error code " << result;
    return static_cast<int32_t>(result);
  }
  // The order counts: buildViews checks a menu action and updates the toolbar, both without a null
  // test, and the toolbar takes the bridge pointer made above.
  createMenus();
  buildToolBar();
  buildViews();
  return 0;
}

uint32_t LNTRWindow::createEngineFile() {
  // Working files go in a folder of this user's that no one else can enter, not in /var/tmp itself.
  const int32_t folderResult = privateWorkingFolder(workingFolderBase(), "Lanternarium", &privateFolder);
  if (folderResult != 0) {
    qDebug() << "LNTRWindow: no private working folder, code " << folderResult;
  }
  lntr_file_instance instance = nullptr;
  // Without a private folder the engine is not asked at all; instance stays null and the bridge is
  // built around that.
  if (folderResult == 0) {
    const QString fonts = QFile::decodeName(BrmFontFolder());
    const uint32_t code = lntr_get_file_instance(engineUnits(fonts), engineUnits(privateFolder), &instance);
    if (code != lntrOk) {
      // The window stays usable: opening or creating then fails with the bridge's null-pointer code.
      qDebug() << "LNTRWindow: no engine instance, code " << code;
      instance = nullptr;
    }
  }
  // With nothrow a failed allocation gives null instead of an exception, so the instance, which
  // has no bridge to hold it yet, can be released here.
  file.reset(new (std::nothrow) DLNTRFile(instance));
  if (file == nullptr) {
    if (instance != nullptr) {
      lntr_release_file_instance(&instance);
    }
    return lntrErrMemory;
  }
  return lntrOk;
}

void LNTRWindow::createMenus() {
  static const char* const texts[kMenuItems] = {"Slide", "Outline", "Note", "Slide Sorter",
                                                "Properties", "About", "Help"};
  // Runs parallel to texts: entry i handles the item with text i. The first three must also stay
  // in the order of the view modes 0 to 2, because checkViewModeAction uses the mode as an index.
  void (LNTRWindow::*const handlers[kMenuItems])() = {
      &LNTRWindow::setSlideViewMode, &LNTRWindow::setOutlineViewMode, &LNTRWindow::setNoteViewMode,
      &LNTRWindow::slideSorterActionSlot,
      &LNTRWindow::filePropertiesActionSlot, &LNTRWindow::aboutActionSlot, &LNTRWindow::helpActionSlot};
  viewModeGroup = new QActionGroup(this);
  // Checking one of the three view items unchecks the other two.
  viewModeGroup->setExclusive(true);
  auto* bar = new QMenuBar();
  for (int i = 0; i < kMenuItems; ++i) {
    menuActions[i] = new QAction(translatedText(texts[i]), this);
    if (i < 3) {
      menuActions[i]->setCheckable(true);
      viewModeGroup->addAction(menuActions[i]);
    }
    connect(menuActions[i], &QAction::triggered, this, handlers[i]);
    bar->addAction(menuActions[i]);
  }
  setMenuBar(bar);
  // No view exists yet, so viewMode gives 3 and the Slide item is checked. buildViews repeats the
  // call once there is a real mode.
  checkViewModeAction();
}

void LNTRWindow::buildViews() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  view = new DLNTRScrollView(central);
  view->setAttribute(Qt::WA_InputMethodEnabled);
  view->setInputMethodHints(Qt::ImhNoAutoUppercase);
  layout->setContentsMargins(0, 0, 0, 0);
  // The bridge goes in before the mode, since a view handler takes it in its constructor.
  view->setFile(file.get());
  view->setViewMode(LNTR_VIEW_SLIDE);
  // Not added to the layout, so it takes no room from the view.
  backButton = new FullScreenBackButton(central);
  backButton->hide();
  connect(backButton, &FullScreenBackButton::clicked, this, &LNTRWindow::fullscreenSlot);
  layout->addWidget(view);
  // Needs the view, whose signals it connects, and follows it in the layout so that the find bar
  // ends up below.
  buildFindToolbar(layout);
  setCentralWidget(central);
  central->show();
  noteDialog = new LNTRNoteViewDialog(this);
  noteDialog->createView();
  connect(view, &DLNTRScrollView::openFileSignal, this, &LNTRWindow::OpenFileCommandSlot);
  connect(view, &DLNTRScrollView::newFileSignal, this, &LNTRWindow::NewFileCommandSlot);
  connect(view, &DLNTRScrollView::saveFileSignal, this, &LNTRWindow::saveSlot);
  view->setFocus();
  checkViewModeAction();
  barsFollowViewMode(LNTR_VIEW_SLIDE);
}

void LNTRWindow::checkViewModeAction() {
  const int mode = viewMode();
  // A mode outside 0 to 2 falls back to the first item. setChecked does not emit triggered, so
  // marking the item does not switch the mode again.
  menuActions[mode >= 0 && mode < 3 ? mode : 0]->setChecked(true);
}

int LNTRWindow::currentSlide() const { return view != nullptr ? view->currentSlide() : 0; }

int LNTRWindow::viewMode() const { return view != nullptr ? view->viewMode() : 3; }

void LNTRWindow::keyPressEvent(QKeyEvent* event) {
  // The zoom keys go no further, whether or not the view took them.
  if (event->key() == Qt::Key_F7 || event->key() == Qt::Key_F8) {
    event->accept();
  }
}

int32_t LNTRWindow::OpenFileSlot(QString filename) {
  // The first attempt goes without a password; only the engine's answer shows whether one is
  // needed.
  uint32_t result = file != nullptr ? file->openFile(filename, QString()) : lntrErrNullPointer;
  if (result == lntrErrPasswordProtected) {
    result = askPassword(filename);
  }
  if (result == lntrOk) {
    documentLoaded();
  } else if (result != lntrErrCanceled) {
    showErrorMessage(translatedText("Open File"), result);
  }
  return static_cast<int32_t>(result);
}

uint32_t LNTRWindow::askPassword(const QString& path) {
  PasswordDialog dialog(this, path);
  // Points to a dialog on the stack, so it is valid only while exec runs. tryPasswordSlot uses it
  // unchecked and must not be called at another time.
  passwordDialog = &dialog;
  connect(&dialog, &PasswordDialog::PasswordCheckSignal, this, &LNTRWindow::tryPasswordSlot);
  const bool opened = dialog.exec() == QDialog::Accepted;
  passwordDialog = nullptr;
  return opened ? static_cast<uint32_t>(dialog.checkResult()) : lntrErrCanceled;
}

// Runs inside the dialog's exec and hands its outcome back through result. Success closes the
// dialog, a wrong password is refused in it, and another failure is shown while the dialog stays
// open for a new attempt or a cancel.
void LNTRWindow::tryPasswordSlot(const QString& password, int32_t* result) {
  // The attempt is logged, never the password.
  qDebug() << "LNTRWindow - opening file with password";
  const uint32_t code = file->openFile(passwordDialog->filePath(), password);
  *result = static_cast<int32_t>(code);
  if (code == lntrOk) {
    // 1 is QDialog::Accepted, which askPassword tests for.
    passwordDialog->done(1);
  } else if (code == lntrErrPasswordProtected) {
    passwordDialog->refusePassword();
  } else {
    showErrorMessage(translatedText("Open File"), code);
  }
}

int32_t LNTRWindow::NewFileSlot() {
  if (file == nullptr) {
    return 0;
  }
  // Only the value 1 chooses PPTX. The suffix and the engine format are both taken from this flag
  // and must agree.
  const bool pptx = DApplicationSettings::instance()->commonInt("NewFileType") == 1;
  // The engine creates the document itself and refuses a path that exists: the private name is
  // reserved, then handed over empty.
  QString path;
  uint32_t result = privateFolder.isEmpty() ? lntrErrNullPointer
                                            : static_cast<uint32_t>(createPrivateFile(
                                                  privateFolder, "LNTR", pptx ? ".pptx" : ".ppt", &path));
  if (result == lntrOk) {
    QFile::remove(path);
    // The present document is closed only after a name could be reserved, so a failure before this
    // point leaves it open.
    file->closeFile();
    result = file->newFile(path, pptx ? LNTR_FORMAT_PPTX : LNTR_FORMAT_PPT);
  }
  if (result != lntrOk) {
    showErrorMessage(translatedText("Create File"), result);
    return static_cast<int32_t>(result);
  }
  documentLoaded();
  return 0;
}

// Needs a bridge with an open document; both callers come here only after lntrOk.
void LNTRWindow::documentLoaded() {
  setMaemoAttribute(this, MaemoAttribute::ShowProgressIndicator, false);
  if (view != nullptr) {
    view->goToSlide(0);
    view->viewport()->update();
    // Sent here as well because the slide view's goToSlide sends nothing for a presentation of 0
    // slides, and the toolbar's counter would keep its old text.
    emit file->slideChanged(view->currentSlide());
  }
  filenameChangedSlot(file->fileName());
  file->setHighlightColor(palette().brush(QPalette::Current, QPalette::Highlight).color());
  if (noteDialog != nullptr) {
    noteDialog->showNote(file.get(), currentSlide());
  }
}

void LNTRWindow::CloseFileSlot() {}

// The path is ignored: the title comes from the bridge, which must already know the new name.
void LNTRWindow::filenameChangedSlot(QString) {
  if (file != nullptr) {
    setWindowTitle(file->displayName());
  }
}
