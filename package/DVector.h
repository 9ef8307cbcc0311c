// The engines' growable array. Elements are plain values handled as raw bytes: the array copies,
// moves and frees them with the C allocator and never runs constructors or destructors, so it only
// holds trivially copyable types. An array of pointers does not own the pointees.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/core/ResultCodes.h"

// mCount never exceeds mCapacity, and mData is null exactly while mCapacity is 0. Slots from
// mCount up to mCapacity are allocated but hold no element.
template <class T>
class DVector {
  static_assert(std::is_trivially_copyable<T>::value, "DVector moves its elements as raw bytes");

 public:
  // Negative when a sorts before b, 0 when equal, positive when after.
  typedef int (*CompareFunc)(const T& a, const T& b);

  // With these defaults the capacity grows 1, 2, 4, 8 and so on, because a growth step of 0
  // selects doubling in ExpandArray.
  DVector() : mInitialCapacity(1), mGrowthStep(0) { Init(); }
  ~DVector() { Reset(); }
  DVector(const DVector&) = delete;
  DVector& operator=(const DVector&) = delete;

  // Forgets the block without freeing it, so on an array that holds one it must follow free, as in
  // Reset. The growth settings stay as they were.
  void Init() {
    mData = nullptr;
    mCount = 0;
    mCapacity = 0;
  }

  void Reset() {
    free(mData);
    Init();
  }

  // Keeps the block, so refilling allocates nothing until the count reaches the old capacity
  // again.
  void Clear() { mCount = 0; }

  unsigned GetCount() const { return mCount; }

  // There is no range check: i must be below mCount. The reference dangles once an insertion makes
  // ExpandArray move the block.
  T& operator[](unsigned i) { return mData[i]; }
  const T& operator[](unsigned i) const { return mData[i]; }

  T* Data() const { return mData; }

  BrmResult GetItem(unsigned i, T* out) const {
    if (out == nullptr || i >= mCount) return generalErrInvalidParameter;
    memcpy(static_cast<void*>(out), &mData[i], sizeof(T));
    return NO_ERROR;
  }

  BrmResult SetItem(unsigned i, T value) {
    if (i >= mCount) return generalErrInvalidParameter;
    memcpy(static_cast<void*>(&mData[i]), &value, sizeof(T));
    return NO_ERROR;
  }

  BrmResult ExpandArray() {
    unsigned newCapacity;
    if (mCapacity == 0) {
      newCapacity = mInitialCapacity;
    } else if (mGrowthStep != 0) {
      newCapacity = mCapacity + mGrowthStep;
    } else {
      newCapacity = mCapacity * 2;
    }
    // A capacity that wraps or a byte size beyond size_t is an allocation failure, not a smaller block.
    if (newCapacity <= mCapacity || newCapacity > static_cast<size_t>(-1) / sizeof(T)) {
      return generalErrMemoryError;
    }
    // realloc on a null mData acts as malloc, so the first growth needs no branch of its own. The
    // result goes through a local because a failed realloc leaves the old block alive, and mData
    // must still point to it.
    void* grown = realloc(static_cast<void*>(mData), static_cast<size_t>(newCapacity) * sizeof(T));
    if (grown == nullptr) return generalErrMemoryError;
    mData = static_cast<T*>(grown);
    mCapacity = newCapacity;
    return NO_ERROR;
  }

  BrmResult AddItem(T value) { return InsertItem(mCount, value); }

  // Taking value by copy matters: inserting one of the array's own elements still works after
  // ExpandArray has moved the block or memmove has shifted the slot.
  BrmResult InsertItem(unsigned i, T value) {
    if (i > mCount) return generalErrInvalidParameter;
    if (mCount == mCapacity) {
      BrmResult result = ExpandArray();
      if (result != NO_ERROR) return result;
    }
    // Source and destination overlap, which memcpy does not allow. Inserting at 2 in an array of 5
    // shifts three elements, and inserting at mCount shifts none.
    memmove(static_cast<void*>(&mData[i + 1]), &mData[i], static_cast<size_t>(mCount - i) * sizeof(T));
    memcpy(static_cast<void*>(&mData[i]), &value, sizeof(T));
    ++mCount;
    return NO_ERROR;
  }

  BrmResult DeleteItem(unsigned i) {
    if (i >= mCount) return generalErrInvalidParameter;
    memmove(static_cast<void*>(&mData[i]), &mData[i + 1], static_cast<size_t>(mCount - i - 1) * sizeof(T));
    --mCount;
    return NO_ERROR;
  }

  BrmResult Duplicate(DVector* target) const {
    if (target == nullptr) return generalErrInvalidParameter;
    if (target == this) return NO_ERROR;
    // The target's old elements are gone before the allocation is tried, so a failure leaves it
    // empty, not unchanged.
    target->Reset();
    if (mCapacity != 0) {
      void* block = malloc(static_cast<size_t>(mCapacity) * sizeof(T));
      if (block == nullptr) return generalErrMemoryError;
      memcpy(block, static_cast<const void*>(mData), static_cast<size_t>(mCapacity) * sizeof(T));
      target->mData = static_cast<T*>(block);
    }
    target->mCount = mCount;
    target->mCapacity = mCapacity;
    target->mInitialCapacity = mInitialCapacity;
    target->mGrowthStep = mGrowthStep;
    return NO_ERROR;
  }

  void QuickSort(CompareFunc cmp, bool ascending) {
    // Without this test mCount - 1 would wrap to the largest unsigned value.
    if (mCount == 0) return;
    QuickSort(cmp, ascending, 0, mCount - 1);
  }

  // Both bounds are inclusive. A range whose last is not below mCount is left unsorted without an
  // error, and equal elements may change their relative order.
  void QuickSort(CompareFunc cmp, bool ascending, unsigned first, unsigned last) {
    // Recursing into the smaller side and looping over the larger keeps the stack shallow on
    // already-sorted input.
    while (first < last && last < mCount) {
      unsigned p = Partition(cmp, ascending, first, last);
      if (p - first < last - p) {
        if (p > first) QuickSort(cmp, ascending, first, p - 1);
        first = p + 1;
      } else {
        if (p < last) QuickSort(cmp, ascending, p + 1, last);
        if (p == 0) return;
        last = p - 1;
      }
    }
  }

  // Moves the middle element to last as the pivot, gathers the elements that belong before it from
  // first onwards, then puts the pivot behind them and returns its final index. Ascending 3, 1, 2
  // becomes 3, 2, 1 with pivot 1; nothing sorts before it, so the last swap gives 1, 2, 3 and the
  // result is 0.
  unsigned Partition(CompareFunc cmp, bool ascending, unsigned first, unsigned last) {
    Swap(first + (last - first) / 2, last);
    unsigned store = first;
    for (unsigned i = first; i < last; ++i) {
      int c = cmp(mData[i], mData[last]);
      if ((ascending && c <= 0) || (!ascending && c >= 0)) {
        Swap(i, store);
        ++store;
      }
    }
    Swap(store, last);
    return store;
  }

  // The elements must already be in ascending order under cmp. An array sorted with ascending set
  // to false cannot be searched this way.
  bool BinarySearch(CompareFunc cmp, const T& key, unsigned* pos) const {
    return BinarySearch(cmp, key, 0, mCount, pos);
  }

  // Lower bound over first .. end-1: pos receives the position before any equal element, also
  // when the key is absent.
  bool BinarySearch(CompareFunc cmp, const T& key, unsigned first, unsigned end, unsigned* pos) const {
    // An empty range leaves pos unwritten, so the caller cannot take an insertion position from
    // it.
    if (first >= end) return false;
    // Signed 64-bit bounds let hi reach -1 when the key sorts before everything, and keep lo + hi
    // from overflowing.
    long long lo = 0;
    long long hi = static_cast<long long>(end - first) - 1;
    T element;
    while (lo <= hi) {
      long long mid = (lo + hi) / 2;
      if (GetItem(first + static_cast<unsigned>(mid), &element) != NO_ERROR) return false;
      if (cmp(key, element) > 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // In 2, 4, 4, 7 the key 4 ends with lo at 1, the first of the equal pair. The key 5 ends at 3,
    // where 7 does not match, so the result is false although pos is set.
    unsigned found = first + static_cast<unsigned>(lo);
    if (pos != nullptr) *pos = found;
    return found < mCount && cmp(key, mData[found]) == 0;
  }

  bool LinearSearch(CompareFunc cmp, const T& key, unsigned* pos) const {
    for (unsigned i = 0; i < mCount; ++i) {
      if (cmp(key, mData[i]) == 0) {
        if (pos != nullptr) *pos = i;
        return true;
      }
    }
    return false;
  }

  // Upper bound: a new element goes after every element equal to it.
  unsigned FindSortPosition(const T& key, CompareFunc cmp) const {
    if (mCount == 0) return 0;
    long long lo = 0;
    long long hi = static_cast<long long>(mCount) - 1;
    unsigned candidate = 0;
    while (lo <= hi) {
      long long mid = (lo + hi) / 2;
      if (cmp(key, mData[mid]) >= 0) {
        lo = mid + 1;
        candidate = static_cast<unsigned>(mid + 1);
      } else {
        hi = mid - 1;
        candidate = static_cast<unsigned>(mid);
      }
    }
    return candidate;
  }

  // Keeps an array ordered only if it was already ascending under the same cmp; equal elements
  // stay in the order they were added.
  BrmResult AddItem(T value, CompareFunc cmp) {
    unsigned position = mCount == 0 ? 0 : FindSortPosition(value, cmp);
    return InsertItem(position, value);
  }

 private:
  void Swap(unsigned a, unsigned b) {
    if (a == b) return;
    unsigned char tmp[sizeof(T)];
    memcpy(tmp, static_cast<const void*>(&mData[a]), sizeof(T));
    memcpy(static_cast<void*>(&mData[a]), &mData[b], sizeof(T));
    memcpy(static_cast<void*>(&mData[b]), tmp, sizeof(T));
  }

  T* mData;
  unsigned mCount;
  unsigned mCapacity;
  // Elements allocated by the first growth.
  unsigned mInitialCapacity;
  // Elements added by each later growth, or 0 to double the capacity.
  unsigned mGrowthStep;
};
