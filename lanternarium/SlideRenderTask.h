// One slide rendered at one size on a thread of the global pool, into the QImage's own pixels
// through the bridge; the image goes back to the pixmap cache by a queued signal. The pool deletes
// the task when run returns.
#pragma once

#include <QImage>
#include <QObject>
#include <QRunnable>

#include <cstdint>

class DLNTRFile;

class SlideRenderTask : public QObject, public QRunnable {
  Q_OBJECT

 public:
  SlideRenderTask(DLNTRFile* file, int slideIndex, int width, int height);

  int slide() const { return slideIndex; }
  int imageWidth() const { return width; }
  int imageHeight() const { return height; }

  void run() override;

 signals:
  // The slide at the size the task was started for; result is the bridge's code, and the image is
  // null unless it is 0.
  void imageReady(int slideIndex, int width, int height, QImage image, uint result);

 private:
  DLNTRFile* file;
  int slideIndex;
  int width;
  int height;
};
