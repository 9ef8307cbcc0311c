// The window's commands beyond the file roads and the layout: its menu, the toolbar and the find
// bar it shows in turn, the go-to dialog, full screen, the properties page, help and About.
#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <new>

#include "framework/app/TextDomain.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNEditDialog.h"
#include "lettrino/LTNFindReplaceToolbar.h"
#include "lettrino/LTNFormatDialog.h"
#include "lettrino/LTNPropertiesDialog.h"
#include "lettrino/LTNToolBar.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LTNWindowFactory.h"
#include "lettrino/LtnResults.h"

namespace {

const char kHelpAddress[] = "https://www.bramvel.com/help/lettrino";
// The full-screen back button is square, and the two times are in milliseconds: how long it stays
// on entering full screen, and how long each time it is called back.
const int kBackButtonSize = 64;
const int kBackButtonFirstShow = 5000;
const int kBackButtonReveal = 2000;

}  // namespace

// Texts and handlers are matched by index, so a new item needs an entry at the same place in both
// arrays and a larger kMenuItems.
void LTNWindow::createMenus() {
  const char* const texts[kMenuItems] = {"Formatting", "Properties", "Go to", "Help", "About"};
  void (LTNWindow::*const handlers[kMenuItems])() = {&LTNWindow::formatActionSlot, &LTNWindow::filePropertiesActionSlot,
                                                  &LTNWindow::gotoActionSlot, &LTNWindow::helpActionSlot,
                                                  &LTNWindow::aboutActionSlot};
  auto* bar = new QMenuBar();
  for (int i = 0; i < kMenuItems; ++i) {
    menuActions[i] = new QAction(translatedText(texts[i]), this);
    connect(menuActions[i], &QAction::triggered, this, handlers[i]);
    bar->addAction(menuActions[i]);
  }
  setMenuBar(bar);
}

// The central widget must already have a layout, because the find bar is added to it.
void LTNWindow::buildBars(QWidget* central) {
  toolBar = new LTNToolBar();
  // The toolbar gets a function and not a pointer, so each call gives the file the window holds at
  // that moment, which may be null.
  toolBar->buildActions([this] { return file.get(); }, [this] { warnNotFullyLoaded(); });
  addToolBar(toolBar);
  connect(toolBar, &LTNToolBar::saveSignal, this, &LTNWindow::saveActionSlot);
  connect(toolBar, &LTNToolBar::saveAsSignal, this, &LTNWindow::saveAsActionSlot);
  connect(toolBar, &LTNToolBar::zoomSignal, this, &LTNWindow::zoomActionSlot);
  connect(toolBar, &LTNToolBar::findSignal, this, &LTNWindow::findActionSlot);
  connect(toolBar, &LTNToolBar::sendSignal, this, &LTNWindow::sendActionSlot);
  connect(toolBar, &LTNToolBar::editSignal, this, &LTNWindow::editActionSlot);
  connect(toolBar, &LTNToolBar::fullscreenSignal, this, &LTNWindow::fullscreenActionSlot);
  // Sent from engine callbacks, which may run on the layout task's thread with the bridge held:
  // the toolbar reads the formats on the GUI thread once the call is over.
  connect(this, &LTNWindow::updateToolbarSignal, this, &LTNWindow::updateToolbar, Qt::QueuedConnection);

  findBar = new LTNFindReplaceToolbar();
  findBar->buildControls();
  findBar->hide();
  central->layout()->addWidget(findBar);
  connect(findBar, &LTNFindReplaceToolbar::closeToolbarSignal, this, &LTNWindow::onCloseFindToolbar);
  connect(findBar, &LTNFindReplaceToolbar::replacedAllSignal, this, &LTNWindow::documentReplacedSlot);

  backButtonTimer = new QTimer(this);
  backButtonTimer->setSingleShot(true);
  connect(backButtonTimer, &QTimer::timeout, this, &LTNWindow::onFullScreenBackButtonFinished);
  // A child of the central widget but not in its layout: it floats over the content, and
  // fullscreenActionSlot places it by hand.
  backButton = new FullScreenBackButton(central);
  backButton->hide();
  connect(backButton, &QToolButton::clicked, this, &LTNWindow::fullscreenActionSlot);
}

// Gives the file only in layout state 2, which paginateSlot sets when a layout completes and takes
// back when the next begins. The notice appears only until the first layout is done, so during a
// later one the command quietly does nothing. Callers take null as "not now", not as an error.
DLTNFile* LTNWindow::laidOutFile() {
  if (file != nullptr && file->paginationState() == 2) {
    return file.get();
  }
  warnNotFullyLoaded();
  return nullptr;
}

void LTNWindow::updateToolbar() {
  if (toolBar != nullptr) {
    toolBar->updateToolbarControls();
  }
}

void LTNWindow::formatActionSlot() {
  DLTNFile* laidOut = laidOutFile();
  if (laidOut == nullptr) {
    return;
  }
  LTNFormatDialog dialog(laidOut);
  dialog.exec();
}

void LTNWindow::editActionSlot() {
  // Edits the note, comment or text box whose reference follows the caret in the main text.
  DLTNFile* laidOut = laidOutFile();
  if (laidOut == nullptr) {
    return;
  }
  QRect caret;
  // Starting from no mode, a call that finds no caret and names no mode is turned away below like
  // a caret outside the main text.
  ltn_view_mode mode = LTN_VIEW_MODE_NONE;
  if (laidOut->cursorRect(&caret, &mode) != ltnOk || caret.width() < 0 || mode != LTN_VIEW_MODE_MAIN) {
    return;
  }
  ltn_click_info* info = nullptr;
  // The point asked about lies just right of the caret, at half its height: a caret at x 100, y
  // 40, 2 wide and 20 high asks at 103, 50.
  const uint32_t result = laidOut->clickInfo(LTN_VIEW_MODE_MAIN, caret.x() + caret.width() + 1,
                                           caret.y() + caret.height() / 2, &info);
  if (result != ltnOk) {
    qDebug() << "LTNWindow::editActionSlot left with error code " << result;
    showErrorMessage(result);
    return;
  }
  // A call that succeeds without click info means there is nothing to edit here, so no message is
  // shown.
  if (info == nullptr) {
    return;
  }
  // A note, endnote, comment or text box opens as a tap on it would open it.
  const ltn_view_mode edited = editedViewMode(info->kind);
  if (edited != LTN_VIEW_MODE_NONE) {
    openEditDialog(edited, info->targetStart, info->targetEnd);
  }
}

// The note's pagination comes from the zoom slot now shown, so it exists only once that slot has
// been laid out. Until then this returns without a notice.
void LTNWindow::openEditDialog(ltn_view_mode mode, uint32_t start, uint32_t end) {
  if (file == nullptr || view == nullptr || file->paginationState() != 2) {
    return;
  }
  ViewModePagination* note = paginationAt(mode);
  if (note == nullptr || note->handle == nullptr) {
    return;
  }
  {
    // The inner block destroys the dialog before the main view is refreshed. The refresh follows
    // even when setUp fails.
    LTNEditDialog dialog(this, this, this);
    if (dialog.setUp(file.get(), mode, note, &invalidateRectCallbackThunk, &cursorChangeCallbackThunk, currentZoom(),
                     start, end) == ltnOk) {
      dialog.exec();
    }
  }
  view->refreshAll();
}

// Needs an open file but no finished layout, so it also works while the document is still loading.
void LTNWindow::filePropertiesActionSlot() {
  if (file == nullptr) {
    return;
  }
  LTNPropertiesDialog dialog(this, file.get());
  dialog.buildContents(file->fileName(), LTNPropertiesDialog::typeText(file->fileSuffix()), file->displayName());
  dialog.exec();
}

void LTNWindow::helpActionSlot() { emit openUrlSignal(QString::fromLatin1(kHelpAddress)); }

void LTNWindow::aboutActionSlot() { showAboutDialog(this, QStringLiteral("Lettrino"), wordEngineVersionCallback); }

void LTNWindow::gotoActionSlot() {
  auto* dialog = new (std::nothrow) GoToDialog(this);
  if (dialog == nullptr) {
    qDebug() << "Error in LTNWindow::gotoActionSlot(): Error creating pGTDialog";
    return;
  }
  if (dialog->buildButtons() == ltnOk) {
    connect(dialog, &GoToDialog::GoToSignal, this, &LTNWindow::gotoLocationSlot);
    dialog->exec();
  }
  // Deleted here although the window is its parent: otherwise each use would leave one more dialog
  // until the window goes.
  delete dialog;
}

// Scrolls first and then works out the tap in document coordinates from the scroll bars. With a
// viewport 400 high and a vertical maximum of 1600, Middle taps at y 800 and Bottom at y 2000, in
// the right-hand corner. Top keeps the default point 0, 0.
void LTNWindow::gotoLocationSlot(GoToDialog::GoToLocation location) {
  if (view == nullptr || file == nullptr) {
    return;
  }
  QScrollBar* vertical = view->verticalScrollBar();
  QPoint tap;
  switch (location) {
    case GoToDialog::Top:
      vertical->setValue(vertical->minimum());
      break;
    case GoToDialog::Middle:
      vertical->setValue(vertical->maximum() / 2);
      tap = QPoint(0, vertical->value());
      break;
    case GoToDialog::Bottom:
      vertical->setValue(vertical->maximum());
      tap = QPoint(view->viewport()->width() + view->horizontalScrollBar()->maximum(),
                   view->viewport()->height() + vertical->maximum());
      break;
    default:
      return;
  }
  // The caret goes there as a tap would put it.
  uint32_t result = file->mouseDown(LTN_VIEW_MODE_MAIN, tap.x(), tap.y(), 1);
  // The release is sent only after an accepted press; a failure is logged and the view stays
  // scrolled.
  if (result == ltnOk) {
    result = file->mouseUp(tap.x(), tap.y());
  }
  if (result != ltnOk) {
    qDebug() << "LTNWindow::gotoLocationSlot(...) error in mouse handling. Code: " << result;
  }
}

// The find bar takes the toolbar's place. The search begun here is ended by onCloseFindToolbar,
// which also brings the toolbar back.
void LTNWindow::findActionSlot() {
  if (findBar == nullptr || file == nullptr) {
    return;
  }
  toolBar->hide();
  findBar->show();
  findBar->beginSearch(file.get());
}

void LTNWindow::documentReplacedSlot() {
  // The height and the caret as a redraw request of the whole main text would measure them.
  ViewModePagination* main = currentPagination();
  if (main != nullptr && main->handle != nullptr) {
    // The handle must be the main text's, as the callback ignores others. With a null rect no area
    // is queued for drawing.
    InvalidateRectCallback(main->handle, LTN_VIEW_MODE_MAIN, nullptr);
  }
}

void LTNWindow::onCloseFindToolbar() {
  findBar->hide();
  findBar->endSearch();
  toolBar->show();
  if (view != nullptr) {
    view->setFocus();
  }
}

bool LTNWindow::isFullScreen() const { return fullScreen; }

// Switches both ways, for the toolbar and the back button alike. buildBars makes the back button
// last, so once it exists the bars and the timer do too.
void LTNWindow::fullscreenActionSlot() {
  if (backButton == nullptr) {
    return;
  }
  if (!fullScreen) {
    showFullScreen();
    // A search running in the find bar ends with it: the bar does not come back by itself.
    if (findBar->isVisible()) {
      onCloseFindToolbar();
    }
    // Must come after the find bar is closed, since closing it shows the toolbar again.
    toolBar->hide();
    const QRect desktop = QApplication::desktop()->geometry();
    // Bottom right corner, moved inwards by visible scroll bars: on an 800 by 480 desktop the
    // button sits at 736, 416, and a vertical bar 20 wide moves it to 716.
    int x = desktop.width() - kBackButtonSize;
    int y = desktop.height() - kBackButtonSize;
    if (view != nullptr && view->verticalScrollBar()->isVisible()) {
      x -= view->verticalScrollBar()->width();
    }
    if (view != nullptr && view->horizontalScrollBar()->isVisible()) {
      y -= view->horizontalScrollBar()->height();
    }
    backButton->resize(kBackButtonSize, kBackButtonSize);
    backButton->move(x, y);
    backButton->show();
    backButton->raise();
    backButtonTimer->start(kBackButtonFirstShow);
    fullScreen = true;
    return;
  }
  showNormal();
  toolBar->show();
  backButton->hide();
  backButtonTimer->stop();
  fullScreen = false;
}

void LTNWindow::onFullScreenBackButtonFinished() { backButton->hide(); }

// Starting the timer again replaces the time still running: called one second after entering full
// screen, the button hides at three seconds, not five.
void LTNWindow::showFullScreenBackButton() {
  if (!fullScreen) {
    return;
  }
  backButton->show();
  backButtonTimer->start(kBackButtonReveal);
}
