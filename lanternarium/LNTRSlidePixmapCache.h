// The slide view's pixmaps: one per slide and size, kept in the process-wide QPixmapCache under the
// key "<slide> (<width>x<height>)". A miss starts one SlideRenderTask on the global pool (limited to
// three threads for the process) unless one for that key is pending; the finished image is stored
// on the GUI thread and announced with pixmapReady. A failed render is neither stored nor
// announced, and its key leaves the pending list, so a later request tries again.
//
// Threads: every operation runs on the GUI thread; the tasks touch no state of the cache (their
// results come through an inbox they share, which outlives the cache while they run). The
// cache's mutex guards the pending keys and the size, is held only for their updates and never
// while the bridge is called or a task is started.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/tiles/DMutex.h"

class DLNTRFile;
class SlideRenderInbox;

class LNTRSlidePixmapCache : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinimumCacheKilobytes = 4096;

  LNTRSlidePixmapCache(DLNTRFile* file, int width, int height);
  ~LNTRSlidePixmapCache() override;

  static QString taskKey(int slideIndex, int width, int height);
  // The limit QPixmapCache needs for three slides of that size, never below 4,096 KB.
  static int cacheKilobytesFor(int width, int height);

  // The size of the pixmaps produced from now on; raises the store's limit to hold three of them.
  void setDimensions(int width, int height);
  int width() const;
  int height() const;
  // The slide's pixmap at the present size, or a null one (and a render started); *found, when
  // given, is set to whether it was there.
  QPixmap getSlidePixmap(int slideIndex, bool* found);
  // No further tasks; waits until the global pool has no running job.
  void stopRendering();
  bool isStopping() const { return stopping.load(); }
  bool isTaskPending(int slideIndex) const;
  QStringList pendingTasks() const;
  // Empties the process-wide pixmap store.
  static void clearAll();

 signals:
  void pixmapReady(int slideIndex);

 public slots:
  void imageRenderFinished(int slideIndex, int width, int height, QImage image, uint result);

 private:
  QString currentKey(int slideIndex) const;
  void addTask(const QString& key);
  void removeTask(const QString& key);

  // Shared with the running tasks; their results arrive through it on the GUI thread.
  std::shared_ptr<SlideRenderInbox> inbox;
  mutable DMutex mutex{DMutex::Recursive};
  QStringList pendingKeys;
  DLNTRFile* file;
  int mWidth;
  int mHeight;
  std::atomic<bool> stopping{false};
};
