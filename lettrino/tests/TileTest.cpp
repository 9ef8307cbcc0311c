// The word document's tiles over the fake engine, whose render paints a pattern of its arguments:
// when a tile draws, which rows and part it asks for, and what turns white.
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "framework/tiles/DTileCache.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::BridgeFixture;

const int kTileWidth = 64;
const int kTileHeight = 320;
const uint32_t kWhite = 0xFFFFFFFFu;
// Fills a tile's image before rendering, so a pixel that still has this colour shows that the
// render did not write there.
const uint32_t kUntouched = 0xFF123456u;

// A tile whose pixels and lock the test can see.
class ProbedTile : public DLTNTile {
 public:
  // The fill comes after Init because it needs the tile's image; the size given to Init is also
  // the one the expected engine calls carry.
  ProbedTile(int x, int y, ltn_view_mode view = LTN_VIEW_MODE_MAIN) : DLTNTile(x, y, view) {
    EXPECT_EQ(0, Init(kTileWidth, kTileHeight));
    image->fill(kUntouched);
  }
  uint32_t pixel(int col, int row) const { return reinterpret_cast<const uint32_t*>(image->constScanLine(row))[col]; }
  // Whether some thread holds the tile mutex (the caller's own hold counts).
  bool mutexHeld() {
    // try_lock returns at once instead of waiting, so the question can be put in the middle of a
    // render. A lock it does get is given back, which leaves the mutex as it was found.
    if (!mutex.try_lock()) return true;
    mutex.unlock();
    return false;
  }
  // Rows of the tile that hold the engine's pattern for document top, and those that are white.
  void expectRows(int from, int to, int documentTop, const char* what) const {
    // Compares column 3 of each seventh row. The pattern depends on document coordinates: for a
    // tile at x 800 with documentTop 320, row 7 has to hold the pattern of (803, 327), so a tile
    // drawn from the wrong place fails here.
    for (int row = from; row < to; row += 7) {
      ASSERT_EQ(fake::patternPixel(viewMode(), x + 3, documentTop + row), pixel(3, row)) << what << " row " << row;
    }
  }
  // Looks at the last column, 63, of each row, so whitening that stops short of the right edge is
  // caught. With from equal to to nothing is checked, which is how a case without white rows
  // passes through.
  void expectWhite(int from, int to, const char* what) const {
    for (int row = from; row < to; ++row) {
      ASSERT_EQ(kWhite, pixel(kTileWidth - 1, row)) << what << " row " << row;
    }
  }
};

// Starts each test with all a tile needs to draw: an open document, a pagination and a state other
// than 0. Tests take one of these away or change the crop and content height on the bridge, then
// compare the recorded engine call with the tile's pixels.
class TileTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
    record.handle = fake::pagination(2);
    bridge->setPagination(&record);
    bridge->setPaginationState(2);
  }

  // Renders the cache's next dirty tile as the renderer thread does.
  int32_t renderNext(DTileCache& cache) {
    // stop stays false, so the cache must have a dirty tile ready before this is called.
    // unlockRender follows on both paths, with a tile or without, and only after the render is
    // over.
    std::atomic<bool> stop{false};
    DTile* tile = cache.waitForDirtyTile(stop);
    int32_t result = tile != nullptr ? tile->render(bridge.get()) : -1;
    cache.unlockRender();
    return result;
  }

  // The bridge is given this record's address and renders use it long after SetUp has returned, so
  // it has to be a member and not a local.
  ViewModePagination record;
};

TEST_F(TileTest, NothingIsDrawnUntilADocumentIsPaginated) {
  struct Case {
    const char* name;
    std::function<void(DLTNFile&)> prepare;
  };
  const Case cases[] = {
      {"state 0", [](DLTNFile& b) { b.setPaginationState(0); }},
      {"no document",
       [](DLTNFile& b) {
         // The state is set to 1 after closing, so that state 0 cannot be the reason why nothing
         // is drawn; only the missing document is left.
         b.Close();
         b.setPaginationState(1);
       }},
      {"no pagination", [](DLTNFile& b) { b.setPagination(nullptr); }},
  };
  for (const Case& c : cases) {
    // Each case spoils one of the three conditions, so all of them are set up again before the
    // next one.
    ASSERT_EQ(0u, bridge->openFile("/docs/Letter.doc", QString()));
    bridge->setPagination(&record);
    bridge->setPaginationState(2);
    c.prepare(*bridge);
    fake::clearCalls();
    ProbedTile tile(0, 0);
    QSignalSpy done(&tile, &DTile::renderCompleted);
    // Having nothing to draw yet is no error: the result is 0, but the tile stays unrendered and
    // sends no signal, so nobody takes its pixels for finished ones.
    EXPECT_EQ(0, tile.render(bridge.get())) << c.name;
    EXPECT_FALSE(tile.isRendered()) << c.name;
    EXPECT_EQ(0, done.count()) << c.name;
    EXPECT_EQ(kUntouched, tile.pixel(0, 0)) << c.name;
    EXPECT_TRUE(fake::callsOf("ltn_pagination_render").empty()) << c.name;
    EXPECT_EQ(0, bridge->holdCount()) << c.name;
  }

  // A bridge without an engine behaves like one without a document and returns 0, while a null
  // bridge is an error with a code of its own.
  DLTNFile noEngine(nullptr);
  noEngine.setPagination(&record);
  noEngine.setPaginationState(2);
  ProbedTile tile(0, 0);
  EXPECT_EQ(0, tile.render(&noEngine));
  EXPECT_FALSE(tile.isRendered());
  EXPECT_EQ(0x07370003, tile.render(nullptr));
}

TEST_F(TileTest, AWholeTileIsDrawnAtItsPlaceAndMarkedRendered) {
  ProbedTile tile(800, 320);
  QSignalSpy done(&tile, &DTile::renderCompleted);
  ASSERT_EQ(0, tile.render(bridge.get()));
  // After the view mode come the tile's place (800, 320), its size 64 by 320 and the clip. The
  // clip is relative to the tile, so a whole tile has the clip 0 0 64 320.
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 0 800 320 64 320 0 0 64 320"}),
            fake::callsOf("ltn_pagination_render"));
  tile.expectRows(0, kTileHeight, 320, "whole tile");
  EXPECT_TRUE(tile.isRendered());
  EXPECT_EQ(1, done.count());
  EXPECT_EQ(0, bridge->holdCount());
}

TEST_F(TileTest, APendingUpdateIsTheClipAndIsConsumed) {
  DTileCache cache(10);
  auto* tile = new ProbedTile(800, 320);
  cache.addTile(tile);
  ASSERT_EQ(0, renderNext(cache));
  fake::clearCalls();

  // The rectangle is in document coordinates and the clip in the tile's: (805, 330) less the
  // tile's place (800, 320) gives 5 10, with the size 10 by 10 unchanged.
  cache.invalidateRects(QRect(805, 330, 10, 10), QRect(0, 0, 4000, 4000));
  ASSERT_EQ(0, renderNext(cache));
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 0 800 320 64 320 5 10 10 10"}),
            fake::callsOf("ltn_pagination_render"));
  EXPECT_TRUE(DTile::isWholeTile(tile->dirtyArea())) << "the update is consumed";

  // A failed engine call leaves the whole tile to draw, whatever the next update asks for.
  fake::clearCalls();
  fake::engine().codes["ltn_pagination_render"] = 0x07370902;
  cache.invalidateRects(QRect(805, 330, 10, 10), QRect(0, 0, 4000, 4000));
  EXPECT_EQ(0x07370902, renderNext(cache));
  EXPECT_FALSE(tile->isRendered());
  // Nothing is invalidated before the next render. The failure alone keeps the tile dirty, so the
  // cache hands it out again, now with the whole tile as its clip.
  fake::engine().codes.clear();
  ASSERT_EQ(0, renderNext(cache));
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 0 800 320 64 320 5 10 10 10",
                                      "ltn_pagination_render 2 0 800 320 64 320 0 0 64 320"}),
            fake::callsOf("ltn_pagination_render"));
  EXPECT_TRUE(tile->isRendered());
}

TEST_F(TileTest, AnEngineErrorIsReturnedAndTheTileStaysUndrawn) {
  fake::engine().codes["ltn_pagination_render"] = 0x07370902;
  ProbedTile tile(0, 0);
  QSignalSpy done(&tile, &DTile::renderCompleted);
  EXPECT_EQ(0x07370902, tile.render(bridge.get()));
  EXPECT_FALSE(tile.isRendered());
  EXPECT_EQ(0, done.count());
  EXPECT_EQ(kUntouched, tile.pixel(0, 0));
  // The failing path has to give its hold on the engine back too, or later users of the bridge
  // would find it still held.
  EXPECT_EQ(0, bridge->holdCount());
}

TEST_F(TileTest, ACropDrawsItsRowsFromItsTopAndWhitensBelow) {
  bridge->setCrop(500, 600);
  ProbedTile tile(0, 0);
  ASSERT_EQ(0, tile.render(bridge.get()));
  // The crop's top is added to the tile's y, 0 + 500 = 500, and its height 600 - 500 = 100 limits
  // both the rows asked for and the clip.
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 0 0 500 64 100 0 0 64 100"}),
            fake::callsOf("ltn_pagination_render"));
  tile.expectRows(0, 100, 500, "cropped rows");
  tile.expectWhite(100, kTileHeight, "below the crop");
  EXPECT_TRUE(tile.isRendered());

  // A crop taller than the tile draws the whole tile; one upside down as well (unsigned height).
  for (int bottom : {2000, 400}) {
    fake::clearCalls();
    bridge->setCrop(500, bottom);
    ProbedTile next(0, 320);
    ASSERT_EQ(0, next.render(bridge.get()));
    // The tile at y 320 starts at 500 + 320 = 820 in the document. With the bottom at 2000 there
    // are 1180 rows left, more than the tile's 320, so the height is not cut.
    EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 0 0 820 64 320 0 0 64 320"}),
              fake::callsOf("ltn_pagination_render"))
        << bottom;
  }
}

// The limit is a document height and -1 means none. The first white row is the limit less the
// tile's top: 400 - 320 = 80 for the second tile. A tile that begins at or below the limit turns
// white without an engine call and still counts as rendered.
TEST_F(TileTest, AShortDocumentEndsInWhite) {
  struct Case {
    const char* name;
    int tileY;
    int32_t limit;
    bool engineCalled;
    int firstWhite;  // kTileHeight: none
  };
  const Case cases[] = {
      {"no limit", 0, -1, true, kTileHeight},
      {"straddling", 0, 100, true, 100},
      {"straddling the second tile", 320, 400, true, 80},
      {"wholly below", 320, 200, false, 0},
      {"exactly at the tile's top", 320, 320, false, 0},
      {"ending at the tile's bottom", 0, 320, true, kTileHeight},
  };
  for (const Case& c : cases) {
    fake::clearCalls();
    bridge->setShortContentHeight(c.limit);
    ProbedTile tile(0, c.tileY);
    ASSERT_EQ(0, tile.render(bridge.get())) << c.name;
    EXPECT_EQ(c.engineCalled ? 1u : 0u, fake::callsOf("ltn_pagination_render").size()) << c.name;
    if (c.engineCalled) tile.expectRows(0, c.firstWhite, c.tileY, c.name);
    tile.expectWhite(c.firstWhite, kTileHeight, c.name);
    EXPECT_TRUE(tile.isRendered()) << c.name;
  }
}

TEST_F(TileTest, PrototypesMakeTilesOfTheirViewMode) {
  DLTNTile prototype(0, 0, LTN_VIEW_MODE_COMMENTS);
  // createTile takes the new tile's place, not its size, as the render call below shows with 64
  // 320 in the place's position. The size comes from Init, which has to run before render.
  std::unique_ptr<DTile> made(prototype.createTile(64, 320));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(LTN_VIEW_MODE_COMMENTS, static_cast<DLTNTile*>(made.get())->viewMode());
  ASSERT_EQ(0, made->Init(kTileWidth, kTileHeight));
  ASSERT_EQ(0, made->render(bridge.get()));
  EXPECT_EQ((std::vector<std::string>{"ltn_pagination_render 2 2 64 320 64 320 0 0 64 320"}),
            fake::callsOf("ltn_pagination_render"));
}

// Each thread has to take the two locks in the same order. If one took the bridge first and then
// waited for a tile, it could block for good against a render that holds the tile and waits for
// the bridge.
TEST_F(TileTest, TheTileMutexIsTakenBeforeTheBridge) {
  ProbedTile tile(0, 0);
  int checkouts = 0;
  bool tileHeldEveryTime = true;
  bridge->setCheckoutHook([&] {
    ++checkouts;
    tileHeldEveryTime = tileHeldEveryTime && tile.mutexHeld();
  });
  ASSERT_EQ(0, tile.render(bridge.get()));
  // The hook refers to locals of this test, so it is removed before they go. The count of 1 shows
  // that it ran at all; otherwise tileHeldEveryTime would be true without proving anything.
  bridge->setCheckoutHook(nullptr);
  EXPECT_EQ(1, checkouts);
  EXPECT_TRUE(tileHeldEveryTime);
}

TEST_F(TileTest, TilesRenderOnAnotherThreadWhileTheViewUsesTheBridge) {
  // The renders' diagnostic lines would flood the log.
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  fake::engine().rangeRects = {{0, 10, 5, 5}};
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::thread renderer([&] {
    ProbedTile tile(0, 0);
    while (!stop.load()) {
      // Counts renders that returned 0, not tiles that were painted, since a render with nothing
      // to draw returns 0 as well.
      if (tile.render(bridge.get()) == 0) ++drawn;
    }
  });
  // The crop changes with a period of 3, the content height with 2 and the state with 4, so the
  // renderer meets them in changing combinations that repeat after 12 rounds.
  for (int i = 0; i < 200; ++i) {
    bridge->setCrop(i % 3 == 0 ? 100 : 0, i % 3 == 0 ? 400 : -1);
    bridge->setShortContentHeight(i % 2 == 0 ? -1 : 200);
    bridge->mouseDown(LTN_VIEW_MODE_MAIN, 1, 2, 1);
    QList<QRect> rects;
    bridge->getSelectionRectangles(LTN_VIEW_MODE_MAIN, 0, 1, &rects);
    ltn_file* hold = bridge->lockEngine();
    bridge->setPaginationState(i % 4 == 0 ? 1 : 2);
    bridge->unlockEngine(&hold);
  }
  while (drawn.load() < 10) std::this_thread::yield();
  // The renderer uses the bridge and may still log, so it is joined before the message handler is
  // put back and before the fixture takes the bridge down.
  stop = true;
  renderer.join();
  qInstallMessageHandler(previous);
  EXPECT_EQ(0, bridge->holdCount());
}

}  // namespace
