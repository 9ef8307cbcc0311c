// A word document window over the fake engine, shown at 800 x 480 with its working folder in
// the build tree; the fixture checks that the window releases its engine instance.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "lettrino/LTNWindow.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace lettrino::test {

class WordWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareLettrinoTest();
    scratch = officina::test::FrameworkScratchDir() + "/" +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch + "/working");
    QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("OFFICINA_WORK_DIR", QFile::encodeName(scratch + "/working").constData(), 1);
    fake::engine().viewHeight = 900;
    NewWindow();
    fake::clearCalls();
  }

  // A fresh window in place of the fixture's, built and shown.
  void NewWindow() {
    window.reset();
    window = std::make_unique<LTNWindow>(nullptr);
    ASSERT_EQ(0, window->Init());
    window->resize(800, 480);
    window->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    window.reset();
    EXPECT_EQ(0, fake::engine().instances);
    officina::test::TakeInformationBoxes();
    QDir(scratch).removeRecursively();
  }

  // Opens and waits until the layout has finished.
  int32_t Open(const QString& path) {
    int32_t result = window->OpenFileSlot(path);
    window->waitForPagination();
    return result;
  }

  QString scratch;
  std::unique_ptr<LTNWindow> window;
};

}  // namespace lettrino::test
