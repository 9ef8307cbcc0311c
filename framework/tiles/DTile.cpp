/*
 * Keeps one tile's pixels and the state that takes it from dirty to drawn to shown. beginRender
 * notes what to draw, render reports success through setRendered, finishRender commits it, and
 * showInScene hands the image to a scene item. A count of invalidations guards the commit, so a
 * change that arrives during a render leaves the tile dirty.
 */
#include "framework/tiles/DTile.h"

#include <QGraphicsScene>
#include <QImage>
#include <QtDebug>

#include <mutex>
#include <new>

#include "framework/tiles/DImageGraphicsItem.h"
#include "framework/tiles/TileResults.h"

DTile::DTile(int x, int y) : x(x), y(y), dirtyRect(wholeTile()), takenRect(wholeTile()) {}

DTile::~DTile() {
    if (item) {
        // The item owns the image and leaves the scene on the GUI thread when the signal arrives.
        image = nullptr;
        emit tileDeleted(item);
        item = nullptr;
        return;
    }
    delete image;
}

int32_t DTile::Init(int width, int height) {
    std::lock_guard<DMutex> hold(mutex);
    int32_t result = 0;
    if (width <= 0 || height <= 0 || image) {
        result = kTileInvalidParameter;
    } else {
        image = new (std::nothrow) QImage(width, height, QImage::Format_ARGB32);
        if (!image || image->isNull()) {
            delete image;
            image = nullptr;
            result = kTileOutOfMemory;
        } else {
            this->width = width;
            this->height = height;
        }
    }
    if (result != 0) qDebug("DTile::Init() left with error 0x%08x", static_cast<unsigned>(result));
    return result;
}

// An ordinary empty QRect has its right edge at left - 1, so the marker, with left 0 and right -2,
// is not mistaken for one.
QRect DTile::wholeTile() { return QRect(QPoint(0, 0), QPoint(-2, -1)); }

bool DTile::isWholeTile(const QRect& r) { return r.right() == r.left() - 2; }

void DTile::setRendered() {
    if (inRender) {
        renderSucceeded = true;
        return;
    }
    showPending = true;
    dirtyRect = wholeTile();
    rendered = true;
}

void DTile::markDirty() {
    rendered = false;
    dirtyRect = wholeTile();
    ++dirtyCount;
}

void DTile::addDirtyRect(const QRect& r) {
    if (rendered) {
        rendered = false;
        dirtyRect = r;
    } else if (!isWholeTile(dirtyRect)) {
        // Only a partly dirty tile grows: uniting the whole-tile marker with r would give an
        // ordinary rectangle and lose the rest of the tile.
        dirtyRect = dirtyRect.united(r);
    }
    ++dirtyCount;
}

bool DTile::isAt(int x, int y) const { return this->x == x && this->y == y; }

bool DTile::hasSamePosition(const DTile& other) const { return isAt(other.x, other.y); }

bool DTile::intersects(int x, int y, int w, int h) const {
    // 64-bit sums: a rectangle near the end of the int range must not wrap around.
    const int64_t right = int64_t(x) + w;
    const int64_t bottom = int64_t(y) + h;
    // A tile at x = 100, 100 wide, is touched by x = 50, w = 50, but not by a rectangle starting
    // at 200.
    return right >= this->x && x < int64_t(this->x) + width && bottom >= this->y &&
           y < int64_t(this->y) + height;
}

bool DTile::intersects(const QRect& r) const {
    return intersects(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

void DTile::beginRender() {
    // Copied, not cleared: the cache may change dirtyRect while render reads the copy, and a
    // failed render keeps its area.
    takenRect = dirtyRect;
    takenCount = dirtyCount;
    inRender = true;
    renderSucceeded = false;
}

bool DTile::finishRender() {
    // Cleared first, so that setRendered below commits instead of only noting success. If the
    // count was 3 at the start and is 4 now, the tile stays dirty and is drawn again.
    inRender = false;
    if (!renderSucceeded || dirtyCount != takenCount) return false;
    setRendered();
    return true;
}

void DTile::showInScene(QGraphicsScene* scene) {
    if (!item && !scene) return;
    // The render thread holds the tile mutex while it draws: never convert a half-drawn image.
    if (!mutex.try_lock()) return;
    if (!item) {
        item = new DImageGraphicsItem(image, x, y);
        scene->addItem(item);
    }
    item->updatePixmap();
    mutex.unlock();
    showPending = false;
}
