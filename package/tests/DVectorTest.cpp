/*
 * Exercises DVector with fixed cases for growth, bounds, sorted insertion, searching, sorting and
 * duplication, then with a long random run that applies the same operations to a std::vector.
 * Contents copies a vector out through GetCount and operator[], so whole sequences can be compared
 * in one check. The comparators return negative, zero or positive, which sorted insertion, both
 * searches and QuickSort take as their order. Data() pointers are kept across calls to see whether
 * the storage moved.
 */
#include "package/DVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Two comparisons instead of a - b, because the difference of two far-apart ints can overflow.
int CompareInt(const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// CompareKey looks at key alone, so arrival can tell two elements apart that the vector must treat
// as equal.
struct Keyed {
  int key;
  int arrival;
};

int CompareKey(const Keyed& a, const Keyed& b) { return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0); }

std::vector<int> Contents(const DVector<int>& v) {
  std::vector<int> out;
  for (unsigned i = 0; i < v.GetCount(); ++i) out.push_back(v[i]);
  return out;
}

TEST(DVector, GrowsOneTwoFour) {
  DVector<int> v;
  EXPECT_EQ(v.GetCount(), 0u);
  EXPECT_EQ(v.Data(), nullptr);
  // Capacity is seen through when the block moves: count the distinct growths instead.
  ASSERT_EQ(v.AddItem(1), NO_ERROR);
  ASSERT_EQ(v.AddItem(2), NO_ERROR);
  ASSERT_EQ(v.AddItem(3), NO_ERROR);
  // Taken after the third add, when the capacity has gone 1, 2, 4. The fourth element fills the
  // last free slot, so the address must stay the same.
  int* block = v.Data();
  ASSERT_EQ(v.AddItem(4), NO_ERROR);  // capacity 4 holds four without growing
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 2, 3, 4}));
}

TEST(DVector, InsertBoundsAndDelete) {
  DVector<int> v;
  // An insertion index may be at most the count. The vector is empty here, so 0 is the one index
  // it accepts.
  EXPECT_EQ(v.InsertItem(1, 7), generalErrInvalidParameter);
  EXPECT_EQ(v.InsertItem(0, 7), NO_ERROR);
  EXPECT_EQ(v.InsertItem(1, 9), NO_ERROR);  // i == count appends
  EXPECT_EQ(v.InsertItem(3, 1), generalErrInvalidParameter);
  EXPECT_EQ(v.InsertItem(1, 8), NO_ERROR);
  EXPECT_EQ(Contents(v), (std::vector<int>{7, 8, 9}));
  int* block = v.Data();
  // Deleting has a tighter limit than inserting: with three items, index 3 is a valid place to
  // insert but names no item to delete.
  EXPECT_EQ(v.DeleteItem(3), generalErrInvalidParameter);
  EXPECT_EQ(v.DeleteItem(2), NO_ERROR);
  EXPECT_EQ(v.Data(), block);
  EXPECT_EQ(Contents(v), (std::vector<int>{7, 8}));
  v.Clear();
  EXPECT_EQ(v.GetCount(), 0u);
  ASSERT_EQ(v.AddItem(5), NO_ERROR);
  EXPECT_EQ(v.Data(), block);  // storage reused
}

TEST(DVector, GetAndSetItemCheckArguments) {
  DVector<int> v;
  ASSERT_EQ(v.AddItem(4), NO_ERROR);
  int out = -1;
  EXPECT_EQ(v.GetItem(1, &out), generalErrInvalidParameter);
  // A failed GetItem leaves the caller's variable as it was.
  EXPECT_EQ(out, -1);
  EXPECT_EQ(v.GetItem(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(v.GetItem(0, &out), NO_ERROR);
  EXPECT_EQ(out, 4);
  EXPECT_EQ(v.SetItem(1, 3), generalErrInvalidParameter);
  EXPECT_EQ(v.SetItem(0, 3), NO_ERROR);
  EXPECT_EQ(v[0], 3);
}

TEST(DVector, SortedInsertKeepsArrivalOrderOfEqualKeys) {
  DVector<Keyed> v;
  ASSERT_EQ(v.AddItem(Keyed{5, 0}, CompareKey), NO_ERROR);
  ASSERT_EQ(v.AddItem(Keyed{3, 1}, CompareKey), NO_ERROR);
  // The second key 5 goes behind the first one, giving (3,1), (5,0), (5,2).
  ASSERT_EQ(v.AddItem(Keyed{5, 2}, CompareKey), NO_ERROR);
  ASSERT_EQ(v.GetCount(), 3u);
  EXPECT_EQ(v[0].key, 3);
  EXPECT_EQ(v[1].arrival, 0);
  EXPECT_EQ(v[2].arrival, 2);
}

TEST(DVector, BinarySearchIsLowerBound) {
  DVector<int> v;
  // AddItem without a comparator just appends, so the values have to be listed in ascending order
  // for BinarySearch to work on them.
  for (int x : {1, 3, 3, 3, 7}) ASSERT_EQ(v.AddItem(x), NO_ERROR);
  unsigned pos = 99;
  EXPECT_TRUE(v.BinarySearch(CompareInt, 3, &pos));
  EXPECT_EQ(pos, 1u);
  // On a miss the position is where the value would be inserted: 5, the count, for 9, and 1 for 2,
  // between the 1 and the first 3.
  EXPECT_FALSE(v.BinarySearch(CompareInt, 9, &pos));
  EXPECT_EQ(pos, 5u);
  EXPECT_FALSE(v.BinarySearch(CompareInt, 2, &pos));
  EXPECT_EQ(pos, 1u);
  pos = 42;
  EXPECT_FALSE(v.BinarySearch(CompareInt, 3, 2, 2, &pos));
  EXPECT_EQ(pos, 42u);  // empty range leaves pos alone
  EXPECT_TRUE(v.LinearSearch(CompareInt, 7, &pos));
  EXPECT_EQ(pos, 4u);
  EXPECT_FALSE(v.LinearSearch(CompareInt, 8, &pos));
}

TEST(DVector, QuickSortBothDirections) {
  DVector<int> v;
  for (int x : {4, 9, 1, 7, 1, 3}) ASSERT_EQ(v.AddItem(x), NO_ERROR);
  // The flag means ascending, so false puts the largest value first.
  v.QuickSort(CompareInt, false);
  EXPECT_EQ(Contents(v), (std::vector<int>{9, 7, 4, 3, 1, 1}));
  v.QuickSort(CompareInt, true);
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 1, 3, 4, 7, 9}));
}

TEST(DVector, DuplicateCopiesBytes) {
  DVector<int> v;
  for (int x : {1, 2, 3}) ASSERT_EQ(v.AddItem(x), NO_ERROR);
  DVector<int> copy;
  // The target starts with an item of its own, which shows that Duplicate replaces the contents
  // and does not append to them.
  ASSERT_EQ(copy.AddItem(42), NO_ERROR);
  ASSERT_EQ(v.Duplicate(&copy), NO_ERROR);
  ASSERT_EQ(copy.GetCount(), v.GetCount());
  EXPECT_NE(copy.Data(), v.Data());
  EXPECT_EQ(memcmp(copy.Data(), v.Data(), 3 * sizeof(int)), 0);
  // Same capacity: the fourth element fits without growing in both.
  int* block = copy.Data();
  ASSERT_EQ(copy.AddItem(4), NO_ERROR);
  EXPECT_EQ(copy.Data(), block);
}

TEST(DVector, RandomOperationsMatchStdVector) {
  // The fixed seed makes each run draw the same operations, so a failing step can be reproduced.
  std::mt19937 rng(1234);
  DVector<int> v;
  std::vector<int> model;
  for (int step = 0; step < 20000; ++step) {
    int op = static_cast<int>(rng() % 9);
    int value = static_cast<int>(rng() % 100);
    // The index may equal the size, so insertion at the end and deletion past the last item both
    // come up.
    unsigned index = model.empty() ? 0 : static_cast<unsigned>(rng() % (model.size() + 1));
    switch (op) {
      case 0:
      case 1:
        ASSERT_EQ(v.AddItem(value), NO_ERROR);
        model.push_back(value);
        break;
      case 2:
        ASSERT_EQ(v.InsertItem(index, value), NO_ERROR);
        model.insert(model.begin() + index, value);
        break;
      case 3:
        if (index < model.size()) {
          ASSERT_EQ(v.DeleteItem(index), NO_ERROR);
          model.erase(model.begin() + index);
        } else {
          ASSERT_EQ(v.DeleteItem(index), generalErrInvalidParameter);
        }
        break;
      case 4:
        if (index < model.size()) {
          ASSERT_EQ(v.SetItem(index, value), NO_ERROR);
          model[index] = value;
        }
        break;
      case 5:
        if (!model.empty()) {
          bool ascending = (rng() & 1) != 0;
          v.QuickSort(CompareInt, ascending);
          if (ascending) {
            std::sort(model.begin(), model.end());
          } else {
            std::sort(model.begin(), model.end(), std::greater<int>());
          }
        }
        break;
      case 6: {
        std::sort(model.begin(), model.end());
        // Sorted insertion and BinarySearch both need ascending contents, and earlier steps leave
        // them in arbitrary order, so both sides are sorted first.
        if (!model.empty()) v.QuickSort(CompareInt, true);
        ASSERT_EQ(v.AddItem(value, CompareInt), NO_ERROR);
        model.insert(std::upper_bound(model.begin(), model.end(), value), value);
        unsigned pos = 0;
        bool found = v.BinarySearch(CompareInt, value, &pos);
        EXPECT_TRUE(found);
        EXPECT_EQ(pos, static_cast<unsigned>(std::lower_bound(model.begin(), model.end(), value) - model.begin()));
        break;
      }
      case 7:
        // Clears about once in 450 steps (one operation in nine, then one draw in fifty), which
        // leaves the vector time to grow between clears.
        if (rng() % 50 == 0) {
          v.Clear();
          model.clear();
        }
        break;
      default: {
        unsigned pos = 0;
        bool found = v.LinearSearch(CompareInt, value, &pos);
        auto it = std::find(model.begin(), model.end(), value);
        ASSERT_EQ(found, it != model.end());
        if (found) EXPECT_EQ(pos, static_cast<unsigned>(it - model.begin()));
        break;
      }
    }
    ASSERT_EQ(Contents(v), model);
  }
}

}  // namespace
