// A popup panel of buttons that opens at the toolbar button that opened it: 5 pixels below a toolbar
// in the upper half of its window, with its bottom edge 5 pixels above one in the lower half,
// whatever its height, its left edge at the button's, and all of it on the screen.
#pragma once

#include <QDialog>

#include <cstdint>

class QGridLayout;
class QToolBar;

class DToolBarPopup : public QDialog {
  Q_OBJECT

 public:
  // x: the opening button's x in the toolbar's coordinates (the parent's without a toolbar). The
  // toolbar is not owned.
  DToolBarPopup(QWidget* parent, QToolBar* toolBar, int x);

  // The button grid; 0, or 0x07370001 when it cannot be made. Before any addButton.
  int32_t createLayout();
  void addButton(QWidget* widget, int row, int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the popup of its present size goes, in screen coordinates.
  QPoint placement() const;

  QGridLayout* grid = nullptr;
  QToolBar* toolBar;
  int popupX;
};
