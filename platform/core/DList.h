// A doubly linked list addressed by a zero-based index. It remembers the item it found last, so
// that reading the items at indexes 0, 1, 2, ... costs constant time per step.
//
// Elements are stored by value; the list owns its item records and nothing else (when T is a
// pointer, the pointed-to objects stay the user's). Failures are result codes, never exceptions.
#pragma once

#include <cstdint>
#include <new>

#include "platform/core/DLinkedItems.h"
#include "platform/core/ResultCodes.h"

template <typename T>
class DList {
 public:
  using Item = DLinkedItem<T>;

  // a < b: negative, equal: 0, a > b: positive. The list passes the value inserted or sought as a.
  typedef int (*CompareFunc)(const T& a, const T& b);

  DList() { Init(); }
  ~DList() { Clear(); }
  DList(const DList&) = delete;
  DList& operator=(const DList&) = delete;

  // Forgets the items without freeing them: only for a new or cleared list.
  BrmResult Init() {
    first = nullptr;
    count = 0;
    last = nullptr;
    ClearCache();
    return NO_ERROR;
  }

  void ClearCache() const {
    cachedItem = nullptr;
    cachedIndex = 0;
  }

  uint32_t GetCount() const { return count; }

  BrmResult GetElement(uint32_t index, Item** out) const {
    if (index >= count) return generalErrIndexOutOfRange;
    if (out == nullptr) return generalErrInvalidParameter;
    Item* item = first;
    uint32_t position = 0;
    if (cachedItem != nullptr && index >= cachedIndex) {
      item = cachedItem;
      position = cachedIndex;
    }
    while (item != nullptr && position < index && item->next != nullptr) {
      item = item->next;
      ++position;
    }
    if (item == nullptr) return generalErrNULLPointer;
    cachedItem = item;
    cachedIndex = index;
    *out = item;
    return NO_ERROR;
  }

  BrmResult GetItem(uint32_t index, T* out) const {
    if (index >= count) return generalErrIndexOutOfRange;
    if (out == nullptr) return generalErrInvalidParameter;
    Item* item = nullptr;
    BrmResult result = GetElement(index, &item);
    if (result != NO_ERROR) return result;
    *out = item->element;
    return NO_ERROR;
  }

  BrmResult SetItem(uint32_t index, T value) {
    if (index >= count) return generalErrIndexOutOfRange;
    Item* item = nullptr;
    BrmResult result = GetElement(index, &item);
    if (result != NO_ERROR) return result;
    item->element = value;
    return NO_ERROR;
  }

  // Appends; an append moves no index, so the cached position stays.
  BrmResult AddItem(T value) { return linkeditems::Append(first, last, count, value); }

  // Sorted insertion: after every element that compares equal, so equal elements keep the order
  // in which they were added.
  BrmResult AddItem(T value, CompareFunc compare) {
    uint32_t position = count == 0 ? 0 : FindSortPosition(value, compare);
    return InsertItem(position, value);
  }

  // Inserts before the item now at index; an index at or beyond the end appends.
  BrmResult InsertItem(uint32_t index, T value) {
    Item* item = new (std::nothrow) Item{value, nullptr, nullptr};
    if (item == nullptr) return generalErrMemoryError;
    if (index < count) {
      Item* at = nullptr;
      BrmResult result = GetElement(index, &at);
      if (result != NO_ERROR) {
        delete item;
        return result;
      }
      item->next = at;
      item->previous = at->previous;
      if (at->previous != nullptr) at->previous->next = item;
      at->previous = item;
    } else {
      item->previous = last;
      if (last != nullptr) last->next = item;
      last = item;
    }
    if (item->previous == nullptr) first = item;
    ++count;
    ClearCache();
    return NO_ERROR;
  }

  BrmResult DeleteItem(uint32_t index) {
    if (index >= count) return generalErrIndexOutOfRange;
    Item* item = nullptr;
    BrmResult result = GetElement(index, &item);
    if (result != NO_ERROR) return result;
    if (item->previous != nullptr) {
      item->previous->next = item->next;
    } else {
      first = item->next;
    }
    if (item->next != nullptr) {
      item->next->previous = item->previous;
    } else {
      last = item->previous;
    }
    delete item;
    --count;
    ClearCache();
    return NO_ERROR;
  }

  BrmResult Clear() {
    if (count == 0) return NO_ERROR;
    linkeditems::FreeAll(first);
    return Init();
  }

  // The first index whose element sorts strictly after value.
  uint32_t FindSortPosition(const T& value, CompareFunc compare) const {
    if (count == 0) return 0;
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(count) - 1;
    while (hi >= lo) {
      int64_t mid = (lo + hi) / 2;
      const T* element = ElementAt(static_cast<uint32_t>(mid));
      int r = element != nullptr ? compare(value, *element) : -1;
      if (r >= 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return static_cast<uint32_t>(lo);
  }

  // True when an element equals key; *index (when given) receives the lower-bound position, the
  // insertion point before any equal elements. On an empty list *index is left as it was.
  bool BinarySearch(CompareFunc compare, const T& key, uint32_t* index) const {
    if (count == 0) return false;
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(count) - 1;
    while (lo <= hi) {
      int64_t mid = (lo + hi) / 2;
      const T* element = ElementAt(static_cast<uint32_t>(mid));
      if (element == nullptr) return false;
      if (compare(key, *element) > 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (index != nullptr) *index = static_cast<uint32_t>(lo);
    if (lo >= static_cast<int64_t>(count)) return false;
    const T* element = ElementAt(static_cast<uint32_t>(lo));
    return element != nullptr && compare(key, *element) == 0;
  }

  // The first element equal to key, from index 0 upwards.
  bool LinearSearch(CompareFunc compare, const T& key, uint32_t* index) const {
    for (uint32_t i = 0; i < count; ++i) {
      const T* element = ElementAt(i);
      if (element == nullptr) return false;
      if (compare(key, *element) == 0) {
        if (index != nullptr) *index = i;
        return true;
      }
    }
    return false;
  }

  // The stored element at index (through the cached walk), or null.
  const T* ElementAt(uint32_t index) const {
    Item* item = nullptr;
    return GetElement(index, &item) == NO_ERROR ? &item->element : nullptr;
  }

  // The fields keep this order; users read count directly.
  Item* first;
  uint32_t count;
  Item* last;
  mutable Item* cachedItem;
  mutable uint32_t cachedIndex;
};
