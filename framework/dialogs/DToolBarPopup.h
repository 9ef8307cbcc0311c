// A popup panel of buttons that opens just above the program's bottom toolbar, over the toolbar
// button that opened it; its bottom edge stays 5 pixels above the toolbar whatever its height.
#pragma once

#include <QDialog>

#include <cstdint>

class QGridLayout;
class QToolBar;

class DToolBarPopup : public QDialog {
  Q_OBJECT

 public:
  // x: the opening button's x in the parent's coordinates. The toolbar is not owned.
  DToolBarPopup(QWidget* parent, QToolBar* toolBar, int x);

  // The button grid; 0, or 0x07370001 when it cannot be made. Before any addButton.
  int32_t createLayout();
  void addButton(QWidget* widget, int row, int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QGridLayout* grid = nullptr;
  QToolBar* toolBar;
  int popupX;
};
