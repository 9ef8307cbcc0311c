// The page list as the cell cache kept it before it learnt where runs of equal heat end: every warmed
// page walks forward past the run of pages that are not hotter than it. Tests hold the list to it.
#pragma once

#include <cstdint>

namespace model_test {

struct ModelPage {
  uint8_t heat = 0;
  ModelPage* next = nullptr;
  ModelPage* previous = nullptr;
};

struct ModelList {
  ModelPage* head = nullptr;
  ModelPage* tail = nullptr;

  void Unlink(ModelPage* p) {
    if (p->previous) p->previous->next = p->next;
    else head = p->next;
    if (p->next) p->next->previous = p->previous;
    else tail = p->previous;
    p->next = p->previous = nullptr;
  }

  void InsertAfter(ModelPage* after, ModelPage* p) {
    p->previous = after;
    p->next = after->next;
    if (after->next) after->next->previous = p;
    else tail = p;
    after->next = p;
  }

  void Warm(ModelPage* p) {
    if (p->heat > 253) {
      for (ModelPage* q = head; q != nullptr; q = q->next) q->heat = static_cast<uint8_t>(q->heat >> 2);
    }
    ++p->heat;
    if (p->next == nullptr || p->next->heat >= p->heat) return;
    ModelPage* after = p->next;
    while (after->next != nullptr && after->next->heat <= p->heat) after = after->next;
    Unlink(p);
    InsertAfter(after, p);
  }

  void Append(ModelPage* p) {
    p->previous = tail;
    if (tail) tail->next = p;
    else head = p;
    tail = p;
  }
};

}  // namespace model_test
