/*
 * Keeps equal-sized elements in one realloc block. Push and insert share one path: arguments are
 * checked, MakeRoom guarantees a free slot, later elements move up and the new one is copied in.
 * Growth may move the block, so its address is written back through data; the caller frees it.
 */
#include "cellarium-engine/util/XlsArrayInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char* At(void* data, uint32_t element_size, uint32_t n) {
  return static_cast<unsigned char*>(data) + size_t{n} * element_size;
}

BrmResult MakeRoom(xls_array_info* info, void** data) {
  if (info->count < info->capacity) return NO_ERROR;
  // Growing by half again, in whole steps, keeps long lists (a workbook's sheet references, say)
  // from being copied once per step.
  const uint64_t half = uint64_t{info->capacity} / 2 / kXlsArrayInfoStep * kXlsArrayInfoStep;
  // Capacity runs 0, 10, 20, 30, 40, 60, 90: half the capacity first amounts to two steps at 40.
  uint64_t elements = uint64_t{info->capacity} + std::max<uint64_t>(kXlsArrayInfoStep, half);
  // Near the 32-bit limit a single step is tried before giving up.
  if (elements > UINT32_MAX) elements = uint64_t{info->capacity} + kXlsArrayInfoStep;
  size_t bytes = 0;
  if (elements > UINT32_MAX ||
      __builtin_mul_overflow(elements, uint64_t{info->element_size}, &bytes)) {
    return generalErrMemoryError;
  }
  // The result goes to a local first, so a failure leaves the old block and capacity valid.
  void* block = realloc(*data, bytes);
  if (block == nullptr) return generalErrMemoryError;
  *data = block;
  info->capacity = static_cast<uint32_t>(elements);
  return NO_ERROR;
}

}  // namespace

BrmResult xls_array_insert(xls_array_info* info, void** data, uint32_t position,
                           const void* element) {
  if (info == nullptr || data == nullptr) return generalErrNULLPointer;
  if (info->element_size == 0 || position > info->count) return generalErrUnknownError;
  BrmResult rc = MakeRoom(info, data);
  if (rc != NO_ERROR) return rc;
  const uint32_t size = info->element_size;
  memmove(At(*data, size, position + 1), At(*data, size, position),
          size_t{info->count - position} * size);
  if (element != nullptr) {
    memcpy(At(*data, size, position), element, size);
  } else {
    memset(At(*data, size, position), 0, size);
  }
  ++info->count;
  return NO_ERROR;
}

BrmResult xls_array_push(xls_array_info* info, void** data, const void* element) {
  if (info == nullptr) return generalErrNULLPointer;
  return xls_array_insert(info, data, info->count, element);
}

BrmResult xls_array_pop(xls_array_info* info, const void* data, void* out) {
  if (info == nullptr) return generalErrNULLPointer;
  if (info->count == 0 || data == nullptr) return generalErrUnknownError;
  // Lowered first, count is the index of the last element; the block itself is kept for later
  // pushes.
  --info->count;
  if (out != nullptr) {
    memcpy(out, static_cast<const unsigned char*>(data) + size_t{info->count} * info->element_size,
           info->element_size);
  }
  return NO_ERROR;
}
