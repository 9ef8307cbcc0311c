#include "framework/tiles/DScrollViewPane.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QtDebug>

#include <new>

#include "framework/app/InstalledFolders.h"
#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/DTile.h"
#include "framework/tiles/TileResults.h"

namespace {

// The view's cache keeps this many drawn tiles before it prunes.
constexpr int kMaxTiles = 15;

void logFailure(const char* where, int32_t code) {
    qDebug("%s left with error code 0x%08x", where, static_cast<unsigned>(code));
}

}  // namespace

DScrollViewPane::DScrollViewPane(QWidget* parent) : QGraphicsView(parent) {
    // Content pixels map to viewport pixels by the scroll values alone, also for a small document.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The drawing area is the whole view: no frame line between the tiles and the window's edges.
    setFrameShape(QFrame::NoFrame);
}

DScrollViewPane::~DScrollViewPane() {
    if (renderer) {
        renderer->stop();
        renderer->wait();
        delete renderer;
    }
    if (fastScrollTimer) {
        fastScrollTimer->stop();
        delete fastScrollTimer;
    }
}

int32_t DScrollViewPane::Init(void* bridge, DTile* prototypeTile, int tileWidth, int tileHeight) {
    // A size of 0 would divide by zero when tiles are laid out, a negative one never end.
    if (tileWidth <= 0 || tileHeight <= 0) {
        logFailure("DScrollViewPane::Init()", kTileInvalidParameter);
        return kTileInvalidParameter;
    }
    this->bridge = bridge;
    setBackgroundBrush(QBrush(QImage(iconPath("background.png"))));
    scene = new QGraphicsScene(this);
    setScene(scene);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhNoAutoUppercase);
    kineticScroller = property("kineticScroller").value<QAbstractKineticScroller*>();
    if (kineticScroller) {
        kineticScroller->setMode(QAbstractKineticScroller::AutoMode);
        kineticScroller->setEnabled(true);
        kineticScroller->setOvershootPolicy(QAbstractKineticScroller::OvershootAlwaysOff);
    }
    if (!prototypeTile) {
        logFailure("DScrollViewPane::Init()", kTileOutOfMemory);
        return kTileOutOfMemory;
    }
    renderer = new (std::nothrow) DThreadedTileRenderer(bridge, tileWidth, tileHeight, kMaxTiles);
    if (!renderer) {
        logFailure("DScrollViewPane::Init()", kTileOutOfMemory);
        return kTileOutOfMemory;
    }
    this->prototypeTile = prototypeTile;
    renderer->setPrototypeTile(prototypeTile);
    connect(renderer, &DThreadedTileRenderer::renderQueueEmpty, this,
            &DScrollViewPane::renderQueueFinished);
    connect(renderer, &DThreadedTileRenderer::renderCompleted, this, &DScrollViewPane::tileRendered);
    connect(renderer, &DThreadedTileRenderer::tileDeleted, this, &DScrollViewPane::tileDeleted);
    fastScrollTimer = new QTimer();
    connect(fastScrollTimer, &QTimer::timeout, this, &DScrollViewPane::fastScrollingTimerSlot);
    renderer->start(QThread::InheritPriority);
    renderer->setPriority(renderThreadPriority());
    return 0;
}

void DScrollViewPane::setFrozen(bool shown) {
    contentShown = shown;
    setUpdatesEnabled(true);
    if (!shown && renderer) renderer->clearTiles();
    updateViewport();
}

void DScrollViewPane::scrollTo(int x, int y) {
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    if (renderer) renderer->setOrigin(x, y);
    emit contentsScrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int32_t DScrollViewPane::setTileSize(int width, int height) {
    return renderer ? renderer->setTileSize(width, height) : 0;
}

int32_t DScrollViewPane::SetWidgetContentSize() {
    unsigned int width = 0, height = 0;
    const int32_t result = GetContentsSize(&width, &height);
    if (result != 0) {
        logFailure("DScrollViewPane::SetWidgetContentSize()", result);
        return result;
    }
    if (scene) scene->setSceneRect(0, 0, width, height);
    return 0;
}

int32_t DScrollViewPane::resizeContents() {
    const int32_t result = SetWidgetContentSize();
    if (result == 0) refreshAll();
    return result;
}

void DScrollViewPane::refreshAll() {
    if (!renderer) return;
    // The emptied view is never painted: updates come back once the new tiles are drawn.
    setUpdatesEnabled(false);
    renderer->clearTiles();
    SetWidgetContentSize();
    if (contentShown) renderer->RenderArea(viewportArea());
    // With nothing to wait for (no tile laid out, or a render thread that has ended) no report of
    // an empty queue would come to bring the updates back.
    renderQueueFinished();
}

void DScrollViewPane::fileEditedSlot() { refreshAll(); }

void DScrollViewPane::heightChangeSlot(int height) {
    if (scene) scene->setSceneRect(0, 0, scene->sceneRect().width(), height);
}

void DScrollViewPane::updateViewport() {
    if (viewport()) viewport()->update();
}

void DScrollViewPane::renderQueueFinished() {
    // A report sent before the last refresh laid out its tiles says nothing about them.
    if (renderer && renderer->isRunning() && renderer->tileCache()->countDirty() > 0) return;
    setUpdatesEnabled(true);
    updateViewport();
}

void DScrollViewPane::tileRendered(DTile*) {
    // The tile named may be gone already; the cache names the tile to show.
    if (renderer) renderer->tileCache()->showNextTile(scene);
}

void DScrollViewPane::tileDeleted(QGraphicsItem* item) {
    if (!item) return;
    if (scene && item->scene() == scene) scene->removeItem(item);
    delete item;
}

void DScrollViewPane::renderVisibleArea() {
    // Tiles of a document not shown would be drawn from a bridge that may hold no document.
    if (!renderer || !contentShown) return;
    renderer->setOrigin(horizontalScrollBar()->value(), verticalScrollBar()->value());
    renderer->RenderArea(viewportArea());
}

void DScrollViewPane::setFastScrollThreshold(int pixels) { fastScrollThreshold = pixels; }

QThread::Priority DScrollViewPane::renderThreadPriority() const { return QThread::LowestPriority; }

void DScrollViewPane::paintEvent(QPaintEvent* event) {
    if (!renderer || !contentShown) {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), QColor(0, 0, 0, 255));
        return;
    }
    if (!fastScrolling) renderVisibleArea();
    QGraphicsView::paintEvent(event);
    const int32_t result = DrawOverlays(event);
    if (result != 0) logFailure("DScrollViewPane::paintEvent()", result);
}

void DScrollViewPane::resizeEvent(QResizeEvent* event) {
    // The base keeps the scroll bars in step with the new viewport size.
    QGraphicsView::resizeEvent(event);
    resizeContents();
    emit resizedSignal();
}

void DScrollViewPane::scrollContentsBy(int dx, int dy) {
    emit contentsScrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    checkFastScrolling(dx, dy);
    QGraphicsView::scrollContentsBy(dx, dy);
}

QAbstractKineticScroller::State DScrollViewPane::scrollerState() const {
    return kineticScroller ? kineticScroller->state() : QAbstractKineticScroller::Inactive;
}

void DScrollViewPane::checkFastScrolling(int dx, int dy) {
    const QAbstractKineticScroller::State state = scrollerState();
    fastScrolling = false;
    if (state != QAbstractKineticScroller::Inactive) {
        const int64_t step = int64_t(dx) * dx + int64_t(dy) * dy;
        fastScrolling = step > int64_t(fastScrollThreshold) * fastScrollThreshold;
    }
    if (fastScrolling) {
        // No tile is laid out during a fast flick; the timer watches for its end.
        if (fastScrollTimer && !fastScrollTimer->isActive()) fastScrollTimer->start(fastScrollInterval);
        return;
    }
    if (fastScrollTimer) fastScrollTimer->stop();
    renderVisibleArea();
}

void DScrollViewPane::fastScrollingTimerSlot() {
    if (!fastScrolling) {
        fastScrollTimer->stop();
        return;
    }
    const QAbstractKineticScroller::State state = scrollerState();
    if (!kineticScroller || state == QAbstractKineticScroller::AutoScrolling) return;
    fastScrolling = false;
    fastScrollTimer->stop();
    renderVisibleArea();
}

QRect DScrollViewPane::viewportArea() const {
    return QRect(0, 0, viewport()->width(), viewport()->height());
}
