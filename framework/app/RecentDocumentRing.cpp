/*
 * Keeps the recent-documents list in numbered slots of a store, so that adding a document moves no
 * other entry unless its path was already listed. Maximum, count and head are read from the store
 * at each use, and the slot arithmetic rests on their clamped values. Entry numbers count from the
 * newest; arrayIndex turns them into slots.
 */
#include "framework/app/RecentDocumentRing.h"

#include <algorithm>

namespace {

const int kDefaultMaxCount = 7;
const int kLargestMaxCount = 100;

}  // namespace

const char* const RecentDocumentRing::kMaxCountKey = "RecentDocsMaxCount";
const char* const RecentDocumentRing::kCountKey = "RecentDocsCount";
const char* const RecentDocumentRing::kHeadKey = "RecentDocsHeadIndex";

int RecentDocumentRing::maxCount() const {
  return std::clamp(store.integer(kMaxCountKey, kDefaultMaxCount), 1, kLargestMaxCount);
}

int RecentDocumentRing::count() const { return std::clamp(store.integer(kCountKey, 0), 0, maxCount()); }

int RecentDocumentRing::headIndex() const { return std::clamp(store.integer(kHeadKey, 0), 0, maxCount() - 1); }

int RecentDocumentRing::previousIndex(int slot) const { return slot == 0 ? maxCount() - 1 : slot - 1; }

int RecentDocumentRing::arrayIndex(unsigned int n) const {
  int newest = previousIndex(headIndex());
  // Adding max before subtracting keeps the unsigned sum from wrapping below zero. With M = 7, H =
  // 2 and n = 3 the newest slot is 1, and (1 + 7 - 3) % 7 gives slot 5.
  unsigned int max = static_cast<unsigned int>(maxCount());
  // Entry n lies n slots before the newest, wrapping round the ring.
  return static_cast<int>((static_cast<unsigned int>(newest) + max - n % max) % max);
}

QString RecentDocumentRing::document(unsigned int n) const {
  if (n >= static_cast<unsigned int>(count())) {
    return QString("");
  }
  return store.slotPath(arrayIndex(n));
}

int RecentDocumentRing::indexOf(const QString& path) const {
  int entries = count();
  for (int n = 0; n < entries; ++n) {
    if (document(n) == path) {
      return n;
    }
  }
  // The count serves as "not found", since valid entries end at count - 1.
  return entries;
}

bool RecentDocumentRing::remove(int n) {
  int entries = count();
  if (n < 0 || n >= entries) {
    return false;
  }
  int to = arrayIndex(n);
  int from = previousIndex(to);
  // Copies run from the gap toward the oldest entry, so each path is read before its slot is
  // overwritten. With H = 4 and C = 3, remove(0) copies slot 2 to 3 and 1 to 2, then blanks slot
  // 1. The head stays put.
  for (int k = entries - n - 1; k >= 1; --k) {
    store.setSlotPath(to, store.slotPath(from));
    to = from;
    from = previousIndex(from);
  }
  store.setSlotPath(arrayIndex(entries - 1), QString(""));
  store.setInteger(kCountKey, entries - 1);
  return true;
}

void RecentDocumentRing::add(const QString& path) {
  int entries = count();
  int head = headIndex();
  int max = maxCount();
  int listed = indexOf(path);
  if (listed != entries) {
    remove(listed);
    // remove lowered the count but left the head alone, so only entries is read again.
    entries = count();
  }
  // In a full ring the head slot holds the oldest entry, which is overwritten here.
  store.setSlotPath(head, path);
  store.setInteger(kHeadKey, head + 1 < max ? head + 1 : 0);
  store.setInteger(kCountKey, entries < max ? entries + 1 : entries);
}

void RecentDocumentRing::clear() {
  store.removeSlotPaths(maxCount());
  store.setInteger(kHeadKey, 0);
  store.setInteger(kCountKey, 0);
}
