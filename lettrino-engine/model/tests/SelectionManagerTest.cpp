/*
 * Checks the list of selections: its limit of 1000, its storage, the combined range, copies and
 * traversal. Selections are kept as they were given, even with the start after the end, and are
 * put in order on the way out: by the flag of GetAt, by GetAllCombined and by the traversal. A
 * traversal is state inside the manager: it has to be started with ResetTraversal, and it is over
 * once its end has been reported.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lettrino-engine/model/DSelectionManager.h"

namespace lettrino {
namespace {

// Compares the ends in order, so {7, 4} and {4, 7} differ; the tests rely on this to tell stored
// selections from ordered ones.
bool Same(const DSelection& a, const DSelection& b) { return a.start == b.start && a.end == b.end; }

TEST(SelectionManager, HoldsAtMostOneThousand) {
  DSelectionManager manager;
  EXPECT_EQ(manager.GetAll(), nullptr);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(manager.Add(i, i + 1), NO_ERROR);
  EXPECT_EQ(manager.Add(5000, 5001), wdmErrMaximumSelectionsExceeded);
  EXPECT_EQ(manager.GetCount(), 1000u);
  DSelection last{};
  ASSERT_EQ(manager.GetAt(999, &last, false), NO_ERROR);
  EXPECT_TRUE(Same(last, {999, 1000}));
  // Entries run from 0 to 999, and index 1000 gives the same error as an Add to a full set.
  EXPECT_EQ(manager.GetAt(1000, &last, false), wdmErrMaximumSelectionsExceeded);
  EXPECT_EQ(manager.SetAt(1000, last), wdmErrMaximumSelectionsExceeded);
}

TEST(SelectionManager, ClearAllKeepsStoryAndStorage) {
  DSelectionManager manager;
  manager.SetStory(3);
  ASSERT_EQ(manager.Add(1, 2), NO_ERROR);
  const DSelection* storage = manager.GetAll();
  manager.ClearAll();
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_EQ(manager.GetStory(), 3u);
  ASSERT_EQ(manager.Add(7, 4), NO_ERROR);
  // The same pointer shows that ClearAll kept the allocation and that Add reused it.
  EXPECT_EQ(manager.GetAll(), storage);
  DSelection entry{};
  ASSERT_EQ(manager.GetAt(0, &entry, false), NO_ERROR);
  EXPECT_TRUE(Same(entry, {7, 4}));
  ASSERT_EQ(manager.GetAt(0, &entry, true), NO_ERROR);
  EXPECT_TRUE(Same(entry, {4, 7}));
  ASSERT_EQ(manager.SetAt(0, {9, 9}), NO_ERROR);
  EXPECT_TRUE(Same(manager.GetAll()[0], {9, 9}));
}

TEST(SelectionManager, CombinedRangeOfFirstAndLast) {
  struct Case {
    std::vector<DSelection> set;
    DSelection combined;
  };
  // The first and last selections decide, each put in order: {2, 4} and {6, 3} give 2..6, and
  // {100, 0} between them is ignored. The first need not come earlier in the text, as {30, 20}
  // with {5, 8} gives 5..30.
  const std::vector<Case> cases = {
      {{{30, 20}, {5, 8}}, {5, 30}},
      {{{10, 10}}, {10, 10}},
      {{{2, 4}, {100, 0}, {6, 3}}, {2, 6}},
      {{{50, 60}, {0, 1}, {70, 55}}, {50, 70}},
  };
  for (const Case& c : cases) {
    DSelectionManager manager;
    for (const DSelection& s : c.set) ASSERT_EQ(manager.Add(s.start, s.end), NO_ERROR);
    DSelection combined{};
    ASSERT_EQ(manager.GetAllCombined(&combined), NO_ERROR);
    EXPECT_TRUE(Same(combined, c.combined)) << combined.start << ".." << combined.end;
  }
  DSelectionManager empty;
  DSelection combined{};
  EXPECT_EQ(empty.GetAllCombined(&combined), wdmErrMaximumSelectionsExceeded);
}

TEST(SelectionManager, CopyHasRoomForTheLargestSet) {
  DSelectionManager manager;
  ASSERT_EQ(manager.Add(3, 1), NO_ERROR);
  ASSERT_EQ(manager.Add(8, 9), NO_ERROR);
  DSelection* copy = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(manager.GetCopy(nullptr, &count), generalErrInvalidParameter);
  EXPECT_EQ(manager.GetCopy(&copy, nullptr), generalErrInvalidParameter);
  ASSERT_EQ(manager.GetCopy(&copy, &count), NO_ERROR);
  ASSERT_EQ(count, 2u);
  EXPECT_TRUE(Same(copy[0], {3, 1}));
  EXPECT_TRUE(Same(copy[1], {8, 9}));
  copy[999] = DSelection{1, 1};  // the room is there
  std::free(copy);
  DSelectionManager empty;
  // An empty set still succeeds, and the call has to replace copy, which holds a freed pointer at
  // this point and is freed again below.
  ASSERT_EQ(empty.GetCopy(&copy, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  std::free(copy);
}

TEST(SelectionManager, TraversalsBothWays) {
  DSelectionManager manager;
  ASSERT_EQ(manager.Add(5, 1), NO_ERROR);
  ASSERT_EQ(manager.Add(7, 9), NO_ERROR);
  DSelection s{};
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrUnknownSelectionTraversal);
  EXPECT_EQ(manager.ResetTraversal(static_cast<DSelectionManager::TraversalDirection>(3)),
            wdmErrUnknownSelectionTraversal);

  ASSERT_EQ(manager.ResetTraversal(DSelectionManager::kForward), NO_ERROR);
  ASSERT_EQ(manager.TraverseNext(&s), NO_ERROR);
  EXPECT_TRUE(Same(s, {1, 5}));
  ASSERT_EQ(manager.TraverseNext(&s), NO_ERROR);
  EXPECT_TRUE(Same(s, {7, 9}));
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrSelectionTraversalFinished);
  // The end is reported once; after that no traversal is running, and the error is the one for a
  // walk that was never started.
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrUnknownSelectionTraversal);

  ASSERT_EQ(manager.ResetTraversal(DSelectionManager::kBackward), NO_ERROR);
  ASSERT_EQ(manager.TraverseNext(&s), NO_ERROR);
  EXPECT_TRUE(Same(s, {7, 9}));
  // Direction 0 restarts the one running.
  ASSERT_EQ(manager.ResetTraversal(DSelectionManager::kNoTraversal), NO_ERROR);
  ASSERT_EQ(manager.TraverseNext(&s), NO_ERROR);
  EXPECT_TRUE(Same(s, {7, 9}));
  ASSERT_EQ(manager.TraverseNext(&s), NO_ERROR);
  EXPECT_TRUE(Same(s, {1, 5}));
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrSelectionTraversalFinished);
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrUnknownSelectionTraversal);

  // A set cleared during a backward walk ends it instead of reading past the set.
  ASSERT_EQ(manager.ResetTraversal(DSelectionManager::kBackward), NO_ERROR);
  manager.ClearAll();
  EXPECT_EQ(manager.TraverseNext(&s), wdmErrSelectionTraversalFinished);
}

}  // namespace
}  // namespace lettrino
