// The column header above the sheet grid: the letters A to IV of the visible columns, and a menu
// on a tap to fit, hide, unhide, insert or delete the tapped column.
#pragma once

#include "cellarium/CELHeaderLabelView.h"

class CELColumnHeaderLabelView : public CELHeaderLabelView {
  Q_OBJECT

 public:
  CELColumnHeaderLabelView(DCELFile* bridge, QWidget* parent);

  QSize sizeHint() const override;
  uint32_t loadLabels(int position) override;

 public slots:
  void scrollTo(int x, int y) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
