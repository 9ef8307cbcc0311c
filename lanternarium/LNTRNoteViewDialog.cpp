/*
 * Embeds a document view in a dialog and points it at one slide's notes. Call createView before
 * showNote: without a view, showNote still sets the title but displays no notes.
 */
#include "lanternarium/LNTRNoteViewDialog.h"

#include <QHBoxLayout>

#include <new>

#include "framework/app/TextDomain.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/LntrResults.h"

LNTRNoteViewDialog::LNTRNoteViewDialog(QWidget* parent) : QDialog(parent) {}

uint32_t LNTRNoteViewDialog::createView() {
  auto* layout = new (std::nothrow) QHBoxLayout(this);
  view = new (std::nothrow) DLNTRScrollView(this);
  if (layout == nullptr || view == nullptr) {
    // If just one of the two was allocated, it is already the dialog's child and is deleted with
    // it.
    return lntrErrMemory;
  }
  layout->addWidget(view);
  view->show();
  return lntrOk;
}

uint32_t LNTRNoteViewDialog::showNote(DLNTRFile* bridge, int slide) {
  QString title = translatedText("Slide note:") + " ";
  file = bridge;
  if (view != nullptr) {
    view->setFile(file);
    view->setViewMode(LNTR_VIEW_NOTES);
    view->goToSlide(slide);
  }
  uint32_t result = lntrOk;
  if (file != nullptr) {
    QString slideTitle;
    result = file->slideTitle(slide, &slideTitle);
    if (result == lntrOk) {
      // Line breaks and runs of spaces in the slide's title become single spaces, keeping the
      // window title on one line.
      title += slideTitle.simplified();
    }
  }
  setWindowTitle(title);
  return result;
}

void LNTRNoteViewDialog::stopRenderingThreads() {
  if (view != nullptr) {
    view->stopRenderingThreads();
  }
}
