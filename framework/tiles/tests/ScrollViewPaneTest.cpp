// The scroll view on the offscreen platform: what its grab shows, black while frozen, the fast
// scroll and its timer, the full refresh, deleted items, resizing and the failed set-up.
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "framework/tiles/DScrollViewPane.h"
#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/TileResults.h"
#include "framework/tiles/tests/FakeTile.h"
#include "framework/tiles/tests/LogCapture.h"
#include "framework/tiles/tests/Watchdog.h"

namespace {

// The 300 × 200 view needs 4 tiles when aligned, 9 otherwise: fewer than the cache keeps.
constexpr int kTileWidth = 150;
constexpr int kTileHeight = 100;
const QRgb kBackground = qRgb(10, 200, 30);

using State = QAbstractKineticScroller::State;

// A view over a document of fixed size whose scroller state the test sets.
class FakeView : public DScrollViewPane {
public:
    // Without frame and scroll bars the viewport is as large as the view. A 300 × 200 view over
    // the 2000 × 1000 content therefore scrolls up to 1700 and 800.
    FakeView() : DScrollViewPane(nullptr) {
        setFrameStyle(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QAbstractKineticScroller::of(this);  // the start-up attaches one to every scroll area
    }

    int32_t GetContentsSize(unsigned int* width, unsigned int* height) override {
        // On failure the sizes are left unset, so the caller must look at the result before using
        // them.
        if (sizeFailure != 0) return sizeFailure;
        *width = contentWidth;
        *height = contentHeight;
        return 0;
    }
    int32_t DrawOverlays(QPaintEvent*) override {
        ++overlays;
        return overlayFailure;
    }
    // Replaces the real scroller's state, so a test can play pushing or auto-scrolling without any
    // mouse input.
    State scrollerState() const override { return state; }

    // Passes the step straight to the protected scroll handler; the scroll bars themselves do not
    // move.
    void step(int dx, int dy) { scrollContentsBy(dx, dy); }
    bool isFastScrolling() const { return fastScrolling; }
    QTimer* timer() const { return fastScrollTimer; }
    DThreadedTileRenderer* tileRenderer() const { return renderer; }
    QGraphicsScene* tileScene() const { return scene; }
    QAbstractKineticScroller* scroller() const { return kineticScroller; }

    unsigned int contentWidth = 2000;
    unsigned int contentHeight = 1000;
    int32_t sizeFailure = 0;
    int32_t overlayFailure = 0;
    int overlays = 0;
    State state = QAbstractKineticScroller::Inactive;
};

// A view of 300 × 200 pixels set up over a fake document, with a plain background picture.
struct Screen {
    // The picture and the variable are in place before the view is made, so it can find them
    // however early it looks. A picture of one colour looks the same tiled or scaled, which lets
    // the tests compare every pixel with kBackground.
    Screen() {
        prototype.creator = &document;
        EXPECT_TRUE(icons.isValid());
        QImage background(8, 8, QImage::Format_ARGB32);
        background.fill(kBackground);
        EXPECT_TRUE(background.save(icons.filePath("background.png")));
        qputenv("OFFICINA_ICON_DIR", QFile::encodeName(icons.path()));
        view = std::make_unique<FakeView>();
        view->resize(300, 200);
        // The view gets the address of a prototype that is a member of this struct, so it must
        // never delete it.
        EXPECT_EQ(view->Init(&document, &prototype, kTileWidth, kTileHeight), 0);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    ~Screen() {
        // The view goes first, while the document and the prototype its renderer uses still exist.
        view.reset();
        qunsetenv("OFFICINA_ICON_DIR");
    }
    DTileCache* cache() { return view->tileRenderer()->tileCache(); }
    // Runs the event loop until every laid-out tile is drawn and shown.
    bool settle() {
        return QTest::qWaitFor(
            [this] {
                // Called again and again until true. A clean cache is not enough: showNextTile
                // returns true when it has just put a tile into the scene, which means another
                // round. The last condition waits for refreshAll to switch the updates back on.
                if (cache()->countDirty() != 0) return false;
                QCoreApplication::processEvents();
                return !cache()->showNextTile(view->tileScene()) && view->updatesEnabled();
            },
            20000);
    }
    QImage grab() { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QTemporaryDir icons;
    FakeDocument document;
    FakeTile prototype{0, 0};
    std::unique_ptr<FakeView> view;
};

// Every sampled pixel shows the tile colour of its content position, or black when black is true.
void expectPicture(const QImage& shot, int scrollX, int scrollY, int version) {
    for (int vy = 0; vy < shot.height(); vy += 7) {
        for (int vx = 0; vx < shot.width(); vx += 11) {
            const int cx = vx + scrollX, cy = vy + scrollY;
            // Rounds down to the origin of the tile under the pixel. With scroll values (100,50),
            // viewport pixel (55,56) is content (155,106), so the colour must be that of tile
            // (150,100).
            const QRgb expected = fakeColour(cx - cx % kTileWidth, cy - cy % kTileHeight, version);
            // A fatal assertion leaves only this helper, so a wrong picture gives one message
            // instead of one for each sample, and the calling test runs on.
            ASSERT_EQ(shot.pixel(vx, vy), expected) << "viewport " << vx << "," << vy;
        }
    }
}

bool allPixels(const QImage& shot, QRgb colour) {
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != colour) return false;
        }
    }
    return true;
}

TEST(ScrollViewPaneTest, TheGrabShowsEachTileAtItsContentPositionLessTheScrollValues) {
    Watchdog watchdog("grab", 120);
    Screen screen;
    // Holding the renders before the content is shown keeps every tile undrawn, so the first grab
    // can show nothing but the background. A hold lapses after 10 s.
    screen.document.holdRenders();
    screen.view->setFrozen(true);
    // The visible content is now x 100 to 399 and y 50 to 249, which touches three columns and
    // three rows, so nine tiles are drawn instead of four.
    screen.view->scrollTo(100, 50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(allPixels(screen.grab(), kBackground)) << "nothing drawn yet: the background";
    screen.document.releaseRenders();
    ASSERT_TRUE(screen.settle());
    expectPicture(screen.grab(), 100, 50, 1);
    EXPECT_GT(screen.view->overlays, 0);
}

TEST(ScrollViewPaneTest, BlackBeforeTheContentIsShownAndAfterItIsFrozenAgain) {
    Watchdog watchdog("frozen", 120);
    Screen screen;
    EXPECT_TRUE(allPixels(screen.grab(), qRgb(0, 0, 0)));
    // Painting while not frozen must not lay out tiles either, so the grab above leaves the cache
    // empty.
    EXPECT_EQ(screen.cache()->count(), 0);

    screen.view->setFrozen(true);
    (void)screen.grab();  // the paint lays out the visible tiles
    ASSERT_TRUE(screen.settle());
    // At scroll position 0 the 300 × 200 viewport is exactly two tiles of 150 wide and two of 100
    // high.
    EXPECT_EQ(screen.cache()->count(), 2 * 2);

    screen.view->setFrozen(false);
    // The cache is empty at once, but the items leave the scene only when the event loop delivers
    // the deletions, hence the wait at the end.
    EXPECT_EQ(screen.cache()->count(), 0);
    EXPECT_TRUE(allPixels(screen.grab(), qRgb(0, 0, 0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.view->tileScene()->items().isEmpty(); }, 10000));
}

// A step is fast when dx² + dy² exceeds the squared threshold and the scroller is not inactive.
// With threshold 20 the limit is 400: (12,16) gives exactly 400 and is slow, (0,21) gives 441 and
// is fast. With threshold 5 the limit is 25, between (4,3) and (4,4), which gives 32.
TEST(ScrollViewPaneTest, FastScrollSteps) {
    Watchdog watchdog("fast scroll", 120);
    Screen screen;
    screen.view->setFrozen(true);
    struct Case {
        State state;
        int threshold, dx, dy;
        bool fast;
    } cases[] = {
        {QAbstractKineticScroller::Pushing, 20, 12, 16, false},  // exactly 400: not fast
        {QAbstractKineticScroller::Pushing, 20, 15, 15, true},   // 450
        {QAbstractKineticScroller::AutoScrolling, 20, -30, 0, true},
        {QAbstractKineticScroller::MousePressed, 20, 0, 21, true},
        {QAbstractKineticScroller::Inactive, 20, 300, 300, false},  // inactive: never fast
        {QAbstractKineticScroller::Pushing, 5, 4, 3, false},
        {QAbstractKineticScroller::Pushing, 5, 4, 4, true},
    };
    for (const Case& c : cases) {
        // Starts from an empty cache, so the count after the step tells whether that step laid
        // anything out.
        screen.view->tileRenderer()->clearTiles();
        screen.view->state = c.state;
        screen.view->setFastScrollThreshold(c.threshold);
        screen.view->step(c.dx, c.dy);
        EXPECT_EQ(screen.view->isFastScrolling(), c.fast) << c.dx << "," << c.dy;
        EXPECT_EQ(screen.view->timer()->isActive(), c.fast) << c.dx << "," << c.dy;
        // A slow step lays out the visible area at once; a fast one lays out nothing.
        EXPECT_EQ(screen.cache()->count() > 0, !c.fast) << c.dx << "," << c.dy;
        // An inactive step of no distance ends the fast scroll, so the next case does not inherit
        // it. The tiles it lays out are cleared at the top of the loop.
        screen.view->state = QAbstractKineticScroller::Inactive;
        screen.view->step(0, 0);
    }
}

TEST(ScrollViewPaneTest, TheTimerWaitsForTheEndOfTheAutoScroll) {
    Watchdog watchdog("fast-scroll timer", 120);
    Screen screen;
    screen.view->setFrozen(true);
    screen.view->state = QAbstractKineticScroller::AutoScrolling;
    // No threshold is set here, so the test relies on the default being below 40.
    screen.view->step(40, 0);
    ASSERT_TRUE(screen.view->isFastScrolling());
    EXPECT_EQ(screen.view->timer()->interval(), 500);
    // Emptied so that any tile counted later must come from the timer slot.
    screen.view->tileRenderer()->clearTiles();

    for (int firing = 0; firing < 3; ++firing) {  // still auto-scrolling: nothing changes
        // The slot is called by hand, so the test need not wait out the 500 ms interval. While
        // auto-scrolling goes on, it must leave the timer running, or nothing would lay out the
        // area at the end.
        screen.view->fastScrollingTimerSlot();
        EXPECT_TRUE(screen.view->isFastScrolling());
        EXPECT_TRUE(screen.view->timer()->isActive());
        EXPECT_EQ(screen.cache()->count(), 0);
    }
    screen.view->state = QAbstractKineticScroller::Inactive;
    screen.view->fastScrollingTimerSlot();  // the first firing after it stopped lays out the area
    EXPECT_FALSE(screen.view->isFastScrolling());
    EXPECT_FALSE(screen.view->timer()->isActive());
    EXPECT_GT(screen.cache()->count(), 0);

    screen.view->timer()->start(500);  // not fast scrolling: a firing only stops the timer
    screen.view->fastScrollingTimerSlot();
    EXPECT_FALSE(screen.view->timer()->isActive());
}

TEST(ScrollViewPaneTest, RefreshAllKeepsTheOldPictureUntilTheQueueIsEmpty) {
    Watchdog watchdog("refresh", 120);
    Screen screen;
    screen.view->setFrozen(true);
    (void)screen.grab();
    ASSERT_TRUE(screen.settle());
    expectPicture(screen.grab(), 0, 0, 1);

    // With renders held the queue cannot empty, so the state in the middle of a refresh can be
    // examined. The new version changes every tile's colour; tile (0,0) goes from (71,29,108) to
    // (142,58,205).
    screen.document.holdRenders();
    screen.document.version = 2;
    screen.view->refreshAll();
    EXPECT_FALSE(screen.view->updatesEnabled());
    ASSERT_TRUE(screen.document.waitUntilHolding());
    // Runs the event loop for a moment, so that a signal still queued from before the refresh gets
    // its chance to switch the updates on too early.
    QTest::qWait(20);
    EXPECT_FALSE(screen.view->updatesEnabled()) << "updates came back before the queue was empty";

    screen.document.releaseRenders();
    ASSERT_TRUE(screen.settle());
    EXPECT_TRUE(screen.view->updatesEnabled());
    expectPicture(screen.grab(), 0, 0, 2);
}

TEST(ScrollViewPaneTest, RefreshAllWithNothingToDrawBringsTheUpdatesBack) {
    Screen screen;  // not shown yet: nothing is laid out
    // With no tile laid out, no render will come to finish the refresh. The updates must be back
    // when the call returns, as the check runs no event loop in between.
    screen.view->refreshAll();
    EXPECT_TRUE(screen.view->updatesEnabled());
}

TEST(ScrollViewPaneTest, ADeletedShownTilesItemLeavesTheScene) {
    Watchdog watchdog("deleted items", 120);
    Screen screen;
    screen.view->setFrozen(true);
    (void)screen.grab();
    ASSERT_TRUE(screen.settle());
    // Each laid-out tile has been shown by now and has one item; the scene holds nothing else.
    EXPECT_EQ(screen.view->tileScene()->items().size(), screen.cache()->count());
    EXPECT_EQ(screen.view->setTileSize(128, 64), 0);  // every tile goes
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.view->tileScene()->items().isEmpty(); }, 10000));
}

TEST(ScrollViewPaneTest, ScrollingBeyondTheRangeAndChangingTheHeight) {
    Watchdog watchdog("scroll range", 120);
    Screen screen;
    screen.view->setFrozen(true);
    QSignalSpy scrolled(screen.view.get(), &DScrollViewPane::contentsScrolled);
    // Both values lie beyond the range. The signal must report the scroll bars' clamped values,
    // 1700 and 800, not the requested ones.
    screen.view->scrollTo(5000, 5000);
    ASSERT_FALSE(scrolled.isEmpty());
    EXPECT_EQ(scrolled.last().at(0).toInt(), 2000 - 300);
    EXPECT_EQ(scrolled.last().at(1).toInt(), 1000 - 200);
    // The renderer's origin is the requested position until the scroll bars are read again.
    screen.view->tileRenderer()->clearTiles();
    ASSERT_EQ(screen.view->tileRenderer()->RenderArea(QRect(0, 0, 1, 1)), 0);
    // 5000 is 33 tile widths of 150 and 50 more, so the column is 4950; the row is 5000 itself.
    // After renderVisibleArea the origin is (1700,800), which gives the tile at (1650,800).
    EXPECT_NE(screen.cache()->findTile(5000 - 5000 % kTileWidth, 5000 - 5000 % kTileHeight), nullptr);
    screen.view->renderVisibleArea();
    EXPECT_NE(screen.cache()->findTile(1700 - 1700 % kTileWidth, 800 - 800 % kTileHeight), nullptr);

    // Only the height is replaced; the width of 2000 set by Init stays.
    screen.view->heightChangeSlot(4321);
    EXPECT_EQ(screen.view->tileScene()->sceneRect(), QRectF(0, 0, 2000, 4321));
}

TEST(ScrollViewPaneTest, AResizeRecomputesTheContentRefreshesAndSignals) {
    Watchdog watchdog("resize", 120);
    Screen screen;
    screen.view->setFrozen(true);
    QSignalSpy resized(screen.view.get(), &DScrollViewPane::resizedSignal);
    // Changed before the resize, so the new scene width shows that the resize asked the document
    // for its size again.
    screen.view->contentWidth = 3000;
    screen.view->resize(320, 240);
    QCoreApplication::processEvents();
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(screen.view->tileScene()->sceneRect(), QRectF(0, 0, 3000, 1000));
    ASSERT_TRUE(screen.settle());
    // At 320 × 240 the viewport reaches into a third column and a third row, so this also checks
    // tiles that the old size did not need.
    expectPicture(screen.grab(), 0, 0, 1);

    LogCapture log;
    screen.view->sizeFailure = 0x07371234;
    // The document's code must come back unchanged, and the scene keeps its last good size.
    EXPECT_EQ(screen.view->resizeContents(), 0x07371234);
    EXPECT_TRUE(log.contains("DScrollViewPane::SetWidgetContentSize() left with error code 0x07371234"));
    EXPECT_EQ(screen.view->tileScene()->sceneRect(), QRectF(0, 0, 3000, 1000));
    EXPECT_TRUE(screen.view->updatesEnabled()) << "a failed size does not refresh";

    // paintEvent returns nothing, so the log is the only place where a failed overlay can be seen.
    // The search is case-sensitive and the code is written in lower-case hex digits.
    screen.view->overlayFailure = 0x07370FFE;
    (void)screen.grab();
    EXPECT_TRUE(log.contains("DScrollViewPane::paintEvent() left with error code 0x07370ffe"));
}

TEST(ScrollViewPaneTest, TheRenderThreadRunsAtTheViewsPriority) {
    Screen screen;
    // Checked before the priority, because QThread reports a thread that is not running as
    // InheritPriority.
    EXPECT_TRUE(screen.view->tileRenderer()->isRunning());
    EXPECT_EQ(screen.view->tileRenderer()->priority(), QThread::LowestPriority);
    // The scroller is the one FakeView's constructor attached; Init has to find and configure it.
    ASSERT_NE(screen.view->scroller(), nullptr);
    EXPECT_TRUE(screen.view->scroller()->isEnabled());
    EXPECT_EQ(screen.view->scroller()->overshootPolicy(), QAbstractKineticScroller::OvershootAlwaysOff);
}

TEST(ScrollViewPaneTest, AFailedInitRefusesAndTheViewStillScrollsAndPaints) {
    Watchdog watchdog("failed init", 120);
    // One prototype serves all the cases, so a refused Init must not delete it.
    FakeTile prototype(0, 0);
    struct Case {
        DTile* prototype;
        int width, height;
        int32_t result;
    } cases[] = {
        {&prototype, 0, 300, kTileInvalidParameter},
        {&prototype, 600, -1, kTileInvalidParameter},
        {nullptr, 600, 300, kTileOutOfMemory},
    };
    for (const Case& c : cases) {
        LogCapture log;
        FakeView view;
        view.resize(100, 100);
        // The document is null as well. FakeTile::render would dereference it, so nothing may be
        // drawn after a refused Init.
        EXPECT_EQ(view.Init(nullptr, c.prototype, c.width, c.height), c.result);
        EXPECT_TRUE(log.contains("DScrollViewPane::Init() left with error code"));
        // The timer is missing from here on. The calls below take the fast and slow scroll paths
        // and the refresh, and each has to cope without what Init would have made.
        EXPECT_EQ(view.timer(), nullptr);
        EXPECT_EQ(view.setTileSize(10, 10), 0);
        view.setFrozen(true);
        view.state = QAbstractKineticScroller::AutoScrolling;
        view.step(100, 100);
        view.state = QAbstractKineticScroller::Inactive;
        view.step(1, 1);
        view.refreshAll();
        // Black although the view is frozen: without a successful Init there is no content to
        // show.
        EXPECT_TRUE(allPixels(view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              qRgb(0, 0, 0)));
    }
}

TEST(ScrollViewPaneTest, DestroyingTheViewWithInvalidationJobsPending) {
    Watchdog watchdog("destroy view with jobs", 240);
    for (int round = 0; round < 5; ++round) {
        Screen screen;
        screen.view->setFrozen(true);
        (void)screen.grab();
        ASSERT_TRUE(screen.settle());
        screen.document.holdRenders();
        // Puts the render thread inside a held render, so the view is destroyed while a tile is
        // still being drawn.
        screen.cache()->invalidateArea(0, 0, 1, 1);
        ASSERT_TRUE(screen.document.waitUntilHolding());
        const QRect everything(0, 0, 2000, 1000);
        screen.cache()->invalidateAsync(everything, QRect(0, 0, 10, 10));  // the pool road
        // The release has to come from another thread, because this one is busy in the view's
        // destructor. Otherwise a destructor waiting for the render thread would sit there until
        // the 10 s hold lapsed.
        std::thread release([&screen] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            screen.document.releaseRenders();
        });
        screen.view.reset();
        // The helper uses the screen's document, so it must finish before the screen goes out of
        // scope. cache() must not be called any more, as it reads through the view.
        release.join();
    }
}

}  // namespace
