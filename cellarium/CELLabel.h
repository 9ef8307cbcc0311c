// The reference of the current selection at the left of the formula bar (B3, or B3:D7 for an area);
// a tap on it asks for the go-to dialog.
#pragma once

#include <QLabel>

#include "cellarium-engine/interface/CelInterface.h"

class CELWindow;

class CELLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CELLabel(CELWindow* window);

  QSize minimumSizeHint() const override;

 signals:
  void doChangeCellSelection(cel_cell_reference first, cel_cell_reference last);
  // A tap: the window opens the go-to dialog over the label.
  void gotoCellRequested();

 public slots:
  void onChangeCellSelection();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CELWindow* window;
};
