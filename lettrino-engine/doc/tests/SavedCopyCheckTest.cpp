// The check that a written document opens again: a good copy passes, a damaged one gives the open's
// result code; either way the checking open leaves no working file and tells the document's listeners
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/doc/SavedCopyCheck.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace saved_copy_check_test {

// A failed read is reported but does not stop the caller, which may then get an empty vector.
std::vector<uint8_t> FixtureBytes(const char* name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(
      officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name, &bytes));
  return bytes;
}

TEST(SavedCopyCheck, AGoodCopyPassesAndADamagedOneGivesTheOpensCode) {
  const std::vector<uint8_t> plain = FixtureBytes("plain.doc");
  // Stops the test if the fixture was not read; otherwise the whole and half cases would run on
  // empty data.
  ASSERT_GT(plain.size(), 4096u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"a whole document", plain, true},
      {"the document's first half", std::vector<uint8_t>(plain.begin(), plain.begin() + plain.size() / 2), false},
      {"no compound file", std::vector<uint8_t>(600, 'a'), false},
      {"an empty file", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The written document lies in a second folder, outside the extender's. Anything found in this
    // one after the check is therefore a working file left behind.
    const std::string folder = officina::test::MakeTempDir();
    const std::string path = officina::test::MakeTempDir() + "/written.doc";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, c.bytes));
    FakeExtender extender(folder);
    VFile written;
    ASSERT_EQ(written.Init(path.c_str()), NO_ERROR);
    const BrmResult rc = CheckSavedCopyOpens(&written, &extender);
    if (c.opens) {
      EXPECT_EQ(rc, NO_ERROR);
    } else {
      // Which code comes back depends on the damage, so the test asks just for a failure.
      EXPECT_NE(rc, NO_ERROR);
    }
    // Holds for the failing cases as well: a check that stops halfway must still remove its
    // working files and leave no listener registered under 2002.
    EXPECT_TRUE(officina::test::FilesIn(folder).empty());
    EXPECT_FALSE(extender.GetListenerManager()->IsListenerRegistered(2002));
  }
}

TEST(SavedCopyCheck, NullArgumentsAreRefused) {
  FakeExtender extender(officina::test::MakeTempDir());
  VFile written;
  // The file is never given a path, so the expected code depends on the arguments being checked
  // before the file is used.
  EXPECT_EQ(CheckSavedCopyOpens(nullptr, &extender), generalErrInvalidParameter);
  EXPECT_EQ(CheckSavedCopyOpens(&written, nullptr), generalErrInvalidParameter);
}

}  // namespace saved_copy_check_test
}  // namespace lettrino::test
