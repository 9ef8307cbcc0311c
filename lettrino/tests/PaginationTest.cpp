// The window's layout in the background over the fake engine: the view growing in tile rows, the
// short document, three zoom levels kept, resizes, a close during layout, failures, the engine's
// callbacks and the zoom keys.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/dialogs/DZoomSlider.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/WindowFixture.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::TakeInformationBoxes;
using lettrino::test::WordWindowTest;

// The engine lays the main text out in steps of these heights; the side view modes follow along.
void ScriptHeights(const std::vector<int32_t>& heights) {
  auto step = std::make_shared<size_t>(0);
  fake::engine().progress = 0;
  fake::engine().viewHeight = 0;
  fake::engine().chunk = [heights, step](ltn_pagination*, uint32_t* progress) -> uint32_t {
    if (progress == nullptr) return 0;  // a side view mode
    fake::engine().viewHeight = heights[*step];
    *progress = static_cast<uint32_t>(100 * (*step + 1) / heights.size());
    ++*step;
    return 0;
  };
}

unsigned int SceneHeight(LTNWindow* window) {
  unsigned int width = 0, height = 0;
  window->viewPane()->GetContentsSize(&width, &height);
  return height;
}

using PaginationTest = WordWindowTest;

// During the first layout the view grows a tile row (320 pixels) at a time, from two rows on; the
// first announced height makes the caret live (state 1, cursor callback registered).
TEST_F(PaginationTest, TheFirstLayoutGrowsTheViewInTileRows) {
  struct Case {
    std::vector<int32_t> heights;
    std::vector<int> announced;
  };
  for (const Case& c : {Case{{300, 639}, {}}, Case{{700, 959}, {640}}, Case{{700, 1000, 1300, 1310}, {640, 960, 1280}},
                        Case{{2000}, {1920}}}) {
    SCOPED_TRACE(c.heights.back());
    // Announced heights belong to a window's first layout only.
    NewWindow();
    ScriptHeights(c.heights);
    fake::clearCalls();
    QSignalSpy chunks(window.get(), &LTNWindow::paginationChunkSignal);
    ASSERT_EQ(0, Open("/docs/Letter.doc"));
    std::vector<int> seen;
    for (const QList<QVariant>& signal : chunks) seen.push_back(signal.at(0).toInt());
    EXPECT_EQ(c.announced, seen);
    // Cursor callbacks: one when the first height is announced, one at the end; rectangles once.
    size_t cursorRegistrations = 0;
    for (const std::string& call : fake::callsOf("ltn_file_register_callback")) {
      cursorRegistrations += call.rfind("ltn_file_register_callback file 0 ", 0) == 0;
    }
    EXPECT_EQ(c.announced.empty() ? 1u : 2u, cursorRegistrations);
    EXPECT_EQ(2, window->documentFile()->paginationState());
    EXPECT_TRUE(window->isFirstPaginationDone());
  }
}

// A document shorter than the view: the view is as high as it is visible, the bridge keeps the
// real height.
TEST_F(PaginationTest, AShortDocumentFillsTheVisibleHeight) {
  fake::engine().viewHeight = 100;
  ASSERT_EQ(0, Open("/docs/Short.doc"));
  EXPECT_EQ(100, window->documentFile()->shortContentHeight());
  EXPECT_EQ(window->visibleHeight(), window->zoomSlot(0).contentHeight);
  EXPECT_EQ(static_cast<unsigned int>(window->visibleHeight()), SceneHeight(window.get()));
  EXPECT_EQ(100, window->zoomSlot(0).heightMark);
}

TEST_F(PaginationTest, TheStoredZoomLevelIsWhereTheDocumentStarts) {
  struct Case {
    int stored;
    int zoom;
    const char* dpi;
  };
  for (const Case& c : {Case{200, 200, " 198 20000"}, Case{0, 0, " 72 20000"}, Case{150, 100, " 144 20000"}}) {
    SCOPED_TRACE(c.stored);
    DApplicationSettings::instance()->setValue("ZoomLevel", c.stored);
    fake::clearCalls();
    ASSERT_EQ(0, Open("/docs/Letter.doc"));
    EXPECT_EQ(c.zoom, window->currentZoom());
    std::vector<std::string> layouts = fake::callsOf("ltn_file_initialize_word_wrap_pagination");
    ASSERT_EQ(5u, layouts.size());
    EXPECT_NE(std::string::npos, layouts[0].find(c.dpi)) << layouts[0];
    window->CloseFileSlot();
  }
}

// The slots through a document's life: one event after the other, what is current, requested and
// laid out, and how many view modes were laid out for it.
TEST_F(PaginationTest, ZoomLevelsAndResizesKeepTheirSlots) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  const int32_t width = window->zoomSlot(0).layoutWidth;
  struct Step {
    const char* event;
    std::function<void()> act;
    int current;
    int zoom;
    size_t layouts;
    std::vector<bool> laidOut;
  };
  auto zoom = [this](int value) { return [this, value] { window->zoomLevelChanged(value); }; };
  auto resize = [this](int w) {
    return [this, w] {
      window->resize(w, 480);
      QApplication::processEvents();
      QApplication::processEvents();
      window->viewResizedSlot();
    };
  };
  std::vector<Step> steps = {
      {"zoom to a new level", zoom(200), 1, 200, 5, {true, true, false}},
      {"back to a laid-out level", zoom(100), 0, 100, 0, {true, true, false}},
      {"a third level", zoom(0), 2, 0, 5, {true, true, true}},
      {"a fourth level is refused", zoom(50), 2, 0, 0, {true, true, true}},
      {"the same width", resize(800), 2, 0, 0, {true, true, true}},
      {"too narrow", resize(380), 2, 0, 0, {true, true, true}},
      {"wider", resize(700), 2, 0, 5, {false, false, true}},
      {"a level to lay out again", zoom(200), 1, 200, 5, {false, true, true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    fake::clearCalls();
    step.act();
    window->waitForPagination();
    EXPECT_EQ(step.current, window->currentSlotIndex());
    EXPECT_EQ(-1, window->requestedSlotIndex());
    EXPECT_EQ(step.zoom, window->currentZoom());
    EXPECT_EQ(step.layouts, fake::callsOf("ltn_file_initialize_word_wrap_pagination").size());
    for (int i = 0; i < LTNWindow::kZoomSlots; ++i) EXPECT_EQ(step.laidOut[i], window->zoomSlot(i).laidOut) << i;
    EXPECT_EQ(window->zoomSlot(step.current).views[0].handle, window->documentFile()->pagination()->handle);
  }
  // Zoom 200 lays out at twice the width, at 198 dpi, and is remembered.
  const ZoomSlot large = window->zoomSlot(1);
  EXPECT_EQ(2 * large.layoutWidth, large.views[0].width);
  EXPECT_EQ(200, DApplicationSettings::instance()->value("ZoomLevel"));
  EXPECT_NE(width, large.layoutWidth);
}

// Laid out again after a resize, a slot's earlier paginations are released first.
TEST_F(PaginationTest, ALayoutAgainReleasesTheSlotsEarlierPaginations) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  fake::clearCalls();
  window->resize(700, 480);
  QApplication::processEvents();
  QApplication::processEvents();
  window->viewResizedSlot();
  window->waitForPagination();
  std::vector<std::string> calls = fake::calls();
  std::vector<std::string> order;
  for (const std::string& call : calls) {
    if (call.rfind("ltn_release_pagination", 0) == 0 || call.rfind("ltn_file_initialize_word_wrap", 0) == 0) {
      order.push_back(call.substr(0, call.find(' ')));
    }
  }
  ASSERT_EQ(10u, order.size());
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ("ltn_release_pagination", order[i]);
}

// A zoom chosen while the first layout runs waits for it, is laid out by the same task, becomes
// current and shows the character that was at the top.
TEST_F(PaginationTest, AZoomDuringTheFirstLayoutIsQueued) {
  // The first layout goes on until the zoom has been chosen.
  std::atomic<bool> zoomed{false};
  std::atomic<int> chunks{0};
  fake::engine().offsetAtPoint = 77;
  fake::engine().progress = 10;
  fake::engine().chunk = [&](ltn_pagination*, uint32_t* progress) -> uint32_t {
    if (progress == nullptr) return 0;
    ++chunks;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *progress = zoomed ? 100 : 10;
    return 0;
  };
  ASSERT_EQ(0, window->OpenFileSlot("/docs/Letter.doc"));
  ASSERT_TRUE(officina::test::WaitUntil([&] { return chunks > 0; }, 5000));
  window->zoomLevelChanged(200);
  EXPECT_EQ(1, window->requestedSlotIndex());
  EXPECT_EQ(200, window->currentZoom());
  zoomed = true;
  window->waitForPagination();
  EXPECT_EQ(1, window->currentSlotIndex());
  EXPECT_EQ(-1, window->requestedSlotIndex());
  EXPECT_TRUE(window->zoomSlot(0).laidOut);
  EXPECT_TRUE(window->zoomSlot(1).laidOut);
  // The view was asked to show character 77 again (through the engine's range locator).
  std::vector<std::string> located = fake::callsOf("ltn_pagination_locate_character_range");
  ASSERT_FALSE(located.empty());
  EXPECT_NE(std::string::npos, located.back().find(" 77 78")) << located.back();
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// Closing while the layout runs stops it through its cancel: the paginations are released once,
// no error is told, nothing is left laid out.
TEST_F(PaginationTest, ClosingDuringTheLayoutCancelsItQuietly) {
  std::atomic<int> chunks{0};
  fake::engine().progress = 10;
  fake::engine().chunk = [&](ltn_pagination*, uint32_t* progress) -> uint32_t {
    if (progress != nullptr) ++chunks;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  };
  ASSERT_EQ(0, window->OpenFileSlot("/docs/Long.doc"));
  ASSERT_TRUE(officina::test::WaitUntil([&] { return chunks > 2; }, 5000));
  window->CloseFileSlot();
  EXPECT_FALSE(window->paginationRunning());
  EXPECT_EQ(5u, fake::callsOf("ltn_release_pagination").size());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_close_file").size());
  window->waitForPagination();
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  EXPECT_EQ(0, window->documentFile()->paginationState());
  EXPECT_EQ(-1, window->currentSlotIndex());
  EXPECT_FALSE(window->isFirstPaginationDone());
}

TEST_F(PaginationTest, TheProgressBarComesAndGoes) {
  struct Step {
    int percent;
    bool bar;
    int value;
  };
  for (const Step& step : {Step{50, false, 0}, Step{0, true, 0}, Step{40, true, 40}, Step{100, false, 0},
                           Step{100, false, 0}}) {
    SCOPED_TRACE(step.percent);
    window->showPaginationProgressState(step.percent);
    ASSERT_EQ(step.bar, window->paginationProgressBar() != nullptr);
    if (step.bar) EXPECT_EQ(step.value, window->paginationProgressBar()->value());
  }
}

// After a first complete layout, a failed one is an error box with the code, and the window closes.
TEST_F(PaginationTest, ALaterLayoutFailureIsAPaginationError) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  QString told;
  QTimer::singleShot(0, [&told] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
        told = box->windowTitle() + ": " + box->text();
        box->accept();
      }
    }
  });
  window->paginationError(0x07370902);
  EXPECT_EQ("Pagination Error: Error during pagination: 121047298", told);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// The engine's reports, as it makes them: inside an engine call, with the bridge held.
class CallbackTest : public WordWindowTest {
 protected:
  void invalidate(ltn_pagination* pagination, ofc_rect rect) {
    EngineCheckout checkout(window->documentFile());
    fake::engine().invalidateRect(pagination, LTN_VIEW_MODE_FOOTNOTES, &rect, fake::engine().invalidateRectData);
  }
  ltn_pagination* mainText() { return window->zoomSlot(window->currentSlotIndex()).views[0].handle; }
};

TEST_F(CallbackTest, OnlyTheShownMainTextsRectanglesChangeTheView) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  ASSERT_NE(nullptr, fake::engine().invalidateRect);
  QSignalSpy heights(window.get(), &LTNWindow::editHeightChangeSignal);
  QSignalSpy toolbar(window.get(), &LTNWindow::updateToolbarSignal);
  // A side view mode's pagination and another zoom level's are ignored.
  fake::engine().viewHeight = 1500;
  invalidate(window->zoomSlot(0).views[1].handle, {0, 0, 10, 10});
  invalidate(fake::pagination(15), {0, 0, 10, 10});
  EXPECT_TRUE(heights.isEmpty());
  EXPECT_TRUE(toolbar.isEmpty());
  // The main text's: the view follows the laid-out height, whatever view mode is named.
  invalidate(mainText(), {0, 0, 10, 10});
  ASSERT_EQ(1, heights.size());
  EXPECT_EQ(1500, heights.at(0).at(0).toInt());
  EXPECT_EQ(-1, window->documentFile()->shortContentHeight());
  QApplication::processEvents();
  EXPECT_EQ(1500u, SceneHeight(window.get()));
  // The same height again: no signal. Shorter than the view: the visible height, the real one kept.
  invalidate(mainText(), {0, 0, 10, 10});
  EXPECT_EQ(1, heights.size());
  fake::engine().viewHeight = 50;
  invalidate(mainText(), {0, 0, 10, 10});
  ASSERT_EQ(2, heights.size());
  EXPECT_EQ(window->visibleHeight(), heights.at(1).at(0).toInt());
  EXPECT_EQ(50, window->documentFile()->shortContentHeight());
  // A failed height query keeps the height.
  fake::setCode("ltn_pagination_get_view_height", ltnErrUnknown);
  invalidate(mainText(), {0, 0, 10, 10});
  EXPECT_EQ(2, heights.size());
}

// The caret follows the engine's reports; one outside the main text is not refreshed.
TEST_F(CallbackTest, TheCaretFollowsTheEngine) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  window->viewPane()->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(window->isCaretShown());
  EXPECT_EQ(QRect(0, 0, 2, 20), window->viewPane()->caretRect());
  {
    EngineCheckout checkout(window->documentFile());
    fake::engine().cursorChange(false, fake::engine().cursorChangeData);
  }
  QApplication::processEvents();
  EXPECT_FALSE(window->isCaretShown());
  EXPECT_LT(window->viewPane()->caretRect().width(), 0);
  // A caret in a footnote: the refresh reports nothing.
  fake::engine().cursorView = LTN_VIEW_MODE_FOOTNOTES;
  EXPECT_EQ(0, window->refreshCursor());
  QApplication::processEvents();
  EXPECT_FALSE(window->isCaretShown());
  fake::engine().cursorView = LTN_VIEW_MODE_MAIN;
  fake::engine().cursor = ofc_rect{30, 40, 2, 18};
  EXPECT_EQ(0, window->refreshCursor());
  QApplication::processEvents();
  EXPECT_TRUE(window->isCaretShown());
  EXPECT_EQ(QRect(30, 40, 2, 18), window->viewPane()->caretRect());
}

// F7 and F8 step the zoom within 0 to 200; letters before the first layout ends are refused with
// a notice, and so are the zoom keys then (after acting).
TEST_F(PaginationTest, TheZoomKeysStepTheZoom) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  DLTNScrollViewPane* pane = window->viewPane();
  QSignalSpy asked(pane, &DLTNScrollViewPane::zoomLevelChanged);
  struct Case {
    int key;
    int zoom;
  };
  for (const Case& c : {Case{Qt::Key_F7, 200}, Case{Qt::Key_F7, -1}, Case{Qt::Key_F8, 100}, Case{Qt::Key_F8, 0},
                        Case{Qt::Key_F8, -1}}) {
    asked.clear();
    QTest::keyClick(pane, static_cast<Qt::Key>(c.key));
    window->waitForPagination();
    if (c.zoom < 0) {
      EXPECT_TRUE(asked.isEmpty());
    } else {
      ASSERT_EQ(1, asked.size());
      EXPECT_EQ(c.zoom, asked.at(0).at(0).toInt());
      EXPECT_EQ(c.zoom, window->currentZoom());
    }
  }
  EXPECT_EQ(0, pane->setZoom(-100));
  EXPECT_EQ(0, pane->setZoom(300));
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

TEST_F(PaginationTest, KeysDuringTheFirstLayoutAreRefusedWithANotice) {
  std::atomic<bool> typed{false};
  fake::engine().progress = 10;
  fake::engine().chunk = [&](ltn_pagination*, uint32_t* progress) -> uint32_t {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (progress != nullptr) *progress = typed ? 100 : 10;
    return 0;
  };
  ASSERT_EQ(0, window->OpenFileSlot("/docs/Letter.doc"));
  QTest::keyClick(window->viewPane(), Qt::Key_A);
  typed = true;
  window->waitForPagination();
  EXPECT_EQ(QStringList{blackRichText(
                translatedText("Unable access this feature until the document has been fully loaded."))},
            TakeInformationBoxes());
  // Once laid out, no notice.
  QTest::keyClick(window->viewPane(), Qt::Key_A);
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

}  // namespace

namespace {

// The zoom control: made showing the zoom in force, it sets the zoom; the view is then twice as
// wide and its tiles are drawn from the new level's layout. Pressed again, it goes and the view
// has the focus.
TEST_F(PaginationTest, TheZoomControlSetsTheZoomAndTheTilesFollow) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  window->zoomActionSlot();
  DZoomSlider* control = window->zoomControl();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(100, control->zoomSlider()->value());
  const int32_t width = window->zoomSlot(0).layoutWidth;
  fake::clearCalls();
  emit control->zoomLevelChanged(200);
  window->waitForPagination();
  EXPECT_EQ(200, window->currentZoom());
  EXPECT_EQ(200, control->zoomSlider()->value());
  unsigned int contentWidth = 0, contentHeight = 0;
  ASSERT_EQ(0, window->viewPane()->GetContentsSize(&contentWidth, &contentHeight));
  EXPECT_EQ(static_cast<unsigned int>(2 * width), contentWidth);
  // The fake hands out paginations in order: the second level's main text is the sixth.
  ASSERT_EQ(fake::pagination(5), window->zoomSlot(1).views[0].handle);
  EXPECT_TRUE(officina::test::WaitUntil(
      [] {
        for (const std::string& call : fake::callsOf("ltn_pagination_render")) {
          if (call.rfind("ltn_pagination_render 5 ", 0) == 0) return true;
        }
        return false;
      },
      5000));
  window->zoomActionSlot();
  EXPECT_EQ(nullptr, window->zoomControl());
  QApplication::processEvents();
  EXPECT_TRUE(window->viewPane()->hasFocus() || !window->isActiveWindow());
}

}  // namespace
