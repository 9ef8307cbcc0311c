// A plain block of fixed-size elements grown by ten at a time with realloc; the formula reader
// and parser use it as a stack. The operations take the address of the data pointer separately;
// callers usually pass &info->data.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct xls_array_info {
  uint32_t element_size;
  uint32_t capacity;
  uint32_t count;
  void* data;
};

constexpr uint32_t kXlsArrayInfoStep = 10;

// Appends a copy of element (a zeroed slot when element is null).
BrmResult xls_array_push(xls_array_info* info, void** data, const void* element);
// Inserts at position (0 to count), moving later elements up; generalErrUnknownError beyond count.
// Shares its name with the workbook array's insert.
BrmResult xls_array_insert(xls_array_info* info, void** data, uint32_t position,
                           const void* element);
// Copies the last element to out (when out is not null) and drops it; generalErrUnknownError
// when the block is empty.
BrmResult xls_array_pop(xls_array_info* info, const void* data, void* out);
