// The window's commands beyond the file roads: view modes, zoom, full screen, the outline commands,
// the properties page, help and About.
#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QtDebug>

#include "framework/app/TextDomain.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRNoteViewDialog.h"
#include "lanternarium/LNTRPropertiesDialog.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LNTRWindowFactory.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/PropertiesKind.h"

namespace {

const char kHelpAddress[] = "https://www.bramvel.com/help/lanternarium";
const int kBackButtonSize = 64;

}  // namespace

void LNTRWindow::setSlideViewMode() {
  if (view == nullptr) {
    return;
  }
  view->setViewMode(LNTR_VIEW_SLIDE);
  checkViewModeAction();
  barsFollowViewMode(LNTR_VIEW_SLIDE);
}

void LNTRWindow::setOutlineViewMode() {
  if (view != nullptr) {
    view->setViewMode(LNTR_VIEW_OUTLINE);
    checkViewModeAction();
    barsFollowViewMode(LNTR_VIEW_OUTLINE);
  }
  // Runs without a view too, so no slider outlives the switch to the outline. The slide mode
  // leaves an open slider alone.
  closeZoomSlider();
}

// The notes open in a modal dialog, not in the view. The view first saves its selection and is
// disabled, exec blocks until the dialog ends, and then the view, the tool bar and the checked
// action are put back.
void LNTRWindow::setNoteViewMode() {
  if (noteDialog == nullptr) {
    return;
  }
  if (view != nullptr) {
    view->saveSelection();
    view->setEnabled(false);
  }
  hideBars();
  closeZoomSlider();
  const uint32_t result = noteDialog->showNote(file.get(), currentSlide());
  // A failed showNote skips only the dialog. The restoring below still runs, or the view would
  // stay disabled, and the code is logged without a message.
  if (result == lntrOk) {
    noteDialog->exec();
  }
  if (view != nullptr) {
    view->restoreSelection();
    view->setEnabled(true);
  }
  showToolBar(true);
  checkViewModeAction();
  if (result != lntrOk) {
    qDebug() << "LNTRWindow::setNoteViewMode() left with error code " << result;
  }
}

void LNTRWindow::closeZoomSlider() {
  if (toolBar != nullptr) {
    toolBar->uncheckZoom();
  }
  delete zoomSlider;
  // zoomSlot takes a non-null pointer to mean that the slider is open, so it must be cleared with
  // the delete.
  zoomSlider = nullptr;
}

// A toggle: an open slider is closed, otherwise the view makes a new one.
void LNTRWindow::zoomSlot() {
  if (zoomSlider != nullptr) {
    closeZoomSlider();
    return;
  }
  if (view == nullptr) {
    return;
  }
  zoomSlider = view->createZoomSlider();
  if (zoomSlider == nullptr) {
    return;
  }
  zoomSlider->Init(true);
  // The slider and the view are connected both ways before the level is announced, so a level
  // emitted by announceZoomLevel reaches the new slider.
  connect(view, &DLNTRScrollView::zoomLevelChanged, zoomSlider, &DZoomSlider::setCurrentZoom);
  connect(zoomSlider, &DZoomSlider::zoomLevelChanged, view, &DLNTRScrollView::setZoom);
  view->announceZoomLevel();
  zoomSlider->show();
}

// fullScreen chooses the direction and is set last on both ways. backButton must exist and have a
// parent widget.
void LNTRWindow::fullscreenSlot() {
  if (fullScreen) {
    showNormal();
    showToolBar(true);
    backButton->hide();
    fullScreen = false;
    return;
  }
  showFullScreen();
  hideBars();
  backButton->resize(kBackButtonSize, kBackButtonSize);
  // QRect's right() and bottom() are the last pixels inside, hence the + 1. On a 1920 by 1080
  // screen at 0, 0 the button's corner is 1919 + 1 - 64 = 1856 and 1079 + 1 - 64 = 1016. move
  // takes the parent's coordinates, so the point is mapped from global ones.
  const QRect desktop = QApplication::desktop()->screenGeometry(this);
  backButton->move(backButton->parentWidget()->mapFromGlobal(
      QPoint(desktop.right() + 1 - kBackButtonSize, desktop.bottom() + 1 - kBackButtonSize)));
  backButton->show();
  backButton->raise();
  fullScreen = true;
}

void LNTRWindow::goToSlide(int32_t slide) {
  if (view != nullptr) {
    view->goToSlide(slide);
  }
}

// caption is an untranslated message id, looked up only when there is a failure to show.
void LNTRWindow::reportOutlineCommand(const char* caption, uint32_t result) {
  if (result != lntrOk) {
    showErrorMessage(translatedText(caption), result);
  }
}

void LNTRWindow::newSlideOutlineSlot() {
  // A current slide of -1 means there is none to insert at. Duplicating and deleting are guarded
  // the same way.
  if (file != nullptr && view != nullptr && currentSlide() != -1) {
    reportOutlineCommand("New Slide", file->insertSlide(currentSlide()));
  }
}

void LNTRWindow::duplicateSlideOutlineSlot() {
  if (file != nullptr && view != nullptr && currentSlide() != -1) {
    reportOutlineCommand("Duplicate Slide", file->duplicateSlide(currentSlide()));
  }
}

void LNTRWindow::deleteSlideOutlineSlot() {
  if (file != nullptr && view != nullptr && currentSlide() != -1) {
    reportOutlineCommand("Delete Slide", file->deleteSlide(currentSlide()));
  }
}

void LNTRWindow::increaseIndentOutlineSlot() {
  if (file != nullptr) {
    // Both indent commands send a tab and differ only in the flag: false here, true to decrease.
    reportOutlineCommand("Increase Indent", file->enterControlCharacter(LNTR_CHAR_TAB, false));
  }
}

void LNTRWindow::decreaseIndentOutlineSlot() {
  if (file != nullptr) {
    reportOutlineCommand("Decrease Indent", file->enterControlCharacter(LNTR_CHAR_TAB, true));
  }
}

void LNTRWindow::filePropertiesActionSlot() {
  if (file == nullptr) {
    return;
  }
  // The dialog lives on the stack for the length of exec and borrows the file, which the window
  // still owns.
  LNTRPropertiesDialog dialog(this, file.get());
  dialog.buildContents(file->fileName(), translatedText(presentationKindText(file->suffix())), file->displayName());
  dialog.exec();
}

void LNTRWindow::helpActionSlot() { emit openUrlSignal(QString::fromLatin1(kHelpAddress)); }

void LNTRWindow::aboutActionSlot() {
  showAboutDialog(this, translatedText("Lanternarium"), presentationEngineVersionCallback);
}
