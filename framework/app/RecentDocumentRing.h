// The recent-documents list as a ring of M slots over a store: C valid entries in the C slots
// before the head H, newest first. Adding writes the head slot and advances it; a path already
// listed is first removed, the older entries moving one slot toward the head. The settings object
// keeps the ring in QSettings; tests keep it in memory.
//
// Values read back from the store are clamped to 1 ≤ M ≤ 100, 0 ≤ C ≤ M and 0 ≤ H < M, so a
// damaged store cannot drive the ring outside itself.
#pragma once

#include <QString>

class RecentDocumentStore {
 public:
  // The integer under key, fallback when missing, 0 when not a number.
  virtual int integer(const char* key, int fallback) const = 0;
  virtual void setInteger(const char* key, int value) = 0;
  virtual QString slotPath(int slot) const = 0;
  virtual void setSlotPath(int slot, const QString& path) = 0;
  // Removes the path key of slots 0 to count − 1.
  virtual void removeSlotPaths(int count) = 0;

 protected:
  ~RecentDocumentStore() = default;
};

class RecentDocumentRing {
 public:
  static const char* const kMaxCountKey;  // "RecentDocsMaxCount"
  static const char* const kCountKey;     // "RecentDocsCount"
  static const char* const kHeadKey;      // "RecentDocsHeadIndex"

  explicit RecentDocumentRing(RecentDocumentStore& store) : store(store) {}

  int maxCount() const;
  int count() const;
  int headIndex() const;
  int previousIndex(int slot) const;
  // The slot of entry n (0 the newest).
  int arrayIndex(unsigned int n) const;
  // The path of entry n; "" when n ≥ C.
  QString document(unsigned int n) const;
  // The first entry whose path equals path exactly; C when none does.
  int indexOf(const QString& path) const;
  // Removes entry n; false (and nothing changes) unless 0 ≤ n < C.
  bool remove(int n);
  void add(const QString& path);
  void clear();

 private:
  RecentDocumentStore& store;
};
