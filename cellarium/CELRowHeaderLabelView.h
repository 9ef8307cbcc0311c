// The row header left of the sheet grid: the numbers 1 to 65536 of the visible rows, as wide as
// the widest of them in its font; a tap selects the row and offers to hide, unhide, insert or
// delete it.
#pragma once

#include "cellarium/CELHeaderLabelView.h"

class CELRowHeaderLabelView : public CELHeaderLabelView {
  Q_OBJECT

 public:
  CELRowHeaderLabelView(DCELFile* bridge, QWidget* parent);

  QSize sizeHint() const override;
  uint32_t loadLabels(int position) override;

 public slots:
  void scrollTo(int x, int y) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
