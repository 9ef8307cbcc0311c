// The master's page list runs from the coldest page to the hottest: paging out starts at the head.
// A warmed page moves forward past the following pages that are not hotter than it is, so that every
// access costs a walk unless the list knows where such a run ends. New pages join at the tail whatever
// their heat, so the list ascends only up to its first fall: that prefix keeps the last page of each
// heat, which gives a warmed page inside it its new place at once; beyond it lie only the pages
// appended since, which are walked as before. The order is the same as walking every time.
//
// Ageing quarters every page's heat, which would touch every page each time one page runs hot, as
// reading a page's cells in a row does every couple of hundred cells. The master counts ageings
// instead, and a page's heat catches up with the count when it is next looked at.
//
// Reading a page's cells in a row warms the same page again and again without moving it: the master
// remembers the page warmed last and how far its heat may rise in place, and such a warming only
// counts. Every heat and place is the same as when each warming is done in full.
#pragma once

#include "cellarium-engine/model/CellCache.h"

// Links a zero-filled page at the tail.
void cel_page_order_append(cel_cell_cache_master_t* master, cel_cell_page_t* page);
// A warming in full, of a page other than the one warmed last or of one that leaves its place.
void cel_page_order_warm_and_place(cel_cell_cache_master_t* master, cel_cell_page_t* page);
// Raises the page's heat (ageing every page first when it is about to overflow) and moves it forward
// past the following run of pages that are not hotter. Every cell read comes here: a warming of the
// page warmed last that leaves it in place stays inline.
inline void cel_page_order_warm(cel_cell_cache_master_t* master, cel_cell_page_t* page) {
  if (page == master->warm_page && page->heat < master->warm_limit) {
    ++page->heat;
    return;
  }
  cel_page_order_warm_and_place(master, page);
}
// The page's heat after every ageing so far; the page is left as it is.
uint8_t cel_page_order_heat(const cel_cell_cache_master_t* master, const cel_cell_page_t* page);
