// The list of the function dialog: Return released on the highlighted entry chooses it as a tap does.
#pragma once

#include <QListView>

class CELFunctionList : public QListView {
  Q_OBJECT

 public:
  CELFunctionList() = default;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};
