#include <gtest/gtest.h>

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
  EXPECT_FALSE(window.testAttribute(Qt::WA_MacNoShadow));
  EXPECT_FALSE(window.testAttribute(Qt::WA_StyleSheetTarget));
  EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);

  setMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator, false);
  EXPECT_FALSE(testMaemoAttribute(&window, MaemoAttribute::ShowProgressIndicator));
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(testMaemoAttribute(&window, MaemoAttribute::StackedWindow));
  setMaemoAttribute(nullptr, MaemoAttribute::StackedWindow);
  EXPECT_FALSE(testMaemoAttribute(nullptr, MaemoAttribute::StackedWindow));
}

}  // namespace
