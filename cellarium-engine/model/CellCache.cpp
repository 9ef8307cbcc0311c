#include "cellarium-engine/model/CellCache.h"

#include <cstring>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/model/CellPageOrder.h"
#include "cellarium-engine/model/CellPageRuns.h"
#include "cellarium-engine/model/XlsModel.h"

namespace {

memory_event_global_t g_memory_event = {};

// Hosts report far more than 4 GiB: the figure stays 64-bit so that it saturates instead of wrapping
// to a tiny chunking, which would cap a sheet at a few thousand cells.
uint32_t Clamp(uint64_t steps) {
  if (steps == 0) return 1;
  return steps > 20 ? 20 : static_cast<uint32_t>(steps);
}

uint64_t Available(const xls_pool* pool) {
  return pool->mem.available != nullptr ? pool->mem.available(pool->mem.context) : 0;
}

bool Before(uint32_t row_a, uint32_t column_a, uint32_t row_b, uint32_t column_b) {
  return row_a < row_b || (row_a == row_b && column_a < column_b);
}

// The workbook whose shared strings the master's cells may point into; a master without one leaves
// the current workbook as the caller set it.
xls_file* MasterWorkbook(const cel_cell_cache_master_t* m) {
  return m->workbook != nullptr ? m->workbook : g_current_wb;
}

void TakeRef(xls_cell_t* cell) {
  if (cell->refs < 0xFF) ++cell->refs;
}

size_t PageBytes() { return sizeof(xls_cell_t) * kCellPageSize; }

bool PageHeld(const cel_cell_page_t* p) {
  for (uint32_t i = 0; i < p->count; ++i) {
    if (p->cells[i].refs > 1) return true;
  }
  return false;
}

bool PageNeedsWrite(const cel_cell_page_t* p) {
  if (p->swap_position == kSwapNoPosition || p->stale) return true;
  for (uint32_t i = 0; i < p->count; ++i) {
    if (p->cells[i].refs != 0 && xls_cell_is_dirty(&p->cells[i])) return true;
  }
  return false;
}

// Writes the page when its swap copy is stale, then frees its cells and block.
BrmResult PageOut(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (PageNeedsWrite(p)) {
    if (m->swap == nullptr) return generalErrMemoryError;
    for (uint32_t i = 0; i < p->count; ++i) {
      if (xls_cell_is_dirty(&p->cells[i])) p->cells[i].flags |= XLS_CELL_SWAP_CURRENT;
    }
    BrmResult rc = swap_file_write(m->swap, &p->swap_position, p->cells, p->count);
    if (rc != NO_ERROR) {
      for (uint32_t i = 0; i < p->count; ++i) {
        if ((p->cells[i].flags & XLS_CELL_TRACKED) && (p->cells[i].flags & XLS_CELL_SWAP_CURRENT)) {
          p->cells[i].flags &= static_cast<uint8_t>(~XLS_CELL_SWAP_CURRENT);
        }
      }
      return rc;
    }
    p->stale = 0;
  }
  // Paging out runs inside any allocation: the workbook is made current here, so that texts of its
  // shared strings stay with the table.
  current_wb_scope current(MasterWorkbook(m));
  for (uint32_t i = 0; i < p->count; ++i) {
    if (p->cells[i].refs == 1) {
      xls_free_value(&p->cells[i].value);
      p->cells[i].refs = 0;
    }
  }
  cel_cell_page_cells_free(m, p, true);
  p->out = 1;
  return NO_ERROR;
}

// Runs attempt until it yields a block, paging out the coldest free page before each retry.
template <typename Attempt>
void* WithPaging(cel_cell_cache_master_t* m, Attempt attempt) {
  void* block = attempt();
  if (block != nullptr || m == nullptr) return block;
  for (cel_cell_page_t* p = m->head; p != nullptr; p = p->next) {
    if (p->out || p->cells == nullptr || PageHeld(p)) continue;
    if (PageOut(m, p) != NO_ERROR) return nullptr;
    block = attempt();
    if (block != nullptr) return block;
  }
  return nullptr;
}

// Frees the coldest page nobody holds; false when none is left or writing it failed.
bool PageOutOne(cel_cell_cache_master_t* m) {
  for (cel_cell_page_t* p = m->head; p != nullptr; p = p->next) {
    if (p->out || p->cells == nullptr || PageHeld(p)) continue;
    return PageOut(m, p) == NO_ERROR;
  }
  return false;
}

void* MasterAlloc(cel_cell_cache_master_t* m, size_t size) {
  return cel_cell_cache_master_malloc(m, &m->pool->mem, size);
}

BrmResult PageIn(cel_cell_cache_master_t* m, cel_cell_page_t* p) {
  if (!p->out) return NO_ERROR;
  auto* cells = static_cast<xls_cell_t*>(MasterAlloc(m, PageBytes()));
  if (cells == nullptr) return generalErrMemoryError;
  std::memset(cells, 0, PageBytes());
  // A page that fails to read releases what it read, shared strings among them.
  current_wb_scope current(MasterWorkbook(m));
  BrmResult rc = swap_file_read(m->swap, p->swap_position, cells, p->count);
  if (rc != NO_ERROR) {
    xls_pool_free(m->pool, cells);
    return rc;
  }
  p->cells = cells;
  p->out = 0;
  return NO_ERROR;
}

// Room in the page table for one page more, grown by half through the pool as cells are.
BrmResult PageTableRoom(cel_cell_cache_master_t* m) {
  if (m->page_count < m->page_room) return NO_ERROR;
  const uint32_t room = m->page_room + m->page_room / 2 + 16;
  if (room <= m->page_room) return generalErrMemoryError;
  void* grown = cel_cell_cache_master_realloc(m, &m->pool->mem, m->pages, sizeof(cel_cell_page_t*) * size_t{room});
  if (grown == nullptr) return generalErrMemoryError;
  m->pages = static_cast<cel_cell_page_t**>(grown);
  m->page_room = room;
  return NO_ERROR;
}

BrmResult NewPage(cel_cell_cache_master_t* m, cel_cell_page_t** out) {
  const BrmResult room = PageTableRoom(m);
  if (room != NO_ERROR) return room;
  cel_cell_page_t* p = nullptr;
  bool built_in = m->built_in_used < kCellMasterBuiltInPages;
  if (built_in) {
    p = &m->built_in[m->built_in_used];
  } else {
    p = static_cast<cel_cell_page_t*>(MasterAlloc(m, sizeof(cel_cell_page_t)));
    if (p == nullptr) return generalErrMemoryError;
  }
  std::memset(p, 0, sizeof(*p));
  p->swap_position = kSwapNoPosition;
  p->built_in = built_in ? 1 : 0;
  const BrmResult rc = cel_cell_page_cells_new(m, p);
  if (rc != NO_ERROR) {
    if (!built_in) xls_pool_free(m->pool, p);
    return rc;
  }
  if (built_in) ++m->built_in_used;
  p->number = m->page_count;
  m->pages[m->page_count++] = p;
  cel_page_order_append(m, p);
  m->current = p;
  *out = p;
  return NO_ERROR;
}

cel_cell_handle_t* Handle(const cel_cell_cache_t* cache, uint32_t position) {
  return static_cast<cel_cell_handle_t*>(xls_array_access(&cache->array, position));
}

cel_cell_stretch_t* Stretches(const cel_cell_cache_t* cache) {
  return static_cast<cel_cell_stretch_t*>(cache->stretches.data);
}

// The last stretch starting at or before a position.
uint32_t StretchSearch(const cel_cell_cache_t* cache, uint32_t position) {
  const cel_cell_stretch_t* s = Stretches(cache);
  const uint32_t n = cache->stretches.count;
  const uint32_t next = cache->stretch_finger + 1;
  if (next < n && position - s[next].first < s[next].count) return next;
  uint32_t low = 0, high = n;
  while (high - low > 1) {
    const uint32_t mid = low + (high - low) / 2;
    if (s[mid].first <= position) low = mid;
    else high = mid;
  }
  return low;
}

// The stretch holding a position below the cache's count: the finger's stretch, as reading cell after
// cell finds it, else the next one or a search. The finger always names a stretch while there is one.
inline uint32_t StretchIndex(const cel_cell_cache_t* cache, uint32_t position) {
  const cel_cell_stretch_t& s = Stretches(cache)[cache->stretch_finger];
  // Unsigned: a position before the stretch's first wraps past its count.
  return position - s.first < s.count ? cache->stretch_finger : StretchSearch(cache, position);
}

// The page and slot of the cell at a position below the count of a paged cache.
struct CellPlace {
  cel_cell_page_t* page;
  uint32_t slot;
};

CellPlace PlaceOf(const cel_cell_cache_t* cache, uint32_t position, uint32_t* stretch) {
  if (cache->stretched) {
    *stretch = StretchIndex(cache, position);
    const cel_cell_stretch_t& s = Stretches(cache)[*stretch];
    return CellPlace{cache->master->pages[s.page], s.slot + (position - s.first)};
  }
  const cel_cell_handle_t* handle = Handle(cache, position);
  return CellPlace{cache->master->pages[handle->page], handle->slot};
}

// The same, keeping the stretch found as the finger for the next lookup.
CellPlace PlaceOf(cel_cell_cache_t* cache, uint32_t position) {
  uint32_t stretch = cache->stretch_finger;
  const CellPlace place = PlaceOf(static_cast<const cel_cell_cache_t*>(cache), position, &stretch);
  cache->stretch_finger = stretch;
  return place;
}

// A cell's place in the order: row, then column, both unsigned.
struct CellKey {
  uint32_t row;
  uint32_t column;
};

bool KeyBefore(CellKey a, CellKey b) { return Before(a.row, a.column, b.row, b.column); }

bool SameKey(CellKey a, CellKey b) { return a.row == b.row && a.column == b.column; }

enum class Near { kFound, kOutside, kFailed };

// One chunk of the cache's array (the whole block of a flat one): its first position, its length
// and its elements, cells in plain mode and handles in paged mode.
struct Span {
  uint32_t first;
  uint32_t length;
  unsigned char* data;  // null for a stretch
  uint32_t chunk;
};

// The chunks of a cache's array as the searches see them.
class Chunks {
 public:
  explicit Chunks(const cel_cell_cache_t* cache)
      : array_(&cache->array),
        count_(cache->array.count),
        per_chunk_(cache->array.chunking != 0 ? xls_array_per_chunk(&cache->array) : cache->array.count) {}

  uint32_t count() const { return count_; }
  // kOutside when the key is known to lie outside the span without reading its keys: never here.
  Near Beyond(const Span&, CellKey) const { return Near::kFound; }
  uint32_t chunks() const { return (count_ - 1) / per_chunk_ + 1; }
  uint32_t chunk_of(uint32_t position) const { return position / per_chunk_; }
  Span SpanAt(uint32_t chunk) const {
    const uint32_t first = chunk * per_chunk_;
    const uint32_t left = count_ - first;
    unsigned char* data = array_->chunking != 0 ? static_cast<unsigned char**>(array_->data)[chunk]
                                                : static_cast<unsigned char*>(array_->data);
    return Span{first, left < per_chunk_ ? left : per_chunk_, data, chunk};
  }

 private:
  const xls_array* array_;
  uint32_t count_;
  uint32_t per_chunk_;
};

// Keys of a plain cache, read in place.
class PlainKeys : public Chunks {
 public:
  explicit PlainKeys(const cel_cell_cache_t* cache) : Chunks(cache) {}
  bool At(const Span& span, uint32_t i, CellKey* key) {
    const xls_cell_t& cell = reinterpret_cast<const xls_cell_t*>(span.data)[i];
    *key = CellKey{cell.row, cell.column};
    return true;
  }
  BrmResult error() const { return NO_ERROR; }
};

// Reads the key of a cell of a paged cache from its page. A page brought back is warmed as an access
// does, so that it is not the next to leave, but no reference is taken, since the cell is not handed
// out. A page that cannot be read fails the search with its code.
class PageKeyReader {
 public:
  explicit PageKeyReader(cel_cell_cache_master_t* master) : master_(master) {}
  bool Read(cel_cell_page_t* page, uint32_t slot, CellKey* key) {
    if (page->out && !BringIn(page)) return false;
    const xls_cell_t& cell = page->cells[slot];
    *key = CellKey{cell.row, cell.column};
    return true;
  }
  BrmResult error() const { return error_; }

 private:
  bool BringIn(cel_cell_page_t* page) {
    error_ = PageIn(master_, page);
    if (error_ != NO_ERROR) return false;
    cel_page_order_warm(master_, page);
    return true;
  }

  cel_cell_cache_master_t* master_;
  BrmResult error_ = NO_ERROR;
};

cel_cell_handle_t HandleFor(uint32_t page, uint32_t slot, uint32_t row, uint32_t column) {
  const uint16_t kept = column < kHandleColumnUnknown ? static_cast<uint16_t>(column) : kHandleColumnUnknown;
  return cel_cell_handle_t{page, static_cast<uint16_t>(slot), kept, row};
}

// Keys of a paged cache with handles: most come from the handles; the others from the page, and a
// handle made without its key (its page was out) learns it there.
class PagedKeys : public Chunks {
 public:
  explicit PagedKeys(const cel_cell_cache_t* cache) : Chunks(cache), master_(cache->master), reader_(cache->master) {}
  bool At(const Span& span, uint32_t i, CellKey* key) {
    cel_cell_handle_t& handle = reinterpret_cast<cel_cell_handle_t*>(span.data)[i];
    if (handle.column != kHandleColumnUnknown) {
      *key = CellKey{handle.row, handle.column};
      return true;
    }
    if (!reader_.Read(master_->pages[handle.page], handle.slot, key)) return false;
    handle = HandleFor(handle.page, handle.slot, key->row, key->column);
    return true;
  }
  BrmResult error() const { return reader_.error(); }

 private:
  cel_cell_cache_master_t* master_;
  PageKeyReader reader_;
};

// Keys of a stretched cache: a stretch is a chunk; its first and last keys come from the stretch,
// the others from the page. The cells of the stretch read last stay at hand: only bringing another
// page back could send them out, and that page's cells then take their place.
class StretchKeys {
 public:
  explicit StretchKeys(const cel_cell_cache_t* cache)
      : cache_(cache), stretches_(Stretches(cache)), reader_(cache->master), cells_chunk_(cache->stretches.count) {}
  uint32_t count() const { return cache_->stretch_cells; }
  // A stretch keeps its first and last keys, so a search passing by brings none of its cells back.
  Near Beyond(const Span& span, CellKey key) const {
    const cel_cell_stretch_t& s = stretches_[span.chunk];
    const bool before = KeyBefore(key, CellKey{s.first_row, s.first_column});
    return before || KeyBefore(CellKey{s.last_row, s.last_column}, key) ? Near::kOutside : Near::kFound;
  }
  uint32_t chunks() const { return cache_->stretches.count; }
  uint32_t chunk_of(uint32_t position) const { return StretchIndex(cache_, position); }
  Span SpanAt(uint32_t chunk) const {
    return Span{stretches_[chunk].first, stretches_[chunk].count, nullptr, chunk};
  }
  bool At(const Span& span, uint32_t i, CellKey* key) {
    if (span.chunk != cells_chunk_) return AtOther(span, i, key);
    *key = CellKey{cells_[i].row, cells_[i].column};
    return true;
  }
  BrmResult error() const { return reader_.error(); }

 private:
  // A key of a stretch whose cells are not at hand: its first or last from the stretch, any other
  // from its cells, which are then at hand.
  bool AtOther(const Span& span, uint32_t i, CellKey* key) {
    const cel_cell_stretch_t& s = stretches_[span.chunk];
    if (i == 0) {
      *key = CellKey{s.first_row, s.first_column};
      return true;
    }
    if (i + 1 == s.count) {
      *key = CellKey{s.last_row, s.last_column};
      return true;
    }
    if (!TakeCells(span.chunk)) return false;
    *key = CellKey{cells_[i].row, cells_[i].column};
    return true;
  }

  bool TakeCells(uint32_t chunk) {
    const cel_cell_stretch_t& s = stretches_[chunk];
    cel_cell_page_t* page = cache_->master->pages[s.page];
    CellKey first{};
    cells_chunk_ = cache_->stretches.count;
    if (!reader_.Read(page, s.slot, &first)) return false;
    cells_ = page->cells + s.slot;
    cells_chunk_ = chunk;
    return true;
  }

  const cel_cell_cache_t* cache_;
  const cel_cell_stretch_t* stretches_;
  PageKeyReader reader_;
  const xls_cell_t* cells_ = nullptr;
  uint32_t cells_chunk_;  // the stretch whose cells are at hand, or the stretch count for none
};

// The first index in [low, high) of the span whose cell is not before the key, or high when there is
// none: a binary search down to three candidates, then a linear scan.
template <typename Keys>
bool LowerBound(Keys* keys, const Span& span, uint32_t low, uint32_t high, CellKey key, uint32_t* out) {
  CellKey at{};
  while (high - low > 2) {
    const uint32_t mid = low + (high - low) / 2;
    if (!keys->At(span, mid, &at)) return false;
    if (SameKey(at, key)) {
      *out = mid;
      return true;
    }
    if (KeyBefore(at, key)) low = mid;
    else high = mid;
  }
  for (; low < high; ++low) {
    if (!keys->At(span, low, &at)) return false;
    if (!KeyBefore(at, key)) break;
  }
  *out = low;
  return true;
}

// The chunk the key belongs in: the last one whose first cell is not after the key (chunk 0 when
// every chunk starts after it).
template <typename Keys>
bool PickChunk(Keys* keys, CellKey key, uint32_t* out) {
  uint32_t low = 0, high = keys->chunks();
  while (high - low > 1) {
    const uint32_t mid = low + (high - low) / 2;
    CellKey first{};
    if (!keys->At(keys->SpanAt(mid), 0, &first)) return false;
    if (KeyBefore(key, first)) high = mid;
    else low = mid;
  }
  *out = low;
  return true;
}

// Where a key of the row of the cell at start lies. The cells of a row lie in column order, one a
// column at most, so the key lies within its column distance of start, exactly that far in a row
// without gaps, as formulas reading the cells beside theirs find: the index [from, to) holds the
// answer and guess is the place in a row without gaps. False for a key of another row, or one whose
// distance reaches past the span.
struct RowRange {
  uint32_t from;
  uint32_t to;
  uint32_t guess;
};

bool AlongRow(const Span& span, uint32_t start, CellKey at, CellKey key, RowRange* range) {
  if (at.row != key.row || at.column == key.column) return false;
  if (key.column > at.column) {
    const uint32_t distance = key.column - at.column;
    if (distance > span.length - 1 - start) return false;
    *range = RowRange{start + 1, start + distance + 1, start + distance};
    return true;
  }
  const uint32_t distance = at.column - key.column;
  if (distance > start) return false;
  *range = RowRange{start - distance, start + 1, start - distance};
  return true;
}

// Searches outwards from index start of a span: along the row of the cell there, else in steps of 1,
// 2, 4 ... until the key is bracketed, then binary. kOutside when the key lies beyond the span's first
// or last cell.
template <typename Keys>
Near Gallop(Keys* keys, const Span& span, uint32_t start, CellKey key, uint32_t* out) {
  CellKey at{};
  if (!keys->At(span, start, &at)) return Near::kFailed;
  if (SameKey(at, key)) {
    *out = start;
    return Near::kFound;
  }
  RowRange row{};
  if (AlongRow(span, start, at, key, &row)) {
    if (!keys->At(span, row.guess, &at)) return Near::kFailed;
    if (SameKey(at, key)) {
      *out = row.guess;
      return Near::kFound;
    }
    return LowerBound(keys, span, row.from, row.to, key, out) ? Near::kFound : Near::kFailed;
  }
  uint32_t low = start, high = start;  // the answer lies in (low, high]
  if (KeyBefore(at, key)) {
    for (uint32_t step = 1;; step *= 2) {
      if (low == span.length - 1) return Near::kOutside;
      high = span.length - 1 - low <= step ? span.length - 1 : low + step;
      if (!keys->At(span, high, &at)) return Near::kFailed;
      if (!KeyBefore(at, key)) break;
      low = high;
    }
  } else {
    for (uint32_t step = 1;; step *= 2) {
      if (high == 0) return Near::kOutside;
      low = high <= step ? 0 : high - step;
      if (!keys->At(span, low, &at)) return Near::kFailed;
      if (KeyBefore(at, key)) break;
      high = low;
    }
  }
  return LowerBound(keys, span, low + 1, high + 1, key, out) ? Near::kFound : Near::kFailed;
}

// Where a search ended: the chunk, the index in it and whether the cell there is the key's.
struct Found {
  Span span;
  uint32_t index;
  bool same;
  uint32_t position() const { return span.first + index; }
};

// Finds the position from the finger when the key lies within the finger's chunk, else picks the
// chunk first and searches inside it. A key after the last cell (reading appends in file order)
// costs one comparison more than the chunk pick.
template <typename Keys>
bool FindPosition(Keys* keys, uint32_t finger, CellKey key, Found* out) {
  const uint32_t count = keys->count();
  if (finger >= count) finger = count - 1;
  Span span = keys->SpanAt(keys->chunk_of(finger));
  uint32_t index = 0;
  CellKey at{};
  Near near = keys->Beyond(span, key);
  if (near == Near::kFound) near = Gallop(keys, span, finger - span.first, key, &index);
  if (near == Near::kFailed) return false;
  if (near == Near::kOutside) {
    span = keys->SpanAt(keys->chunks() - 1);
    if (!keys->At(span, span.length - 1, &at)) return false;
    if (KeyBefore(at, key)) {
      *out = Found{span, span.length, false};
      return true;
    }
    uint32_t chunk = 0;
    if (!PickChunk(keys, key, &chunk)) return false;
    span = keys->SpanAt(chunk);
    if (!LowerBound(keys, span, 0, span.length, key, &index)) return false;
  }
  bool same = false;
  if (index < span.length) {
    if (!keys->At(span, index, &at)) return false;
    same = SameKey(at, key);
  }
  *out = Found{span, index, same};
  return true;
}

bool SetErrorFalse(BrmResult* error, BrmResult code) {
  if (error != nullptr) *error = code;
  return false;
}

// Searches any mode; false with the error set when a page could not be read.
bool Search(cel_cell_cache_t* cache, CellKey key, Found* found, BrmResult* error) {
  bool ok = false;
  if (cache->master == nullptr) {
    PlainKeys keys(cache);
    ok = FindPosition(&keys, cache->finger, key, found);
  } else if (cache->stretched) {
    StretchKeys keys(cache);
    ok = FindPosition(&keys, cache->finger, key, found);
    if (!ok) return SetErrorFalse(error, keys.error());
    cache->stretch_finger = found->span.chunk;
  } else {
    PagedKeys keys(cache);
    ok = FindPosition(&keys, cache->finger, key, found);
    if (!ok) return SetErrorFalse(error, keys.error());
  }
  cache->finger = found->position();
  return ok;
}

template <typename Keys>
bool KeyIn(Keys* keys, uint32_t position, CellKey* key) {
  const Span span = keys->SpanAt(keys->chunk_of(position));
  return keys->At(span, position - span.first, key);
}

// The key at a position of any mode; false with the error set when its page could not be read.
bool KeyAt(const cel_cell_cache_t* cache, uint32_t position, CellKey* key, BrmResult* error) {
  if (cache->master == nullptr) {
    PlainKeys keys(cache);
    return KeyIn(&keys, position, key);
  }
  if (cache->stretched) {
    StretchKeys keys(cache);
    return KeyIn(&keys, position, key) || SetErrorFalse(error, keys.error());
  }
  PagedKeys keys(cache);
  return KeyIn(&keys, position, key) || SetErrorFalse(error, keys.error());
}

// The position of the key or where it would go, searched from position; the search's code on failure.
BrmResult SearchFrom(cel_cell_cache_t* cache, uint32_t position, CellKey key, uint32_t* out) {
  BrmResult rc = NO_ERROR;
  Found at{};
  cache->finger = position;
  if (!Search(cache, key, &at, &rc)) return rc != NO_ERROR ? rc : generalErrUnknownError;
  *out = at.position();
  return NO_ERROR;
}

// Moves position to the first cell at or after key: up to kCellRectSteps cells one by one, then by a
// search from there.
constexpr uint32_t kCellRectSteps = 8;

BrmResult StepTo(cel_cell_cache_t* cache, CellKey key, uint32_t* position) {
  const uint32_t count = cel_cell_cache_count(cache);
  BrmResult rc = NO_ERROR;
  for (uint32_t step = 0; step < kCellRectSteps && *position < count; ++step) {
    CellKey at{};
    if (!KeyAt(cache, *position, &at, &rc)) return rc;
    if (!KeyBefore(at, key)) return NO_ERROR;
    ++*position;
  }
  return *position < count ? SearchFrom(cache, *position, key, position) : NO_ERROR;
}

BrmResult InitArray(const xls_pool* pool, cel_cell_cache_t* cache, uint32_t size, uint32_t step, uint32_t chunking) {
  std::memset(cache, 0, sizeof(*cache));
  cache->array.memory = const_cast<brm_mem*>(&pool->mem);
  cache->array.element_size = size;
  cache->array.step = step;
  cache->array.chunking = chunking;
  return NO_ERROR;
}

BrmResult SetError(BrmResult* error, BrmResult code) {
  if (error != nullptr) *error = code;
  return code;
}

// Stretches a stretched cache's array grows by.
constexpr uint32_t kStretchStep = 64;

// Stretches averaging fewer cells than this (cells of several sheets added in turn) are no cheaper
// than handles: past the first few, such a cache takes handles.
constexpr uint32_t kStretchFew = 16;
constexpr uint32_t kStretchCellsAtLeast = 16;

// Whether the last stretch goes on into the current page's next slot.
bool ExtendsLastStretch(const cel_cell_cache_t* cache) {
  const cel_cell_page_t* page = cache->master->current;
  const uint32_t n = cache->stretches.count;
  if (n == 0 || page == nullptr || page->out || page->count >= kCellPageSize) return false;
  const cel_cell_stretch_t& last = Stretches(cache)[n - 1];
  return last.page == page->number && last.slot + last.count == page->count;
}

// Whether the key comes after the last cell of a stretched cache that has one.
bool AfterLastStretch(const cel_cell_cache_t* cache, CellKey key) {
  const cel_cell_stretch_t& last = Stretches(cache)[cache->stretches.count - 1];
  return KeyBefore(CellKey{last.last_row, last.last_column}, key);
}

// Whether a cell inserted at the position can start a stretch: it comes after the last cell, and the
// stretches stay few for their cells.
bool StretchTakes(const cel_cell_cache_t* cache, uint32_t position, CellKey key) {
  const uint32_t n = cache->stretches.count;
  if (position != cache->stretch_cells) return false;
  if (n == 0) return true;
  if (!AfterLastStretch(cache, key)) return false;
  return n < kStretchFew || cache->stretch_cells / n >= kStretchCellsAtLeast;
}

// Puts a copy of the cell into the page's next slot, resident and not held.
void PlaceCell(cel_cell_cache_master_t* m, cel_cell_page_t* page, const xls_cell_t& cell, uint32_t* slot) {
  *slot = page->count++;
  xls_cell_t& placed = page->cells[*slot];
  placed = cell;
  placed.refs = 1;
  placed.flags = static_cast<uint8_t>((placed.flags | XLS_CELL_TRACKED) & ~XLS_CELL_SWAP_CURRENT);
  cel_page_order_warm(m, page);
}

// Places the cell in the page's next slot as the last cell of the cache's last stretch.
void PlaceLast(cel_cell_cache_t* cache, cel_cell_page_t* page, const xls_cell_t& cell) {
  uint32_t slot = 0;
  PlaceCell(cache->master, page, cell, &slot);
  cel_cell_stretch_t& last = Stretches(cache)[cache->stretches.count - 1];
  ++last.count;
  last.last_row = cell.row;
  last.last_column = cell.column;
  ++cache->stretch_cells;
}

// Appends the cell to the last stretch when it goes on with it, in the current page's next slot, as
// reading a file does cell after cell; false, with nothing done, otherwise. Nothing is allocated on
// the way, so the cell is copied straight into its slot.
bool AppendToLastStretch(cel_cell_cache_t* cache, uint32_t position, const xls_cell_t& cell) {
  if (position != cache->stretch_cells || !ExtendsLastStretch(cache)) return false;
  if (!AfterLastStretch(cache, CellKey{cell.row, cell.column})) return false;
  PlaceLast(cache, cache->master->current, cell);
  return true;
}

// The page new cells go to: the current one while it has room, else a new one.
BrmResult PageWithRoom(cel_cell_cache_master_t* m, cel_cell_page_t** out) {
  *out = m->current;
  if (*out != nullptr && !(*out)->out && (*out)->count < kCellPageSize) return NO_ERROR;
  return NewPage(m, out);
}

// Appends a cell to a stretched cache in a stretch of its own. The stretch is made before the page is
// picked, since making room may page cells out, the current page among them.
BrmResult InsertStretched(cel_cell_cache_t* cache, const xls_cell_t& copy) {
  const uint32_t n = cache->stretches.count;
  BrmResult rc = cel_cell_cache_array_insert(cache, &cache->stretches, n, nullptr);
  if (rc != NO_ERROR) return rc;
  cel_cell_page_t* page = nullptr;
  rc = PageWithRoom(cache->master, &page);
  if (rc != NO_ERROR) {
    xls_array_remove(&cache->stretches, n);
    return rc;
  }
  Stretches(cache)[n] = cel_cell_stretch_t{cache->stretch_cells, page->number, static_cast<uint16_t>(page->count),
                                           0, copy.row, copy.column, 0, 0};
  PlaceLast(cache, page, copy);
  return NO_ERROR;
}

// Inserts a cell into a paged cache with handles. The handle is made before the page is picked, for
// the same reason.
BrmResult InsertHandled(cel_cell_cache_t* cache, uint32_t position, const xls_cell_t& copy) {
  BrmResult rc = cel_cell_cache_array_insert(cache, &cache->array, position, nullptr);
  if (rc != NO_ERROR) return rc;
  cel_cell_page_t* page = nullptr;
  rc = PageWithRoom(cache->master, &page);
  if (rc != NO_ERROR) {
    xls_array_remove(&cache->array, position);
    return rc;
  }
  uint32_t slot = 0;
  PlaceCell(cache->master, page, copy, &slot);
  *Handle(cache, position) = HandleFor(page->number, slot, copy.row, copy.column);
  return NO_ERROR;
}

// The handle of a stretch's cell: with its key while its page is in memory, else without (searches
// learn it from the page when they first need it), so that no page is read back here.
cel_cell_handle_t StretchHandle(const cel_cell_cache_master_t* m, const cel_cell_stretch_t& s, uint32_t i) {
  const cel_cell_page_t* page = m->pages[s.page];
  const uint32_t slot = s.slot + i;
  if (!page->out) return HandleFor(s.page, slot, page->cells[slot].row, page->cells[slot].column);
  if (i == 0) return HandleFor(s.page, slot, s.first_row, s.first_column);
  if (i + 1 == s.count) return HandleFor(s.page, slot, s.last_row, s.last_column);
  return HandleFor(s.page, slot, 0, kHandleColumnUnknown);
}

// Gives a stretched cache a handle for every cell, for good; on failure it stays stretched.
BrmResult Unstretch(cel_cell_cache_t* cache) {
  if (!cache->stretched) return NO_ERROR;
  for (uint32_t i = 0; i < cache->stretches.count; ++i) {
    for (uint32_t j = 0; j < Stretches(cache)[i].count; ++j) {
      // Growing the handles may page cells out: each handle looks at its page afresh.
      const cel_cell_handle_t handle = StretchHandle(cache->master, Stretches(cache)[i], j);
      const BrmResult rc = cel_cell_cache_array_insert(cache, &cache->array, cache->array.count, &handle);
      if (rc != NO_ERROR) {
        xls_array_free(&cache->array);
        return rc;
      }
    }
  }
  xls_array_free(&cache->stretches);
  cache->stretched = 0;
  cache->stretch_cells = 0;
  cache->stretch_finger = 0;
  return NO_ERROR;
}


// The places of a paged cache's positions asked for in ascending order: a stretched cache steps from
// stretch to stretch instead of searching for each position.
class PlaceWalk {
 public:
  explicit PlaceWalk(const cel_cell_cache_t* cache) : cache_(cache) {}

  CellPlace At(uint32_t position) {
    if (!cache_->stretched) return PlaceOf(cache_, position, &stretch_);
    const cel_cell_stretch_t* s = Stretches(cache_);
    // Unsigned: a position before the stretch's first wraps past its count.
    if (position - s[stretch_].first >= s[stretch_].count) {
      const uint32_t next = stretch_ + 1;
      stretch_ = next < cache_->stretches.count && position - s[next].first < s[next].count
                     ? next
                     : StretchSearch(cache_, position);
    }
    const cel_cell_stretch_t& at = s[stretch_];
    return CellPlace{cache_->master->pages[at.page], at.slot + (position - at.first)};
  }

 private:
  const cel_cell_cache_t* cache_;
  uint32_t stretch_ = 0;
};

// Holds the cell for the visit only, as access and release around it would.
BrmResult VisitHeld(cel_cell_visit_t visit, void* argument, uint32_t position, xls_cell_t* cell) {
  TakeRef(cell);
  const BrmResult rc = visit(argument, position, cell);
  cel_cell_cache_release(cell);
  return rc;
}

BrmResult EachPlainCell(cel_cell_cache_t* cache, cel_cell_visit_t visit, void* argument) {
  const uint32_t count = cache->array.count;
  const uint32_t per_chunk = cache->array.chunking != 0 ? xls_array_per_chunk(&cache->array) : count;
  for (uint32_t first = 0; first < count; first += per_chunk) {
    auto* cells = static_cast<xls_cell_t*>(xls_array_slot(&cache->array, first));
    const uint32_t length = count - first < per_chunk ? count - first : per_chunk;
    for (uint32_t i = 0; i < length; ++i) {
      const BrmResult rc = VisitHeld(visit, argument, first + i, &cells[i]);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

// Brings a page in and warms it when the walk arrives at it or finds it sent out since: the page it
// stands on cannot leave while the visit holds one of its cells, but may between two arrivals.
BrmResult Arrive(cel_cell_cache_master_t* m, cel_cell_page_t* page) {
  const BrmResult rc = page->out ? PageIn(m, page) : NO_ERROR;
  if (rc == NO_ERROR) cel_page_order_warm(m, page);
  return rc;
}

BrmResult EachPagedCell(cel_cell_cache_t* cache, cel_cell_visit_t visit, void* argument) {
  PlaceWalk places(cache);
  const cel_cell_page_t* at = nullptr;
  for (uint32_t position = 0; position < cel_cell_cache_count(cache); ++position) {
    const CellPlace place = places.At(position);
    if (place.page != at || place.page->out) {
      const BrmResult rc = Arrive(cache->master, place.page);
      if (rc != NO_ERROR) return rc;
      at = place.page;
    }
    xls_cell_t* cell = &place.page->cells[place.slot];
    if (!cel_cell_link_sound(cache, cell)) return generalErrUnknownError;
    const BrmResult rc = VisitHeld(visit, argument, position, cell);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace

uint32_t cel_cell_cache_plain_chunking(uint64_t available) {
  return Clamp(available / 4000000u * 15u + (available % 4000000u) * 15u / 4000000u);
}

uint32_t cel_cell_cache_paged_chunking(uint64_t available) { return Clamp(available / 800000u); }

uint32_t cel_cell_cache_huge_chunking(uint32_t element_size, uint32_t step) {
  constexpr uint64_t kChunkBytes = uint64_t{8} << 20;  // four huge pages
  const uint64_t step_bytes = uint64_t{element_size} * step;
  const uint64_t steps = step_bytes == 0 ? 1 : kChunkBytes / step_bytes;
  return steps == 0 ? 1 : static_cast<uint32_t>(steps);
}

BrmResult cel_cell_cache_init(const xls_pool* pool, cel_cell_cache_t* cache) {
  if (pool == nullptr || cache == nullptr) return generalErrNULLPointer;
  // While memory is plentiful, a long sheet's cells lie on huge pages: filling fresh memory costs a
  // fault for every 4 KB otherwise, and the cells are most of what an open writes.
  const bool huge = xls_pool_memory_plentiful(pool);
  const uint32_t chunking = huge ? cel_cell_cache_huge_chunking(sizeof(xls_cell_t), kPlainCacheStep)
                                 : cel_cell_cache_plain_chunking(Available(pool));
  InitArray(pool, cache, sizeof(xls_cell_t), kPlainCacheStep, chunking);
  cache->array.huge_chunks = huge ? 1 : 0;
  return NO_ERROR;
}

BrmResult cel_cell_cache_init(const xls_pool* pool, cel_cell_cache_master_t* master, cel_cell_cache_t* cache) {
  if (pool == nullptr || master == nullptr || cache == nullptr) return generalErrNULLPointer;
  // While memory is plentiful, a long sheet's handles lie on huge pages, as its cells do.
  const bool huge = xls_pool_memory_plentiful(pool);
  const uint32_t chunking = huge ? cel_cell_cache_huge_chunking(sizeof(cel_cell_handle_t), kPagedCacheStep)
                                 : cel_cell_cache_paged_chunking(Available(pool));
  InitArray(pool, cache, sizeof(cel_cell_handle_t), kPagedCacheStep, chunking);
  cache->array.huge_chunks = huge ? 1 : 0;
  cache->master = master;
  cache->stretched = 1;
  cache->stretches.memory = cache->array.memory;
  cache->stretches.element_size = sizeof(cel_cell_stretch_t);
  cache->stretches.step = kStretchStep;
  return NO_ERROR;
}

xls_cell_t* cel_cell_cache_access_paged(cel_cell_cache_t* cache, uint32_t position, BrmResult* error) {
  if (cache == nullptr || cache->master == nullptr || position >= cel_cell_cache_count(cache)) return nullptr;
  const CellPlace place = PlaceOf(cache, position);
  // Every read of a paged cell comes here, and the page is nearly always in.
  const BrmResult rc = place.page->out ? PageIn(cache->master, place.page) : NO_ERROR;
  if (rc != NO_ERROR) {
    SetError(error, rc);
    return nullptr;
  }
  cel_page_order_warm(cache->master, place.page);
  xls_cell_t* cell = &place.page->cells[place.slot];
  // A page holds the cells of every sheet, so its cells' links are checked here, where the cache
  // whose side table they name is known, not when the page comes back from the swap file.
  if (!cel_cell_link_sound(cache, cell)) {
    SetError(error, generalErrUnknownError);
    return nullptr;
  }
  TakeRef(cell);
  return cell;
}

cel_cell_page_t* cel_cell_cache_page_at(const cel_cell_cache_t* cache, uint32_t position) {
  uint32_t stretch = 0;
  return PlaceOf(cache, position, &stretch).page;
}

uint32_t cel_cell_cache_find_pos(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error) {
  return cel_cell_cache_find_pos(cache, column, row, error, nullptr);
}

uint32_t cel_cell_cache_find_pos(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error,
                                 bool* found) {
  if (found != nullptr) *found = false;
  if (cel_cell_cache_count(cache) == 0) return 0;
  Found at{};
  if (!Search(cache, CellKey{row, column}, &at, error)) return 0;
  if (found != nullptr) *found = at.same;
  return at.position();
}

xls_cell_t* cel_cell_cache_find_cell(cel_cell_cache_t* cache, uint32_t column, uint32_t row, BrmResult* error) {
  if (cel_cell_cache_count(cache) == 0) return nullptr;
  Found at{};
  if (!Search(cache, CellKey{row, column}, &at, error) || !at.same) return nullptr;
  if (cache->master != nullptr) return cel_cell_cache_access_paged(cache, at.position(), error);
  xls_cell_t* cell = reinterpret_cast<xls_cell_t*>(at.span.data) + at.index;
  TakeRef(cell);
  return cell;
}

BrmResult cel_cell_cache_each_in_rect(cel_cell_cache_t* cache, uint32_t first_row, uint32_t first_column,
                                      uint32_t last_row, uint32_t last_column, cel_cell_rect_visit_t visit,
                                      void* argument) {
  if (cache == nullptr || visit == nullptr) return generalErrNULLPointer;
  if (first_row > last_row || first_column > last_column || cel_cell_cache_count(cache) == 0) return NO_ERROR;
  uint32_t position = 0;
  BrmResult rc = SearchFrom(cache, cache->finger, CellKey{first_row, first_column}, &position);
  while (rc == NO_ERROR && position < cel_cell_cache_count(cache)) {
    CellKey key{};
    if (!KeyAt(cache, position, &key, &rc)) return rc;
    if (key.row > last_row) break;
    if (key.column >= first_column && key.column <= last_column) {
      rc = visit(argument, position, key.row, key.column);
      ++position;
      continue;
    }
    // Left of the columns: on to this row's first column; right of them: on to the next row's. A few
    // cells are stepped over one by one, as a dense sheet's ranges need; past them a search is cheaper.
    if (key.column > last_column && key.row == last_row) break;
    const CellKey next{key.column > last_column ? key.row + 1 : key.row, first_column};
    rc = StepTo(cache, next, &position);
  }
  return rc;
}

BrmResult cel_cell_cache_each_cell(cel_cell_cache_t* cache, cel_cell_visit_t visit, void* argument) {
  if (cache == nullptr || visit == nullptr) return generalErrNULLPointer;
  return cache->master != nullptr ? EachPagedCell(cache, visit, argument) : EachPlainCell(cache, visit, argument);
}

void cel_cell_cache_init_it(cel_cell_cache_t* cache, cel_cell_cache_it_t* it) {
  it->cache = cache;
  it->position = -1;
}

xls_cell_t* cel_cell_cache_next_cell(cel_cell_cache_it_t* it, BrmResult* error) {
  int64_t next = it->position + 1;
  if (next >= cel_cell_cache_count(it->cache)) {
    it->position = cel_cell_cache_count(it->cache);
    return nullptr;
  }
  it->position = next;
  return cel_cell_cache_access(it->cache, static_cast<uint32_t>(next), error);
}

xls_cell_t* cel_cell_cache_prior_cell(cel_cell_cache_it_t* it) {
  int64_t count = cel_cell_cache_count(it->cache);
  int64_t prior = it->position < 0 ? count - 1 : it->position - 1;
  if (prior < 0 || prior >= count) {
    it->position = -1;
    return nullptr;
  }
  it->position = prior;
  return cel_cell_cache_access(it->cache, static_cast<uint32_t>(prior), nullptr);
}

BrmResult cel_cell_cache_array_insert(cel_cell_cache_t* cache, xls_array* array, uint32_t position, const void* item) {
  if (cache == nullptr || array == nullptr) return generalErrNULLPointer;
  BrmResult rc = xls_array_insert(array, position, item);
  while (rc == generalErrMemoryError && cache->master != nullptr && PageOutOne(cache->master)) {
    rc = xls_array_insert(array, position, item);
  }
  return rc;
}

BrmResult cel_cell_cache_insert(cel_cell_cache_t* cache, uint32_t position, const xls_cell_t* cell) {
  if (cache == nullptr || cell == nullptr) return generalErrNULLPointer;
  if (position > cel_cell_cache_count(cache)) return generalErrIndexOutOfRange;
  if (cache->stretched && AppendToLastStretch(cache, position, *cell)) return NO_ERROR;
  // Making room may page cells out, the cell given among them.
  xls_cell_t copy = *cell;
  copy.refs = 1;
  if (cache->master == nullptr) {
    return xls_array_insert(&cache->array, position, &copy);
  }
  if (cache->stretched) {
    if (StretchTakes(cache, position, CellKey{copy.row, copy.column})) return InsertStretched(cache, copy);
    const BrmResult rc = Unstretch(cache);
    if (rc != NO_ERROR) return rc;
  }
  return InsertHandled(cache, position, copy);
}

BrmResult cel_cell_cache_move(cel_cell_cache_t* cache, uint32_t position, uint32_t column, uint32_t row) {
  if (cache == nullptr) return generalErrNULLPointer;
  if (position >= cel_cell_cache_count(cache)) return generalErrIndexOutOfRange;
  BrmResult rc = Unstretch(cache);
  if (rc != NO_ERROR) return rc;
  xls_cell_t* cell = cel_cell_cache_access(cache, position, &rc);
  if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrIndexOutOfRange;
  cell->column = column;
  cell->row = row;
  xls_cell_touch(cell);
  if (cache->master != nullptr) {
    // Searches read the key from the handle.
    cel_cell_handle_t* handle = Handle(cache, position);
    *handle = HandleFor(handle->page, handle->slot, row, column);
  }
  cel_cell_cache_release(cell);
  return NO_ERROR;
}

BrmResult cel_cell_cache_remove(cel_cell_cache_t* cache, uint32_t position) {
  if (cache == nullptr) return generalErrNULLPointer;
  if (position >= cel_cell_cache_count(cache)) return generalErrIndexOutOfRange;
  if (cache->master == nullptr) {
    auto* cell = static_cast<xls_cell_t*>(xls_array_access(&cache->array, position));
    cel_cell_link_drop(cache, cell);
    xls_free_value(&cell->value);
    xls_array_remove(&cache->array, position);
    return NO_ERROR;
  }
  BrmResult rc = Unstretch(cache);
  if (rc != NO_ERROR) return rc;
  const cel_cell_handle_t* handle = Handle(cache, position);
  cel_cell_page_t* page = cache->master->pages[handle->page];
  rc = PageIn(cache->master, page);
  if (rc != NO_ERROR) return rc;
  xls_cell_t* cell = &page->cells[handle->slot];
  current_wb_scope current(MasterWorkbook(cache->master));
  cel_cell_link_drop(cache, cell);
  if (cell->refs != 0) xls_free_value(&cell->value);
  std::memset(cell, 0, sizeof(*cell));
  page->stale = 1;
  xls_array_remove(&cache->array, position);
  return NO_ERROR;
}

void cel_cell_cache_destroy(cel_cell_cache_t* cache) {
  if (cache == nullptr) return;
  if (cache->master == nullptr) {
    for (uint32_t i = 0; i < cache->array.count; ++i) {
      xls_free_value(&static_cast<xls_cell_t*>(xls_array_access(&cache->array, i))->value);
    }
  }
  xls_array_free(&cache->array);
  xls_array_free(&cache->far_links);
  xls_array_free(&cache->stretches);
  std::memset(cache, 0, sizeof(*cache));
}

BrmResult cel_swap_cells(cel_cell_cache_t*, uint32_t, void*, void*) { return NO_ERROR; }

BrmResult cel_cell_cache_master_init(const xls_pool* pool, swap_file_t* swap, cel_cell_cache_master_t** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  auto* m = static_cast<cel_cell_cache_master_t*>(xls_pool_alloc(pool, sizeof(cel_cell_cache_master_t)));
  if (m == nullptr) return generalErrMemoryError;
  std::memset(m, 0, sizeof(*m));
  m->pool = pool;
  m->swap = swap;
  *out = m;
  return NO_ERROR;
}

void cel_cell_cache_master_destroy(cel_cell_cache_master_t** master) {
  if (master == nullptr || *master == nullptr) return;
  cel_cell_cache_master_t* m = *master;
  current_wb_scope current(MasterWorkbook(m));
  cel_cell_page_t* p = m->head;
  while (p != nullptr) {
    cel_cell_page_t* next = p->next;
    if (p->cells != nullptr) {
      for (uint32_t i = 0; i < p->count; ++i) {
        if (p->cells[i].refs != 0) xls_free_value(&p->cells[i].value);
      }
      cel_cell_page_cells_free(m, p, false);
    }
    if (!p->built_in) xls_pool_free(m->pool, p);
    p = next;
  }
  cel_cell_runs_end(m);
  xls_pool_free(m->pool, m->pages);
  if (g_memory_event.master == m) g_memory_event = {};
  xls_pool_free(m->pool, m);
  *master = nullptr;
}

void* cel_cell_cache_master_malloc(cel_cell_cache_master_t* master, const brm_mem* mem, size_t size) {
  if (mem == nullptr || mem->alloc == nullptr) return nullptr;
  return WithPaging(master, [&] { return mem->alloc(mem->context, size); });
}

void* cel_cell_cache_master_realloc(cel_cell_cache_master_t* master, const brm_mem* mem, void* block, size_t size) {
  if (mem == nullptr || mem->realloc == nullptr) return nullptr;
  return WithPaging(master, [&] { return mem->realloc(mem->context, block, size); });
}

BrmResult cel_cell_cache_master_page_out_all(cel_cell_cache_master_t* master) {
  if (master == nullptr) return generalErrNULLPointer;
  for (cel_cell_page_t* p = master->head; p != nullptr; p = p->next) {
    if (p->out || p->cells == nullptr || PageHeld(p)) continue;
    BrmResult rc = PageOut(master, p);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

void memory_event_global_set(const memory_event_global_t* hook) { g_memory_event = hook ? *hook : memory_event_global_t{}; }

const memory_event_global_t* memory_event_global() { return g_memory_event.master ? &g_memory_event : nullptr; }
