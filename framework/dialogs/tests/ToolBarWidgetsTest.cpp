#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "framework/dialogs/DToolBarPopup.h"
#include "framework/dialogs/EditComboBox.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class ToolBarWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { officina::test::FrameworkApplication(); }
};

TEST_F(ToolBarWidgetsTest, ThePopupSitsFivePixelsAboveTheToolBar) {
  // A child widget as parent: its frame is its geometry, 480 high, with no window frame around it.
  QWidget screen;
  auto* window = new QWidget(&screen);
  window->setGeometry(0, 0, 800, 480);
  auto* toolBar = new QToolBar(window);
  toolBar->setGeometry(0, 410, 800, 70);
  auto* popup = new DToolBarPopup(window, toolBar, 120);
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
  ASSERT_EQ(popup->createLayout(), 0);
  auto* bold = new QPushButton("B");
  popup->addButton(bold, 0, 0);
  auto* grid = qobject_cast<QGridLayout*>(popup->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), bold);
  EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));

  struct Case {
    int height, y;
  };
  popup->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  for (Case c : {Case{200, 205}, Case{250, 155}}) {
    popup->resize(100, c.height);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->pos(), QPoint(120, c.y)) << c.height;
  }
}

// A top-level window somewhere on the screen: the popup opens against the button wherever the
// window is, below a bar at the top and above one at the bottom, and stays on the screen.
TEST_F(ToolBarWidgetsTest, ThePopupOpensAgainstItsButtonWhereverTheWindowIs) {
  struct Case {
    QPoint window;
    bool barAtTop;
    int height;
    QPoint expected;  // from the window's top-left corner on the screen
    bool onTopEdge;   // it would reach above the screen: its top is the screen's
  };
  // A window of 400 x 300 with a bar 50 high; the button at x 120 of the bar.
  const Case cases[] = {
      {{0, 0}, true, 200, {120, 55}, false},      {{0, 0}, true, 250, {120, 55}, false},
      {{0, 0}, false, 200, {120, 45}, false},     {{0, 0}, false, 250, {120, -5}, true},
      {{200, 150}, true, 200, {120, 55}, false},  {{200, 150}, true, 250, {120, 55}, false},
      {{200, 150}, false, 200, {120, 45}, false}, {{200, 150}, false, 250, {120, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.x() << "," << c.window.y() << (c.barAtTop ? " top " : " bottom ")
                                    << c.height);
    QWidget window;
    window.move(c.window);
    window.resize(400, 300);
    auto* toolBar = new QToolBar(&window);
    toolBar->setGeometry(0, c.barAtTop ? 0 : 250, 400, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    // The window system may add a frame, but keeps the window where it was put.
    ASSERT_LE((origin - c.window).manhattanLength(), 40);
    DToolBarPopup popup(&window, toolBar, 120);
    ASSERT_EQ(popup.createLayout(), 0);
    popup.resize(100, c.height);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QCoreApplication::processEvents();
    const QPoint expected = origin + c.expected;
    if (!c.onTopEdge) {
      EXPECT_EQ(popup.pos(), expected);
      continue;
    }
    // At the screen's top edge (the window system may still keep a frame's width from it).
    EXPECT_EQ(popup.x(), expected.x());
    EXPECT_GE(popup.frameGeometry().top(), 0);
    EXPECT_LT(popup.y(), 5);
  }
}

TEST_F(ToolBarWidgetsTest, ButtonsNeedTheLayoutFirst) {
  QWidget window;
  DToolBarPopup popup(&window, nullptr, 0);
  QPushButton button;
  popup.addButton(&button, 0, 0);  // no grid yet: nothing
  EXPECT_EQ(popup.layout(), nullptr);
}

TEST_F(ToolBarWidgetsTest, TheBackButtonIsTranslucentWithOnlyItsTopLeftCornerRounded) {
  // On white, half-transparent black shows as mid grey.
  QWidget screen;
  QPalette white = screen.palette();
  white.setColor(QPalette::Window, Qt::white);
  screen.setPalette(white);
  screen.setAutoFillBackground(true);
  screen.resize(60, 60);
  auto* button = new FullScreenBackButton(&screen);
  EXPECT_EQ(button->contextMenuPolicy(), Qt::PreventContextMenu);
  button->setGeometry(0, 0, 60, 60);
  QImage image = screen.grab().toImage();
  auto grey = [&image](int x, int y) { return qGray(image.pixel(x, y)); };
  EXPECT_EQ(grey(0, 0), 255);  // rounded
  for (QPoint square : {QPoint(59, 0), QPoint(0, 59), QPoint(59, 59), QPoint(30, 30)}) {
    EXPECT_NEAR(grey(square.x(), square.y()), 127, 2) << square.x() << "," << square.y();
  }
}

TEST_F(ToolBarWidgetsTest, ReturnAndEnterCommitTheTextWithoutAddingIt) {
  EditComboBox combo;
  EXPECT_TRUE(combo.isEditable());
  EXPECT_EQ(combo.parent(), nullptr);
  combo.addItem("older");
  QSignalSpy commits(&combo, &EditComboBox::editCommited);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    combo.setEditText("abc");
    QTest::keyClick(&combo, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  }
  ASSERT_EQ(commits.count(), 2);
  EXPECT_EQ(commits.at(0).at(0).toString(), "abc");
  EXPECT_EQ(commits.at(1).at(0).toString(), "abc");
  EXPECT_EQ(combo.count(), 1);
}

TEST_F(ToolBarWidgetsTest, OtherKeysBehaveAsInAPlainEditableComboBox) {
  EditComboBox combo;
  combo.addItem("first");
  combo.addItem("second");
  QSignalSpy commits(&combo, &EditComboBox::editCommited);
  combo.setEditText("");
  QTest::keyClicks(&combo, "xy");
  EXPECT_EQ(combo.currentText(), "xy");
  QTest::keyClick(&combo, Qt::Key_Backspace);
  EXPECT_EQ(combo.currentText(), "x");
  combo.setCurrentIndex(0);
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.currentIndex(), 1);
  QTest::keyClick(&combo, Qt::Key_Escape);
  EXPECT_EQ(commits.count(), 0);
  EXPECT_EQ(combo.count(), 2);
}

}  // namespace
