// The tiles of one view, shared by the GUI thread, the view's render thread and thread-pool jobs.
//
// Lock order (a thread takes them only in this order, skipping any):
//   1. the cache lock (cacheMutex, non-recursive): the tile list and every tile's rendered,
//      dirtyRect, showPending and item;
//   2. the render lock (renderMutex, recursive): held by the render thread while it draws a tile
//      and by every deletion of a tile, so a tile is never deleted while it is drawn;
//   3. a tile's own mutex: held by the tile's render for its whole run;
//   4. the program's document bridge, which a tile's render checks the engine out of.
// So a program never calls the cache while it holds its bridge, and a render never calls the cache.
// The render thread does not hold the cache lock while it draws; it commits a finished render under
// the cache lock after it has released the render lock.
#pragma once

#include <QObject>
#include <QRect>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/tiles/DMutex.h"

class DTile;
class QGraphicsScene;

class DTileCache : public QObject {
    Q_OBJECT

public:
    explicit DTileCache(int maxTiles);
    // Waits for every invalidateAsync job, then deletes every tile.
    ~DTileCache() override;

    // Prunes drawn tiles beyond maxTiles, appends the tile (the cache owns it from here on) and
    // wakes the render thread when it is dirty.
    void addTile(DTile* tile);
    // The first tile at origin (x, y), else null. GUI thread: the pointer is for comparison only,
    // an invalidateAsync job may delete the tile at any time.
    DTile* findTile(int x, int y);
    int count();
    // Tiles not yet drawn, the one being drawn included.
    int countDirty();

    // Render thread: waits for a dirty tile, or for abortWait or stopRequested, emitting
    // renderQueueEmpty each time it finds nothing. Returns the newest dirty tile or null, and always
    // returns holding the render lock.
    DTile* waitForDirtyTile(const std::atomic<bool>& stopRequested);
    // Releases the render lock and commits the render of the tile that waitForDirtyTile returned.
    void unlockRender();
    // Ends a wait that found no dirty tile; a wait that starts later returns at once, once.
    void abortWait();

    // GUI thread: shows the newest drawn tile that waits to be shown in the scene; false when there
    // is none.
    bool showNextTile(QGraphicsScene* scene);

    // Every tile touching the rectangle becomes dirty.
    void invalidateArea(int x, int y, int w, int h);
    // Every tile whose top is at or below y becomes dirty.
    void invalidateFrom(int y);
    // Tiles touching keep become dirty, every other tile is deleted.
    void invalidateAndPrune(const QRect& keep);
    // Tiles touching changed and keep become dirty in that part; tiles touching changed only are
    // deleted. Waits for both locks at most 50 ms each on the calling thread; past that the work
    // runs as a job on the global thread pool.
    void invalidateAsync(const QRect& changed, const QRect& keep);
    // The same, waiting as long as it must.
    void invalidateRects(const QRect& changed, const QRect& keep);
    // Appends every tile touching the rectangle to out, in the cache's order. GUI thread, and only
    // while no invalidateAsync job can run: the pointers are not kept alive.
    void tilesInRect(int x, int y, int w, int h, QVector<DTile*>* out);
    // Deletes every tile.
    void clear();

signals:
    void renderQueueEmpty();

private:
    // The steps below run with the cache lock held.
    DTile* nextDirtyTile();
    DTile* nextTileToShow();
    void markDirtyAt(int index);
    void prune();
    void deleteTileAt(int index);
    void invalidateRectsLocked(const QRect& changed, const QRect& keep);
    void wake();

    bool tryLockBoth();
    void jobFinished();

    QVector<DTile*> tiles;
    DMutex cacheMutex{DMutex::NonRecursive};
    DMutex renderMutex{DMutex::Recursive};
    std::condition_variable_any condition;
    const int maxTiles;
    bool abort = false;
    // The tile between waitForDirtyTile and unlockRender; null once deleted.
    DTile* renderingTile = nullptr;

    // invalidateAsync jobs not yet finished.
    std::mutex jobsMutex;
    std::condition_variable jobsDone;
    int pendingJobs = 0;
};
