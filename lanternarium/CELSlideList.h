// The slide picker's list: Return or Enter on the current row acts like a tap on it.
#pragma once

#include <QListView>

class CELSlideList : public QListView {
  Q_OBJECT

 public:
  using QListView::QListView;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};
