// One slide rendered at one size on a thread of the global pool, into the QImage's own pixels
// through the bridge. The pool deletes the task when run returns.
//
// The task is no QObject: its result goes back through the cache's inbox, a QObject of the GUI
// thread that the task shares (SlideRenderInbox), as a call queued to that thread. The cache may go
// while tasks run: the inbox lives on until the last task has handed its result over, and then
// goes on its own thread.
//
// run reads the task's fields only after passing the hand-over lock, which the constructor holds
// while it sets them: the pool's own hand-over is invisible to the thread checker, this lock is not.
#pragma once

#include <QImage>
#include <QObject>
#include <QRunnable>

#include <cstdint>
#include <memory>

class DLNTRFile;

// Where finished renders arrive, on the thread the inbox lives in.
class SlideRenderInbox : public QObject {
  Q_OBJECT

 public:
  // An inbox of the calling thread, deleted on that thread once its last holder lets go.
  static std::shared_ptr<SlideRenderInbox> make();

 signals:
  // The slide at the size the task was started for; result is the bridge's code, and the image is
  // null unless it is 0.
  void imageReady(int slideIndex, int width, int height, QImage image, uint result);
};

class SlideRenderTask : public QRunnable {
 public:
  SlideRenderTask(DLNTRFile* file, int slideIndex, int width, int height, std::shared_ptr<SlideRenderInbox> inbox);

  void run() override;

 private:
  DLNTRFile* file;
  int slideIndex;
  int width;
  int height;
  std::shared_ptr<SlideRenderInbox> inbox;
};
