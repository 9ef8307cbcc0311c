// The shared-string table of a save: the old table's strings first, at their old indexes (cells of
// sheets written from the old part keep pointing at them), then every new text in the order the
// cells are met. Lookup goes through a list sorted by hash; the texts decide between equal hashes.
#include "cellarium-engine/xlsx/XlxStringTable.h"

#include <cstdlib>

#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFF;

cel_xlx_string_entry_t* Entry(cel_xlx_writer_t* w, uint32_t n) {
  return static_cast<cel_xlx_string_entry_t*>(xls_array_slot(&w->strings, n));
}

uint32_t ByHash(cel_xlx_writer_t* w, uint32_t n) { return *static_cast<uint32_t*>(xls_array_slot(&w->by_hash, n)); }

uint32_t Hash(const uint16_t* text) { return ucs2_hash(text, text == nullptr ? 0 : ucs2_len(text)); }

bool SameText(const uint16_t* a, const uint16_t* b) {
  static const uint16_t kEmpty[] = {0};
  return ucs2_cmp(a != nullptr ? a : kEmpty, b != nullptr ? b : kEmpty) == 0;
}

// The first position of the hash list whose hash is not below hash.
uint32_t LowerBound(cel_xlx_writer_t* w, uint32_t hash) {
  uint32_t low = 0;
  uint32_t high = w->by_hash.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (Entry(w, ByHash(w, middle))->hash < hash) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

cel_xlx_string_entry_t* Find(cel_xlx_writer_t* w, uint32_t hash, const uint16_t* text, uint32_t* insert_at) {
  uint32_t at = LowerBound(w, hash);
  *insert_at = at;
  for (; at < w->by_hash.count; ++at) {
    cel_xlx_string_entry_t* entry = Entry(w, ByHash(w, at));
    if (entry->hash != hash) break;
    if (SameText(entry->text, text)) return entry;
  }
  *insert_at = at;
  return nullptr;
}

BrmResult Append(cel_xlx_writer_t* w, const cel_xlx_string_entry_t& entry, uint32_t insert_at) {
  const uint32_t position = w->strings.count;
  BrmResult rc = xls_array_insert(&w->strings, position, &entry);
  if (rc == NO_ERROR) rc = xls_array_insert(&w->by_hash, insert_at, &position);
  if (rc != NO_ERROR && w->strings.count > position) xls_array_remove(&w->strings, position);
  return rc;
}

// A text cell's entry: an old string keeps its index (the first of equal old texts), a new text
// gets the next index.
BrmResult AddCellText(cel_xlx_writer_t* w, const uint16_t* text) {
  const uint32_t hash = Hash(text);
  uint32_t insert_at = 0;
  cel_xlx_string_entry_t* entry = Find(w, hash, text, &insert_at);
  if (entry != nullptr) {
    ++entry->uses;
    return NO_ERROR;
  }
  return Append(w, cel_xlx_string_entry_t{hash, 1, kNoIndex, w->strings.count, text}, insert_at);
}

bool IsTextCell(const xls_cell_t* cell) {
  return cell->value.kind == XLS_KIND_CONSTANT && cell->value.constant.type == XLS_VALUE_TEXT;
}

BrmResult AddSheet(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet) {
  cel_cell_cache_t* cells = &sheet->cells;
  const uint32_t count = cel_cell_cache_count(cells);
  for (uint32_t k = 0; k < count; ++k) {
    BrmResult rc = NO_ERROR;
    xls_cell_t* cell = cel_cell_cache_access(cells, k, &rc);
    if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    if (IsTextCell(cell)) rc = AddCellText(w, cell->value.constant.text);
    cel_cell_cache_release(cell);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// An old string stays at its index, even one equal to an earlier string.
BrmResult AddOldText(cel_xlx_writer_t* w, const uint16_t* text, uint32_t index) {
  const uint32_t hash = Hash(text);
  const uint32_t insert_at = hash == UINT32_MAX ? w->by_hash.count : LowerBound(w, hash + 1u);
  return Append(w, cel_xlx_string_entry_t{hash, 0, index, index, text}, insert_at);
}

void InitArray(cel_xlx_writer_t* w, xls_array* array, uint32_t element_size) {
  *array = xls_array{};
  array->memory = &w->pool.mem;
  array->element_size = element_size;
  array->step = 1000;
  array->chunking = 16;
}

}  // namespace

BrmResult cel_xlx_build_string_table(cel_xlx_writer_t* w, xls_file* wb, const xls_array* saved) {
  if (w == nullptr || wb == nullptr) return generalErrNULLPointer;
  InitArray(w, &w->strings, sizeof(cel_xlx_string_entry_t));
  InitArray(w, &w->by_hash, sizeof(uint32_t));
  const uint32_t model_count = cel_sst_count(wb);
  for (uint32_t k = 0; k < model_count; ++k) {
    const uint16_t* text = nullptr;
    BrmResult rc = cel_sst_string_at(wb, k, &text);
    if (rc == NO_ERROR) rc = AddOldText(w, text, k);
    if (rc != NO_ERROR) return rc;
  }
  // What earlier saves appended keeps its index too: a sheet written then and carried over since
  // points at it, and a new text met first must not take its place.
  for (uint32_t k = 0; saved != nullptr && k < saved->count; ++k) {
    const uint16_t* text = *static_cast<uint16_t* const*>(xls_array_slot(const_cast<xls_array*>(saved), k));
    const BrmResult rc = AddOldText(w, text, model_count + k);
    if (rc != NO_ERROR) return rc;
  }
  const uint32_t sheets = cel_wb_sheet_count(wb);
  for (uint32_t s = 0; s < sheets; ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    if (sheet == nullptr || sheet->type != 0) continue;
    const BrmResult rc = AddSheet(w, sheet);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult cel_xlx_keep_appended_strings(cel_xlx_writer_t* w, xls_file* wb, xls_array* saved) {
  if (w == nullptr || wb == nullptr || saved == nullptr) return generalErrNULLPointer;
  static const uint16_t kEmpty[] = {0};
  xls_array copies{};
  copies.memory = saved->memory;
  copies.element_size = sizeof(uint16_t*);
  for (uint32_t k = cel_sst_count(wb); k < w->strings.count; ++k) {
    const uint16_t* text = Entry(w, k)->text;
    uint16_t* copy = ucs2_dup(text != nullptr ? text : kEmpty);
    BrmResult rc = copy != nullptr ? xls_array_insert(&copies, copies.count, &copy) : generalErrMemoryError;
    if (rc != NO_ERROR) {
      std::free(copy);
      cel_xlx_free_saved_strings(&copies);
      return rc;
    }
  }
  cel_xlx_free_saved_strings(saved);
  *saved = copies;
  return NO_ERROR;
}

const cel_xlx_string_entry_t* cel_xlx_string_of_text(cel_xlx_writer_t* w, const uint16_t* text) {
  if (w == nullptr) return nullptr;
  uint32_t insert_at = 0;
  return Find(w, Hash(text), text, &insert_at);
}

uint32_t cel_xlx_string_total_uses(cel_xlx_writer_t* w) {
  uint32_t total = 0;
  for (uint32_t k = 0; k < w->strings.count; ++k) total += Entry(w, k)->uses;
  return total;
}

void cel_xlx_release_string_table(cel_xlx_writer_t* w) {
  if (w == nullptr) return;
  xls_array_free(&w->strings);
  xls_array_free(&w->by_hash);
}
