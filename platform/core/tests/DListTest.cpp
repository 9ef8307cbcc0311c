/*
 * Tests the doubly linked list DList through its methods and its open fields, including the cached
 * position that speeds up indexed reads. Small tests pin one rule each: index errors, use of the
 * cache, insertion beyond the end, order of equal elements and search results. The last test
 * drives a DList and a std::vector with the same random operations, and ExpectSame compares the
 * two after each step, so a broken link or count shows up at the step that caused it.
 */
#include "platform/core/DList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Compares instead of subtracting, because a - b can overflow for values far apart.
int CompareInt(const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Sorted by key only, so that records with equal keys show their order of insertion.
struct Keyed {
  int key;
  int serial;
};
int CompareKey(const Keyed& a, const Keyed& b) { return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0); }

// A failed ASSERT_EQ returns from this helper only; the calling test goes on.
void Fill(DList<int>* list, std::initializer_list<int> values) {
  for (int v : values) ASSERT_EQ(list->AddItem(v), NO_ERROR);
}

// Walks the chain both ways and checks it against the model and the list's invariants.
void ExpectSame(const DList<int>& list, const std::vector<int>& model) {
  ASSERT_EQ(list.count, model.size());
  ASSERT_EQ(list.first == nullptr, model.empty());
  ASSERT_EQ(list.last == nullptr, model.empty());
  size_t i = 0;
  const DList<int>::Item* previous = nullptr;
  for (const DList<int>::Item* it = list.first; it != nullptr; it = it->next, ++i) {
    // Ends the walk when the chain is longer than the model or runs in a circle, before model[i]
    // reads out of range.
    ASSERT_LT(i, model.size());
    EXPECT_EQ(it->element, model[i]);
    // The backward links are checked on the way forward: each must name the item just left, and
    // the first one must be null.
    EXPECT_EQ(it->previous, previous);
    previous = it;
  }
  EXPECT_EQ(i, model.size());
  EXPECT_EQ(list.last, previous);
}

TEST(DList, GetItemChecksIndexBeforeOutput) {
  DList<int> list;
  Fill(&list, {10, 20, 30});
  int out = -1;
  // Index 3 equals the count and is the first one out of range.
  EXPECT_EQ(list.GetItem(3, &out), generalErrIndexOutOfRange);
  EXPECT_EQ(list.GetItem(1, nullptr), generalErrInvalidParameter);
  // Both arguments are bad here and the index error wins, which shows the order of the checks.
  EXPECT_EQ(list.GetItem(7, nullptr), generalErrIndexOutOfRange);
  EXPECT_EQ(list.GetItem(2, &out), NO_ERROR);
  EXPECT_EQ(out, 30);
  EXPECT_EQ(list.SetItem(3, 5), generalErrIndexOutOfRange);
  EXPECT_EQ(list.DeleteItem(3), generalErrIndexOutOfRange);
  EXPECT_EQ(list.count, 3u);
}

TEST(DList, CachedWalkStartsFromTheCacheOnlyForwards) {
  DList<int> list;
  // Each value equals its index, so a value read back tells where the walk ended.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(list.AddItem(i), NO_ERROR);
  int out = -1;
  ASSERT_EQ(list.GetItem(5, &out), NO_ERROR);
  EXPECT_EQ(list.cachedIndex, 5u);
  ASSERT_NE(list.cachedItem, nullptr);
  EXPECT_EQ(list.cachedItem->element, 5);

  // Point the cache at item 0 while it claims index 5: a walk that starts from the cache is then
  // visibly off by five, one that starts from the first item is not.
  list.cachedItem = list.first;
  // The cache now pairs item 0 with index 5, so index 6 is one step further and gives 1. A walk
  // from the first item would give 6.
  ASSERT_EQ(list.GetItem(6, &out), NO_ERROR);
  EXPECT_EQ(out, 1) << "index 6 after 5 must step once from the cached item";
  // The last read moved the cache to index 6, so both fields have to be set again.
  list.cachedItem = list.first;
  list.cachedIndex = 5;
  ASSERT_EQ(list.GetItem(2, &out), NO_ERROR);
  EXPECT_EQ(out, 2) << "an index below the cache restarts from the first item";
  EXPECT_EQ(list.cachedIndex, 2u);

  // Appending keeps the cache; inserting and deleting drop it.
  ASSERT_EQ(list.AddItem(10), NO_ERROR);
  EXPECT_EQ(list.cachedIndex, 2u);
  ASSERT_EQ(list.InsertItem(4, 99), NO_ERROR);
  EXPECT_EQ(list.cachedItem, nullptr);
  EXPECT_EQ(list.cachedIndex, 0u);
  // Fills the cache again; otherwise the null after DeleteItem would prove nothing.
  ASSERT_EQ(list.GetItem(8, &out), NO_ERROR);
  ASSERT_EQ(list.DeleteItem(0), NO_ERROR);
  EXPECT_EQ(list.cachedItem, nullptr);
}

TEST(DList, InsertAtOrBeyondTheEndAppends) {
  DList<int> list;
  ASSERT_EQ(list.InsertItem(0, 1), NO_ERROR);
  EXPECT_EQ(list.first, list.last);
  EXPECT_EQ(list.first->element, 1);
  ASSERT_EQ(list.InsertItem(1, 2), NO_ERROR);
  // Index 9 in a list of two items appends, where GetItem, SetItem and DeleteItem would report an
  // index error.
  ASSERT_EQ(list.InsertItem(2 + 7, 3), NO_ERROR);
  ASSERT_EQ(list.InsertItem(0, 0), NO_ERROR);
  ExpectSame(list, {0, 1, 2, 3});
}

TEST(DList, DeleteOnlyItemEmptiesTheList) {
  DList<int> list;
  Fill(&list, {42});
  ASSERT_EQ(list.DeleteItem(0), NO_ERROR);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0u);
  // Clearing a list that is already empty succeeds.
  EXPECT_EQ(list.Clear(), NO_ERROR);
}

TEST(DList, SortedAddGoesAfterEqualElements) {
  DList<int> list;
  Fill(&list, {1, 2, 2, 3});
  // The position is the one behind the last equal element: a new 2 goes to index 3, after both 2s,
  // and a value above all others gets the count, 4.
  EXPECT_EQ(list.FindSortPosition(2, CompareInt), 3u);
  EXPECT_EQ(list.FindSortPosition(0, CompareInt), 0u);
  EXPECT_EQ(list.FindSortPosition(9, CompareInt), 4u);

  DList<Keyed> keyed;
  const Keyed adds[] = {{2, 0}, {1, 1}, {2, 2}, {3, 3}, {2, 4}, {1, 5}};
  for (const Keyed& k : adds) ASSERT_EQ(keyed.AddItem(k, CompareKey), NO_ERROR);
  // The sorted keys are 1, 1, 2, 2, 2, 3. Within a key the serials rise, so key 2 gives 0, 2, 4 in
  // the order they were added.
  const int expectedSerials[] = {1, 5, 0, 2, 4, 3};
  for (uint32_t i = 0; i < keyed.count; ++i) {
    Keyed out{};
    ASSERT_EQ(keyed.GetItem(i, &out), NO_ERROR);
    EXPECT_EQ(out.serial, expectedSerials[i]) << "at " << i;
  }
}

TEST(DList, BinarySearchGivesTheLowerBound) {
  DList<int> list;
  uint32_t index = 77;
  EXPECT_FALSE(list.BinarySearch(CompareInt, 2, &index));
  EXPECT_EQ(index, 77u) << "an empty list leaves the index as it was";

  Fill(&list, {1, 2, 2, 3});
  EXPECT_TRUE(list.BinarySearch(CompareInt, 2, &index));
  // The first of the two 2s, where FindSortPosition gives the place after the second.
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(list.BinarySearch(CompareInt, 0, &index));
  // A miss still sets the index, to the place where the value would belong: 0 for a value below
  // all others, the count for one above them.
  EXPECT_EQ(index, 0u);
  EXPECT_FALSE(list.BinarySearch(CompareInt, 4, &index));
  EXPECT_EQ(index, 4u);
  EXPECT_TRUE(list.BinarySearch(CompareInt, 3, nullptr));

  EXPECT_TRUE(list.LinearSearch(CompareInt, 2, &index));
  EXPECT_EQ(index, 1u);
  // LinearSearch differs from BinarySearch on a miss: it leaves the index alone.
  index = 55;
  EXPECT_FALSE(list.LinearSearch(CompareInt, 9, &index));
  EXPECT_EQ(index, 55u);
}

TEST(DList, ClearFreesItemsButNotThePointedToObjects) {
  auto a = std::make_unique<int>(1);
  auto b = std::make_unique<int>(2);
  DList<int*> list;
  ASSERT_EQ(list.AddItem(a.get()), NO_ERROR);
  ASSERT_EQ(list.AddItem(b.get()), NO_ERROR);
  EXPECT_EQ(list.Clear(), NO_ERROR);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(*a + *b, 3);  // still alive (ASan would object otherwise)
}

// Random operation sequences against std::vector, with reads mostly walking forwards (as the
// users do) so that the cached walk is exercised, and regular backward jumps.
TEST(DList, RandomOperationsMatchAVector) {
  // The fixed seed lets a failing round and step be run again.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 40; ++round) {
    DList<int> list;
    std::vector<int> model;
    // InsertItem and SetItem put values at arbitrary places, so they run in unsorted rounds only;
    // the sorted add, FindSortPosition and BinarySearch need the order kept.
    bool sorted = round % 2 == 0;  // sorted rounds keep the model sorted for the searches
    uint32_t cursor = 0;
    for (int step = 0; step < 600; ++step) {
      int op = std::uniform_int_distribution<int>(0, 9)(rng);
      int value = std::uniform_int_distribution<int>(0, 40)(rng);
      uint32_t n = static_cast<uint32_t>(model.size());
      // Reaches n + 2, so that indexes at and beyond the end come up as well.
      uint32_t index = std::uniform_int_distribution<uint32_t>(0, n + 2)(rng);
      switch (op) {
        case 0:
        case 1:
          if (sorted) {
            ASSERT_EQ(list.AddItem(value, CompareInt), NO_ERROR);
            model.insert(std::upper_bound(model.begin(), model.end(), value), value);
          } else {
            ASSERT_EQ(list.AddItem(value), NO_ERROR);
            model.push_back(value);
          }
          break;
        case 2:
          if (sorted) {
            uint32_t expected = static_cast<uint32_t>(std::upper_bound(model.begin(), model.end(), value) - model.begin());
            ASSERT_EQ(list.FindSortPosition(value, CompareInt), expected);
          } else {
            ASSERT_EQ(list.InsertItem(index, value), NO_ERROR);
            // The list appends when the index is too large, but a vector must not be given an
            // iterator past its end, hence the clamp to n.
            model.insert(model.begin() + std::min(index, n), value);
          }
          break;
        case 3:
          // Allowed in sorted rounds too, since removing an item cannot break the order.
          ASSERT_EQ(list.DeleteItem(index), index < n ? NO_ERROR : generalErrIndexOutOfRange);
          if (index < n) model.erase(model.begin() + index);
          break;
        case 4:
        case 5: {
          // Operation 4 steps on by one; operation 5 jumps to a random index unless the cursor has
          // already left the list. The cursor may rest on n to provoke the error: with three items
          // it goes 2, 3 (out of range), and the next step to 4 wraps to 0.
          cursor = (op == 4 || cursor >= n) ? cursor + 1 : index;
          if (cursor > n) cursor = 0;
          int out = -1;
          BrmResult r = list.GetItem(cursor, &out);
          if (cursor < n) {
            ASSERT_EQ(r, NO_ERROR);
            ASSERT_EQ(out, model[cursor]);
            ASSERT_EQ(list.cachedIndex, cursor);
          } else {
            ASSERT_EQ(r, generalErrIndexOutOfRange);
          }
          break;
        }
        case 6:
          if (!sorted) {
            ASSERT_EQ(list.SetItem(index, value), index < n ? NO_ERROR : generalErrIndexOutOfRange);
            if (index < n) model[index] = value;
          }
          break;
        case 7: {
          uint32_t found = 12345;
          bool hit = list.LinearSearch(CompareInt, value, &found);
          auto it = std::find(model.begin(), model.end(), value);
          ASSERT_EQ(hit, it != model.end());
          if (hit) ASSERT_EQ(found, static_cast<uint32_t>(it - model.begin()));
          break;
        }
        case 8:
          if (sorted) {
            uint32_t found = 12345;
            bool hit = list.BinarySearch(CompareInt, value, &found);
            auto it = std::lower_bound(model.begin(), model.end(), value);
            ASSERT_EQ(hit, it != model.end() && *it == value);
            // An empty list leaves the 12345 in place; otherwise the lower bound is expected on a
            // hit and on a miss.
            ASSERT_EQ(found, model.empty() ? 12345u : static_cast<uint32_t>(it - model.begin()));
          }
          break;
        case 9:
          // One step in 610 on average clears the list, about once a round, which leaves it time
          // to grow in between.
          if (std::uniform_int_distribution<int>(0, 60)(rng) == 0) {
            ASSERT_EQ(list.Clear(), NO_ERROR);
            model.clear();
          }
          break;
      }
      // ExpectSame's fatal failures would end only ExpectSame; the macro makes them end the test
      // as well.
      ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model)) << "round " << round << " step " << step;
    }
  }
}

}  // namespace
