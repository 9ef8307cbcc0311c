/*
 * Checks the two ways an information box ends: by a tap when it has no timeout, by itself when it
 * has one. The tests look the box up with shownBox() and hold it in a QPointer, which turns null
 * on deletion, so they see the box deleted and not merely hidden.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "framework/device/QMaemo5InformationBox.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

QMaemo5InformationBox* shownBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A hidden box that still awaits deletion is passed over, so one test's box is not taken for
    // the next one's.
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget); box != nullptr && box->isVisible()) {
      return box;
    }
  }
  return nullptr;
}

TEST(InformationBoxTest, WithoutTimeoutItStaysUntilTapped) {
  officina::test::FrameworkApplication();
  QWidget window;
  window.resize(400, 300);
  window.show();
  QMaemo5InformationBox::information(&window, "Please enter a valid reference", QMaemo5InformationBox::NoTimeout);
  QPointer<QMaemo5InformationBox> box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Please enter a valid reference");
  EXPECT_EQ(box->width(), window.width());
  // Runs the event loop for 150 ms, so that a pending timer or deletion would show itself before
  // the tap.
  QTest::qWait(150);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(officina::test::WaitUntil([&box] { return box.isNull(); }, 2000)) << "a tap closes and deletes it";
}

TEST(InformationBoxTest, WithATimeoutItGoesByItself) {
  officina::test::FrameworkApplication();
  QMaemo5InformationBox::information(nullptr, "Saved", 50);
  QPointer<QMaemo5InformationBox> box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(officina::test::WaitUntil([&box] { return box.isNull(); }, 2000));
}

}  // namespace
