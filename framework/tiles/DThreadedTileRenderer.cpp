/*
 * Turns a view rectangle into grid-aligned tiles and draws them on a render thread. RenderArea
 * copies the prototype tile to each grid position the cache lacks; adding a tile wakes the loop,
 * which takes dirty tiles from the cache and calls their render. The two sides meet in the cache
 * and the stop flag, and the slots emit tile and cache signals again from the GUI thread.
 * RenderArea needs a prototype first and uses the origin last set.
 */
#include "framework/tiles/DThreadedTileRenderer.h"

#include <QGraphicsItem>
#include <QMetaType>
#include <QtDebug>

#include <climits>
#include <mutex>

#include "framework/tiles/DTile.h"
#include "framework/tiles/TileResults.h"

namespace {

// First tile edge at or before the view's edge, and the end of the range, in content pixels.
struct TileRange {
    int64_t first;
    int64_t end;
};

// The range is half-open while high is inclusive, as QRect's right and bottom are, hence the + 1.
// With origin 250, low 0, high 99 and size 100, first is 200 and end 350, which gives tiles at 200
// and 300. A negative start is raised to 0.
TileRange tilesCovering(int origin, int low, int high, int size) {
    const int64_t start = int64_t(origin) + low;
    int64_t first = start - start % size;  // the remainder keeps the sign of start
    if (first < 0) first = 0;
    return {first, int64_t(origin) + high + 1};
}

}  // namespace

DThreadedTileRenderer::DThreadedTileRenderer(void* bridge, int tileWidth, int tileHeight,
                                             int maxTiles)
    : cache(maxTiles), bridge(bridge), tileWidth(tileWidth), tileHeight(tileHeight) {
    // Queued signals drop unregistered argument types with only a warning.
    qRegisterMetaType<DTile*>("DTile*");
    qRegisterMetaType<QGraphicsItem*>("QGraphicsItem*");
    connect(&cache, &DTileCache::renderQueueEmpty, this,
            &DThreadedTileRenderer::renderQueueEmptySlot);
}

DThreadedTileRenderer::~DThreadedTileRenderer() {
    stop();
    wait();
    std::lock_guard<DMutex> ended(runEnd);
}

void DThreadedTileRenderer::setPrototypeTile(DTile* tile) {
    // Setting the same tile again must not delete it, or the pointer kept would dangle.
    if (tile == prototypeTile) return;
    delete prototypeTile;
    prototypeTile = tile;
}

void DThreadedTileRenderer::setOrigin(int x, int y) {
    originX = x;
    originY = y;
}

int32_t DThreadedTileRenderer::setTileSize(int width, int height) {
    // A size of 0 would divide by zero in RenderArea, a negative one never end its loop.
    if (width <= 0 || height <= 0) return kTileInvalidParameter;
    // The cache finds tiles by position alone, so an old tile at (0, 0) would pass for one of the
    // new size.
    cache.clear();
    tileWidth = width;
    tileHeight = height;
    return 0;
}

void DThreadedTileRenderer::clearTiles() { cache.clear(); }

int32_t DThreadedTileRenderer::RenderArea(const QRect& rect) {
    int32_t result = prototypeTile ? 0 : kTileNullPointer;
    if (result == 0 && (tileWidth <= 0 || tileHeight <= 0)) result = kTileInvalidParameter;
    if (result == 0) {
        const TileRange columns = tilesCovering(originX, rect.left(), rect.right(), tileWidth);
        const TileRange rows = tilesCovering(originY, rect.top(), rect.bottom(), tileHeight);
        for (int64_t x = columns.first; result == 0 && x < columns.end && x <= INT_MAX; x += tileWidth) {
            for (int64_t y = rows.first; result == 0 && y < rows.end && y <= INT_MAX; y += tileHeight) {
                result = addMissingTile(int(x), int(y));
            }
        }
    }
    if (result != 0) {
        qDebug("DThreadedTileRenderer::RenderArea() left with error code 0x%08x",
               static_cast<unsigned>(result));
    }
    return result;
}

int32_t DThreadedTileRenderer::addMissingTile(int x, int y) {
    if (cache.findTile(x, y)) return 0;
    DTile* tile = prototypeTile->createTile(x, y);
    if (!tile) return kTileOutOfMemory;
    const int32_t result = tile->Init(tileWidth, tileHeight);
    if (result != 0) {
        delete tile;
        return result;
    }
    // Connected before addTile, which may wake the render thread at once. Queued, because the
    // cache deletes tiles, and so emits tileDeleted, while it holds its non-recursive lock.
    connect(tile, &DTile::renderCompleted, this, &DThreadedTileRenderer::tileRenderedSlot,
            Qt::QueuedConnection);
    connect(tile, &DTile::tileDeleted, this, &DThreadedTileRenderer::tileDeletedSlot,
            Qt::QueuedConnection);
    cache.addTile(tile);
    return 0;
}

void DThreadedTileRenderer::stop() {
    // The flag first, then the wake under the cache lock: a render thread about to wait sees one
    // or the other.
    stopRequested.store(true);
    cache.abortWait();
}

void DThreadedTileRenderer::renderQueueEmptySlot() { emit renderQueueEmpty(); }

void DThreadedTileRenderer::tileRenderedSlot(DTile* tile) { emit renderCompleted(tile); }

void DThreadedTileRenderer::tileDeletedSlot(QGraphicsItem* item) { emit tileDeleted(item); }

void DThreadedTileRenderer::run() {
    TileRenderLoop();
    std::lock_guard<DMutex> ending(runEnd);
}

void DThreadedTileRenderer::TileRenderLoop() {
    qDebug("DThreadedTileRenderer: Render Loop Running");
    for (;;) {
        if (stopRequested.load()) {
            qDebug("DThreadedTileRenderer: Render Loop Stopping");
            return;
        }
        DTile* tile = cache.waitForDirtyTile(stopRequested);
        // The render lock is held even when no tile came back, so this path must release it too.
        if (!tile) {
            cache.unlockRender();
            continue;
        }
        const int32_t result = tile->render(bridge);
        if (result == 0) {
            cache.unlockRender();
            continue;
        }
        // Nothing clears the flag again, so one failed render ends drawing for good: a restarted
        // thread would return at its first check.
        stopRequested.store(true);
        cache.unlockRender();
        qDebug("DThreadedTileRenderer::TileRenderLoop() left with error code 0x%08x",
               static_cast<unsigned>(result));
        return;
    }
}
