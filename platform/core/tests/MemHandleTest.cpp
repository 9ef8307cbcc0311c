/*
 * Exercises a resizable memory block behind a handle: creation, nested locking, resizing,
 * appending and freeing, with the handle's size, lockCount and data fields read directly. A lock
 * pins the block, so resizing a locked handle leaves it as it is and appending to it is refused.
 * The tests create their own handles and free them at the end, so a leak checker can judge them
 * too.
 */
#include "platform/core/MemHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemHandle, NewRefusesSizesBelowOne) {
  EXPECT_EQ(BrmImplHandleNew(0), nullptr);
  EXPECT_EQ(BrmImplHandleNew(-5), nullptr);
  DHandleStruct* h = BrmImplHandleNew(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->size, 16u);
  EXPECT_EQ(h->lockCount, 0u);
  EXPECT_EQ(BrmImplHandleSize(h), 16u);
  BrmImplHandleFree(h);
}

TEST(MemHandle, NullHandlesAreHarmless) {
  EXPECT_EQ(BrmImplHandleLock(nullptr), nullptr);
  BrmImplHandleUnlock(nullptr);
  EXPECT_EQ(BrmImplHandleSize(nullptr), 0u);
  // Resizing null counts as success with nothing to do, while appending to null is an error
  // because the bytes have nowhere to go.
  EXPECT_EQ(BrmImplHandleResize(nullptr, 10), NO_ERROR);
  BrmImplHandleFree(nullptr);
  EXPECT_EQ(DMemHandleAppend(nullptr, "x", 1), generalErrMemoryError);
}

TEST(MemHandle, LockedHandleIsNotResizedUntilTheLastUnlock) {
  DHandleStruct* h = BrmImplHandleNew(8);
  ASSERT_NE(h, nullptr);
  void* block = BrmImplHandleLock(h);
  EXPECT_EQ(block, h->data);
  EXPECT_EQ(BrmImplHandleLock(h), block);
  EXPECT_EQ(h->lockCount, 2u);
  // NO_ERROR does not prove that the block was resized: with a lock held the request is dropped,
  // so a caller must look at the size.
  EXPECT_EQ(BrmImplHandleResize(h, 4096), NO_ERROR);
  EXPECT_EQ(h->size, 8u);
  EXPECT_EQ(h->data, block);
  BrmImplHandleUnlock(h);
  EXPECT_EQ(BrmImplHandleResize(h, 4096), NO_ERROR);
  EXPECT_EQ(h->size, 8u);
  BrmImplHandleUnlock(h);
  // If the count wrapped here, the handle would look locked and the later resize to 4096 would do
  // nothing.
  BrmImplHandleUnlock(h);  // never below 0
  EXPECT_EQ(h->lockCount, 0u);
  EXPECT_EQ(BrmImplHandleResize(h, 0), NO_ERROR);
  EXPECT_EQ(h->size, 8u);
  EXPECT_EQ(BrmImplHandleResize(h, 4096), NO_ERROR);
  EXPECT_EQ(h->size, 4096u);
  BrmImplHandleFree(h);
}

TEST(MemHandle, ResizeKeepsContentsUpToTheSmallerSize) {
  DHandleStruct* h = BrmImplHandleNew(4);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "abcd", 4);
  // Shrinking to 2 gives up "cd", so only "ab" is compared from here on. h->data is read afresh
  // after each resize because the block may move.
  ASSERT_EQ(BrmImplHandleResize(h, 2), NO_ERROR);
  EXPECT_EQ(std::memcmp(h->data, "ab", 2), 0);
  ASSERT_EQ(BrmImplHandleResize(h, 100000), NO_ERROR);
  EXPECT_EQ(std::memcmp(h->data, "ab", 2), 0);
  BrmImplHandleFree(h);
}

TEST(MemHandle, LockedHandleMayStillBeFreed) {
  DHandleStruct* h = BrmImplHandleNew(4);
  ASSERT_NE(h, nullptr);
  BrmImplHandleLock(h);
  BrmImplHandleFree(h);  // ASan reports a leak otherwise
}

TEST(MemHandle, AppendGrowsTheBlock) {
  DHandleStruct* h = BrmImplHandleNew(3);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "abc", 3);
  ASSERT_EQ(DMemHandleAppend(h, "defg", 4), NO_ERROR);
  ASSERT_EQ(DMemHandleAppend(h, "hi", 2), NO_ERROR);
  ASSERT_EQ(DMemHandleAppend(h, nullptr, 0), NO_ERROR);
  EXPECT_EQ(h->size, 9u);
  EXPECT_EQ(h->lockCount, 0u);
  EXPECT_EQ(std::string(static_cast<char*>(h->data), 9), "abcdefghi");
  BrmImplHandleFree(h);
}

// A locked block cannot grow, so appending to it would write past its end: refused, unchanged.
TEST(MemHandle, AppendRefusesLockedHandlesAndOversizedBlocks) {
  DHandleStruct* h = BrmImplHandleNew(3);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "abc", 3);
  BrmImplHandleLock(h);
  EXPECT_EQ(DMemHandleAppend(h, "defg", 4), generalErrInvalidParameter);
  EXPECT_EQ(h->size, 3u);
  EXPECT_EQ(h->lockCount, 1u);
  BrmImplHandleUnlock(h);

  // 3 + (UINT32_MAX - 2) is 2^32, which wraps to 0 in 32 bits. The refusal must come before any
  // copying, as the source is far shorter than the count.
  EXPECT_EQ(DMemHandleAppend(h, "x", UINT32_MAX - 2), generalErrMemoryError);
  EXPECT_EQ(h->size, 3u);
  EXPECT_EQ(DMemHandleAppend(h, nullptr, 4), generalErrInvalidParameter);
  EXPECT_EQ(std::string(static_cast<char*>(h->data), 3), "abc");
  BrmImplHandleFree(h);
}

}  // namespace
