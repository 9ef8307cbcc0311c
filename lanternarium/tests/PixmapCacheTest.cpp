// The slide pixmap cache over the fake engine: keys, one task per slide and size, renders landing
// under the size they were started for, stopping, clearing, failed renders, and the store's limit.
#include <QPixmapCache>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "lanternarium/LNTRSlidePixmapCache.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::BridgeFixture;
using officina::test::WaitUntil;

// Holds the fake's renders until released: the render task waits inside the engine.
class RenderGate {
 public:
  // Each render first reports that it has entered and then waits for one permit of its own, so the
  // test decides when it ends. The 0 it returns lets the render succeed.
  RenderGate() {
    fake::setRender([this](int32_t) {
      entered.release();
      open.acquire();
      return 0u;
    });
  }
  ~RenderGate() {
    // The hook is removed first, so that later renders do not wait at all. The permits then free
    // the ones that are already waiting.
    fake::setRender(nullptr);
    open.release(100);
  }
  // Uses up one entry, so a second call waits for another render. After 10 seconds it gives false,
  // and the test fails instead of hanging.
  bool waitEntered() { return entered.tryAcquire(1, 10000); }
  void release() { open.release(); }

 private:
  QSemaphore entered;
  QSemaphore open;
};

class PixmapCacheTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // The cache renders nothing without an open document, as the test that closes it shows.
    open();
  }
  // Asks until the slide's pixmap is there; the pixmap.
  QPixmap waitForPixmap(LNTRSlidePixmapCache& cache, int slide) {
    // The first miss starts the render and the repeated requests only look for its result. After
    // 10 seconds the last answer is returned as it is.
    QPixmap pixmap;
    bool found = false;
    WaitUntil([&] {
      pixmap = cache.getSlidePixmap(slide, &found);
      return found;
    }, 10000);
    return pixmap;
  }
};

TEST(PixmapCacheKeys, KeyNamesSlideAndSizeAndTheLimitHoldsThreeSlides) {
  EXPECT_EQ("3 (800x480)", LNTRSlidePixmapCache::taskKey(3, 800, 480));
  struct Case {
    int width, height, kilobytes;
  };
  // Three slides at 4 bytes a pixel, but at least 4,096 KB. For 800x480 that is 1,500 KB a slide
  // and 4,500 in all, for 1600x960 it is 3 x 6,000 = 18,000, and for 400x240 the 1,125 KB are
  // raised to 4,096.
  const Case cases[] = {{0, 0, 4096}, {800, 480, 4500}, {1600, 960, 18000}, {400, 240, 4096}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.kilobytes, LNTRSlidePixmapCache::cacheKilobytesFor(c.width, c.height)) << c.width;
  }
}

TEST_F(PixmapCacheTest, AMissRendersOnceAndTheNextRequestHits) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  QSignalSpy ready(&cache, &LNTRSlidePixmapCache::pixmapReady);
  {
    RenderGate gate;
    // Starts as true, so that the false expected below must have been written by the cache.
    bool found = true;
    EXPECT_TRUE(cache.getSlidePixmap(2, &found).isNull());
    EXPECT_FALSE(found);
    // From here the render is known to be inside the engine, so the second request surely meets a
    // pending task and not a finished one.
    ASSERT_TRUE(gate.waitEntered());
    // Pending: no second task.
    EXPECT_TRUE(cache.getSlidePixmap(2, nullptr).isNull());
    EXPECT_EQ(QStringList{"2 (80x48)"}, cache.pendingTasks());
    gate.release();
    ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1; }, 10000));
  }
  EXPECT_EQ(1u, fake::callsOf("lntr_file_render_slide").size());
  EXPECT_TRUE(cache.pendingTasks().isEmpty());
  EXPECT_EQ(2, ready.at(0).at(0).toInt());
  bool found = false;
  const QPixmap pixmap = cache.getSlidePixmap(2, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(QSize(80, 48), pixmap.size());
  // The colour from rgb() is opaque, so the pixel's alpha is forced to full before the two are
  // compared.
  EXPECT_EQ(fake::slideColour(2).rgb(), (pixmap.toImage().pixel(40, 20) | 0xFF000000u));
  // Without a found flag a hit is served too.
  EXPECT_FALSE(cache.getSlidePixmap(2, nullptr).isNull());
}

TEST_F(PixmapCacheTest, ARenderStartedBeforeASizeChangeLandsUnderItsOwnSize) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  QSignalSpy ready(&cache, &LNTRSlidePixmapCache::pixmapReady);
  // Declared after the cache, so it is destroyed first and frees a render it still holds before
  // the cache goes.
  RenderGate gate;
  cache.getSlidePixmap(0, nullptr);
  ASSERT_TRUE(gate.waitEntered());
  // The size changes while the 80x48 render is held in the engine. Its result must not be stored
  // under 120x72, or a pixmap of the wrong size would be served for the new one.
  cache.setDimensions(120, 72);
  gate.release();
  ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1; }, 10000));
  QPixmap old;
  EXPECT_TRUE(QPixmapCache::find("0 (80x48)", &old));
  bool found = true;
  // The stored pixmap does not answer for the new size, so this request misses and starts a second
  // render with its own key. That render needs its own permit from the gate.
  EXPECT_TRUE(cache.getSlidePixmap(0, &found).isNull());
  EXPECT_FALSE(found);
  EXPECT_EQ(QStringList{"0 (120x72)"}, cache.pendingTasks());
  gate.release();
  ASSERT_TRUE(WaitUntil([&] { return ready.count() == 2; }, 10000));
}

TEST_F(PixmapCacheTest, AStoppedCacheServesHitsAndStartsNothing) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  QSignalSpy ready(&cache, &LNTRSlidePixmapCache::pixmapReady);
  // Slide 1 is rendered before the stop so that there is a hit to serve afterwards.
  cache.getSlidePixmap(1, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1; }, 10000));
  cache.stopRendering();
  EXPECT_TRUE(cache.isStopping());
  fake::clearCalls();
  EXPECT_TRUE(cache.getSlidePixmap(5, nullptr).isNull());
  EXPECT_FALSE(cache.getSlidePixmap(1, nullptr).isNull());
  // Gives a task started by mistake the time to reach the engine, since otherwise the empty record
  // would prove nothing.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(fake::callsOf("lntr_file_render_slide").empty());
}

TEST_F(PixmapCacheTest, ClearingWhileARenderRunsKeepsItPendingAndStoresItsPixmap) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  QSignalSpy ready(&cache, &LNTRSlidePixmapCache::pixmapReady);
  RenderGate gate;
  cache.getSlidePixmap(4, nullptr);
  ASSERT_TRUE(gate.waitEntered());
  // Clearing empties the store but not the list of pending tasks. The second request for slide 4
  // therefore starts nothing, and the single render still stores its pixmap.
  LNTRSlidePixmapCache::clearAll();
  cache.getSlidePixmap(4, nullptr);
  gate.release();
  ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1; }, 10000));
  EXPECT_EQ(1u, fake::callsOf("lntr_file_render_slide").size());
  bool found = false;
  cache.getSlidePixmap(4, &found);
  EXPECT_TRUE(found);
}

// A failed render is neither stored nor announced, and a later request tries again.
TEST_F(PixmapCacheTest, AFailedRenderIsNotStoredAndIsTriedAgain) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  QSignalSpy ready(&cache, &LNTRSlidePixmapCache::pixmapReady);
  fake::setCode("lntr_file_render_slide", 0x07372A01);
  cache.getSlidePixmap(3, nullptr);
  // Waits for the task to leave the pending list, because a failed render sends no signal to wait
  // for.
  ASSERT_TRUE(WaitUntil([&] { return cache.pendingTasks().isEmpty(); }, 10000));
  EXPECT_EQ(0, ready.count());
  QPixmap none;
  EXPECT_FALSE(QPixmapCache::find("3 (80x48)", &none));
  // After a failure, too, the engine must no longer hold the buffer it was to render into.
  EXPECT_EQ(nullptr, fake::attachedViewBuffer());
  fake::eraseCode("lntr_file_render_slide");
  waitForPixmap(cache, 3);
  EXPECT_EQ(1, ready.count());
  EXPECT_EQ(2u, fake::callsOf("lntr_file_render_slide").size());
}

TEST_F(PixmapCacheTest, WithoutAnOpenDocumentNothingIsRendered) {
  bridge->closeFile();
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  bool found = true;
  EXPECT_TRUE(cache.getSlidePixmap(0, &found).isNull());
  EXPECT_FALSE(found);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(cache.pendingTasks().isEmpty());
  EXPECT_TRUE(fake::callsOf("lntr_file_render_slide").empty());
}

// A slide at 200 % in a large window outgrows 4,096 KB: the limit grows so that it is kept.
TEST_F(PixmapCacheTest, ALargeSlideIsKeptInTheStore) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  cache.setDimensions(1600, 960);
  // One slide of this size takes 6,000 KB, more than the smallest limit, so without the growth the
  // store could not keep it. The limit belongs to the whole process.
  EXPECT_GE(QPixmapCache::cacheLimit(), 18000);
  waitForPixmap(cache, 0);
  bool found = false;
  cache.getSlidePixmap(0, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(1u, fake::callsOf("lntr_file_render_slide").size());
}

// Paint asks while a render holds the engine: the answer comes at once.
TEST_F(PixmapCacheTest, ARequestDoesNotWaitForARenderInProgress) {
  LNTRSlidePixmapCache cache(bridge.get(), 80, 48);
  RenderGate gate;
  cache.getSlidePixmap(0, nullptr);
  ASSERT_TRUE(gate.waitEntered());
  // The gate is opened only further down, so a request that waited for the engine would never
  // return. Slide 0 is already pending, and slide 1 misses and gets a task.
  EXPECT_TRUE(cache.getSlidePixmap(0, nullptr).isNull());
  EXPECT_TRUE(cache.getSlidePixmap(1, nullptr).isNull());
  // One permit for each of the two renders. With a single one the second would wait for ever, and
  // so would waitForDone.
  gate.release();
  gate.release();
  QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
