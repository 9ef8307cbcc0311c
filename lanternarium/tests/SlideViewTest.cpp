// The slide view and its scroll view over the fake engine: swipes, zoom keys and levels, paging,
// painting while a slide renders, the scroll view's shortcuts, mode switches and saved selection.
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

#include "framework/app/DApplicationSettings.h"
#include "framework/dialogs/DZoomSlider.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/LNTRSlideViewHandler.h"
#include "lanternarium/SlideGestures.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::BridgeFixture;
using officina::test::WaitUntil;

// Checks paging, zooming and painting of the slide view, from plain arithmetic up to pixels on
// screen. The first two tests call the swipe and zoom functions with tables of numbers; the others
// make a view on the bridge's file, send it keys or mouse events, and read the current slide,
// signals, settings and engine calls. Stored settings and engine values that the view should start
// with are placed before makeView. Slides render in other threads, so tests wait for a picture
// rather than look once.
TEST(SlideGestures, SwipesGoByTheirShareOfTheViewport) {
  struct Case {
    int dx, dy, step;
  };
  // A viewport of 100 x 100.
  const Case cases[] = {
      {-21, 0, 1},  {21, 0, -1},  {-20, 0, 0},  {20, 0, 0},   // exactly 20 % is no swipe
      {-30, 39, 1}, {-30, 40, -1}, {0, -21, 1}, {0, 21, -1},  // |dy| of 40 % makes it vertical
      {30, -40, 1}, {-40, 40, 0}, {-39, -25, 1}, {5, 5, 0},   // then vertical, while |dx| < 40 %
  };
  // For example, -30,39 is horizontal and leftwards, so it steps 1. With -30,40 the height reaches
  // 40 %, so the swipe counts as vertical and downwards, which steps -1. At -40,40 both limits are
  // reached and nothing happens.
  for (const Case& c : cases) {
    EXPECT_EQ(c.step, slideSwipeStep(c.dx, c.dy, 100, 100)) << c.dx << "," << c.dy;
  }
}

TEST(SlideGestures, ZoomKeysAndStoredLevels) {
  struct Case {
    int zoom, in, out;
  };
  // A key moves the level by 50 and stops at 100 and 200: from 175, in would be 225 and becomes
  // 200, while out gives 125; from 125, out would be 75 and becomes 100.
  const Case cases[] = {{100, 150, 100}, {150, 200, 100}, {175, 200, 125}, {200, 200, 150}, {125, 175, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.in, slideZoomIn(c.zoom)) << c.zoom;
    EXPECT_EQ(c.out, slideZoomOut(c.zoom)) << c.zoom;
  }
  // The first argument tells whether a level is stored. Without one, or with one outside 100 to
  // 200, the view falls back to 100.
  EXPECT_EQ(100, storedSlideZoom(false, 175));
  EXPECT_EQ(175, storedSlideZoom(true, 175));
  EXPECT_EQ(100, storedSlideZoom(true, 99));
  EXPECT_EQ(100, storedSlideZoom(true, 201));
  EXPECT_EQ(100, storedSlideZoom(true, 0));
}

class SlideViewTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
  }
  // The rendering threads stop before the view goes, and the view goes before the bridge, whose
  // plain pointer it was given.
  void TearDown() override {
    if (view != nullptr) view->stopRenderingThreads();
    view.reset();
    BridgeFixture::TearDown();
  }
  void makeView() {
    view = std::make_unique<DLNTRScrollView>(nullptr);
    view->resize(400, 240);
    view->setFile(bridge.get());
    view->setViewMode(0);
    view->show();
    QApplication::processEvents();
  }
  // The cast holds only in mode 0, where the handler is the slide view's; do not call this after
  // switching modes.
  LNTRSlideViewHandler* handler() { return static_cast<LNTRSlideViewHandler*>(view->viewHandler()); }
  void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view.get(), Qt::Key(k), modifiers); }
  // No move is sent between press and release, so the swipe is judged by its two end points.
  void swipe(QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  }
  // What the viewport shows now.
  QImage grab() { return view->viewport()->grab().toImage(); }

  std::unique_ptr<DLNTRScrollView> view;
};

TEST_F(SlideViewTest, ArrowsAndSwipesPageAndTellTheSlide) {
  makeView();
  QSignalSpy changed(bridge.get(), &DLNTRFile::slideChanged);
  // Left on the first slide stays there but still emits slideChanged with 0.
  key(Qt::Key_Left);
  EXPECT_EQ(0, view->currentSlide());
  ASSERT_EQ(1, changed.count());
  EXPECT_EQ(0, changed.at(0).at(0).toInt());
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  EXPECT_EQ(2, view->currentSlide());
  key(Qt::Key_Up);
  EXPECT_EQ(1, view->currentSlide());
  const int w = view->viewport()->width();
  swipe(QPoint(w - 10, 50), QPoint(10, 50));
  EXPECT_EQ(2, view->currentSlide());
  // A fifth of the width, rounded down, is at most 20 % and so no swipe: a width of 400 gives 80
  // pixels.
  swipe(QPoint(10, 50), QPoint(10 + w / 5, 50));
  EXPECT_EQ(2, view->currentSlide());
  view->goToSlide(1000);
  EXPECT_EQ(9, view->currentSlide());
  key(Qt::Key_Right);
  EXPECT_EQ(9, view->currentSlide());
  EXPECT_EQ(9, changed.last().at(0).toInt());
}

TEST_F(SlideViewTest, AtAnotherZoomSwipesDoNothingButArrowsPage) {
  DApplicationSettings::instance()->setValue("SlideZoomLevel", 150);
  makeView();
  EXPECT_EQ(150, handler()->zoomLevel());
  swipe(QPoint(350, 50), QPoint(10, 50));
  EXPECT_EQ(0, view->currentSlide());
  key(Qt::Key_Right);
  EXPECT_EQ(1, view->currentSlide());
}

// From the stored 175, F8 gives 125; F7 then gives 175 and 200, and a third F7 stays at 200. The
// stored value remains 175 throughout. At 200 the content is twice the view's width, and the
// pixmap cache has to follow that width.
TEST_F(SlideViewTest, ZoomKeysStepFromAStoredLevelWithoutStoringOrAnnouncing) {
  DApplicationSettings::instance()->setValue("SlideZoomLevel", 175);
  makeView();
  QSignalSpy announced(view.get(), &DLNTRScrollView::zoomLevelChanged);
  key(Qt::Key_F8);
  EXPECT_EQ(125, handler()->zoomLevel());
  key(Qt::Key_F7);
  key(Qt::Key_F7);
  EXPECT_EQ(200, handler()->zoomLevel());
  key(Qt::Key_F7);
  EXPECT_EQ(200, handler()->zoomLevel());
  EXPECT_EQ(0, announced.count());
  EXPECT_EQ(175, DApplicationSettings::instance()->value("SlideZoomLevel"));
  EXPECT_EQ(handler()->contentWidth(), handler()->pixmapCache()->width());
  EXPECT_EQ(2 * view->width(), handler()->contentWidth());
}

TEST_F(SlideViewTest, SetZoomTakesOnlyNewLevelsInRangeAndStoresThem) {
  makeView();
  QSignalSpy announced(view.get(), &DLNTRScrollView::zoomLevelChanged);
  // 99 and 201 are out of range and 100 is the level already set, so none of them is announced or
  // stored.
  for (int level : {99, 201, 100}) {
    view->setZoom(level);
  }
  EXPECT_EQ(0, announced.count());
  EXPECT_FALSE(DApplicationSettings::instance()->contains("SlideZoomLevel"));
  view->setZoom(150);
  ASSERT_EQ(1, announced.count());
  EXPECT_EQ(150, announced.at(0).at(0).toInt());
  EXPECT_EQ(150, DApplicationSettings::instance()->value("SlideZoomLevel"));
  std::unique_ptr<DZoomSlider> slider(view->createZoomSlider());
  ASSERT_NE(nullptr, slider);
  view->announceZoomLevel();
  EXPECT_EQ(2, announced.count());
}

TEST_F(SlideViewTest, UndoAndRedoKeysReachTheEngine) {
  makeView();
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(1u, fake::callsOf("lntr_file_undo").size());
  EXPECT_EQ(1u, fake::callsOf("lntr_file_redo").size());
}

TEST_F(SlideViewTest, AnEmptyPresentationStaysWhereItIs) {
  fake::engine().slideCount = 0;
  makeView();
  QSignalSpy changed(bridge.get(), &DLNTRFile::slideChanged);
  // With no slides, going to one succeeds with 0 but emits nothing. A failing count, further down,
  // comes back as its own code.
  EXPECT_EQ(0u, handler()->goToSlide(3));
  key(Qt::Key_Right);
  EXPECT_EQ(0, changed.count());
  fake::setCode("lntr_get_slide_count", 0x07372B01);
  EXPECT_EQ(0x07372B01u, handler()->goToSlide(3));
}

// The slide shows once rendered; while the next one renders the last one stays, scaled.
TEST_F(SlideViewTest, PaintShowsTheLastSlideUntilTheNextArrives) {
  makeView();
  ASSERT_TRUE(WaitUntil([&] { return grab().pixel(20, 20) == fake::slideColour(0).rgb(); }, 10000));
  QSemaphore open;
  // The semaphore starts empty, so the render of the next slide blocks here until the release
  // below. That keeps the view in the state where the old slide must still show.
  fake::setRender([&open](int32_t) {
    open.acquire();
    return 0u;
  });
  key(Qt::Key_Right);
  EXPECT_EQ(fake::slideColour(0).rgb(), grab().pixel(20, 20));
  open.release();
  ASSERT_TRUE(WaitUntil([&] { return grab().pixel(20, 20) == fake::slideColour(1).rgb(); }, 10000));
}

TEST_F(SlideViewTest, RedrawsDropThePixmapsOnlyWhileTheViewIsEnabled) {
  makeView();
  bool found = false;
  ASSERT_TRUE(WaitUntil([&] { handler()->pixmapCache()->getSlidePixmap(0, &found); return found; }, 10000));
  // Undo causes a redraw. While the view is disabled the cached pixmap survives it; once enabled
  // again, the pixmap must be gone by the time undo returns.
  view->setEnabled(false);
  ASSERT_EQ(0u, bridge->undo());
  handler()->pixmapCache()->getSlidePixmap(0, &found);
  EXPECT_TRUE(found);
  view->setEnabled(true);
  ASSERT_EQ(0u, bridge->undo());
  handler()->pixmapCache()->getSlidePixmap(0, &found);
  EXPECT_FALSE(found);
}

TEST_F(SlideViewTest, ShortcutsBecomeSignalsAndOtherKeysReachTheView) {
  makeView();
  struct Case {
    int key;
    void (DLNTRScrollView::*signal)();
  };
  const Case cases[] = {{Qt::Key_N, &DLNTRScrollView::newFileSignal},   {Qt::Key_S, &DLNTRScrollView::saveFileSignal},
                        {Qt::Key_O, &DLNTRScrollView::openFileSignal},  {Qt::Key_G, &DLNTRScrollView::gotoSlideSignal},
                        {Qt::Key_F, &DLNTRScrollView::findSignal}};
  // Modifiers must match exactly: Ctrl alone emits once, and the same key with Ctrl+Shift or bare
  // leaves the count at 1.
  for (const Case& c : cases) {
    QSignalSpy spy(view.get(), c.signal);
    key(c.key, Qt::ControlModifier);
    EXPECT_EQ(1, spy.count()) << c.key;
    key(c.key, Qt::ControlModifier | Qt::ShiftModifier);
    key(c.key);
    EXPECT_EQ(1, spy.count()) << c.key;
  }
  // Ctrl+Shift+Right is no shortcut: the slide view pages.
  key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(1, view->currentSlide());
}

TEST_F(SlideViewTest, ModeSwitchesHandTheSlideOverAndTheSameModeKeepsTheView) {
  makeView();
  view->goToSlide(5);
  LNTRViewHandler* first = view->viewHandler();
  view->setViewMode(0);
  EXPECT_EQ(first, view->viewHandler());
  EXPECT_EQ(5, view->currentSlide());
  view->setViewMode(1);
  // The mode asked for and the mode reported differ here: 1 is set and 3 is read back.
  EXPECT_EQ(3, view->viewMode());
  EXPECT_EQ(0, view->currentSlide());
  EXPECT_EQ(nullptr, view->createZoomSlider());
  view->setViewMode(0);
  EXPECT_EQ(0, view->viewMode());
}

TEST_F(SlideViewTest, TheSavedSelectionIsSetAgainOnlyOnceSaved) {
  makeView();
  fake::clearCalls();
  EXPECT_EQ(0u, view->restoreSelection());
  EXPECT_TRUE(fake::calls().empty());
  view->saveSelection();
  EXPECT_EQ(1, view->savedSelectionMode());
  EXPECT_EQ(0u, view->restoreSelection());
  EXPECT_EQ(std::vector<std::string>{"lntr_file_set_selection file 1 3 7"}, fake::callsOf("lntr_file_set_selection"));
}

}  // namespace
