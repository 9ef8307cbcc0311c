// The table scroll bars: range, thumb and fading arithmetic, and the bars of a window over the fake
// engine measuring against the used area.
#include <QApplication>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "cellarium/CELTableScrollBar.h"
#include "cellarium/CELWindow.h"
#include "cellarium/ScrollIndicator.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

using cellarium::test::OpenWindowOn;
using cellarium::test::PrepareWindowTest;

// A table's maximum is the larger of the used extent and position + page + 1: with 300 used,
// position 500 and page 200 it is 701. A chart's maximum is its extent, even at position 900.
TEST(ScrollIndicatorTest, TheRangeFollowsAPositionBeyondTheUsedArea) {
  struct Case {
    bool chart;
    int used, position, page, maximum;
  } cases[] = {{false, 300, 0, 200, 300}, {false, 100, 0, 200, 201}, {false, 300, 500, 200, 701},
               {true, 400, 0, 200, 400},  {true, 400, 900, 200, 400}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.maximum, scrollIndicatorMaximum(c.chart, c.used, c.position, c.page)) << c.used << " " << c.position;
  }
}

// The start is length * value / maximum, and the end, which is inclusive, is start + length * page
// / maximum - 1, both rounded down. For value 900 of 1001 that gives 89 and 89 + 9 - 1 = 97. In
// the 480 case the product is 2,400,000,000, more than a 32-bit int holds.
TEST(ScrollIndicatorTest, ThumbSpansGuardAnEmptyRangeAndLargePositions) {
  struct Case {
    int length, value, maximum, page, start, end;
  } cases[] = {
      {100, 0, 101, 100, 0, 98},          // the used area fits: one pixel short of the end
      {100, 0, 200, 100, 0, 49},          // a chart at 200 %: half the bar
      {100, 900, 1001, 100, 89, 97},      // far below the used area: short, near the end
      {100, 0, 0, 100, 0, 99},            // no range yet: the whole bar
      {100, 50, -5, 100, 0, 99},          // a range below zero: the whole bar
      {480, 5000000, 5000481, 480, 479, 478},  // past 32 bits when multiplied
      {0, 10, 100, 0, 0, -1},             // a bar without length draws nothing
  };
  for (const Case& c : cases) {
    ThumbSpan thumb = scrollIndicatorThumb(c.length, c.value, c.maximum, c.page);
    EXPECT_EQ(c.start, thumb.start) << c.length << " " << c.value << " " << c.maximum;
    EXPECT_EQ(c.end, thumb.end) << c.length << " " << c.value << " " << c.maximum;
  }
}

TEST(ScrollIndicatorTest, TheThumbFadesInSevenStepsAndChartsScaleWithTheZoom) {
  std::vector<int> steps;
  // Each step takes 40 off and stops at zero, so 15 goes to 0 and not to -25. The loop ends only
  // because the fade reaches 0.
  for (int opacity = 255; opacity > 0;) {
    opacity = scrollIndicatorFade(opacity);
    steps.push_back(opacity);
  }
  EXPECT_EQ((std::vector<int>{215, 175, 135, 95, 55, 15, 0}), steps);
  EXPECT_EQ(0, scrollIndicatorFade(0));
  // The extent is the zoom's percentage of the length but not less than the length itself: 150 %
  // of 100 is 150, while 50 % stays at 100.
  EXPECT_EQ(200, chartIndicatorExtent(200, 100));
  EXPECT_EQ(100, chartIndicatorExtent(50, 100));
  EXPECT_EQ(150, chartIndicatorExtent(150, 100));
}

class ScrollBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareWindowTest();
    fake::reset();
  }
  void TearDown() override { window.reset(); }
  // Opening is left to each test, so that it can set the used area first.
  void openWindow() {
    window = OpenWindowOn("Bars.xls");
    ASSERT_NE(nullptr, window);
  }
  std::unique_ptr<CELWindow> window;
};

TEST_F(ScrollBarWindowTest, BarsMeasureTheUsedAreaAndFadeAfterEachMove) {
  // Column 9 and row 99 count from 0, hence 10 columns of 128 and 100 rows of 40 below.
  fake::engine().usedLast = cel_cell_reference{9, 99};
  openWindow();
  CELTableScrollBar* vertical = window->verticalIndicator();
  CELTableScrollBar* horizontal = window->horizontalIndicator();
  vertical->refresh();
  horizontal->refresh();
  EXPECT_EQ(100 * 40, vertical->usedExtent());
  EXPECT_EQ(10 * 128, horizontal->usedExtent());
  EXPECT_EQ(vertical->height(), vertical->pageStep());
  EXPECT_EQ(4000, vertical->maximum());

  // 9000 lies beyond the maximum of 4000. The range has to grow with the move, or the value would
  // be cut back.
  vertical->scrollTo(0, 9000);
  EXPECT_EQ(9000, vertical->value());
  EXPECT_EQ(9000 + vertical->pageStep() + 1, vertical->maximum());
  EXPECT_EQ(255, vertical->thumbOpacity());
  EXPECT_TRUE(vertical->fading());
  // Calls the timer's slot directly, so the seven steps from 255 to 0 need no waiting.
  for (int step = 0; step < 7; ++step) {
    vertical->redrawTimerSlot();
  }
  EXPECT_EQ(0, vertical->thumbOpacity());
  EXPECT_FALSE(vertical->fading());
  // A move after the thumb has faded out brings back full opacity and starts the fading anew.
  vertical->scrollTo(0, 100);
  EXPECT_EQ(255, vertical->thumbOpacity());
  EXPECT_TRUE(vertical->fading());
}

TEST_F(ScrollBarWindowTest, AFailingEngineKeepsTheExtentAndAChartSheetUsesTheZoom) {
  fake::engine().usedLast = cel_cell_reference{1, 1};
  openWindow();
  CELTableScrollBar* horizontal = window->horizontalIndicator();
  horizontal->refresh();
  EXPECT_EQ(256, horizontal->usedExtent());
  // When the engine cannot give the dimensions, the last extent stays: two columns of 128, not
  // zero.
  fake::engine().failures["cel_get_sheet_dimensions"] = 0x07370004;
  horizontal->tableSizeChanged();
  EXPECT_EQ(256, horizontal->usedExtent());
  fake::engine().failures.clear();

  fake::engine().chartSheets = {0};
  horizontal->refresh();
  // On a chart sheet the columns no longer count; the extent is the bar's own width, and the
  // maximum adds nothing to it.
  EXPECT_EQ(horizontal->width(), horizontal->usedExtent());
  EXPECT_EQ(horizontal->width(), horizontal->maximum());
}

}  // namespace
