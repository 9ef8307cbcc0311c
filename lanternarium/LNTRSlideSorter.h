// "Slide Sorter": the slides by number and title with Up and Down, which move the current slide in
// a working order, and OK, which gives the presentation that order. Nothing reaches the
// presentation before OK; closing the dialog otherwise drops the working order.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <vector>

class DLNTRFile;
class LNTRWindow;
class QListView;
class QStringListModel;

class LNTRSlideSorter : public QDialog {
  Q_OBJECT

 public:
  // The window is the parent; the bridge is not owned.
  LNTRSlideSorter(LNTRWindow* window, DLNTRFile* file);

  // The list texts of the working order; its code.
  uint32_t rebuildList();

  QListView* listView() const { return list; }
  // order[i]: the index, in the presentation as the dialog found it, of the slide now at i.
  const std::vector<uint32_t>& workingOrder() const { return order; }

 public slots:
  void moveUpSlot();
  void moveDownSlot();
  void doneSlot();

 private:
  // Moves the current row's slide by step (-1 up, 1 down) when there is room.
  void moveCurrent(int step);
  // Gives the presentation the working order; in the slide view through the outline, which is
  // given a one-pixel buffer for the while.
  uint32_t applyOrder();

  LNTRWindow* window;
  DLNTRFile* file;
  QStringList items;
  QStringListModel* model = nullptr;
  QListView* list = nullptr;
  std::vector<uint32_t> order;
};
