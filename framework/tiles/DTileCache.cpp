#include "framework/tiles/DTileCache.h"

#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <utility>

#include "framework/tiles/DTile.h"

namespace {
// How long the GUI thread waits for each lock before it hands the work to the thread pool.
constexpr int kLockWaitMs = 50;

std::mutex& jobHandOver() {
    static std::mutex lock;
    return lock;
}

// A job on the global thread pool that reads what it was given only once it has passed the
// hand-over lock, which its maker holds while it makes the job: the pool's own hand-over is
// invisible to ThreadSanitizer, this lock is not.
class HandedOverJob : public QRunnable {
public:
    explicit HandedOverJob(std::function<void()> work) : work(std::move(work)) {}
    void run() override {
        { std::lock_guard<std::mutex> received(jobHandOver()); }
        work();
    }

private:
    std::function<void()> work;
};
}  // namespace

DTileCache::DTileCache(int maxTiles) : maxTiles(maxTiles) {}

DTileCache::~DTileCache() {
    {
        // A job still queued or running would work on a freed cache.
        std::unique_lock<std::mutex> hold(jobsMutex);
        jobsDone.wait(hold, [this] { return pendingJobs == 0; });
    }
    clear();
}

void DTileCache::addTile(DTile* tile) {
    if (!tile) return;
    std::lock_guard<DMutex> hold(cacheMutex);
    prune();
    tiles.append(tile);
    if (!tile->rendered) wake();
}

DTile* DTileCache::findTile(int x, int y) {
    std::lock_guard<DMutex> hold(cacheMutex);
    for (DTile* tile : tiles) {
        if (tile->isAt(x, y)) return tile;
    }
    return nullptr;
}

int DTileCache::count() {
    std::lock_guard<DMutex> hold(cacheMutex);
    return tiles.size();
}

int DTileCache::countDirty() {
    std::lock_guard<DMutex> hold(cacheMutex);
    int dirty = 0;
    for (DTile* tile : tiles) dirty += tile->rendered ? 0 : 1;
    return dirty;
}

DTile* DTileCache::waitForDirtyTile(const std::atomic<bool>& stopRequested) {
    std::unique_lock<DMutex> hold(cacheMutex);
    DTile* tile = nextDirtyTile();
    while (!tile && !abort && !stopRequested.load()) {
        emit renderQueueEmpty();
        condition.wait(hold);
        tile = nextDirtyTile();
    }
    abort = false;
    if (tile) {
        tile->beginRender();
        renderingTile = tile;
    }
    renderMutex.lock();
    return tile;
}

void DTileCache::unlockRender() {
    renderMutex.unlock();
    std::lock_guard<DMutex> hold(cacheMutex);
    DTile* tile = renderingTile;
    renderingTile = nullptr;
    // Null when the tile was deleted after its render, or when the wait was aborted.
    if (!tile) return;
    // The tile's own signal may have arrived before its flags changed; this one comes after.
    if (tile->finishRender()) emit tile->renderCompleted(tile);
}

void DTileCache::abortWait() {
    std::lock_guard<DMutex> hold(cacheMutex);
    abort = true;
    condition.notify_all();
}

bool DTileCache::showNextTile(QGraphicsScene* scene) {
    std::lock_guard<DMutex> hold(cacheMutex);
    DTile* tile = nextTileToShow();
    if (!tile) return false;
    tile->showInScene(scene);
    return true;
}

void DTileCache::invalidateArea(int x, int y, int w, int h) {
    std::lock_guard<DMutex> hold(cacheMutex);
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->intersects(x, y, w, h)) markDirtyAt(i);
    }
}

void DTileCache::invalidateFrom(int y) {
    std::lock_guard<DMutex> hold(cacheMutex);
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (tiles[i]->y >= y) markDirtyAt(i);
    }
}

void DTileCache::invalidateAndPrune(const QRect& keep) {
    std::lock_guard<DMutex> hold(cacheMutex);
    int i = 0;
    while (i < tiles.size()) {
        if (tiles[i]->intersects(keep)) {
            markDirtyAt(i);
            ++i;
        } else {
            deleteTileAt(i);
        }
    }
}

void DTileCache::invalidateAsync(const QRect& changed, const QRect& keep) {
    if (tryLockBoth()) {
        invalidateRectsLocked(changed, keep);
        renderMutex.unlock();
        cacheMutex.unlock();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(jobsMutex);
        ++pendingJobs;
    }
    std::lock_guard<std::mutex> handing(jobHandOver());
    QThreadPool::globalInstance()->start(new HandedOverJob([this, changed, keep] {
        invalidateRects(changed, keep);
        jobFinished();
    }));
}

void DTileCache::invalidateRects(const QRect& changed, const QRect& keep) {
    std::lock_guard<DMutex> holdCache(cacheMutex);
    std::lock_guard<DMutex> holdRender(renderMutex);
    invalidateRectsLocked(changed, keep);
}

void DTileCache::tilesInRect(int x, int y, int w, int h, QVector<DTile*>* out) {
    if (!out) return;
    std::lock_guard<DMutex> hold(cacheMutex);
    for (DTile* tile : tiles) {
        if (tile->intersects(x, y, w, h)) out->append(tile);
    }
}

void DTileCache::clear() {
    std::lock_guard<DMutex> holdCache(cacheMutex);
    std::lock_guard<DMutex> holdRender(renderMutex);
    while (!tiles.isEmpty()) deleteTileAt(tiles.size() - 1);
}

DTile* DTileCache::nextDirtyTile() {
    // The newest dirty tile first: the area the user has just reached appears first.
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (!tiles[i]->rendered) return tiles[i];
    }
    return nullptr;
}

DTile* DTileCache::nextTileToShow() {
    for (int i = tiles.size() - 1; i >= 0; --i) {
        DTile* tile = tiles[i];
        if (tile->rendered && (tile->showPending || !tile->item)) return tile;
    }
    return nullptr;
}

void DTileCache::markDirtyAt(int index) {
    tiles[index]->markDirty();
    wake();
}

void DTileCache::prune() {
    // Only drawn tiles go: the cache grows past maxTiles while many tiles wait to be drawn.
    int from = 0;
    while (tiles.size() >= maxTiles) {
        int i = from;
        while (i < tiles.size() && !tiles[i]->rendered) ++i;
        if (i == tiles.size()) return;
        deleteTileAt(i);
        from = i;
    }
}

void DTileCache::deleteTileAt(int index) {
    std::lock_guard<DMutex> hold(renderMutex);
    DTile* tile = tiles[index];
    if (tile == renderingTile) renderingTile = nullptr;
    tiles.remove(index);
    delete tile;
}

void DTileCache::invalidateRectsLocked(const QRect& changed, const QRect& keep) {
    int i = 0;
    while (i < tiles.size()) {
        DTile* tile = tiles[i];
        if (!tile->intersects(changed)) {
            ++i;
        } else if (!tile->intersects(keep)) {
            deleteTileAt(i);
        } else {
            tile->addDirtyRect(changed.intersected(tile->rect()));
            ++i;
        }
    }
    wake();
}

void DTileCache::wake() { condition.notify_one(); }

bool DTileCache::tryLockBoth() {
    if (!cacheMutex.tryLock(kLockWaitMs)) return false;
    if (renderMutex.tryLock(kLockWaitMs)) return true;
    cacheMutex.unlock();
    return false;
}

void DTileCache::jobFinished() {
    std::lock_guard<std::mutex> hold(jobsMutex);
    --pendingJobs;
    jobsDone.notify_all();
}
