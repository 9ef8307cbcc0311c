// A single tile: the touch test, its dirty state, its image and what deleting it does.
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "framework/tiles/DImageGraphicsItem.h"
#include "framework/tiles/TileResults.h"
#include "framework/tiles/tests/FakeTile.h"

namespace {

// Checks one tile and its graphics item directly, with no cache and no thread. The tile tests
// build a FakeTile, call Init() where a size matters, and then query geometry or dirty state. The
// last test gives an item an image, draws it through a scene and reads single pixels around its
// edges.
TEST(TileTest, TouchTestCountsTheLeftAndTopEdges) {
    FakeTile tile(600, 300);
    ASSERT_EQ(tile.Init(600, 300), 0);
    // The tile covers x 600 to 1199 and y 300 to 599. An area counts as touching when x + w
    // reaches 600, even exactly, and x is below 1200; y works the same way. In the last row x + w
    // is 2147485000, above the int maximum of 2147483647, so the sum must not wrap.
    struct Case {
        int x, y, w, h;
        bool touches;
    } cases[] = {
        {0, 0, 600, 300, true},        // ends exactly at the left and top edges
        {0, 300, 599, 10, false},      // ends one short of the left edge
        {600, 0, 10, 299, false},      // ends one short of the top edge
        {1199, 599, 1, 1, true},       // the last pixel
        {1200, 300, 10, 10, false},    // starts exactly at the right edge
        {600, 600, 10, 10, false},     // starts exactly at the bottom edge
        {-5000, -5000, 10000, 10000, true},
        {2147483000, 300, 2000, 10, false},  // no wrap-around near the end of the range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile.intersects(c.x, c.y, c.w, c.h), c.touches)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // A QRect is (left, top, right - left + 1, bottom - top + 1).
    EXPECT_TRUE(tile.intersects(QRect(QPoint(0, 0), QPoint(599, 299))));
    EXPECT_FALSE(tile.intersects(QRect(QPoint(0, 0), QPoint(598, 299))));
}

TEST(TileTest, DirtyRectReplacesThenUnitesAndTheWholeTileMarkerStays) {
    FakeTile tile(0, 0);
    EXPECT_FALSE(tile.isRendered());
    EXPECT_TRUE(DTile::isWholeTile(tile.dirtyArea()));
    // The whole-tile marker is recognisable by a width of -1, which no real part of a tile has.
    // Code using dirtyArea() must test for it before doing arithmetic.
    EXPECT_EQ(tile.dirtyArea().width(), -1);

    tile.setRendered();
    EXPECT_TRUE(tile.isRendered());
    EXPECT_TRUE(tile.isShowPending());

    const QRect first(10, 10, 20, 20), second(100, 50, 5, 5);
    // After a render there is no old dirty part left, so the first rectangle is taken as it is.
    tile.addDirtyRect(first);
    EXPECT_FALSE(tile.isRendered());
    EXPECT_EQ(tile.dirtyArea(), first);
    tile.addDirtyRect(second);
    // The bounding rectangle of both: x 10 to 104 and y 10 to 54, so 95 by 45, including the
    // unchanged space between them.
    EXPECT_EQ(tile.dirtyArea(), first.united(second));

    tile.markDirty();
    // Adding a part to a tile that is dirty as a whole must not shrink the work to that part.
    tile.addDirtyRect(first);
    EXPECT_TRUE(DTile::isWholeTile(tile.dirtyArea()));
    EXPECT_FALSE(tile.isRendered());
}

TEST(TileTest, InitRefusesSizesBelowOneAndASecondInit) {
    struct Case {
        int width, height;
        int32_t result;
    } cases[] = {
        {0, 300, kTileInvalidParameter},
        {600, 0, kTileInvalidParameter},
        {-1, 300, kTileInvalidParameter},
        {600, -300, kTileInvalidParameter},
        {600, 300, 0},
    };
    for (const Case& c : cases) {
        // A new tile for each case, because a tile that was initialised once refuses another
        // Init().
        FakeTile tile(0, 0);
        EXPECT_EQ(tile.Init(c.width, c.height), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(tile.hasImage(), c.result == 0);
        // A refused size must leave no trace: no image and an empty rectangle.
        EXPECT_EQ(tile.rect().width(), c.result == 0 ? c.width : 0);
    }
    FakeTile twice(0, 0);
    ASSERT_EQ(twice.Init(8, 8), 0);
    EXPECT_EQ(twice.Init(16, 16), kTileInvalidParameter);
    // The refused second call keeps the first size, so the rectangle still matches the existing
    // image.
    EXPECT_EQ(twice.rect(), QRect(0, 0, 8, 8));
}

TEST(TileTest, PositionQueries) {
    FakeTile a(600, 300), b(600, 300), c(0, 300);
    EXPECT_TRUE(a.isAt(600, 300));
    // The same numbers swapped, to catch x and y being mixed up.
    EXPECT_FALSE(a.isAt(300, 600));
    EXPECT_TRUE(a.hasSamePosition(b));
    EXPECT_FALSE(a.hasSamePosition(c));
}

TEST(TileTest, ItemShowsTheExposedPartOfItsPixmap) {
    auto* image = new QImage(4, 2, QImage::Format_ARGB32);
    image->fill(qRgb(10, 20, 30));
    DImageGraphicsItem item(image, 8, 6);
    EXPECT_EQ(item.boundingRect(), QRectF(8, 6, 4, 2));
    // The item draws its pixmap, not the image, so the image has to be carried over before
    // painting.
    item.updatePixmap();

    QGraphicsScene scene(0, 0, 16, 10);
    scene.addItem(&item);
    QImage shot(16, 10, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        scene.render(&painter, QRectF(0, 0, 16, 10), QRectF(0, 0, 16, 10));
    }
    // The item lives on the stack, and a scene deletes the items it still holds, so it has to be
    // taken out before the scene is destroyed.
    scene.removeItem(&item);
    EXPECT_EQ(shot.pixel(8, 6), qRgb(10, 20, 30));
    EXPECT_EQ(shot.pixel(11, 7), qRgb(10, 20, 30));
    // The item covers x 8 to 11 and y 6 to 7, so 12 is the first column to its right and must keep
    // the white background, as must column 7 on its left.
    EXPECT_EQ(shot.pixel(12, 7), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(7, 6), qRgb(255, 255, 255));

    // Without an image there is no size to report, and the given position is dropped as well.
    DImageGraphicsItem empty(nullptr, 3, 3);
    EXPECT_EQ(empty.boundingRect(), QRectF(0, 0, 0, 0));
}

}  // namespace
