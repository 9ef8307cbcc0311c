// What the program's tests share: the offscreen application with settings in the build tree, a
// fresh fake engine, and a bridge over it.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include "framework/tests/support/FrameworkTestSupport.h"
#include "lanternarium/DLNTRFile.h"

namespace lanternarium::test {

// Makes the application (the framework tests' one, on the offscreen platform) and empties the
// settings and the fake engine's record and answers.
void PrepareLanternariumTest();

using officina::test::TakeInformationBoxes;

// The build tree's folder of the running test, made empty.
QString TestScratchFolder();

// A bridge over a fresh fake engine instance; the fixture checks that it releases the instance.
class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a document made in the scratch folder and clears the record of calls; its path.
  QString open(const QString& name = "Talk.ppt");

  QString scratch;
  std::unique_ptr<DLNTRFile> bridge;
};

}  // namespace lanternarium::test
