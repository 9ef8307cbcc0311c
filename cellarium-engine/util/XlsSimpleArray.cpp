#include "cellarium-engine/util/XlsSimpleArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Once the C library has raised its thresholds (after a large block was given back), blocks of this
// size come from its heap, where a freed one stays resident: a long list built for one pass, such as
// the dependency build's, would keep its memory for the workbook's whole life.
constexpr size_t kGiveBackBytes = size_t{1} << 20;

unsigned char* At(const xls_simple_array* a, uint32_t n) {
  return static_cast<unsigned char*>(a->data) + size_t{n} * a->element_size;
}

// Grows by the array's step, or by as many steps as make half its capacity once it is larger: a list
// built one element at a time (the merged ranges of a sheet, on every draw) is then copied a few times
// instead of once per step.
BrmResult Grow(xls_simple_array* a) {
  if (a->step == 0) return generalErrUnknownError;
  const uint64_t steps = std::max<uint64_t>(1, uint64_t{a->capacity} / 2 / a->step);
  uint64_t elements = uint64_t{a->capacity} + steps * a->step;
  size_t bytes = 0;
  if (elements > UINT32_MAX || __builtin_mul_overflow(elements, uint64_t{a->element_size}, &bytes)) {
    return generalErrUnknownError;
  }
  void* block = realloc(a->data, bytes);
  if (block == nullptr) return generalErrMemoryError;
  a->data = block;
  a->capacity = static_cast<uint32_t>(elements);
  return NO_ERROR;
}

}  // namespace

BrmResult xls_simple_array_insert(xls_simple_array* array, uint32_t position, const void* element) {
  if (array == nullptr) return generalErrNULLPointer;
  if (array->element_size == 0 || position > array->count) return generalErrUnknownError;
  if (array->count >= array->capacity) {
    BrmResult rc = Grow(array);
    if (rc != NO_ERROR) return rc;
  }
  const size_t size = array->element_size;
  memmove(At(array, position + 1), At(array, position), size_t{array->count - position} * size);
  if (element != nullptr) {
    memcpy(At(array, position), element, size);
  } else {
    memset(At(array, position), 0, size);
  }
  ++array->count;
  return NO_ERROR;
}

void xls_simple_array_free(xls_simple_array* array) {
  if (array == nullptr) return;
  const size_t bytes = size_t{array->capacity} * array->element_size;
  if (array->data != nullptr && bytes >= kGiveBackBytes) cel_os_release_pages(array->data, bytes);
  free(array->data);
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
}

uint32_t xls_ordered_array_pos(const xls_simple_array* array, const void* key,
                               xls_compare_fn compare, int* found) {
  if (found != nullptr) *found = 0;
  if (array == nullptr || compare == nullptr || array->count == 0) return 0;
  uint32_t low = 0;
  uint32_t high = array->count;
  while (high - low > 2) {
    uint32_t mid = low + (high - low) / 2;
    int order = compare(At(array, mid), key);
    if (order == 0) {
      if (found != nullptr) *found = 1;
      return mid;
    }
    if (order < 0) {
      low = mid;
    } else {
      high = mid;
    }
  }
  for (uint32_t i = low; i < high; ++i) {
    int order = compare(At(array, i), key);
    if (order >= 0) {
      if (found != nullptr) *found = order == 0 ? 1 : 0;
      return i;
    }
  }
  return high;
}

int xls_ucs2_key_compare(const void* element, const void* key) {
  const uint16_t* text = nullptr;
  memcpy(&text, element, sizeof text);
  return ucs2_cmp(text, static_cast<const uint16_t*>(key));
}

int xls_u16_in_table(const uint16_t* table, uint16_t value, uint32_t from, uint32_t to) {
  if (table == nullptr) return 0;
  for (uint64_t i = from; i <= to; ++i) {
    if (table[i] == value) return 1;
  }
  return 0;
}
