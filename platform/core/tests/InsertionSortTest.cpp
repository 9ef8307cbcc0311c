/*
 * Tests DInsertionSort, which sorts raw memory given a count, an element size, a comparison
 * function and an int handed through to it. Each entry records its starting position in serial, so
 * a change in the order of equal keys is visible, and std::stable_sort supplies the expected
 * result.
 */
#include "platform/core/InsertionSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Entry {
  int key;
  int serial;
  char pad[5];
};

short CompareKeys(void* a, void* b, int user) {
  int ka = static_cast<Entry*>(a)->key;
  int kb = static_cast<Entry*>(b)->key;
  // user 1 sorts descending, to see that it is passed through.
  if (user == 1) std::swap(ka, kb);
  return static_cast<short>(ka < kb ? -1 : (ka > kb ? 1 : 0));
}

TEST(InsertionSort, MatchesAStableSortOnRandomArrays) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    int n = std::uniform_int_distribution<int>(0, 120)(rng);
    // At most 31 different keys for up to 120 entries, so equal keys are common and stability is
    // put to the test.
    int range = std::uniform_int_distribution<int>(1, 30)(rng);
    int user = round % 2;
    std::vector<Entry> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = Entry{std::uniform_int_distribution<int>(0, range)(rng), i, {}};
    std::vector<Entry> expected = v;
    std::stable_sort(expected.begin(), expected.end(), [user](const Entry& a, const Entry& b) {
      return user == 1 ? a.key > b.key : a.key < b.key;
    });
    DInsertionSort(v.data(), static_cast<short>(n), sizeof(Entry), CompareKeys, user);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(v[static_cast<size_t>(i)].key, expected[static_cast<size_t>(i)].key) << "round " << round;
      ASSERT_EQ(v[static_cast<size_t>(i)].serial, expected[static_cast<size_t>(i)].serial) << "round " << round;
    }
  }
}

TEST(InsertionSort, EqualKeysKeepTheirOrder) {
  Entry v[] = {{2, 0, {}}, {1, 1, {}}, {2, 2, {}}, {1, 3, {}}, {0, 4, {}}, {2, 5, {}}};
  DInsertionSort(v, 6, sizeof(Entry), CompareKeys, 0);
  // Key 0 has serial 4, key 1 has 1 and 3, key 2 has 0, 2 and 5.
  const int serials[] = {4, 1, 3, 0, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].serial, serials[i]);
}

TEST(InsertionSort, DegenerateArgumentsDoNothing) {
  // Out of order on purpose: had one of the calls with a count of 2 sorted it, key 1 would come
  // first.
  Entry v[] = {{2, 0, {}}, {1, 1, {}}};
  DInsertionSort(v, 1, sizeof(Entry), CompareKeys, 0);
  DInsertionSort(v, -3, sizeof(Entry), CompareKeys, 0);
  DInsertionSort(v, 2, 0, CompareKeys, 0);
  DInsertionSort(v, 2, sizeof(Entry), nullptr, 0);
  DInsertionSort(nullptr, 2, sizeof(Entry), CompareKeys, 0);
  EXPECT_EQ(v[0].key, 2);
}

}  // namespace
