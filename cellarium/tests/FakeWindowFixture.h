// A document window over the fake engine for the window's tests: a fresh engine per test, and a
// window opened on a document of the test's scratch folder.
#pragma once

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace cellarium::test {

class FakeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareWindowTest();
    fake::reset();
  }
  void TearDown() override { window.reset(); }
  // Opens name in an 800 by 480 window; an active window is needed where the focus matters.
  void openWindow(const QString& name = "Grid.xls", bool active = false) {
    window = std::make_unique<CELWindow>(nullptr);
    ASSERT_EQ(0, window->Init());
    window->resize(800, 480);
    window->show();
    if (active) {
      QApplication::setActiveWindow(window.get());
      ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    ASSERT_EQ(0, window->OpenFileSlot(MakeDocument(name)));
  }
  DCELScrollViewPane* grid() { return window->grid(); }

  std::unique_ptr<CELWindow> window;
};

}  // namespace cellarium::test
