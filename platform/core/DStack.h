// A last-in, first-out stack of elements stored by value on linked item records. The stack owns
// its item records and nothing else (when T is a pointer, the pointed-to objects stay the user's).
#pragma once

#include <cstdint>
#include <new>

#include "platform/core/ResultCodes.h"

template <typename T>
class DStack {
 public:
  struct Item {
    T element;
    Item* next;
    Item* previous;
  };

  DStack() : first(nullptr), count(0), last(nullptr) {}
  ~DStack() { Empty(); }
  DStack(const DStack&) = delete;
  DStack& operator=(const DStack&) = delete;

  BrmResult Push(T value) {
    Item* item = new (std::nothrow) Item{value, nullptr, last};
    if (item == nullptr) return generalErrMemoryError;
    if (last != nullptr) last->next = item;
    last = item;
    if (first == nullptr) first = item;
    ++count;
    return NO_ERROR;
  }

  // The top element, removed; on an empty stack a zero-filled T and no change.
  T Pop() {
    if (last == nullptr) return T();
    Item* top = last;
    T value = top->element;
    last = top->previous;
    if (last != nullptr) last->next = nullptr;
    delete top;
    --count;
    if (count == 0) {
      first = nullptr;
      last = nullptr;
    }
    return value;
  }

  bool IsEmpty() const { return count == 0; }

  void Empty() {
    Item* item = first;
    while (item != nullptr) {
      Item* next = item->next;
      delete item;
      item = next;
    }
    first = nullptr;
    count = 0;
    last = nullptr;
  }

  // The fields keep this order: bottom, number of items, top.
  Item* first;
  uint32_t count;
  Item* last;
};
