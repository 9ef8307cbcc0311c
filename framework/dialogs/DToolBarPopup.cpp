#include "framework/dialogs/DToolBarPopup.h"

#include <QGridLayout>
#include <QToolBar>

#include <new>

#include "framework/app/FrameworkResults.h"

namespace {

const int kMargin = 5;
const int kGapAboveToolBar = 5;

}  // namespace

DToolBarPopup::DToolBarPopup(QWidget* parent, QToolBar* bar, int x)
    : QDialog(parent, Qt::Popup), toolBar(bar), popupX(x) {}

int32_t DToolBarPopup::createLayout() {
  grid = new (std::nothrow) QGridLayout;
  if (grid == nullptr) {
    return frameworkErrMemory;
  }
  grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  setLayout(grid);
  return frameworkOk;
}

void DToolBarPopup::addButton(QWidget* widget, int row, int column) {
  if (grid == nullptr || widget == nullptr) {
    return;
  }
  grid->addWidget(widget, row, column);
}

void DToolBarPopup::resizeEvent(QResizeEvent*) {
  int parentHeight = parentWidget() != nullptr ? parentWidget()->frameGeometry().height() : 0;
  int toolBarHeight = toolBar != nullptr ? toolBar->frameGeometry().height() : 0;
  move(popupX, parentHeight - height() - toolBarHeight - kGapAboveToolBar);
}
