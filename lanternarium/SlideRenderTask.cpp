#include "lanternarium/SlideRenderTask.h"

#include <QThread>
#include <QtDebug>

#include <mutex>
#include <utility>

#include "framework/tiles/DMutex.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

namespace {

// One lock for every task: it outlives them (it is never destroyed, as the pool's threads may still
// be about at exit), so the pool thread's first access is the lock itself.
DMutex& handOver() {
  static DMutex* lock = new DMutex;
  return *lock;
}

}  // namespace

std::shared_ptr<SlideRenderInbox> SlideRenderInbox::make() {
  return std::shared_ptr<SlideRenderInbox>(new SlideRenderInbox, [](SlideRenderInbox* inbox) {
    if (QThread::currentThread() == inbox->thread()) {
      delete inbox;
    } else {
      inbox->deleteLater();
    }
  });
}

SlideRenderTask::SlideRenderTask(DLNTRFile* file, int slideIndex, int width, int height,
                                 std::shared_ptr<SlideRenderInbox> inbox)
    : file(file), slideIndex(slideIndex), width(width), height(height), inbox(std::move(inbox)) {
  // Released once the fields are set: run takes it first.
  std::lock_guard<DMutex> made(handOver());
}

void SlideRenderTask::run() {
  { std::lock_guard<DMutex> received(handOver()); }
  qDebug() << "LNTRSlidePixmapCache - rendering slide " << slideIndex;
  QImage image(width, height, QImage::Format_ARGB32);
  const uint32_t result = image.isNull() ? lntrErrMemory : file->renderSlideToBuffer(image, slideIndex);
  if (result != lntrOk) {
    qDebug() << "SlideRenderTask::run() left with error code " << result;
    image = QImage();
  } else {
    qDebug() << "LNTRSlidePixmapCache - slide " << slideIndex << " render complete.";
  }
  // The call holds the inbox until it has run on the inbox's thread. It is made under the hand-over
  // lock, and takes the lock before it reads what it holds.
  SlideRenderInbox* target = inbox.get();
  std::lock_guard<DMutex> made(handOver());
  QMetaObject::invokeMethod(
      target,
      [held = std::move(inbox), slide = slideIndex, w = width, h = height, image, result] {
        { std::lock_guard<DMutex> received(handOver()); }
        emit held->imageReady(slide, w, h, image, result);
      },
      Qt::QueuedConnection);
}
