/*
 * Tests how working file ids are drawn, reserved and released. An id is reserved by creating an
 * empty file named with the id followed by the given name, so the folder itself records what is
 * taken. Most cases replace the draw function with one that reads a shared queue, which each of
 * them has to fill or clear first; what remains in the queue tells how many draws were made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "package/tests/FakeExtender.h"
#include "package/workfile/WorkingFileId.h"
#include "testsupport/TestSupport.h"

namespace working_file_id_test {

using officina::test::FakeExtender;
using officina::test::WriteFileBytes;

// Draws answered from a script, then failures.
std::deque<uint32_t> scripted;

// On failure the output is left unwritten, so the caller must go by the result.
BrmResult ScriptedDraw(uint32_t* drawn) {
  if (scripted.empty()) return generalErrUnknownError;
  *drawn = scripted.front();
  scripted.pop_front();
  return NO_ERROR;
}

std::string PathOf(const FakeExtender& extender, const std::string& name) { return extender.folder + "/" + name; }

// This follows links, so a link without a target reads as missing.
bool Exists(const FakeExtender& extender, const std::string& name) {
  return access(PathOf(extender, name).c_str(), F_OK) == 0;
}

// Uses the default draw. The reserved files are left in place, so no id may come up twice in the
// twenty rounds.
TEST(WorkingFileId, DrawsReserveTheirNameExclusivelyAndPrivately) {
  FakeExtender extender;
  std::set<std::string> seen;
  for (int k = 0; k < 20; ++k) {
    char id[kWorkingFileIdTextSize];
    uint32_t value = 0;
    ASSERT_EQ(DrawWorkingFileId(&extender, "PptStream.brm", id, &value), NO_ERROR);
    EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_EQ(std::to_string(value), id);
    EXPECT_GE(value, 1u);
    EXPECT_LE(value, kLargestWorkingFileId);
    struct stat status {};
    ASSERT_EQ(lstat(PathOf(extender, std::string(id) + "PptStream.brm").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
  }
}

TEST(WorkingFileId, ATakenNameDrawsAgain) {
  FakeExtender extender;
  // Draws map onto 1 .. 2147483646: 0 gives 1, 2147483645 the largest id, 2147483646 wraps to 1.
  ASSERT_TRUE(WriteFileBytes(PathOf(extender, "1WdDoc.brm"), {1, 2}));
  // A symbolic link takes its name too and is never followed.
  ASSERT_EQ(symlink((extender.folder + "/elsewhere").c_str(), PathOf(extender, "2147483646WdDoc.brm").c_str()), 0);
  // The first two draws both give 1, which a file holds, and the third gives 2147483646, which the
  // link holds. Only 41 leads to a free name, 42, so all four draws are used up.
  scripted = {0, 2147483646u, 2147483645u, 41};
  char id[kWorkingFileIdTextSize];
  uint32_t value = 0;
  ASSERT_EQ(DrawWorkingFileId(&extender, "WdDoc.brm", id, &value, ScriptedDraw), NO_ERROR);
  EXPECT_STREQ(id, "42");
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(scripted.empty());
  EXPECT_FALSE(Exists(extender, "elsewhere"));
  std::vector<uint8_t> kept;
  ASSERT_TRUE(officina::test::ReadFileBytes(PathOf(extender, "1WdDoc.brm"), &kept));
  EXPECT_EQ(kept.size(), 2u);

  ASSERT_EQ(ReleaseWorkingFileId(&extender, "WdDoc.brm", id), NO_ERROR);
  EXPECT_FALSE(Exists(extender, "42WdDoc.brm"));
  // Releasing an id whose file is already gone succeeds, so a repeated release does no harm.
  EXPECT_EQ(ReleaseWorkingFileId(&extender, "WdDoc.brm", id), NO_ERROR);
}

TEST(WorkingFileId, BoundedDrawsFailuresAndRefusedNames) {
  FakeExtender extender;
  ASSERT_TRUE(WriteFileBytes(PathOf(extender, "7Txt.brm"), {}));
  // Every draw of 6 gives the taken id 7. The queue holds one draw more than the limit, and that
  // one must be left over when the call gives up.
  scripted.assign(kMostWorkingFileIdDraws + 1, 6);
  char id[kWorkingFileIdTextSize] = "x";
  EXPECT_EQ(DrawWorkingFileId(&extender, "Txt.brm", id, nullptr, ScriptedDraw), vfileErrFileAccesDenied);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(scripted.size(), 1u);

  // With an empty queue the draw itself fails, and its own error is returned instead of the one
  // for taken names.
  scripted.clear();
  EXPECT_EQ(DrawWorkingFileId(&extender, "Txt.brm", id, nullptr, ScriptedDraw), generalErrUnknownError);
  struct Case {
    const char* name;
    BrmResult expected;
  };
  const Case cases[] = {{"", generalErrInvalidParameter},
                        {"a/b", generalErrInvalidParameter},
                        {nullptr, generalErrInvalidParameter}};
  for (const Case& c : cases) {
    scripted = {5};
    EXPECT_EQ(DrawWorkingFileId(&extender, c.name, id, nullptr, ScriptedDraw), c.expected);
    EXPECT_STREQ(id, "");
  }
  const std::string longest(53, 'n');
  scripted = {1000000000u};  // 1000000001: ten digits and 53 characters make 63
  EXPECT_EQ(DrawWorkingFileId(&extender, longest.c_str(), id, nullptr, ScriptedDraw), NO_ERROR);
  // The largest id also has ten digits, so one more character in the name makes 64 and is refused.
  scripted = {2147483645u};
  EXPECT_EQ(DrawWorkingFileId(&extender, (longest + "n").c_str(), id, nullptr, ScriptedDraw),
            generalErrInvalidParameter);
  EXPECT_EQ(DrawWorkingFileId(nullptr, "Txt.brm", id), generalErrInvalidParameter);
  EXPECT_EQ(DrawWorkingFileId(&extender, "Txt.brm", nullptr), generalErrInvalidParameter);
}

}  // namespace working_file_id_test
