// One tile of a tiled document view: an image of fixed size at a fixed place in content pixels,
// drawn by the view's render thread and shown by the GUI thread.
//
// A program derives its tile from DTile and implements render and createTile. render runs on the
// render thread with the tile mutex held for its whole run; it draws into image (the part that
// renderRect names, or the whole tile when isWholeTile(renderRect())), calls setRendered and emits
// renderCompleted on success, and returns 0.
//
// The state flags (rendered, dirtyRect, showPending, item) belong to the tile cache and change only
// under its cache lock; a tile outside any cache (a prototype, a test) may change them directly.
#pragma once

#include <QGraphicsItem>  // its pointer travels in queued signals
#include <QObject>
#include <QRect>

#include <cstdint>

#include "framework/tiles/DMutex.h"

class DImageGraphicsItem;
class DTileCache;
class QGraphicsScene;
class QImage;

class DTile : public QObject {
    Q_OBJECT

public:
    DTile(int x, int y);
    ~DTile() override;

    // Makes the image, width × height in ARGB32. 0x07370004 for a size below 1 or a second Init,
    // 0x07370001 when the image cannot be made.
    int32_t Init(int width, int height);

    // Draws the tile for the program's document bridge (never used by the framework).
    virtual int32_t render(void* bridge) = 0;
    // A new, uninitialised tile of the same class at (x, y) with this tile's own settings; null
    // when out of memory.
    virtual DTile* createTile(int x, int y) = 0;

    // The image is up to date. Inside a render the cache applies this when the render ends, and
    // only when no invalidation arrived meanwhile.
    void setRendered();
    void markDirty();
    // A drawn tile becomes dirty in r only; a dirty tile's area grows by r.
    void addDirtyRect(const QRect& r);

    // Read without the cache lock: only for a tile no render thread or pool job can reach.
    bool isRendered() const { return rendered; }
    bool isShowPending() const { return showPending; }
    bool hasItem() const { return item != nullptr; }
    QRect dirtyArea() const { return dirtyRect; }
    bool isAt(int x, int y) const;
    bool hasSamePosition(const DTile& other) const;
    // The tile's place in content pixels.
    QRect rect() const { return QRect(x, y, width, height); }
    // True when a rectangle (x, y, w, h) touches the tile; a rectangle ending exactly at the
    // tile's left or top edge counts.
    bool intersects(int x, int y, int w, int h) const;
    bool intersects(const QRect& r) const;

    // The whole-tile marker: a rectangle whose right edge is its left edge minus 2.
    static QRect wholeTile();
    static bool isWholeTile(const QRect& r);

signals:
    void renderCompleted(DTile* tile);
    void tileDeleted(QGraphicsItem* item);

protected:
    // Inside render: the part to draw, as it stood when the render thread took the tile.
    QRect renderRect() const { return takenRect; }

    int x;
    int y;
    int width = 0;
    int height = 0;
    // The tile's pixels; owned by the tile until it is shown, then by its item.
    QImage* image = nullptr;
    // Held by Init and by every render for its whole run; derived classes guard their fields with it.
    DMutex mutex;

private:
    friend class DTileCache;

    // The cache's steps around one render (cache lock held, render thread).
    void beginRender();
    // True when the tile is now drawn and waits to be shown.
    bool finishRender();
    // Converts the image for the scene (cache lock held, GUI thread); a tile being drawn stays
    // pending and is offered again.
    void showInScene(QGraphicsScene* scene);

    bool rendered = false;
    QRect dirtyRect;
    DImageGraphicsItem* item = nullptr;
    bool showPending = false;
    // Invalidations so far; a render commits only when none arrived while it drew.
    uint64_t dirtyCount = 0;

    // Render thread only.
    QRect takenRect;
    uint64_t takenCount = 0;
    bool inRender = false;
    bool renderSucceeded = false;
};
