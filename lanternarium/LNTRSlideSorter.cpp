/*
 * Lets the user rearrange a private list of slide indices and hands it to the bridge on OK. Up and
 * Down swap two entries of that list, after which rebuildList makes a new model from it, so what
 * is shown follows the working order. applyOrder alone writes to the presentation, by a longer
 * route when the window is in the slide view.
 */
#include "lanternarium/LNTRSlideSorter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

#include <algorithm>
#include <numeric>

#include "framework/app/TextDomain.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/SlideListTexts.h"

LNTRSlideSorter::LNTRSlideSorter(LNTRWindow* owner, DLNTRFile* bridge)
    : QDialog(owner), window(owner), file(bridge) {
  int32_t count = 0;
  uint32_t code = file != nullptr ? file->slideCount(&count) : lntrErrNullPointer;
  if (code != lntrOk) {
    showErrorMessage(translatedText("Slide Sorter"), code);
    return;
  }
  order.resize(static_cast<size_t>(std::max(count, 0)));
  // The working order starts as the identity: entry i holds slide i.
  std::iota(order.begin(), order.end(), 0u);
  auto* layout = new QHBoxLayout();
  list = new QListView();
  list->setMinimumHeight(kSlideListHeight);
  // Needs the list to exist already, and sets the model that the current index below is taken
  // from.
  code = rebuildList();
  if (code != lntrOk) {
    // Neither has a parent yet, so both are deleted by hand; the null list makes a later
    // moveCurrent do nothing.
    delete layout;
    delete list;
    list = nullptr;
    showErrorMessage(translatedText("Slide Sorter"), code);
    return;
  }
  list->setCurrentIndex(model->index(window != nullptr ? window->currentSlide() : 0, 0));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  QPushButton* up = buttons->addButton(translatedText("Up"), QDialogButtonBox::ActionRole);
  QPushButton* down = buttons->addButton(translatedText("Down"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->setCenterButtons(false);
  connect(up, &QPushButton::clicked, this, &LNTRSlideSorter::moveUpSlot);
  connect(down, &QPushButton::clicked, this, &LNTRSlideSorter::moveDownSlot);
  connect(buttons, &QDialogButtonBox::accepted, this, &LNTRSlideSorter::doneSlot);
  layout->addWidget(buttons);
  setLayout(layout);
  setWindowTitle(translatedText("Slide Sorter"));
}

uint32_t LNTRSlideSorter::rebuildList() {
  const uint32_t code = slideListTexts(file, order, &items);
  // On a failure the view keeps its previous model.
  if (code != lntrOk) {
    return code;
  }
  QStringListModel* replaced = model;
  model = new QStringListModel(items, this);
  list->setModel(model);
  // Deleted only after the view has switched to the new model.
  delete replaced;
  return lntrOk;
}

// With order {0, 1, 2}, row 1 and step -1 give {1, 0, 2}, and row 0 becomes current. Without a
// current index the row is -1, and nothing moves; the same holds for a step past either end.
void LNTRSlideSorter::moveCurrent(int step) {
  if (list == nullptr) {
    return;
  }
  const int row = list->currentIndex().row();
  const int target = row + step;
  if (row < 0 || target < 0 || target >= static_cast<int>(order.size())) {
    return;
  }
  std::swap(order[static_cast<size_t>(row)], order[static_cast<size_t>(target)]);
  const uint32_t code = rebuildList();
  if (code != lntrOk) {
    showErrorMessage(translatedText("Slide Sorter"), code);
    return;
  }
  // A new model clears the view's current index; setting it again lets repeated presses carry the
  // same slide further.
  list->setCurrentIndex(model->index(target, 0));
}

void LNTRSlideSorter::moveUpSlot() { moveCurrent(-1); }

void LNTRSlideSorter::moveDownSlot() { moveCurrent(1); }

uint32_t LNTRSlideSorter::applyOrder() {
  if (file == nullptr) {
    return lntrErrNullPointer;
  }
  if (window == nullptr || window->viewMode() != LNTR_VIEW_SLIDE) {
    return file->setSlideOrder(order);
  }
  // The engine reorders through the outline's text: the outline needs a buffer meanwhile.
  QImage buffer(1, 1, QImage::Format_ARGB32);
  if (buffer.isNull()) {
    return lntrErrMemory;
  }
  // Each step runs only if the one before succeeded: buffer, then an empty selection at the start
  // of the outline, then the order.
  uint32_t code = file->setViewBuffer(LNTR_VIEW_OUTLINE, &buffer);
  if (code == lntrOk) {
    code = file->setSelection(LNTR_VIEW_OUTLINE, 0, 0);
  }
  if (code == lntrOk) {
    code = file->setSlideOrder(order);
  }
  // The buffer is a local image, so it is detached on failure as well, before it goes out of
  // scope. The code returned is that of the steps above.
  file->setViewBuffer(LNTR_VIEW_OUTLINE, nullptr);
  return code;
}

void LNTRSlideSorter::doneSlot() {
  const uint32_t code = applyOrder();
  if (code != lntrOk) {
    showErrorMessage(translatedText("Slide Sorter"), code);
  }
  done(QDialog::Accepted);
}
