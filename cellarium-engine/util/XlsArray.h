// The workbook's growable array of fixed-size elements. Memory comes from the workbook's callbacks.
// A chunked array keeps its elements in up to 256 chunks, so long lists grow without moving what
// is stored. Elements are copied in and out by value.
//
// There is no constructor: the owner fills memory, element_size, step and chunking and zeroes the
// rest.
#pragma once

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
  void* data;         // the flat block, or the table of chunk pointers
};

constexpr uint32_t kXlsArrayDefaultStep = 50;
constexpr uint32_t kXlsArrayMaxChunks = 256;

// Inserts a copy of element at position (0 to count) and moves later elements up. A null element
// leaves the new slot zeroed. generalErrMemoryError when memory runs out, generalErrUnknownError
// for a position beyond count or a 257th chunk; the array is unchanged on failure.
BrmResult xls_array_insert(xls_array* array, uint32_t position, const void* element);
// Address of element n, or null when n is not below count. Valid until the next insert or remove.
void* xls_array_access(const xls_array* array, uint32_t n);
// Removes element n and moves later elements down; n not below count does nothing.
void xls_array_remove(xls_array* array, uint32_t n);
// Returns the storage to the memory callbacks and leaves the array empty.
void xls_array_free(xls_array* array);
// Inserts n zeroed elements at positions 0 to n - 1; stops at the first failure.
BrmResult xls_array_hint_size(xls_array* array, uint32_t n);
