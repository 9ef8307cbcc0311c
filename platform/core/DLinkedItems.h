// The item record that DList and DStack chain, and the work both do on a chain: appending an item
// at the end and freeing every item.
#pragma once

#include <cstdint>
#include <new>

#include "platform/core/ResultCodes.h"

template <typename T>
struct DLinkedItem {
  T element;
  DLinkedItem* next;
  DLinkedItem* previous;
};

namespace linkeditems {

template <typename T>
BrmResult Append(DLinkedItem<T>*& first, DLinkedItem<T>*& last, uint32_t& count, const T& value) {
  DLinkedItem<T>* item = new (std::nothrow) DLinkedItem<T>{value, nullptr, last};
  if (item == nullptr) return generalErrMemoryError;
  if (last != nullptr) last->next = item;
  last = item;
  if (first == nullptr) first = item;
  ++count;
  return NO_ERROR;
}

// Frees the items from first on; the caller forgets the chain.
template <typename T>
void FreeAll(DLinkedItem<T>* first) {
  while (first != nullptr) {
    DLinkedItem<T>* next = first->next;
    delete first;
    first = next;
  }
}

}  // namespace linkeditems
