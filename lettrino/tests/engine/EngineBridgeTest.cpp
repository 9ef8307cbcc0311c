// The bridge and the tiles linked to the word engine's library as the program is: the instance is
// owned and released, the holds work on it, and an entry point the library does not offer yet is
// answered as not implemented rather than called through null.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "framework/bridge/EngineText.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNTile.h"

namespace {

class EngineBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    working = officina::test::FrameworkScratchDir() + "/EngineBridgeTest";
    QDir(working).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(working));
    QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ltn_file* instance = nullptr;
    ASSERT_EQ(0u, ltn_get_file_instance(nullptr, engineUnits(working), &instance));
    ASSERT_NE(nullptr, instance);
    bridge = std::make_unique<DLTNFile>(instance);
  }

  QString working;
  std::unique_ptr<DLTNFile> bridge;
};

TEST_F(EngineBridgeTest, TheInstanceIsHeldAndReleasedThroughTheBridge) {
  ltn_file* first = bridge->lockEngine();
  ltn_file* second = bridge->lockEngine();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second);
  bridge->unlockEngine(&second);
  bridge->unlockEngine(&first);
  EXPECT_EQ(nullptr, first);
  EXPECT_EQ(0, bridge->holdCount());
  bridge.reset();
}

TEST_F(EngineBridgeTest, AMissingDocumentIsNotOpened) {
  EXPECT_NE(0u, bridge->openFile(working + "/missing.doc", QString()));
  EXPECT_EQ("", bridge->fileName());
  bridge->Close();
  EXPECT_EQ(0, bridge->paginationState());

  DLTNTile tile(0, 0, LTN_VIEW_MODE_MAIN);
  ASSERT_EQ(0, tile.Init(32, 32));
  EXPECT_EQ(0, tile.render(bridge.get()));
  EXPECT_FALSE(tile.isRendered());
}

}  // namespace
