/*
 * Checks that Maemo window attributes are kept apart from Qt's own widget attributes and have
 * their visible effects. A progress indicator shows as a busy cursor; a stacked widget becomes a
 * window of its parent's size without leaving its parent.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>

#include "framework/device/MaemoAttributes.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

TEST(MaemoAttributesTest, TheyNeverBecomeTheQtAttributesOfTheSameNumber) {
  officina::test::FrameworkApplication();
  QWidget window;
  setMaemoAttribute(&window, MaemoAttribute::StackedWindow);
  setMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator);
  EXPECT_TRUE(testMaemoAttribute(&window, MaemoAttribute::StackedWindow));
  EXPECT_TRUE(testMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator));
  // Qt attributes that share a number with the two just set; they would read true if the values
  // were passed on to setAttribute().
  EXPECT_FALSE(window.testAttribute(Qt::WA_MacNoShadow));
  EXPECT_FALSE(window.testAttribute(Qt::WA_StyleSheetTarget));
  EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);

  setMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator, false);
  EXPECT_FALSE(testMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator));
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
  // Clearing one attribute leaves the other set.
  EXPECT_TRUE(testMaemoAttribute(&window, MaemoAttribute::StackedWindow));
  // A null widget is accepted: setting does nothing and testing gives false.
  setMaemoAttribute(nullptr, MaemoAttribute::StackedWindow);
  EXPECT_FALSE(testMaemoAttribute(nullptr, MaemoAttribute::StackedWindow));
}

TEST(MaemoAttributesTest, AStackedChildBecomesAWindowOfItsParentsSize) {
  officina::test::FrameworkApplication();
  QWidget home;
  home.resize(800, 480);
  auto* document = new QWidget(&home);
  EXPECT_FALSE(document->isWindow());
  setMaemoAttribute(document, MaemoAttribute::StackedWindow);
  EXPECT_TRUE(document->isWindow());
  EXPECT_EQ(QSize(800, 480), document->size());
  EXPECT_EQ(&home, document->parentWidget()) << "the parent still owns it";
  // Already being a window must not skip the resize to the parent's size.
  auto* main = new QMainWindow(&home);  // a window from the start
  setMaemoAttribute(main, MaemoAttribute::StackedWindow);
  EXPECT_EQ(QSize(800, 480), main->size());
}

}  // namespace
