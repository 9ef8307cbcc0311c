#include "cellarium-engine/util/XlsArray.h"

#include <cstring>

#include "cellarium-engine/os/OsMemory.h"

namespace {

uint32_t Step(const xls_array* a) { return a->step == 0 ? kXlsArrayDefaultStep : a->step; }

bool IsChunked(const xls_array* a) { return a->chunking != 0; }

// Elements per chunk.
uint64_t PerChunk(const xls_array* a) { return uint64_t{a->chunking} * Step(a); }

unsigned char** Chunks(const xls_array* a) { return static_cast<unsigned char**>(a->data); }

constexpr size_t kHugePage = size_t{2} << 20;

// With huge chunks, the table holds the chunks' starts and then the blocks they lie in: a chunk on a
// huge-page boundary starts inside its block.
size_t TableEntries(const xls_array* a) { return a->huge_chunks != 0 ? 2 * kXlsArrayMaxChunks : kXlsArrayMaxChunks; }

unsigned char** Blocks(const xls_array* a) { return Chunks(a) + kXlsArrayMaxChunks; }

bool OnHugePages(const xls_array* a, size_t bytes) { return a->huge_chunks != 0 && bytes >= kHugePage; }

void FreeChunk(xls_array* a, uint64_t c) {
  brm_mem* m = a->memory;
  unsigned char** chunks = Chunks(a);
  if (a->huge_chunks != 0 && Blocks(a)[c] != nullptr) {
    m->free(m->context, Blocks(a)[c]);
    Blocks(a)[c] = nullptr;
  } else if (chunks[c] != nullptr) {
    m->free(m->context, chunks[c]);
  }
  chunks[c] = nullptr;
}

// Moves chunk c, keeping its first `kept` bytes, to a new block where it starts on a huge-page
// boundary and its `bytes` are whole huge pages advised as such.
bool PlaceOnHugePages(xls_array* a, uint64_t c, size_t bytes, size_t kept) {
  if (bytes > SIZE_MAX - 2 * kHugePage) return false;
  const size_t pages_bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  brm_mem* m = a->memory;
  auto* block = static_cast<unsigned char*>(m->alloc(m->context, pages_bytes + kHugePage));
  if (block == nullptr) return false;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  auto* start = reinterpret_cast<unsigned char*>(first);
  cel_os_advise_huge_pages(start, pages_bytes);
  unsigned char** chunks = Chunks(a);
  if (kept != 0) memcpy(start, chunks[c], kept);
  FreeChunk(a, c);
  chunks[c] = start;
  Blocks(a)[c] = block;
  return true;
}

// Gives chunk c a block of `bytes`, keeping the `kept` bytes it held.
bool SizeChunk(xls_array* a, uint64_t c, size_t bytes, size_t kept) {
  if (OnHugePages(a, bytes)) return PlaceOnHugePages(a, c, bytes, kept);
  brm_mem* m = a->memory;
  unsigned char** chunks = Chunks(a);
  void* chunk = kept == 0 ? m->alloc(m->context, bytes) : m->realloc(m->context, chunks[c], bytes);
  if (chunk == nullptr) return false;
  chunks[c] = static_cast<unsigned char*>(chunk);
  return true;
}

unsigned char* Slot(const xls_array* a, uint32_t n) { return static_cast<unsigned char*>(xls_array_slot(a, n)); }

// Bytes of a block of elements; false when that does not fit a size_t.
bool BlockBytes(uint64_t elements, uint32_t element_size, size_t* bytes) {
  return !__builtin_mul_overflow(elements, uint64_t{element_size}, bytes);
}

bool CanCall(const brm_mem* m) {
  return m != nullptr && m->alloc != nullptr && m->free != nullptr && m->realloc != nullptr;
}

BrmResult GrowFlat(xls_array* a) {
  uint64_t elements = uint64_t{a->capacity} + Step(a);
  if (elements > UINT32_MAX) return generalErrUnknownError;
  size_t bytes = 0;
  if (!BlockBytes(elements, a->element_size, &bytes)) return generalErrUnknownError;
  void* block = a->memory->realloc(a->memory->context, a->data, bytes);
  if (block == nullptr) return generalErrMemoryError;
  a->data = block;
  a->capacity = static_cast<uint32_t>(elements);
  return NO_ERROR;
}

// Elements the block of chunk `chunk` holds when the chunk's share of the capacity is in_chunk. The
// first chunk doubles (in whole steps, up to the full chunk), so that a short list stays small and
// filling it copies it a few times rather than once per step. An array that needs a second chunk is
// a long one: its later chunks get their full size at once and are never copied. Capacity itself
// still grows by one step per growth.
uint64_t ChunkRoom(const xls_array* a, uint64_t chunk, uint64_t in_chunk) {
  const uint64_t step = Step(a);
  if (chunk > 0) return PerChunk(a);
  const uint64_t steps = (in_chunk + step - 1) / step;
  uint64_t room = 1;
  while (room < steps && room < a->chunking) room *= 2;
  return (room < a->chunking ? room : a->chunking) * step;
}

BrmResult GrowChunked(xls_array* a) {
  brm_mem* m = a->memory;
  const uint64_t per_chunk = PerChunk(a);
  const uint64_t step = Step(a);
  const uint64_t used_chunks = (a->capacity + per_chunk - 1) / per_chunk;
  const uint64_t in_last = a->capacity % per_chunk;
  if (in_last == 0 && used_chunks >= kXlsArrayMaxChunks) return generalErrUnknownError;
  if (uint64_t{a->capacity} + step > UINT32_MAX) return generalErrUnknownError;
  const uint64_t slot = in_last == 0 ? used_chunks : used_chunks - 1;
  const bool room_left = in_last != 0 && in_last + step <= ChunkRoom(a, slot, in_last);
  size_t bytes = 0;
  if (!room_left && !BlockBytes(ChunkRoom(a, slot, in_last + step), a->element_size, &bytes)) {
    return generalErrUnknownError;
  }
  bool new_table = a->data == nullptr;
  if (new_table) {
    size_t table_size = TableEntries(a) * sizeof(unsigned char*);
    void* table = m->alloc(m->context, table_size);
    if (table == nullptr) return generalErrMemoryError;
    memset(table, 0, table_size);
    a->data = table;
  }
  if (!room_left && !SizeChunk(a, slot, bytes, static_cast<size_t>(in_last) * a->element_size)) {
    if (new_table) {
      m->free(m->context, a->data);
      a->data = nullptr;
    }
    return generalErrMemoryError;
  }
  a->capacity = static_cast<uint32_t>(a->capacity + step);
  return NO_ERROR;
}

// Moves elements [position, count) up by one slot, count included as destination.
void ShiftUp(xls_array* a, uint32_t position) {
  const size_t size = a->element_size;
  if (!IsChunked(a)) {
    unsigned char* base = static_cast<unsigned char*>(a->data);
    memmove(base + (size_t{position} + 1) * size, base + size_t{position} * size,
            size_t{a->count - position} * size);
    return;
  }
  const uint64_t per_chunk = PerChunk(a);
  const uint64_t first = position / per_chunk;
  const uint64_t last = a->count / per_chunk;
  unsigned char** chunks = Chunks(a);
  for (uint64_t c = last + 1; c-- > first;) {
    size_t low = c == first ? static_cast<size_t>(position % per_chunk) : 0;
    size_t high = c == last ? static_cast<size_t>(a->count % per_chunk)
                            : static_cast<size_t>(per_chunk - 1);
    memmove(chunks[c] + (low + 1) * size, chunks[c] + low * size, (high - low) * size);
    if (c > first) memcpy(chunks[c], chunks[c - 1] + (per_chunk - 1) * size, size);
  }
}

// Moves elements (n, count) down by one slot over element n.
void ShiftDown(xls_array* a, uint32_t n) {
  const size_t size = a->element_size;
  const uint32_t last_index = a->count - 1;
  if (!IsChunked(a)) {
    unsigned char* base = static_cast<unsigned char*>(a->data);
    memmove(base + size_t{n} * size, base + (size_t{n} + 1) * size, size_t{last_index - n} * size);
    return;
  }
  const uint64_t per_chunk = PerChunk(a);
  const uint64_t first = n / per_chunk;
  const uint64_t last = last_index / per_chunk;
  unsigned char** chunks = Chunks(a);
  for (uint64_t c = first; c <= last; ++c) {
    size_t low = c == first ? static_cast<size_t>(n % per_chunk) : 0;
    size_t high = c == last ? static_cast<size_t>(last_index % per_chunk)
                            : static_cast<size_t>(per_chunk - 1);
    memmove(chunks[c] + low * size, chunks[c] + (low + 1) * size, (high - low) * size);
    if (c < last) memcpy(chunks[c] + high * size, chunks[c + 1], size);
  }
}

}  // namespace

BrmResult xls_array_insert(xls_array* array, uint32_t position, const void* element) {
  if (array == nullptr || !CanCall(array->memory)) return generalErrNULLPointer;
  if (array->element_size == 0 || position > array->count) return generalErrUnknownError;
  if (array->count == UINT32_MAX) return generalErrUnknownError;
  if (array->count >= array->capacity) {
    BrmResult rc = IsChunked(array) ? GrowChunked(array) : GrowFlat(array);
    if (rc != NO_ERROR) return rc;
  }
  if (position < array->count) ShiftUp(array, position);  // appending moves nothing
  unsigned char* slot = Slot(array, position);
  if (element != nullptr) {
    memcpy(slot, element, array->element_size);
  } else {
    memset(slot, 0, array->element_size);
  }
  ++array->count;
  return NO_ERROR;
}

void xls_array_remove(xls_array* array, uint32_t n) {
  if (array == nullptr || n >= array->count) return;
  ShiftDown(array, n);
  --array->count;
}

void xls_array_free(xls_array* array) {
  if (array == nullptr || array->data == nullptr || !CanCall(array->memory)) return;
  brm_mem* m = array->memory;
  if (IsChunked(array)) {
    for (uint32_t c = 0; c < kXlsArrayMaxChunks; ++c) FreeChunk(array, c);
  }
  m->free(m->context, array->data);
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
}

BrmResult xls_array_hint_size(xls_array* array, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    BrmResult rc = xls_array_insert(array, i, nullptr);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}
