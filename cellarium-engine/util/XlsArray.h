// The workbook's growable array of fixed-size elements. Memory comes from the workbook's callbacks.
// A chunked array keeps its elements in up to 256 chunks, so long lists grow without moving what
// is stored. Elements are copied in and out by value.
//
// There is no constructor: the owner fills memory, element_size, step and chunking and zeroes the
// rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"
#include "platform/core/ResultCodes.h"

struct xls_array {
  brm_mem* memory;
  uint32_t element_size;
  uint32_t capacity;  // elements allocated
  uint32_t count;     // elements in use
  uint32_t step;      // elements added per growth; 0 means 50
  uint32_t chunking;  // 0: one flat block; else each chunk holds chunking * step elements
  // Nonzero (chunked arrays only, set before the first insert): a chunk block of a huge page or more
  // starts on a huge-page boundary, so that a long list takes a few large page faults, not thousands.
  uint32_t huge_chunks;
  void* data;         // the flat block, or the table of chunk pointers
};

constexpr uint32_t kXlsArrayDefaultStep = 50;
constexpr uint32_t kXlsArrayMaxChunks = 256;

// Inserts a copy of element at position (0 to count) and moves later elements up. A null element
// leaves the new slot zeroed. generalErrMemoryError when memory runs out, generalErrUnknownError
// for a position beyond count or a 257th chunk; the array is unchanged on failure.
BrmResult xls_array_insert(xls_array* array, uint32_t position, const void* element);
// Removes element n and moves later elements down; n not below count does nothing.
void xls_array_remove(xls_array* array, uint32_t n);
// Returns the storage to the memory callbacks and leaves the array empty.
void xls_array_free(xls_array* array);
// Inserts n zeroed elements at positions 0 to n - 1; stops at the first failure.
BrmResult xls_array_hint_size(xls_array* array, uint32_t n);

// Elements per chunk of a chunked array (0 for a flat one), saturated to 32 bits: positions are
// 32-bit, so a larger chunk behaves as one that never ends, and the division stays 32-bit.
inline uint32_t xls_array_per_chunk(const xls_array* array) {
  const uint64_t step = array->step == 0 ? kXlsArrayDefaultStep : array->step;
  const uint64_t per_chunk = uint64_t{array->chunking} * step;
  return per_chunk > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(per_chunk);
}

// Address of element n without the bounds check; n must be below count.
inline void* xls_array_slot(const xls_array* array, uint32_t n) {
  const size_t size = array->element_size;
  if (array->chunking == 0) {
    return static_cast<unsigned char*>(array->data) + size_t{n} * size;
  }
  const uint32_t per_chunk = xls_array_per_chunk(array);
  return static_cast<unsigned char**>(array->data)[n / per_chunk] + size_t{n % per_chunk} * size;
}

// Address of element n, or null when n is not below count. Valid until the next insert or remove.
inline void* xls_array_access(const xls_array* array, uint32_t n) {
  if (array == nullptr || n >= array->count) return nullptr;
  return xls_array_slot(array, n);
}
