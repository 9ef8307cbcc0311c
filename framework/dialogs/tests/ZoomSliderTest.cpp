/*
 * Tests the zoom panel: a vertical slider with an optional percent label above it, painted on a
 * black rounded background. The constructor takes the range, the step and the parent; Init then
 * builds the contents and places the panel by the parent's size, so the parent is resized
 * beforehand where geometry matters. Zoom values are rounded to a multiple of the step before they
 * reach the label or the zoomLevelChanged signal. During a drag only the label follows, and the
 * signal waits for the release.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "framework/dialogs/DZoomSlider.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class ZoomSliderTest : public ::testing::Test {
 protected:
  void SetUp() override { officina::test::FrameworkApplication(); }
};

TEST_F(ZoomSliderTest, SnapsToTheNearestStepHalvesUp) {
  QWidget parent;
  DZoomSlider slider(50, 200, 50, &parent);
  struct Case {
    unsigned int value;
    unsigned int snapped;
  };
  // Steps count from zero, not from the minimum, and the result is not held to the range: 24 gives
  // 0 although the slider starts at 50. 75 lies halfway between 50 and 100 and goes up.
  for (Case c : {Case{74, 50}, Case{75, 100}, Case{124, 100}, Case{125, 150}, Case{0, 0}, Case{24, 0}, Case{25, 50}}) {
    EXPECT_EQ(slider.snapToStep(c.value), c.snapped) << c.value;
  }
  // A step of 0 turns snapping off, and with it the tick marks.
  DZoomSlider free(50, 200, 0, &parent);
  EXPECT_EQ(free.snapToStep(74), 74u);
  ASSERT_EQ(free.Init(true), 0);
  EXPECT_EQ(free.zoomSlider()->tickPosition(), QSlider::NoTicks);
}

TEST_F(ZoomSliderTest, PlacesThePanelByTheParentsSize) {
  // The panel is 100 wide and ends 15 pixels from the right edge: 800 - 100 - 15 = 685. Its height
  // is nine tenths of the parent's, cut to a whole number, and it is centred: 424 gives 381 and a
  // top of (424 - 381) / 2 = 21.
  struct Case {
    int width, height;
    QRect panel;
  };
  // 480 × 0.9 is 432 in single precision (431 when the product is taken in double).
  for (Case c : {Case{800, 424, QRect(685, 21, 100, 381)}, Case{800, 480, QRect(685, 24, 100, 432)}}) {
    QWidget parent;
    parent.resize(c.width, c.height);
    auto* slider = new DZoomSlider(50, 200, 50, &parent);
    ASSERT_EQ(slider->Init(true), 0);
    EXPECT_EQ(slider->geometry(), c.panel) << c.height;
    // Equal limits mean the panel's size is fixed.
    EXPECT_EQ(slider->minimumSize(), slider->maximumSize());
  }
}

TEST_F(ZoomSliderTest, IsBuiltWithLabelAboveAVerticalSlider) {
  QWidget parent;
  parent.resize(800, 480);
  auto* zoom = new DZoomSlider(50, 200, 50, &parent);
  ASSERT_EQ(zoom->Init(true), 0);
  QSlider* slider = zoom->zoomSlider();
  EXPECT_EQ(slider->orientation(), Qt::Vertical);
  EXPECT_EQ(slider->value(), 50);
  EXPECT_EQ(slider->tickInterval(), 50);
  EXPECT_EQ(slider->singleStep(), 50);
  EXPECT_EQ(slider->tickPosition(), QSlider::TicksBothSides);
  // Without tracking, the slider's value changes only when it is released, not at every move of a
  // drag.
  EXPECT_FALSE(slider->hasTracking());
  EXPECT_EQ(zoom->contextMenuPolicy(), Qt::PreventContextMenu);
  ASSERT_NE(zoom->zoomLabel(), nullptr);
  EXPECT_EQ(zoom->zoomLabel()->text(), "50%");
  EXPECT_EQ(zoom->layout()->indexOf(zoom->zoomLabel()), 0);
  EXPECT_EQ(zoom->layout()->indexOf(slider), 1);

  auto* bare = new DZoomSlider(50, 200, 50, &parent);
  ASSERT_EQ(bare->Init(false), 0);
  EXPECT_EQ(bare->zoomLabel(), nullptr);
  bare->updateZoomLabel(100);  // nothing to update, and no crash
}

TEST_F(ZoomSliderTest, LabelShowsTheSnappedZoomAndFiftyForZero) {
  QWidget parent;
  auto* zoom = new DZoomSlider(0, 200, 100, &parent);
  ASSERT_EQ(zoom->Init(true), 0);
  struct Case {
    int zoom;
    const char* text;
  };
  // With a step of 100, 49 snaps to 0, which is shown as 50%; 50 is halfway and snaps to 100, and
  // 160 is nearer to 200.
  for (Case c : {Case{0, "50%"}, Case{49, "50%"}, Case{50, "100%"}, Case{160, "200%"}}) {
    zoom->updateZoomLabel(c.zoom);
    EXPECT_EQ(zoom->zoomLabel()->text(), c.text) << c.zoom;
  }
}

TEST_F(ZoomSliderTest, DraggingMovesOnlyTheLabelAndTheReleaseEmitsTwice) {
  QWidget parent;
  auto* zoom = new DZoomSlider(50, 200, 50, &parent);
  ASSERT_EQ(zoom->Init(true), 0);
  QSignalSpy zooms(zoom, &DZoomSlider::zoomLevelChanged);
  QSlider* slider = zoom->zoomSlider();

  // Holding the slider down and moving its position imitates a drag. The label shows the snapped
  // position, 160 as 150% and 74 as 50%, while the value stays at 50.
  slider->setSliderDown(true);
  slider->setSliderPosition(160);
  EXPECT_EQ(zoom->zoomLabel()->text(), "150%");
  slider->setSliderPosition(74);
  EXPECT_EQ(zoom->zoomLabel()->text(), "50%");
  EXPECT_EQ(zooms.count(), 0);
  EXPECT_EQ(slider->value(), 50);

  // Released at 74: snapped to 50; moving the slider back reports 50 once more.
  slider->setSliderDown(false);
  ASSERT_EQ(zooms.count(), 2);
  EXPECT_EQ(zooms.at(0).at(0).toInt(), 50);
  EXPECT_EQ(zooms.at(1).at(0).toInt(), 50);
  EXPECT_EQ(slider->value(), 50);
  EXPECT_EQ(zoom->zoomLabel()->text(), "50%");
}

TEST_F(ZoomSliderTest, SetCurrentZoomMovesTheSliderAndReportsSnapped) {
  QWidget parent;
  auto* zoom = new DZoomSlider(50, 200, 50, &parent);
  ASSERT_EQ(zoom->Init(true), 0);
  QSignalSpy zooms(zoom, &DZoomSlider::zoomLevelChanged);
  // The slider already stands at 50, so nothing changes and nothing is reported.
  zoom->setCurrentZoom(50);
  EXPECT_EQ(zooms.count(), 0);
  zoom->setCurrentZoom(150);
  EXPECT_EQ(zoom->zoomSlider()->value(), 150);
  EXPECT_EQ(zoom->zoomLabel()->text(), "150%");
  ASSERT_EQ(zooms.count(), 1);
  EXPECT_EQ(zooms.at(0).at(0).toInt(), 150);
  zooms.clear();
  // 130 is nearer to 150 than to 100. Snapping may move the slider again and report more than
  // once, so only the last report is checked.
  zoom->setCurrentZoom(130);
  ASSERT_GE(zooms.count(), 1);
  EXPECT_EQ(zooms.last().at(0).toInt(), 150);
  EXPECT_EQ(zoom->zoomSlider()->value(), 150);
}

TEST_F(ZoomSliderTest, PaintsABlackRoundedPanel) {
  QWidget parent;
  parent.resize(800, 480);
  auto* zoom = new DZoomSlider(50, 200, 50, &parent);
  ASSERT_EQ(zoom->Init(false), 0);
  QImage image = zoom->grab().toImage();
  // These two points lie near the middle of the top and left edges, away from the rounded corners,
  // where the panel must be solid black.
  EXPECT_EQ(QColor(image.pixel(50, 5)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(5, image.height() / 2)), QColor(Qt::black));
  // The corner is cut by the 15-pixel radius.
  EXPECT_NE(QColor(image.pixel(0, 0)), QColor(Qt::black));
}

}  // namespace
