// A last-in, first-out stack of elements stored by value on linked item records. The stack owns
// its item records and nothing else (when T is a pointer, the pointed-to objects stay the user's).
#pragma once

#include <cstdint>

#include "platform/core/DLinkedItems.h"
#include "platform/core/ResultCodes.h"

template <typename T>
class DStack {
 public:
  using Item = DLinkedItem<T>;

  DStack() : first(nullptr), count(0), last(nullptr) {}
  ~DStack() { Empty(); }
  DStack(const DStack&) = delete;
  DStack& operator=(const DStack&) = delete;

  BrmResult Push(T value) { return linkeditems::Append(first, last, count, value); }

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
    linkeditems::FreeAll(first);
    first = nullptr;
    count = 0;
    last = nullptr;
  }

  // The fields keep this order: bottom, number of items, top.
  Item* first;
  uint32_t count;
  Item* last;
};
