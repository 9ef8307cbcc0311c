/*
 * Checks the kinetic scroller that scroll areas carry: how it is attached, how its settings reach
 * Qt's QScroller, and how it moves the content. The fixture turns on attachment before a test
 * builds its widgets, and the tests then fetch the scroller with of(). Movement is read from the
 * vertical scroll bar, after a drag made of synthetic mouse events or a direct scrollTo().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "framework/device/QAbstractKineticScroller.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class KineticScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    // Runs before each test, so a repeated call in one process must still leave one scroller per
    // area.
    QAbstractKineticScroller::attachToEveryScrollArea();
  }
};

QAbstractKineticScroller* heldScroller(QWidget* widget) {
  // Reads the property directly instead of calling of(), so the test sees what construction alone
  // left there. A widget without the property gives null.
  return widget->property("kineticScroller").value<QAbstractKineticScroller*>();
}

// A 300 by 300 view of a column 5000 pixels tall, shown.
bool showTallContent(QScrollArea* area) {
  auto* content = new QLabel("content");
  content->setFixedSize(400, 5000);
  // The area takes ownership of the content, so the label needs no delete.
  area->setWidget(content);
  area->resize(300, 300);
  area->show();
  return QTest::qWaitForWindowExposed(area);
}

TEST_F(KineticScrollerTest, EveryScrollAreaHoldsOneFromConstructionOn) {
  QWidget parent;
  std::unique_ptr<QWidget> areas[] = {std::make_unique<QTextEdit>(), std::make_unique<QGraphicsView>(),
                                      std::make_unique<QListView>(), std::make_unique<QScrollArea>()};
  for (auto& area : areas) {
    QAbstractKineticScroller* scroller = heldScroller(area.get());
    ASSERT_NE(scroller, nullptr) << area->metaObject()->className();
    EXPECT_EQ(scroller->parent(), area.get());
    EXPECT_EQ(QAbstractKineticScroller::of(area.get()), scroller) << "asking again makes no second one";
    // Attachment alone must not change how an area reacts: the scroller starts disabled and
    // inactive until setEnabled(true).
    EXPECT_FALSE(scroller->isEnabled());
    EXPECT_EQ(scroller->state(), QAbstractKineticScroller::Inactive);
  }
  // A label is no scroll area, so of() answers null for it, as it does for a null widget.
  QLabel label;
  EXPECT_EQ(QAbstractKineticScroller::of(&label), nullptr);
  EXPECT_EQ(QAbstractKineticScroller::of(nullptr), nullptr);
}

TEST_F(KineticScrollerTest, ModeAndOvershootReachTheScroller) {
  QGraphicsView view;
  QAbstractKineticScroller* scroller = QAbstractKineticScroller::of(&view);
  // The values the document views use: automatic mode, no overshoot.
  scroller->setMode(static_cast<QAbstractKineticScroller::Mode>(0));
  scroller->setOvershootPolicy(static_cast<QAbstractKineticScroller::OvershootPolicy>(1));
  // Enabling comes after the mode and policy are set, so the checks below also show that enabling
  // keeps them.
  scroller->setEnabled(true);
  EXPECT_EQ(scroller->mode(), QAbstractKineticScroller::AutoMode);
  EXPECT_EQ(scroller->overshootPolicy(), QAbstractKineticScroller::OvershootAlwaysOff);
  // The QScroller belongs to the viewport, not to the view itself. Its own properties are read
  // back because the wrapper's getters alone would not prove that the policy arrived there.
  ASSERT_TRUE(QScroller::hasScroller(view.viewport()));
  QScrollerProperties properties = QScroller::scroller(view.viewport())->scrollerProperties();
  EXPECT_EQ(properties.scrollMetric(QScrollerProperties::VerticalOvershootPolicy)
                .value<QScrollerProperties::OvershootPolicy>(),
            QScrollerProperties::OvershootAlwaysOff);
  EXPECT_EQ(properties.scrollMetric(QScrollerProperties::HorizontalOvershootPolicy)
                .value<QScrollerProperties::OvershootPolicy>(),
            QScrollerProperties::OvershootAlwaysOff);
}

TEST_F(KineticScrollerTest, AFlickKeepsTheContentMoving) {
  QScrollArea area;
  ASSERT_TRUE(showTallContent(&area));
  QAbstractKineticScroller* scroller = QAbstractKineticScroller::of(&area);
  scroller->setEnabled(true);
  QList<QAbstractKineticScroller::State> seen;
  // Connected before the press, because Pushing is over by the time the release returns and only
  // the recorded list can show it.
  QObject::connect(scroller, &QAbstractKineticScroller::stateChanged,
                   [&seen](QAbstractKineticScroller::State state) { seen.append(state); });

  QWidget* viewport = area.viewport();
  QPoint at(150, 280);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
  // Eight moves of 30 pixels take the pointer from y = 280 to y = 40, still inside the 300-pixel
  // view. The 10 ms waits spread the moves over time, which gives the drag a finite speed to carry
  // on with.
  for (int step = 0; step < 8; ++step) {
    QTest::qWait(10);
    at.ry() -= 30;
    // A drag move has no button of its own (NoButton) but reports the left button as held.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
  // No event loop runs between the release and this check, so the state must change within the
  // release itself.
  EXPECT_EQ(scroller->state(), QAbstractKineticScroller::AutoScrolling);
  EXPECT_TRUE(seen.contains(QAbstractKineticScroller::Pushing));
  EXPECT_TRUE(seen.contains(QAbstractKineticScroller::AutoScrolling));
  int afterRelease = area.verticalScrollBar()->value();
  EXPECT_GT(afterRelease, 0);
  QTest::qWait(100);
  EXPECT_GT(area.verticalScrollBar()->value(), afterRelease) << "the content keeps moving after the finger lifts";

  // Disabling in mid-flight must stop the movement at once, not let it run out.
  scroller->setEnabled(false);
  EXPECT_EQ(scroller->state(), QAbstractKineticScroller::Inactive);
}

TEST_F(KineticScrollerTest, ScrollToMovesTheContent) {
  QScrollArea area;
  ASSERT_TRUE(showTallContent(&area));
  // The scroller is not enabled here: scrollTo() works without it. With content 5000 pixels tall
  // in a 300-pixel view, 1000 lies well inside the scroll range.
  QAbstractKineticScroller::of(&area)->scrollTo(QPoint(0, 1000), 0);
  EXPECT_TRUE(officina::test::WaitUntil([&area] { return area.verticalScrollBar()->value() == 1000; }, 2000));
}

}  // namespace
