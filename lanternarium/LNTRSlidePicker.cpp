/*
 * Fills a list with the texts of the slides in presentation order and sends the window to the row
 * that is clicked. Texts are read before any widget is built, so after a failure listView() stays
 * null.
 */
#include "lanternarium/LNTRSlidePicker.h"

#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>

#include "framework/app/TextDomain.h"
#include "lanternarium/CELSlideList.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/SlideListTexts.h"

LNTRSlidePicker::LNTRSlidePicker(LNTRWindow* owner, DLNTRFile* bridge)
    : QDialog(owner), window(owner), file(bridge) {
  int32_t count = 0;
  uint32_t code = file != nullptr ? file->slideCount(&count) : lntrErrNullPointer;
  if (code == lntrOk) {
    std::vector<uint32_t> order(static_cast<size_t>(std::max(count, 0)));
    // Three slides give 0, 1, 2: row and slide index are the same number, which clicked relies on
    // when it passes the row to goToSlide.
    std::iota(order.begin(), order.end(), 0u);
    code = slideListTexts(file, order, &items);
  }
  if (code != lntrOk) {
    showErrorMessage(translatedText("Go to slide"), code);
    return;
  }
  auto* model = new QStringListModel(items, this);
  setWindowTitle(translatedText("Go to slide"));
  auto* slideList = new CELSlideList();
  list = slideList;
  // A view does not own its model; the dialog does, as the model's parent.
  list->setModel(model);
  list->setMinimumHeight(kSlideListHeight);
  connect(list, &QListView::clicked, this, &LNTRSlidePicker::clicked);
  auto* layout = new QVBoxLayout();
  layout->addWidget(list);
  setLayout(layout);
  list->setCurrentIndex(model->index(window != nullptr ? window->currentSlide() : 0, 0));
}

void LNTRSlidePicker::clicked(const QModelIndex& index) {
  if (window != nullptr && index.isValid()) {
    window->goToSlide(index.row());
  }
  // The dialog closes even when there is no window to move.
  done(QDialog::Accepted);
}
