// The tile cache on one thread: pruning, render order, showing, the invalidations and deleting.
#include <QGraphicsScene>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "framework/tiles/DImageGraphicsItem.h"
#include "framework/tiles/DTileCache.h"
#include "framework/tiles/tests/FakeTile.h"

namespace {

// Drives the tile cache without a render thread: makeTile() builds tiles that are already drawn or
// still dirty, and takeDirtyTile() and drawAll() play the render thread's part. The tests then
// add, invalidate, show or delete tiles and compare positions, dirty areas and scene items.
// waitForDirtyTile() comes back holding the render lock even when it returns null, so each call
// has to be paired with unlockRender(). Tiles handed to addTile() are not deleted by the tests.
FakeTile* makeTile(int x, int y, bool drawn, int width = 600, int height = 300) {
    auto* tile = new FakeTile(x, y);
    EXPECT_EQ(tile->Init(width, height), 0);
    if (drawn) tile->setRendered();
    return tile;
}

// Takes the next dirty tile as the render thread would; null when none is dirty.
DTile* takeDirtyTile(DTileCache& cache) {
    // Stays false so that a null result comes from the abort below and not from a stop request.
    std::atomic<bool> stop{false};
    cache.abortWait();  // never sleep: an empty queue returns null
    // The caller receives the render lock together with the tile and must release it.
    DTile* tile = cache.waitForDirtyTile(stop);
    return tile;
}

// Draws every dirty tile in render order, as the render thread would.
void drawAll(DTileCache& cache, FakeDocument& document) {
    for (;;) {
        DTile* tile = takeDirtyTile(cache);
        if (!tile) {
            // The lock is held although there was no tile; leaving without this would block the
            // next wait.
            cache.unlockRender();
            return;
        }
        // Drawn before the lock is released, so the tile cannot be changed or deleted under the
        // render.
        EXPECT_EQ(tile->render(&document), 0);
        cache.unlockRender();
    }
}

QVector<QPoint> origins(DTileCache& cache) {
    QVector<DTile*> tiles;
    // The rectangle reaches from -1000000 to 1999000000. Its far edge still fits in an int, whose
    // maximum is 2147483647.
    cache.tilesInRect(-1000000, -1000000, 2000000000, 2000000000, &tiles);
    QVector<QPoint> result;
    for (DTile* tile : tiles) result.append(tile->rect().topLeft());
    return result;
}

TEST(TileCacheTest, PruningDeletesOnlyDrawnTilesOldestFirst) {
    struct Case {
        bool drawn;
        int expectedCount;
        bool firstSurvives;
    } cases[] = {
        {true, 15, false},  // 15 drawn tiles: the oldest drawn one goes
        {false, 16, true},  // 15 dirty tiles: none goes, the cache grows
    };
    for (const Case& c : cases) {
        // A fresh cache for each case, filled exactly to its limit of 15 by the loop below; the
        // sixteenth tile is the one that makes pruning necessary.
        DTileCache cache(15);
        for (int i = 0; i < 15; ++i) cache.addTile(makeTile(i * 600, 0, c.drawn));
        // Added dirty in both cases, so the new tile can never be the one that is pruned to make
        // room for itself.
        cache.addTile(makeTile(0, 300, false));
        EXPECT_EQ(cache.count(), c.expectedCount);
        EXPECT_EQ(cache.findTile(0, 0) != nullptr, c.firstSurvives);
        EXPECT_NE(cache.findTile(600, 0), nullptr);
        EXPECT_NE(cache.findTile(0, 300), nullptr);
    }
}

TEST(TileCacheTest, PruningSkipsDirtyTilesAndGoesOnFromWhereItStopped) {
    DTileCache cache(3);
    // The oldest tile, but dirty: it was never drawn, so pruning has to pass over it and take the
    // next drawn one.
    cache.addTile(makeTile(0, 0, false));
    cache.addTile(makeTile(600, 0, true));
    cache.addTile(makeTile(1200, 0, true));
    cache.addTile(makeTile(1800, 0, true));  // 3 tiles: the first drawn one (600) goes
    EXPECT_EQ(origins(cache), (QVector<QPoint>{{0, 0}, {1200, 0}, {1800, 0}}));
}

TEST(TileCacheTest, TheNewestDirtyTileIsDrawnFirst) {
    DTileCache cache(15);
    cache.addTile(makeTile(0, 0, false));    // A
    cache.addTile(makeTile(600, 0, false));  // B
    // Added last but already drawn. The answer must therefore be B, the newest among the dirty
    // tiles, and not simply the newest tile.
    cache.addTile(makeTile(1200, 0, true));
    DTile* first = takeDirtyTile(cache);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isAt(600, 0));
    cache.unlockRender();
}

TEST(TileCacheTest, AnAbortedWaitReturnsNullOnceAndHoldsTheRenderLock) {
    DTileCache cache(15);
    std::atomic<bool> stop{false};
    // The cache is empty, so without this request the wait below would have nothing to return for.
    cache.abortWait();
    EXPECT_EQ(cache.waitForDirtyTile(stop), nullptr);
    // Needed between the two waits: the first one left the render lock held, and the second has to
    // take it again.
    cache.unlockRender();
    stop = true;  // a requested stop ends the wait too
    EXPECT_EQ(cache.waitForDirtyTile(stop), nullptr);
    cache.unlockRender();
}

TEST(TileCacheTest, ADrawnTileIsShownOnceAndATileWithoutSceneIsOfferedAgain) {
    FakeDocument document;
    DTileCache cache(15);
    cache.addTile(makeTile(0, 0, false));
    drawAll(cache, document);

    // True means that a drawn tile was waiting, not that it became visible. A loop that runs until
    // false must therefore pass a scene.
    EXPECT_TRUE(cache.showNextTile(nullptr));  // no scene, no item: stays pending
    EXPECT_TRUE(cache.findTile(0, 0)->isShowPending());
    QGraphicsScene scene;
    EXPECT_TRUE(cache.showNextTile(&scene));
    EXPECT_EQ(scene.items().size(), 1);
    EXPECT_FALSE(cache.findTile(0, 0)->isShowPending());
    EXPECT_FALSE(cache.showNextTile(&scene));

    // Drawn again: the same item shows the new picture.
    document.version = 2;
    cache.invalidateArea(0, 0, 1, 1);
    // The tile is dirty again and not yet redrawn, so there is no new picture to offer.
    EXPECT_FALSE(cache.showNextTile(&scene));
    drawAll(cache, document);
    EXPECT_TRUE(cache.showNextTile(&scene));
    // Still 1: the second showing refreshed the existing item. A second item would pile up over
    // the first with each redraw.
    EXPECT_EQ(scene.items().size(), 1);
}

TEST(TileCacheTest, DeletingATileNeverShownEmitsNothingAndAShownTileHandsOverItsItem) {
    FakeDocument document;
    QGraphicsScene scene;
    DTileCache cache(15);
    cache.addTile(makeTile(0, 0, false));
    cache.addTile(makeTile(600, 0, false));
    drawAll(cache, document);
    // One call shows one tile, which leaves (0, 0) drawn but without an item in the scene.
    EXPECT_TRUE(cache.showNextTile(&scene));  // the newest: (600, 0)

    // The spies are attached before clear(), while the tiles still exist, and keep their records
    // after the tiles are gone.
    QSignalSpy hidden(cache.findTile(0, 0), &DTile::tileDeleted);
    QSignalSpy shown(cache.findTile(600, 0), &DTile::tileDeleted);
    cache.clear();
    EXPECT_EQ(hidden.count(), 0);
    // An assertion, because the next line reads the first record and needs it to exist.
    ASSERT_EQ(shown.count(), 1);
    auto* item = qvariant_cast<QGraphicsItem*>(shown.at(0).at(0));
    ASSERT_NE(item, nullptr);
    // The tile is already deleted here; its item and the geometry must remain usable until the
    // receiver deletes the item.
    EXPECT_EQ(item->boundingRect(), QRectF(600, 0, 600, 300));
    scene.removeItem(item);
    delete item;  // deletes the image the tile drew into
}

TEST(TileCacheTest, InvalidationsReachTheTilesTheyTouch) {
    // Tiles 600 × 300 at (0|600|1200, 0|300); all drawn before each case.
    const QRect all(0, 0, 1800, 600);
    // An end on an edge counts, a start on one does not: x 0 plus width 600 reaches the column at
    // 600, while x 1800 misses the last column, which covers 1200 to 1799. Widths of 599 and a
    // height of 299 stop one short of the next tile. invalidateFrom goes by a tile's top, so 301
    // leaves the row at 300 alone. With a changed and a kept area, a tile touched by both turns
    // dirty, one touched only by the change is deleted, and an unchanged one stays.
    struct Case {
        const char* name;
        void (*apply)(DTileCache&);
        QVector<QPoint> dirty;
        // Empty stands for "nothing deleted" and is checked as a count of 6, not as an empty
        // cache.
        QVector<QPoint> remaining;
    } cases[] = {
        {"area ending at the second column's edge",
         [](DTileCache& c) { c.invalidateArea(0, 0, 600, 10); },
         {{0, 0}, {600, 0}},
         {}},
        {"area starting at the last column's right edge",
         [](DTileCache& c) { c.invalidateArea(1800, 0, 10, 600); },
         {},
         {}},
        {"from y 300", [](DTileCache& c) { c.invalidateFrom(300); },
         {{0, 300}, {600, 300}, {1200, 300}}, {}},
        {"from y 301", [](DTileCache& c) { c.invalidateFrom(301); }, {}, {}},
        {"keep the first column",
         [](DTileCache& c) { c.invalidateAndPrune(QRect(0, 0, 599, 600)); },
         {{0, 0}, {0, 300}},
         {{0, 0}, {0, 300}}},
        {"changed row 0, keep column 1",
         [](DTileCache& c) { c.invalidateRects(QRect(0, 0, 1800, 299), QRect(600, 0, 599, 600)); },
         {{600, 0}},
         {{0, 300}, {600, 0}, {600, 300}, {1200, 300}}},
    };
    for (const Case& c : cases) {
        FakeDocument document;
        DTileCache cache(15);
        for (int x = 0; x < 1800; x += 600) {
            // Added column by column, top to bottom. The expected lists follow the same order,
            // which matters for the remaining tiles because they are compared unsorted.
            for (int y = 0; y < 600; y += 300) cache.addTile(makeTile(x, y, true));
        }
        c.apply(cache);
        QVector<QPoint> dirty, remaining;
        QVector<DTile*> tiles;
        cache.tilesInRect(all.x(), all.y(), all.width(), all.height(), &tiles);
        for (DTile* tile : tiles) {
            if (!tile->isRendered()) dirty.append(tile->rect().topLeft());
            remaining.append(tile->rect().topLeft());
        }
        // Sorted by x and then y, so the comparison does not depend on the order in which the
        // cache returns dirty tiles.
        std::sort(dirty.begin(), dirty.end(), [](QPoint a, QPoint b) {
            return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
        });
        EXPECT_EQ(dirty, c.dirty) << c.name;
        if (!c.remaining.isEmpty()) EXPECT_EQ(remaining, c.remaining) << c.name;
        else EXPECT_EQ(remaining.size(), 6) << c.name;
    }
}

TEST(TileCacheTest, ChangedRectsMarkOnlyTheChangedPartOfAKeptTile) {
    DTileCache cache(15);
    cache.addTile(makeTile(600, 300, true));
    // The change covers x 500 to 699 and the tile starts at 600, so 100 of the 200 columns fall
    // inside it; the y range 400 to 449 lies inside completely.
    cache.invalidateRects(QRect(500, 400, 200, 50), QRect(0, 0, 2000, 2000));
    EXPECT_EQ(cache.findTile(600, 300)->dirtyArea(), QRect(600, 400, 100, 50));
    // x 1100 to 1299 is cut at the tile's last column, 1199, leaving 100. The new part is united
    // with the earlier one, not put in its place.
    cache.invalidateAsync(QRect(1100, 310, 200, 10), QRect(0, 0, 2000, 2000));  // locks are free
    EXPECT_EQ(cache.findTile(600, 300)->dirtyArea(), QRect(600, 400, 100, 50).united(QRect(1100, 310, 100, 10)));

    // The render is given the part as it stood when its tile was taken.
    FakeDocument document;
    drawAll(cache, document);
    ASSERT_EQ(document.renderRects().size(), 1);
    // The union: x 600 to 1199 is 600 wide, and y 310 to 449 is 140 high. Two separate changes
    // become one render of their common bounding rectangle.
    EXPECT_EQ(document.renderRects().at(0), QRect(600, 310, 600, 140));
}

}  // namespace
