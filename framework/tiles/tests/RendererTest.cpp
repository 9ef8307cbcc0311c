// The threaded renderer: laying out an area, the render order, the signal relays and the failures.
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/TileResults.h"
#include "framework/tiles/tests/FakeTile.h"
#include "framework/tiles/tests/LogCapture.h"
#include "framework/tiles/tests/Watchdog.h"

namespace {

// A renderer over a fake document, its prototype kept by the test as the program keeps its own.
struct Fixture {
    // The render thread is not started here, so a test can lay out tiles or set failures before
    // the first render.
    explicit Fixture(int tileWidth = 600, int tileHeight = 300)
        : renderer(new DThreadedTileRenderer(&document, tileWidth, tileHeight, 15)) {
        prototype->creator = &document;
        renderer->setPrototypeTile(prototype);
    }
    // The order matters: the render thread must have ended before the renderer goes, and the
    // prototype outlives the renderer that points to it. The wait also succeeds for a thread that
    // was never started or has already finished.
    ~Fixture() {
        renderer->stop();
        EXPECT_TRUE(renderer->wait(10000)) << "the render thread did not stop";
        renderer.reset();
        delete prototype;
    }
    QVector<QPoint> origins() {
        QVector<DTile*> tiles;
        // The rectangle reaches far beyond any area laid out here, so the cache returns all its
        // tiles. The expected lists in the tests go column by column, each from top to bottom.
        renderer->tileCache()->tilesInRect(-100000, -100000, 1000000, 1000000, &tiles);
        QVector<QPoint> result;
        for (DTile* tile : tiles) result.append(tile->rect().topLeft());
        return result;
    }
    // Runs the event loop until every tile is drawn; false after 10 s.
    bool waitUntilDrawn() {
        // qWaitFor runs the event loop while it waits, so queued signals are delivered meanwhile.
        // A tile whose render fails stays dirty and makes this time out.
        return QTest::qWaitFor([this] { return renderer->tileCache()->countDirty() == 0; }, 10000);
    }

    FakeDocument document;
    FakeTile* prototype = new FakeTile(0, 0);
    std::unique_ptr<DThreadedTileRenderer> renderer;
};

// QRect built from two points includes both corners, so (0,0) to (799,479) is 800 × 480 pixels.
// With origin (650,310) it covers x 650 to 1449 and y 310 to 789, hence columns 600 and 1200 and
// rows 300 and 600. Ending at (599,299) needs one tile; one pixel more each way needs four.
TEST(RendererTest, RenderAreaLaysOutTheTilesOfTheArea) {
    struct Case {
        QPoint origin;
        QRect rect;
        QVector<QPoint> tiles;
    } cases[] = {
        {{0, 0}, QRect(QPoint(0, 0), QPoint(799, 479)), {{0, 0}, {0, 300}, {600, 0}, {600, 300}}},
        {{650, 310}, QRect(QPoint(0, 0), QPoint(799, 479)),
         {{600, 300}, {600, 600}, {1200, 300}, {1200, 600}}},
        {{0, 0}, QRect(QPoint(0, 0), QPoint(599, 299)), {{0, 0}}},
        {{0, 0}, QRect(QPoint(0, 0), QPoint(600, 300)), {{0, 0}, {0, 300}, {600, 0}, {600, 300}}},
        // Columns and rows left of and above the document start at 0.
        {{-700, -10}, QRect(QPoint(0, 0), QPoint(799, 479)), {{0, 0}, {0, 300}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.renderer->setOrigin(c.origin.x(), c.origin.y());
        EXPECT_EQ(f.renderer->RenderArea(c.rect), 0);
        EXPECT_EQ(f.origins(), c.tiles) << c.origin.x() << "," << c.origin.y();
        EXPECT_EQ(f.renderer->RenderArea(c.rect), 0);  // a second time adds nothing
        EXPECT_EQ(f.origins().size(), c.tiles.size());
    }
}

// The area is laid out before the thread starts, so all four tiles are waiting when the loop makes
// its first choice. The expected order is the layout order reversed, with each tile drawn once.
TEST(RendererTest, ANewAreaIsDrawnFromItsBottomRightTileBackwards) {
    Watchdog watchdog("render order", 60);
    Fixture f;
    ASSERT_EQ(f.renderer->RenderArea(QRect(QPoint(0, 0), QPoint(799, 479))), 0);
    f.renderer->start();
    ASSERT_TRUE(f.waitUntilDrawn());
    EXPECT_EQ(f.document.renderOrder(), (QVector<QPoint>{{600, 300}, {600, 0}, {0, 300}, {0, 0}}));
}

TEST(RendererTest, SignalsReachTheGuiThreadThroughTheRenderer) {
    Watchdog watchdog("signal relays", 60);
    Fixture f;
    QSignalSpy completed(f.renderer.get(), &DThreadedTileRenderer::renderCompleted);
    QSignalSpy empty(f.renderer.get(), &DThreadedTileRenderer::renderQueueEmpty);
    QSignalSpy deleted(f.renderer.get(), &DThreadedTileRenderer::tileDeleted);
    f.renderer->start();
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 10, 10)), 0);
    ASSERT_TRUE(f.waitUntilDrawn());
    // FakeTile marks itself rendered before it emits renderCompleted, so a clean cache does not
    // yet mean that the signals have arrived. They need a wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.count() >= 1 && empty.count() >= 1; }, 10000));
    EXPECT_EQ(completed.at(0).at(0).value<DTile*>(), f.renderer->tileCache()->findTile(0, 0));

    QGraphicsScene scene;
    // Only a tile that has been shown has an item in the scene, and that item is what tileDeleted
    // must carry below.
    ASSERT_TRUE(f.renderer->tileCache()->showNextTile(&scene));
    f.renderer->clearTiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted.count() == 1; }, 10000));
    auto* item = deleted.at(0).at(0).value<QGraphicsItem*>();
    ASSERT_NE(item, nullptr);
    // The receiver of tileDeleted has to dispose of the item: removeItem hands ownership to the
    // caller, which then deletes it.
    scene.removeItem(item);
    delete item;
}

TEST(RendererTest, LayingOutFailsWithoutPrototypeOrTileAndKeepsWhatWasAdded) {
    LogCapture log;
    {
        // The null document does no harm because the thread is never started and nothing is
        // rendered.
        DThreadedTileRenderer renderer(nullptr, 600, 300, 15);
        EXPECT_EQ(renderer.RenderArea(QRect(0, 0, 10, 10)), kTileNullPointer);
        EXPECT_EQ(renderer.tileCache()->count(), 0);
    }
    EXPECT_TRUE(log.contains("DThreadedTileRenderer::RenderArea() left with error code 0x07370003"));

    Fixture f;
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 10, 10)), 0);
    f.document.failCreate = true;
    // The area spans columns 0 and 600. Column 0 already has its tile, so the first tile to be
    // made is the one at 600, where createTile returns null; the tile at (0,0) must survive the
    // failure.
    EXPECT_EQ(f.renderer->RenderArea(QRect(0, 0, 1000, 10)), kTileOutOfMemory);
    EXPECT_EQ(f.origins(), (QVector<QPoint>{{0, 0}}));
}

TEST(RendererTest, TileSizesBelowOneAreRefusedAndKeepEveryTile) {
    Fixture f;
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 10, 10)), 0);
    // Zero and negative values are tried for each side in turn. The size has to be checked before
    // any tile is dropped, or the count below would fall to 0.
    const QSize sizes[] = {{0, 300}, {600, 0}, {-600, 300}, {600, -1}};
    for (QSize size : sizes) {
        EXPECT_EQ(f.renderer->setTileSize(size.width(), size.height()), kTileInvalidParameter);
        EXPECT_EQ(f.renderer->tileCache()->count(), 1);
    }
    // A valid size drops all tiles, since their origins belong to the old grid. With 100 × 50
    // tiles, the 150 × 60 area then needs columns 0 and 100 and rows 0 and 50.
    EXPECT_EQ(f.renderer->setTileSize(100, 50), 0);
    EXPECT_EQ(f.renderer->tileCache()->count(), 0);
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 150, 60)), 0);
    EXPECT_EQ(f.origins(), (QVector<QPoint>{{0, 0}, {0, 50}, {100, 0}, {100, 50}}));
}

// Setting the same pointer twice must not delete it, or the renderer would be left with a dangling
// prototype. Replacing it deletes the old one at once, without the event loop, so the caller must
// not use that pointer afterwards.
TEST(RendererTest, SettingThePrototypeDeletesOnlyAnotherOne) {
    DThreadedTileRenderer renderer(nullptr, 600, 300, 15);
    auto* first = new FakeTile(0, 0);
    QSignalSpy firstGone(first, &QObject::destroyed);
    renderer.setPrototypeTile(first);
    renderer.setPrototypeTile(first);
    EXPECT_EQ(firstGone.count(), 0);
    auto* second = new FakeTile(0, 0);
    renderer.setPrototypeTile(second);
    EXPECT_EQ(firstGone.count(), 1);
    renderer.setPrototypeTile(nullptr);  // the renderer does not keep its last prototype alive
}

TEST(RendererTest, AFailingRenderEndsTheLoopForGood) {
    Watchdog watchdog("failing render", 60);
    // Declared before the fixture, so it still collects messages while the fixture stops the
    // renderer.
    LogCapture log;
    Fixture f;
    f.document.failWith = 0x07370FFF;
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 10, 10)), 0);
    f.renderer->start();
    // No stop() was called: the wait succeeds only because the failure itself ends the loop.
    ASSERT_TRUE(f.renderer->wait(10000));
    EXPECT_TRUE(log.contains("DThreadedTileRenderer::TileRenderLoop() left with error code 0x07370fff"));
    EXPECT_FALSE(log.contains("DThreadedTileRenderer: Render Loop Stopping"));
    // The failing render returned before setRendered(), so its tile is still dirty.
    EXPECT_EQ(f.renderer->tileCache()->countDirty(), 1);

    // Laying out still succeeds after the loop has ended, but nobody draws the tiles. The short
    // wait gives a thread that was still alive time to raise the render count.
    f.document.failWith = 0;
    ASSERT_EQ(f.renderer->RenderArea(QRect(0, 0, 1000, 10)), 0);
    QTest::qWait(50);
    EXPECT_EQ(f.document.renders.load(), 0);
}

TEST(RendererTest, AStopBeforeTheThreadRunsHolds) {
    Watchdog watchdog("stop before run", 60);
    LogCapture log;
    Fixture f;
    // The stop request must outlast start(): if starting reset it, the loop would run on and the
    // wait would time out. This is the ordinary end of the loop, so it logs the stopping line that
    // a failing render leaves out.
    f.renderer->stop();
    f.renderer->start();
    EXPECT_TRUE(f.renderer->wait(10000));
    EXPECT_TRUE(log.contains("DThreadedTileRenderer: Render Loop Stopping"));
}

}  // namespace
