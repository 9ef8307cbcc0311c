/*
 * Tests the ring's arithmetic alone, over a store kept in memory instead of QSettings. One test
 * runs long random sequences against a simple list that does the same job in an obvious way; the
 * other removes entries one by one and follows the order, the head and the count. Both also look
 * straight into the store for values that should not be there.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <random>

#include "framework/app/RecentDocumentRing.h"

namespace {

class MemoryStore : public RecentDocumentStore {
 public:
  int integer(const char* key, int fallback) const override { return integers.value(key, fallback); }
  void setInteger(const char* key, int value) override { integers[key] = value; }
  QString slotPath(int slot) const override { return paths.value(slot); }
  void setSlotPath(int slot, const QString& path) override { paths[slot] = path; }
  // Removes just the slots below the count, so a path written further out would remain and show up
  // in the tests.
  void removeSlotPaths(int count) override {
    for (int slot = 0; slot < count; ++slot) {
      paths.remove(slot);
    }
  }

  QMap<QString, int> integers;
  QMap<int, QString> paths;
};

QStringList entries(const RecentDocumentRing& ring) {
  QStringList list;
  for (int n = 0; n < ring.count(); ++n) {
    list.append(ring.document(n));
  }
  return list;
}

// Random adds and clears against a plain move-to-front list of at most M entries.
TEST(RecentDocumentRingTest, RandomSequencesMatchAMoveToFrontList) {
  // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
  std::mt19937 random(20261214);
  for (int max = 1; max <= 7; ++max) {
    MemoryStore store;
    store.setInteger(RecentDocumentRing::kMaxCountKey, max);
    RecentDocumentRing ring(store);
    std::deque<QString> model;
    for (int step = 0; step < 400; ++step) {
      if (random() % 25 == 0) {
        ring.clear();
        model.clear();
        EXPECT_TRUE(store.paths.isEmpty());
      } else {
        // With three more names than the ring has room for, both repeated paths and dropped ones
        // turn up.
        QString path = QString("/docs/%1.xls").arg(random() % (max + 3));
        ring.add(path);
        model.erase(std::remove(model.begin(), model.end(), path), model.end());
        model.push_front(path);
        if (static_cast<int>(model.size()) > max) {
          model.pop_back();
        }
      }
      // Stops at the first difference, since the steps after it would only repeat the error.
      ASSERT_EQ(entries(ring), QStringList(model.begin(), model.end())) << "M " << max << " step " << step;
      // lastKey() is the highest slot in use and may not be asked of an empty map.
      ASSERT_LT(store.paths.isEmpty() ? 0 : store.paths.lastKey(), max) << "nothing is written outside the ring";
    }
  }
}

TEST(RecentDocumentRingTest, RemovingMovesOlderEntriesTowardTheHead) {
  MemoryStore store;
  RecentDocumentRing ring(store);
  for (const char* path : {"e4", "e3", "e2", "e1", "e0"}) {
    ring.add(path);
  }
  // The cases build on each other: every removal works on the list the case before it left. At
  // first "e4" to "e0" lie in slots 0 to 4. Removing entry 1, "e1" in slot 3, moves "e2", "e3" and
  // "e4" up one slot each, so the gap closes without moving the head.
  struct Case {
    int n;
    bool removed;
    QStringList after;
  } cases[] = {
      {5, false, {"e0", "e1", "e2", "e3", "e4"}}, {-1, false, {"e0", "e1", "e2", "e3", "e4"}},
      {1, true, {"e0", "e2", "e3", "e4"}},       {3, true, {"e0", "e2", "e3"}},
      {0, true, {"e2", "e3"}},                   {1, true, {"e2"}},
      {0, true, {}},                             {0, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ring.remove(c.n), c.removed) << c.n;
    EXPECT_EQ(entries(ring), c.after) << c.n;
    EXPECT_EQ(ring.headIndex(), 5) << "the head stays";
    EXPECT_GE(store.integers.value(RecentDocumentRing::kCountKey), 0) << "no count below zero is stored";
  }
}

}  // namespace
