#include "cellarium-engine/model/CellPageOrder.h"

#include <cstring>

namespace {

// Past this heat every page's heat is quartered, which keeps their order.
constexpr uint8_t kHeatAgeing = 253;

void Unlink(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (p->previous) p->previous->next = p->next;
  else m->head = p->next;
  if (p->next) p->next->previous = p->previous;
  else m->tail = p->previous;
  p->next = p->previous = nullptr;
}

void InsertAfter(cel_cell_cache_master_t* m, cel_cell_page_t* after, cel_cell_page_t* p) {
  p->previous = after;
  p->next = after->next;
  if (after->next) after->next->previous = p;
  else m->tail = p;
  after->next = p;
}

// Takes in the pages after the prefix for as long as they keep it ascending.
void ExtendOrdered(cel_cell_cache_master_t* m) {
  cel_cell_page_t* next = m->ordered_end != nullptr ? m->ordered_end->next : m->head;
  while (next != nullptr && (m->ordered_end == nullptr || next->heat >= m->ordered_end->heat)) {
    next->ordered = 1;
    m->last_of_heat[next->heat] = next;
    m->ordered_end = next;
    next = next->next;
  }
}

void Age(cel_cell_cache_master_t* m) {
  for (cel_cell_page_t* q = m->head; q != nullptr; q = q->next) {
    q->heat = static_cast<uint8_t>(q->heat >> 2);
    q->ordered = 0;
  }
  std::memset(m->last_of_heat, 0, sizeof(m->last_of_heat));
  m->ordered_end = nullptr;
  ExtendOrdered(m);
}

// Takes a page of the prefix out of it while it is still linked in its place with its old heat; the
// pages around it stay ascending.
void Forget(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (m->last_of_heat[p->heat] == p) {
    cel_cell_page_t* previous = p->previous;
    m->last_of_heat[p->heat] = previous != nullptr && previous->heat == p->heat ? previous : nullptr;
  }
  if (m->ordered_end == p) m->ordered_end = p->previous;
  p->ordered = 0;
}

// Adds a page linked in order just after a page of the prefix (or at the head of the list).
void Remember(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  p->ordered = 1;
  if (m->ordered_end == p->previous) m->ordered_end = p;
  const cel_cell_page_t* next = p->next;
  if (next == nullptr || !next->ordered || next->heat != p->heat) m->last_of_heat[p->heat] = p;
}

// The last page of the run after p whose heats are not above heat, walking from the first of them.
cel_cell_page_t* WalkRun(cel_cell_page_t* from, uint8_t heat) {
  cel_cell_page_t* after = from;
  while (after->next != nullptr && after->next->heat <= heat) after = after->next;
  return after;
}

// Where a page of the prefix that is about to reach heat goes: the prefix ascends and the page holds
// heat - 1, so the run ends at the last page of heat, or of heat - 1 when there is none; only a run
// that reaches the end of the prefix goes on into the pages beyond.
cel_cell_page_t* OrderedPlace(const cel_cell_cache_master_t* m, uint8_t heat) {
  cel_cell_page_t* last = m->last_of_heat[heat] != nullptr ? m->last_of_heat[heat] : m->last_of_heat[heat - 1];
  return last == m->ordered_end ? WalkRun(last, heat) : last;
}

}  // namespace

void cel_page_order_append(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  p->next = nullptr;
  p->previous = m->tail;
  p->ordered = 0;
  if (m->tail) m->tail->next = p;
  else m->head = p;
  m->tail = p;
  ExtendOrdered(m);
}

void cel_page_order_warm(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (p->heat > kHeatAgeing) Age(m);
  const uint8_t heat = static_cast<uint8_t>(p->heat + 1);
  const bool moves = p->next != nullptr && p->next->heat < heat;
  cel_cell_page_t* after = nullptr;
  if (moves) after = p->ordered ? OrderedPlace(m, heat) : WalkRun(p->next, heat);
  const bool was_ordered = p->ordered != 0;
  if (was_ordered) Forget(m, p);
  p->heat = heat;
  if (moves) {
    Unlink(m, p);
    InsertAfter(m, after, p);
  }
  // Still ascending where it stands: unmoved in the prefix, or moved behind a page of the prefix.
  if (moves ? after->ordered != 0 : was_ordered) Remember(m, p);
  ExtendOrdered(m);
}
