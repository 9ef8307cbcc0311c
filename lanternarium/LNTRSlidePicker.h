// "Go to slide": every slide by number and title; a tap on one (or Return on the current one)
// moves the window there and closes the dialog. It opens on the window's current slide; a slide
// count or title that cannot be read is told and leaves the dialog empty.
#pragma once

#include <QDialog>
#include <QStringList>

class DLNTRFile;
class LNTRWindow;
class QListView;

class LNTRSlidePicker : public QDialog {
  Q_OBJECT

 public:
  // The window is the parent; the bridge is not owned.
  LNTRSlidePicker(LNTRWindow* window, DLNTRFile* file);

  QListView* listView() const { return list; }

 public slots:
  void clicked(const QModelIndex& index);

 private:
  LNTRWindow* window;
  DLNTRFile* file;
  QStringList items;
  QListView* list = nullptr;
};
