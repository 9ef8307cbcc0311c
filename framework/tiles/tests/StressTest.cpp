// The renderer and the GUI thread at once, repeated to catch races; each under a watchdog, and
// every wait for the render thread bounded, so a lost wake-up fails instead of hanging.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

#include "framework/tiles/DImageGraphicsItem.h"
#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/tests/FakeTile.h"
#include "framework/tiles/tests/Watchdog.h"

namespace {

// Runs the tile renderer's own thread against the test's thread, which plays the GUI thread, and
// checks pictures, tile counts and a timely end of the render thread. Stage wires a renderer to a
// fake document and a scene. Tests start the thread, request an area, disturb the cache, then call
// settle() before looking at the result. Signals from the render thread reach the scene only while
// events are processed here, so showing and item deletion depend on those calls. Destroying a
// Stage stops its thread, so a new round never shares state with the last.
constexpr int kStressTileWidth = 64;
constexpr int kStressTileHeight = 32;
const QRect kView(0, 0, 4 * kStressTileWidth, 3 * kStressTileHeight);

// A renderer with a scene that shows its tiles the way the view does.
struct Stage {
    explicit Stage(int maxTiles = 15)
        : renderer(new DThreadedTileRenderer(&document, kStressTileWidth, kStressTileHeight, maxTiles)) {
        prototype->creator = &document;
        renderer->setPrototypeTile(prototype);
        // The scene is the connection's context object, so a signal emitted on the render thread
        // is queued and the lambda runs on this thread, where scene items may be touched. Nothing
        // is shown until events are processed.
        QObject::connect(renderer.get(), &DThreadedTileRenderer::renderCompleted, &scene,
                         [this](DTile*) { renderer->tileCache()->showNextTile(&scene); });
        QObject::connect(renderer.get(), &DThreadedTileRenderer::tileDeleted, &scene,
                         [this](QGraphicsItem* item) {
                             // Taking the item out of the scene hands its ownership back to the
                             // caller, which then has to delete it.
                             scene.removeItem(item);
                             delete item;
                         });
    }
    ~Stage() { EXPECT_TRUE(stop()); }
    bool stop() {
        // Makes a second call harmless: a test that stops the stage itself is followed by the
        // destructor, which calls stop() again.
        if (!renderer) return true;
        renderer->stop();
        // The renderer is deleted only after its thread has reported its end; the 10 s limit turns
        // a thread that never wakes into a failed expectation.
        const bool ended = renderer->wait(10000);
        if (ended) renderer.reset();
        delete prototype;
        prototype = nullptr;
        return ended;
    }
    // Waits for the thread pool and the render thread, then shows what is left to show.
    bool settle() {
        // The pool comes first because its jobs can still mark tiles dirty. Waiting for a dirty
        // count of 0 before they finish could succeed too early.
        QThreadPool::globalInstance()->waitForDone();
        if (!QTest::qWaitFor([this] { return renderer->tileCache()->countDirty() == 0; }, 20000)) {
            return false;
        }
        // Delivers the completion and deletion signals still queued from the render thread before
        // the loop shows the remaining tiles.
        QCoreApplication::processEvents();
        while (renderer->tileCache()->showNextTile(&scene)) {
        }
        return true;
    }

    // Declared before the renderer, whose constructor is given its address. Members are destroyed
    // in reverse order, so the document outlives the renderer.
    FakeDocument document;
    FakeTile* prototype = new FakeTile(0, 0);
    QGraphicsScene scene;
    std::unique_ptr<DThreadedTileRenderer> renderer;
};

// Every tile's image and every item in the scene carry the document's current version.
void expectCurrentPictures(Stage& stage) {
    // Read once, after settle(): from then on the version must not change, or the expected colours
    // below would be out of date.
    const int version = stage.document.version.load();
    QVector<DTile*> tiles;
    stage.renderer->tileCache()->tilesInRect(-100000, -100000, 1000000, 1000000, &tiles);
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(tiles.isEmpty());
    QImage shot(kView.size(), QImage::Format_ARGB32);
    // A tile that never reached the scene leaves its pixels black, unlike a correct tile colour.
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        stage.scene.render(&painter, QRectF(kView), QRectF(kView));
    }
    for (DTile* tile : tiles) {
        auto* fake = static_cast<FakeTile*>(tile);
        const QRgb expected = fakeColour(fake->left(), fake->top(), version);
        EXPECT_EQ(fake->pixel(), expected) << "image of " << fake->left() << "," << fake->top();
        // Tiles may start outside the picture: kView covers x 0 to 255 and y 0 to 95, so a tile at
        // x 256 has no pixel in the shot and only its image is checked.
        if (kView.contains(fake->left(), fake->top())) {
            EXPECT_EQ(shot.pixel(fake->left(), fake->top()), expected)
                << "shown pixmap of " << fake->left() << "," << fake->top();
        }
    }
}

TEST(StressTest, InvalidatingWhileRenderingLeavesTheLastVersionEverywhere) {
    Watchdog watchdog("invalidate while rendering", 240);
    // The fixed seed repeats the same choices on each run; what varies between runs is how the two
    // threads interleave.
    std::mt19937 random(23);
    for (int round = 0; round < 6; ++round) {
        Stage stage;
        stage.document.costMicros = 200;
        stage.renderer->start();
        ASSERT_EQ(stage.renderer->RenderArea(kView), 0);
        for (int step = 0; step < 150; ++step) {
            // The version rises before the invalidation. The other way round, a tile could be
            // redrawn with the old version after being marked, and nothing would mark it again.
            // Each of the five calls below covers the whole view, so the last step reaches the
            // tiles with the last version.
            stage.document.version.fetch_add(1);
            DTileCache* cache = stage.renderer->tileCache();
            switch (random() % 5) {
                case 0: cache->invalidateArea(0, 0, kView.width(), kView.height()); break;
                case 1: cache->invalidateAsync(kView, kView); break;
                case 2: cache->invalidateAndPrune(kView); break;
                case 3: cache->invalidateFrom(0); break;
                default: cache->invalidateRects(kView, kView); break;
            }
            // Showing happens in about one step in four, so tiles are invalidated both before and
            // after their picture has reached the scene.
            if (random() % 4 == 0) QCoreApplication::processEvents();
            // Pauses of 0 to 399 µs shift the point at which the next invalidation meets the
            // render thread.
            if (random() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        }
        ASSERT_TRUE(stage.settle()) << "round " << round;
        expectCurrentPictures(stage);
    }
}

TEST(StressTest, AStopDuringTheWaitAlwaysEndsTheThread) {
    Watchdog watchdog("stop during wait", 240);
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        Stage stage;
        stage.renderer->start();
        // One round in three has something to draw; in the other rounds the thread is stopped
        // without any area having been requested.
        if (round % 3 == 0) ASSERT_EQ(stage.renderer->RenderArea(QRect(0, 0, 1, 1)), 0);
        // Stop at a random moment: before the wait, inside it, or after a render.
        const int pause = random() % 300;
        // Values 0 to 150 stop the thread at once, often before it has got far; 151 to 299 give it
        // that many microseconds first.
        if (pause > 150) std::this_thread::sleep_for(std::chrono::microseconds(pause));
        ASSERT_TRUE(stage.stop()) << "round " << round;
    }
}

TEST(StressTest, DestroyingTheRendererWaitsForPendingInvalidationJobs) {
    Watchdog watchdog("destroy with jobs pending", 240);
    for (int round = 0; round < 12; ++round) {
        Stage stage;
        stage.renderer->start();
        ASSERT_EQ(stage.renderer->RenderArea(kView), 0);
        // Starts from a drawn view, so the render held below is the one caused by the single
        // invalidated tile.
        ASSERT_TRUE(stage.settle());
        stage.document.holdRenders();
        stage.renderer->tileCache()->invalidateArea(0, 0, 1, 1);
        // Without this the pool jobs could be requested before the render has begun, and the calls
        // would find the locks free.
        ASSERT_TRUE(stage.document.waitUntilHolding());

        // The render holds the render lock past 50 ms: the GUI thread hands the work to the pool.
        QElapsedTimer clock;
        clock.start();
        stage.renderer->tileCache()->invalidateAsync(kView, QRect(0, 0, kStressTileWidth, kStressTileHeight));
        stage.renderer->tileCache()->invalidateAsync(kView, kView);
        // The bound is generous for a slow machine, yet a call that waited for the held render
        // would never return, since the release is only started further down.
        EXPECT_LT(clock.elapsed(), 2000);

        // The release needs a thread of its own: stop() blocks this one until the render thread
        // ends, and that thread is stuck in the held render. The 20 ms let the stop begin while
        // the jobs are still pending.
        std::thread release([&stage] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stage.document.releaseRenders();
        });
        ASSERT_TRUE(stage.stop()) << "round " << round;
        // The lambda refers to the stage, so it must have finished before the stage goes out of
        // scope.
        release.join();
    }
}

TEST(StressTest, ThePoolMakesTheSameChangesOnceTheTileIsDone) {
    Watchdog watchdog("pool road", 120);
    Stage stage;
    stage.renderer->start();
    ASSERT_EQ(stage.renderer->RenderArea(kView), 0);
    ASSERT_TRUE(stage.settle());
    // Counted after settling, so the difference checked at the end comes from the one invalidation
    // below.
    const int tiles = stage.renderer->tileCache()->count();
    stage.document.holdRenders();
    stage.renderer->tileCache()->invalidateArea(0, 0, 1, 1);
    ASSERT_TRUE(stage.document.waitUntilHolding());
    // Changed: the first row; kept: the first column. The first row's other tiles go.
    stage.renderer->tileCache()->invalidateAsync(QRect(0, 0, kView.width(), kStressTileHeight - 1),
                                                 QRect(0, 0, kStressTileWidth - 1, kView.height()));
    // Released only after the request, because the held render is what forces the work onto the
    // pool.
    stage.document.releaseRenders();
    ASSERT_TRUE(stage.settle());
    // The view is 4 tiles wide. Of the first row, x 0 is kept and x 64, 128 and 192 go, which
    // makes 3; the lower rows are not touched by the changed area.
    EXPECT_EQ(stage.renderer->tileCache()->count(), tiles - 3);
    EXPECT_EQ(stage.renderer->tileCache()->findTile(kStressTileWidth, 0), nullptr);
    EXPECT_NE(stage.renderer->tileCache()->findTile(0, 0), nullptr);
}

TEST(StressTest, ClearingPruningAndInvalidatingWhileDrawing) {
    Watchdog watchdog("clear and prune while drawing", 240);
    std::mt19937 random(11);
    for (int round = 0; round < 4; ++round) {
        // A limit of 6 is below the 12 tiles of the 4 by 3 view, so adding tiles keeps running
        // into the limit while others are being drawn.
        Stage stage(6);
        stage.document.costMicros = 100;
        stage.renderer->start();
        for (int step = 0; step < 200; ++step) {
            DThreadedTileRenderer* renderer = stage.renderer.get();
            switch (random() % 6) {
                case 0: renderer->clearTiles(); break;
                case 1: renderer->tileCache()->invalidateFrom(int(random() % 200)); break;
                case 2:
                    renderer->setOrigin(int(random() % 400), int(random() % 300));
                    ASSERT_EQ(renderer->RenderArea(kView), 0);
                    break;
                case 3: renderer->tileCache()->invalidateAsync(kView, QRect(0, 0, 80, 40)); break;
                case 4: renderer->tileCache()->invalidateAndPrune(QRect(0, 0, 200, 100)); break;
                // Changes the version without invalidating anything, so tiles of different
                // versions may remain. That is why this test does not compare pictures at the end.
                default: stage.document.version.fetch_add(1); break;
            }
            if (random() % 3 == 0) QCoreApplication::processEvents();
        }
        // Brings the view back from a random origin and requests it once more, so each round ends
        // with an ordinary render that has to complete.
        stage.renderer->setOrigin(0, 0);
        ASSERT_EQ(stage.renderer->RenderArea(kView), 0);
        ASSERT_TRUE(stage.settle()) << "round " << round;
        QCoreApplication::processEvents();
        ASSERT_TRUE(stage.stop());
    }
}

}  // namespace
