// The framework's document view: a kinetically scrolled graphics view whose scene holds one item
// per drawn tile, the tiles drawn by the view's own render thread. A program derives its view,
// reports the document's size (GetContentsSize), paints its marks over the tiles (DrawOverlays)
// and gives Init a prototype tile of its own tile class.
//
// One content pixel is one screen pixel: the scene rectangle is (0, 0, content width, content
// height) and every tile item sits at its content position. Everything here runs on the GUI
// thread; the render thread reaches the view only through the renderer's queued signals.
// Lock order: see DTileCache.h; the view never calls the cache while it holds the bridge.
#pragma once

#include <QGraphicsView>
#include <QThread>

#include <cstdint>

#include "framework/device/QAbstractKineticScroller.h"

class DThreadedTileRenderer;
class DTile;
class QGraphicsItem;
class QGraphicsScene;
class QTimer;

class DScrollViewPane : public QGraphicsView {
    Q_OBJECT

public:
    explicit DScrollViewPane(QWidget* parent);
    // Stops the render thread and waits for it, then deletes the renderer and every tile.
    ~DScrollViewPane() override;

    // Sets the view up and starts its render thread. 0x07370004 for a tile side below 1,
    // 0x07370001 without renderer or prototype tile; the view then has no timer and no thread.
    // The prototype tile stays the caller's.
    int32_t Init(void* bridge, DTile* prototypeTile, int tileWidth, int tileHeight);
    // Shows the tiles (true), or drops them all and paints black (false).
    void setFrozen(bool shown);
    void scrollTo(int x, int y);
    int32_t setTileSize(int width, int height);
    int32_t SetWidgetContentSize();
    int32_t resizeContents();
    // Draws every tile again; the old picture stays on screen until nothing is left to draw.
    void refreshAll();
    void updateViewport();
    // Lays out the missing tiles of the visible area at the scroll bars' position.
    void renderVisibleArea();
    void setFastScrollThreshold(int pixels);

    virtual int32_t GetContentsSize(unsigned int* width, unsigned int* height) = 0;
    virtual int32_t DrawOverlays(QPaintEvent* event) = 0;
    virtual QThread::Priority renderThreadPriority() const;

signals:
    void resizedSignal();
    void contentsScrolled(int x, int y);
    void openFileSignal();
    void saveFileSignal();
    void newFileSignal();

public slots:
    virtual void fileEditedSlot();
    void heightChangeSlot(int height);
    void tileRendered(DTile* tile);
    void tileDeleted(QGraphicsItem* item);
    void renderQueueFinished();
    void fastScrollingTimerSlot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The kinetic scroller's state; Inactive without scroller.
    virtual QAbstractKineticScroller::State scrollerState() const;

    void* bridge = nullptr;
    DThreadedTileRenderer* renderer = nullptr;
    DTile* prototypeTile = nullptr;
    QGraphicsScene* scene = nullptr;
    bool contentShown = false;
    bool fastScrolling = false;
    int fastScrollThreshold = 20;
    int fastScrollInterval = 500;
    QTimer* fastScrollTimer = nullptr;
    QAbstractKineticScroller* kineticScroller = nullptr;

private:
    void checkFastScrolling(int dx, int dy);
    QRect viewportArea() const;
};
