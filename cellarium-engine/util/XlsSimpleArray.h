// A growable array in one C-heap block, grown by the owner's step, with an ordered insert by
// binary search; and the small lookups the sheet layer does over such lists and tables.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct xls_simple_array {
  uint32_t element_size;
  uint32_t capacity;
  uint32_t count;
  uint32_t step;  // elements added when a full array grows; 0 means it cannot grow
  void* data;
};

// Inserts a copy of element at position (0 to count); a null element leaves the slot zeroed.
// generalErrMemoryError when memory runs out; generalErrUnknownError for a position beyond count
// or a full array whose step is 0.
BrmResult xls_simple_array_insert(xls_simple_array* array, uint32_t position, const void* element);
// Frees the block and leaves the array empty.
void xls_simple_array_free(xls_simple_array* array);

// compare(element, key): negative, 0 or positive as the element sorts before, equal to or after key.
typedef int (*xls_compare_fn)(const void* element, const void* key);

// Binary search of an ascending array: the position of an equal element (found set to 1), or
// where key would be inserted (found 0). found may be null.
uint32_t xls_ordered_array_pos(const xls_simple_array* array, const void* key,
                               xls_compare_fn compare, int* found);

// Compares the UCS-2 text that the element's first field points to with the UCS-2 text key.
int xls_ucs2_key_compare(const void* element, const void* key);

// 1 when value occurs in table[from..to], both included; otherwise 0.
int xls_u16_in_table(const uint16_t* table, uint16_t value, uint32_t from, uint32_t to);
