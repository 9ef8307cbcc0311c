/*
 * Carries each open or new request from a signal to a running document window. Both request slots
 * first ask the open windows to close, then create a window through the factory and hand it to
 * startDocumentWindow, which connects, shows and initialises it. On failure the new window is
 * deleted and the home window shown again. When a document window is destroyed, the home window's
 * recent list is rebuilt.
 */
#include "framework/app/DWindowHandler.h"

#include <QSize>
#include <QtDebug>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DHomeWindow.h"
#include "framework/app/DOssoHelper.h"
#include "framework/app/IDocumentWindow.h"
#include "framework/app/IWindowFactory.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/device/MaemoAttributes.h"

namespace {

const QSize kDeviceScreen(800, 480);

}  // namespace

DWindowHandler::DWindowHandler(IWindowFactory* factory) : QObject(nullptr), factory(factory) {}

DWindowHandler::~DWindowHandler() {
  // Cleared first: the document windows die inside the home window's destructor, and their
  // destroyed signals must not reach a half-destroyed home window.
  DHomeWindow* home = homeWindow;
  homeWindow = nullptr;
  delete home;
}

// Later calls only show the existing window again. Without a factory the call succeeds and shows
// nothing.
int32_t DWindowHandler::ShowHomeWindow() {
  qDebug() << "DWindowHandler::ShowHomeWindow() entered";
  if (homeWindow == nullptr) {
    if (factory == nullptr) {
      return frameworkOk;
    }
    homeWindow = factory->createHomeWindow();
    if (homeWindow == nullptr) {
      return frameworkErrMemory;
    }
    setMaemoAttribute(homeWindow, MaemoAttribute::StackedWindow);
    // The device's screen; its window manager shows every window full screen.
    homeWindow->resize(kDeviceScreen);
    // Comes after the resize because the build takes the window's current width, here 800, as the
    // minimum width of its column.
    homeWindow->buildHomeScreen();
    // These connections belong to the first-use branch: made again on a later call, they would run
    // each request twice.
    connect(homeWindow, &DHomeWindow::openFileSignal, this, &DWindowHandler::fileOpenSlot);
    connect(homeWindow, &DHomeWindow::newFileSignal, this, &DWindowHandler::fileNewSlot);
    connect(homeWindow, &DHomeWindow::openUrlSignal, this, &DWindowHandler::openUrlSlot);
    connect(DApplicationSettings::instance(), &DApplicationSettings::recentDocumentsChangedSignal, homeWindow,
            &DHomeWindow::updateRecentDocuments);
  }
  homeWindow->show();
  qDebug() << "DWindowHandler::ShowHomeWindow() showing window";
  return frameworkOk;
}

int32_t DWindowHandler::ShowDocumentWindow(QString filename) {
  emit closeAllChildWindowsSignal();
  return fileOpenSlot(filename);
}

void DWindowHandler::connectDocumentWindow(IDocumentWindow* window) {
  // close() is a request that a window's close event may refuse. An accepted close deletes the
  // window through WA_DeleteOnClose, set in startDocumentWindow.
  connect(this, &DWindowHandler::closeAllChildWindowsSignal, window, &QWidget::close);
  connect(window, &IDocumentWindow::openUrlSignal, this, &DWindowHandler::openUrlSlot);
  connect(window, &QObject::destroyed, this, &DWindowHandler::redrawHomeWindow);
  if (homeWindow != nullptr) {
    // An open request from a document carries no path, so it goes to the home window's file
    // dialog; the chosen path then comes back to fileOpenSlot through the home window's
    // openFileSignal.
    connect(window, &IDocumentWindow::openFileSignal, homeWindow, qOverload<>(&DHomeWindow::openFileActionSlot));
  }
  connect(window, &IDocumentWindow::newFileSignal, this, &DWindowHandler::fileNewSlot);
}

// The connections and the context are in place before Init and start run, so the window can use
// them from there on. start runs only after Init succeeded, and its result becomes the result of
// the whole call.
int32_t DWindowHandler::startDocumentWindow(IDocumentWindow* window, const std::function<int32_t()>& start) {
  connectDocumentWindow(window);
  window->setOssoContext(ossoContext);
  setMaemoAttribute(window, MaemoAttribute::StackedWindow);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  int32_t result = window->Init();
  if (result == frameworkOk) {
    result = start();
  }
  if (result != frameworkOk) {
    // Callers must not touch the window after a failure. Its destroyed signal still reaches
    // redrawHomeWindow.
    delete window;
  }
  return result;
}

int32_t DWindowHandler::fileOpenSlot(QString filename) {
  qDebug() << "DWindowHandler::fileOpenSlot entered";
  if (homeWindow != nullptr) {
    // Blocks taps on the home window while the document loads; both the failure and the success
    // path below enable it again.
    homeWindow->setEnabled(false);
  }
  // Must come before the new window is created and connected, or that window would be asked to
  // close as well.
  emit closeAllChildWindowsSignal();
  IDocumentWindow* window = factory != nullptr ? factory->createDocumentWindow(homeWindow) : nullptr;
  // Capturing filename by reference is sound because start is called before startDocumentWindow
  // returns and is not kept.
  int32_t result = window != nullptr ? startDocumentWindow(window, [window, &filename] {
    return window->OpenFileSlot(filename);
  })
                                     : frameworkErrMemory;
  // A missing factory, a window that was not created, and a failed Init or open all end here,
  // before the path could enter the recent documents.
  if (result != frameworkOk) {
    if (homeWindow != nullptr) {
      homeWindow->setEnabled(true);
    }
    ShowHomeWindow();
    return result;
  }
  DApplicationSettings::instance()->addRecentDocument(filename);
  if (homeWindow != nullptr) {
    // The taps that queued on the disabled home window while the document loaded go nowhere.
    processPendingEvents();
    homeWindow->setEnabled(true);
  }
  return frameworkOk;
}

// Unlike fileOpenSlot, this adds no recent document, since a new document has no path yet, and it
// leaves the home window enabled throughout.
int32_t DWindowHandler::fileNewSlot() {
  qDebug() << "DWindowHandler::fileNewSlot entered";
  emit closeAllChildWindowsSignal();
  IDocumentWindow* window = factory != nullptr ? factory->createDocumentWindow(homeWindow) : nullptr;
  int32_t result = window != nullptr ? startDocumentWindow(window, [window] { return window->NewFileSlot(); })
                                     : frameworkErrMemory;
  if (result != frameworkOk) {
    ShowHomeWindow();
  }
  return result;
}

// A failure is only logged; the user gets no message and the caller no result.
void DWindowHandler::openUrlSlot(QString url) {
  // UTF-8: a web address with characters outside Latin-1 survives (the browser takes UTF-8).
  int32_t result = DOssoHelper::openUrl(ossoContext, url.toUtf8().constData());
  if (result != frameworkOk) {
    qDebug() << "Error opening URL in DWindowHandler::openUrl(...).  Error Code: " << result;
  }
}

// The argument is a window already being destroyed, so it is not used. Rebuilding makes new
// buttons that read the files afresh, so a document saved before closing shows its current size
// and date.
void DWindowHandler::redrawHomeWindow(QObject*) {
  if (homeWindow != nullptr) {
    homeWindow->updateRecentDocuments();
  }
}
