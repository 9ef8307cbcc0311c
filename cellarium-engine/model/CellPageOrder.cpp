#include "cellarium-engine/model/CellPageOrder.h"

#include <cstring>

namespace {

// Past this heat every page's heat is quartered, which keeps their order.
constexpr uint8_t kHeatAgeing = 253;
constexpr uint32_t kHeats = 256;

using Master = cel_cell_cache_master_t;
using Page = cel_cell_page_t;

// The page's heat after the ageings it missed: four of them leave nothing.
uint8_t CurrentHeat(const Master* m, const Page* p) {
  const uint64_t behind = m->ageings - p->aged;
  return behind >= 4 ? 0 : static_cast<uint8_t>(p->heat >> (2 * behind));
}

// Brings the page's heat up to date.
uint8_t Heat(const Master* m, Page* p) {
  if (p->aged != m->ageings) {
    p->heat = CurrentHeat(m, p);
    p->aged = m->ageings;
  }
  return p->heat;
}

void Unlink(Master* m, Page* p) {
  if (p->previous) p->previous->next = p->next;
  else m->head = p->next;
  if (p->next) p->next->previous = p->previous;
  else m->tail = p->previous;
  p->next = p->previous = nullptr;
}

void InsertAfter(Master* m, Page* after, Page* p) {
  p->previous = after;
  p->next = after->next;
  if (after->next) after->next->previous = p;
  else m->tail = p;
  after->next = p;
}

// Every entry of last_of_heat is written here, so that the master's bits say which heats have one.
void SetLast(Master* m, uint32_t heat, Page* p) {
  m->last_of_heat[heat] = p;
  const uint64_t bit = uint64_t{1} << (heat % 64);
  if (p != nullptr) m->heats_listed[heat / 64] |= bit;
  else m->heats_listed[heat / 64] &= ~bit;
}

// The page leaves heat within the prefix: the last page of that heat is now the one before it, if any.
void LeaveHeat(Master* m, Page* p, uint8_t heat) {
  if (m->last_of_heat[heat] != p) return;
  Page* previous = p->previous;
  SetLast(m, heat, previous != nullptr && Heat(m, previous) == heat ? previous : nullptr);
}

// The page of the prefix takes heat: it is the last of that heat unless the page after it has it too.
void TakeHeat(Master* m, Page* p, uint8_t heat) {
  Page* next = p->next;
  if (next == nullptr || !next->ordered || Heat(m, next) != heat) SetLast(m, heat, p);
}

// Takes in the pages after the prefix for as long as they keep it ascending.
void ExtendOrdered(Master* m) {
  Page* next = m->ordered_end != nullptr ? m->ordered_end->next : m->head;
  while (next != nullptr && (m->ordered_end == nullptr || Heat(m, next) >= Heat(m, m->ordered_end))) {
    next->ordered = 1;
    SetLast(m, Heat(m, next), next);
    m->ordered_end = next;
    next = next->next;
  }
}

// Quartering keeps the prefix ascending: the last page of each new heat is the last of the four old
// heats that become it. The heats held are few, so only their entries are visited, lowest first: an
// entry is taken before any higher one writes to its place, and the highest of four writes last.
void Age(Master* m) {
  ++m->ageings;
  uint64_t listed[kHeats / 64];
  std::memcpy(listed, m->heats_listed, sizeof(listed));
  for (uint32_t word = 0; word < kHeats / 64; ++word) {
    for (uint64_t bits = listed[word]; bits != 0; bits &= bits - 1) {
      const uint32_t old = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
      Page* last = m->last_of_heat[old];
      SetLast(m, old, nullptr);
      SetLast(m, old / 4, last);
    }
  }
  ExtendOrdered(m);
}

// Takes a page of the prefix out of it while it is still linked in its place with its old heat; the
// pages around it stay ascending.
void Forget(Master* m, Page* p) {
  LeaveHeat(m, p, Heat(m, p));
  if (m->ordered_end == p) m->ordered_end = p->previous;
  p->ordered = 0;
}

// Adds a page linked in order just after a page of the prefix (or at the head of the list).
void Remember(Master* m, Page* p) {
  p->ordered = 1;
  if (m->ordered_end == p->previous) m->ordered_end = p;
  TakeHeat(m, p, Heat(m, p));
}

// The last page of the run from `from` on whose heats are not above heat.
Page* WalkRun(const Master* m, Page* from, uint8_t heat) {
  Page* after = from;
  while (after->next != nullptr && Heat(m, after->next) <= heat) after = after->next;
  return after;
}

// Where a page of the prefix that is about to reach heat goes: the prefix ascends and the page holds
// heat - 1, so the run ends at the last page of heat, or of heat - 1 when there is none; only a run
// that reaches the end of the prefix goes on into the pages beyond.
Page* OrderedPlace(const Master* m, uint8_t heat) {
  Page* last = m->last_of_heat[heat] != nullptr ? m->last_of_heat[heat] : m->last_of_heat[heat - 1];
  return last == m->ordered_end ? WalkRun(m, last, heat) : last;
}

// The heat up to which warming the page again leaves it in place: that of the page after it, which a
// tie stays behind, and the ageing limit at the tail.
uint8_t StayLimit(Master* m, Page* p) {
  return p->next != nullptr ? Heat(m, p->next) : static_cast<uint8_t>(kHeatAgeing + 1);
}

// Reading a page's cells one after another warms it hundreds of times in a row, and each of those
// warmings but the first leaves it in place. The page warmed last therefore only counts its heat up
// to where it would move; its entries in the prefix follow once another page is warmed or appended.
void Hold(Master* m, Page* p) {
  m->warm_page = p;
  m->warm_from = p->heat;
  m->warm_limit = StayLimit(m, p);
}

// Brings the prefix entries of the page warmed last up to its heat. Only that page's heat changed since
// they were right, and it stayed below the next page's heat, so no other page's entry is touched.
void Settle(Master* m) {
  Page* p = m->warm_page;
  if (p == nullptr) return;
  m->warm_page = nullptr;
  const uint8_t from = m->warm_from;
  const uint8_t heat = p->heat;
  if (heat == from) return;
  if (!p->ordered) {
    if (p->previous == m->ordered_end) ExtendOrdered(m);
    return;
  }
  LeaveHeat(m, p, from);
  TakeHeat(m, p, heat);
}

// A warming that may move the page or age every page.
void WarmAndPlace(Master* m, Page* p) {
  uint8_t heat = Heat(m, p);
  if (heat > kHeatAgeing) {
    Age(m);
    heat = Heat(m, p);
  }
  ++heat;
  Page* next = p->next;
  if (next == nullptr || Heat(m, next) >= heat) {
    // It stays, as most warmed pages do: only its entries in the prefix change.
    if (p->ordered) {
      LeaveHeat(m, p, static_cast<uint8_t>(heat - 1));
      p->heat = heat;
      TakeHeat(m, p, heat);
    } else {
      p->heat = heat;
      if (p->previous == m->ordered_end) ExtendOrdered(m);
    }
    return;
  }
  Page* after = p->ordered ? OrderedPlace(m, heat) : WalkRun(m, next, heat);
  const bool was_ordered = p->ordered != 0;
  if (was_ordered) Forget(m, p);
  p->heat = heat;
  Unlink(m, p);
  InsertAfter(m, after, p);
  // Still ascending where it stands when it went behind a page of the prefix.
  if (after->ordered) Remember(m, p);
  ExtendOrdered(m);
}

}  // namespace

void cel_page_order_append(Master* m, Page* p) {
  Settle(m);
  p->next = nullptr;
  p->previous = m->tail;
  p->ordered = 0;
  p->aged = m->ageings;
  if (m->tail) m->tail->next = p;
  else m->head = p;
  m->tail = p;
  ExtendOrdered(m);
}

void cel_page_order_warm_and_place(Master* m, Page* p) {
  Settle(m);
  WarmAndPlace(m, p);
  Hold(m, p);
}

uint8_t cel_page_order_heat(const Master* m, const Page* p) { return CurrentHeat(m, p); }
