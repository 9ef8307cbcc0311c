// The render thread of one tiled view: draws the view's dirty tiles one at a time, lays out the
// tiles an area of the view needs, and carries the tile and cache signals into the GUI thread.
//
// The object lives in the GUI thread; only run and the render loop run in the render thread.
// Lock order: see DTileCache.h.
#pragma once

#include <QGraphicsItem>  // its pointer travels in queued signals
#include <QRect>
#include <QThread>

#include <atomic>
#include <cstdint>

#include "framework/tiles/DTileCache.h"

class DTile;

class DThreadedTileRenderer : public QThread {
    Q_OBJECT

public:
    DThreadedTileRenderer(void* bridge, int tileWidth, int tileHeight, int maxTiles);
    // Stops and waits for the thread when it still runs, then deletes every tile. The prototype
    // tile stays with the program that made it.
    ~DThreadedTileRenderer() override;

    // Takes a new prototype and deletes the previous one.
    void setPrototypeTile(DTile* tile);
    // The content position of the view's top-left corner.
    void setOrigin(int x, int y);
    // 0x07370004 for a side below 1 (nothing changes); else every tile goes and the size is kept.
    int32_t setTileSize(int width, int height);
    void clearTiles();
    // Adds the missing tiles of rect (view coordinates) to the cache, column by column, top to
    // bottom. 0x07370003 without prototype; the first failure ends it, tiles added so far stay.
    int32_t RenderArea(const QRect& rect);
    // Ends the render loop once the tile being drawn is done.
    void stop();

    DTileCache* tileCache() { return &cache; }

signals:
    void renderQueueEmpty();
    void renderCompleted(DTile* tile);
    void tileDeleted(QGraphicsItem* item);

public slots:
    void renderQueueEmptySlot();
    void tileRenderedSlot(DTile* tile);
    void tileDeletedSlot(QGraphicsItem* item);

protected:
    void run() override;

private:
    void TileRenderLoop();
    int32_t addMissingTile(int x, int y);

    DTileCache cache;
    void* const bridge;
    DTile* prototypeTile = nullptr;
    int tileWidth;
    int tileHeight;
    // Clear from construction: a stop that comes before the thread runs must hold.
    std::atomic<bool> stopRequested{false};
    int originX = 0;
    int originY = 0;
    // Taken by run as its last step and by the destructor after the thread ended: QThread::wait
    // synchronises in ways ThreadSanitizer cannot see, this lock it can.
    DMutex runEnd;
};
