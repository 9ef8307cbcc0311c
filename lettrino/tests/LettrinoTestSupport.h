// What the program's tests share: the offscreen application with settings in the build tree, a
// fresh fake engine, and a bridge over it.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include "framework/tests/support/FrameworkTestSupport.h"
#include "lettrino/DLTNFile.h"

namespace lettrino::test {

// Makes the application (the framework tests' one, on the offscreen platform) and empties the
// fake engine's record and answers.
void PrepareLettrinoTest();

// The texts of the information boxes shown so far; the boxes are closed.
using officina::test::TakeInformationBoxes;

// A bridge over a fresh fake engine instance; the fixture checks that it releases the instance.
class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a document (the fake records the path only) and clears the record of calls.
  void open(const QString& path = "/docs/Letter.doc");

  std::unique_ptr<DLTNFile> bridge;
};

}  // namespace lettrino::test
