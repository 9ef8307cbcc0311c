/*
 * Lays out buttons in a popup and keeps it beside its toolbar. createLayout has to run before
 * addButton, which ignores widgets while there is no grid. Each resize recomputes the position
 * from the toolbar, the parent window and the screen.
 */
#include "framework/dialogs/DToolBarPopup.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include <new>

#include "framework/app/FrameworkResults.h"

namespace {

const int kMargin = 5;
const int kGapToToolBar = 5;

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

// Above a bar the top edge depends on the popup's own height, so the place is worked out again
// whenever the size changes.
void DToolBarPopup::resizeEvent(QResizeEvent*) { move(placement()); }

QPoint DToolBarPopup::placement() const {
  // Popups are top-level windows, placed in screen coordinates: the bar's place on the screen
  // counts, not its place in the window.
  const QWidget* bar = toolBar != nullptr ? static_cast<const QWidget*>(toolBar) : parentWidget();
  if (bar == nullptr) {
    return QPoint(popupX, 0);
  }
  const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  const QWidget* window = parentWidget() != nullptr ? parentWidget() : bar->window();
  const QRect windowOnScreen(window->mapToGlobal(QPoint(0, 0)), window->size());
  // QRect::bottom() is top + height - 1, hence the + 1 below: a bar at y 0, 70 high, puts the
  // popup at y 75.
  const bool upperHalf = barOnScreen.center().y() < windowOnScreen.center().y();
  // Below a bar at the top of the window, above one at its bottom.
  QPoint at(barOnScreen.left() + popupX,
            upperHalf ? barOnScreen.bottom() + 1 + kGapToToolBar : barOnScreen.top() - height() - kGapToToolBar);
  const QScreen* screen = QGuiApplication::screenAt(barOnScreen.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    // On a screen 0 to 799 wide, a popup 300 wide wanted at 600 moves to 500. The outer qMax keeps
    // the left edge visible when the popup is wider than the screen.
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - height())));
  }
  return at;
}
