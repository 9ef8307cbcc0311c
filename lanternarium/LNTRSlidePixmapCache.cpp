/*
 * Serves slide pixmaps without waiting for a render: getSlidePixmap answers from QPixmapCache, or
 * queues a task and returns a null pixmap. The key ties the two halves together: it is listed when
 * the task is queued, and imageRenderFinished rebuilds it from the size the task reports, strikes
 * it off and stores the image under it. An image that finishes after a resize is therefore filed
 * under its own size, not the new one. Stopping is final, as nothing resets the flag.
 */
#include "lanternarium/LNTRSlidePixmapCache.h"

#include <QPixmapCache>
#include <QThreadPool>
#include <QtDebug>

#include <algorithm>
#include <mutex>

#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/SlideRenderTask.h"

namespace {

constexpr int kPoolThreads = 3;
constexpr int kSlidesKept = 3;

}  // namespace

LNTRSlidePixmapCache::LNTRSlidePixmapCache(DLNTRFile* file, int width, int height)
    : inbox(SlideRenderInbox::make()), file(file), mWidth(width), mHeight(height) {
  connect(inbox.get(), &SlideRenderInbox::imageReady, this, &LNTRSlidePixmapCache::imageRenderFinished);
  QPixmapCache::setCacheLimit(cacheKilobytesFor(width, height));
  QThreadPool::globalInstance()->setMaxThreadCount(kPoolThreads);
}

// Keys name a slide and a size but no presentation, so pixmaps left behind could be found by the
// next cache.
LNTRSlidePixmapCache::~LNTRSlidePixmapCache() { QPixmapCache::clear(); }

QString LNTRSlidePixmapCache::taskKey(int slideIndex, int width, int height) {
  return QString("%1 (%2x%3)").arg(slideIndex).arg(width).arg(height);
}

// Four bytes a pixel for three slides, rounded up to whole kilobytes: 800x480 gives 4,608,000
// bytes, or 4,500 KB, while 400x240 gives 1,125 KB and is raised to the minimum. The 64-bit first
// factor keeps the product from overflowing int, and negative sizes count as 0.
int LNTRSlidePixmapCache::cacheKilobytesFor(int width, int height) {
  const int64_t bytes = int64_t{std::max(width, 0)} * std::max(height, 0) * 4 * kSlidesKept;
  const int64_t kilobytes = (bytes + 1023) / 1024;
  return static_cast<int>(std::clamp<int64_t>(kilobytes, kMinimumCacheKilobytes, INT32_MAX));
}

void LNTRSlidePixmapCache::setDimensions(int width, int height) {
  qDebug() << "LNTRSlidePixmapCache::setDimensions " << width << "x" << height;
  {
    std::lock_guard<DMutex> hold(mutex);
    mWidth = width;
    mHeight = height;
  }
  // At 200 % (or in a large window) one slide outgrows the default limit: every insert would fail
  // and every repaint render again.
  const int needed = cacheKilobytesFor(width, height);
  // The limit is only raised here, so returning to a smaller size keeps the larger store.
  if (needed > QPixmapCache::cacheLimit()) {
    QPixmapCache::setCacheLimit(needed);
  }
}

int LNTRSlidePixmapCache::width() const {
  std::lock_guard<DMutex> hold(mutex);
  return mWidth;
}

int LNTRSlidePixmapCache::height() const {
  std::lock_guard<DMutex> hold(mutex);
  return mHeight;
}

QString LNTRSlidePixmapCache::currentKey(int slideIndex) const {
  // Width and height are read under one lock, so a key never mixes an old width with a new height.
  std::lock_guard<DMutex> hold(mutex);
  return taskKey(slideIndex, mWidth, mHeight);
}

QPixmap LNTRSlidePixmapCache::getSlidePixmap(int slideIndex, bool* found) {
  QPixmap result;
  if (found != nullptr) {
    *found = false;
  }
  const QString key = currentKey(slideIndex);
  qDebug() << "LNTRSlidePixmapCache - Slide " << key << " requested.";
  if (file == nullptr || !file->hasFileName()) {
    return result;
  }
  if (QPixmapCache::find(key, &result)) {
    if (found != nullptr) {
      qDebug() << "Found in cache. Returning.";
      *found = true;
    }
    return result;
  }
  qDebug() << "Not in cache. Rendering";
  // The pending check keeps repaints from queueing the same render again while the first is still
  // running.
  if (stopping.load() || isTaskPending(slideIndex)) {
    return QPixmap();
  }
  int width = 0;
  int height = 0;
  {
    std::lock_guard<DMutex> hold(mutex);
    width = mWidth;
    height = mHeight;
  }
  if (width <= 0 || height <= 0) {
    return QPixmap();
  }
  auto* task = new SlideRenderTask(file, slideIndex, width, height, inbox);
  // The key is listed before the task starts, so that it is already there for imageRenderFinished
  // to remove.
  addTask(key);
  QThreadPool::globalInstance()->start(task, 0);
  return QPixmap();
}

bool LNTRSlidePixmapCache::isTaskPending(int slideIndex) const {
  std::lock_guard<DMutex> hold(mutex);
  return pendingKeys.contains(taskKey(slideIndex, mWidth, mHeight));
}

QStringList LNTRSlidePixmapCache::pendingTasks() const {
  std::lock_guard<DMutex> hold(mutex);
  return pendingKeys;
}

void LNTRSlidePixmapCache::addTask(const QString& key) {
  std::lock_guard<DMutex> hold(mutex);
  qDebug() << "Added task to list " << key << " at " << pendingKeys.size();
  pendingKeys.append(key);
}

void LNTRSlidePixmapCache::removeTask(const QString& key) {
  std::lock_guard<DMutex> hold(mutex);
  const int index = pendingKeys.indexOf(key);
  if (index >= 0) {
    qDebug() << "LNTRSlidePixmapCache - removing task " << key << " from list at " << index;
    pendingKeys.removeAt(index);
  }
}

void LNTRSlidePixmapCache::stopRendering() {
  // The flag is set before the wait so that later requests queue nothing more. The wait covers
  // every job in the global pool, not just slide renders.
  stopping.store(true);
  QThreadPool::globalInstance()->waitForDone();
}

void LNTRSlidePixmapCache::clearAll() { QPixmapCache::clear(); }

void LNTRSlidePixmapCache::imageRenderFinished(int slideIndex, int width, int height, QImage image, uint result) {
  const QString key = taskKey(slideIndex, width, height);
  removeTask(key);
  if (result != lntrOk || image.isNull()) {
    qDebug() << "LNTRSlidePixmapCache - slide " << slideIndex << " failed with error code " << result;
    return;
  }
  qDebug() << "LNTRSlidePixmapCache - slide " << slideIndex << " rendered. Adding to cache with key " << key << ".";
  QPixmapCache::remove(key);
  if (!QPixmapCache::insert(key, QPixmap::fromImage(image))) {
    qDebug() << "Slide pixmap cache insert failed.";
  }
  emit pixmapReady(slideIndex);
}
