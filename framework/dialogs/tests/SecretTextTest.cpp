/*
 * Checks that overwriteSecret empties the string it is given, leaves another QString sharing the
 * buffer intact, and accepts an empty string or a null pointer.
 */
#include <gtest/gtest.h>

#include <QString>

#include "framework/dialogs/SecretText.h"

namespace {

TEST(SecretTextTest, EmptiesTheTextAndLeavesOtherOwnersTheirCopy) {
  QString mine = QString::fromLatin1("hunter2");
  QString theirs = mine;  // shares the buffer
  overwriteSecret(&mine);
  EXPECT_TRUE(mine.isEmpty());
  EXPECT_EQ(theirs, "hunter2");
  overwriteSecret(&theirs);
  EXPECT_TRUE(theirs.isEmpty());
  QString empty;
  overwriteSecret(&empty);
  overwriteSecret(nullptr);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
