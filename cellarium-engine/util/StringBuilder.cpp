/*
 * Appends to a realloc buffer whose capacity stays above the length, leaving a spare byte for a
 * terminator. Text passed in must not lie in the builder's own buffer, since growing can move it.
 */
#include "cellarium-engine/util/StringBuilder.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kStep = 1024;

}  // namespace

BrmResult sb_reserve_min(string_builder_t* b, uint32_t n) {
  if (b == nullptr) return generalErrNULLPointer;
  // Strictly below: with 1024 bytes, 1022 + 1 fits and leaves the last byte for the terminator,
  // while 1023 + 1 grows.
  if (uint64_t{b->length} + n < b->capacity) return NO_ERROR;
  // One byte more than asked: the terminator sb_add writes after the text needs it too.
  uint64_t grown = uint64_t{b->capacity} + (n >= kStep ? uint64_t{n} + 1 : kStep);
  if (grown > UINT32_MAX || grown <= uint64_t{b->length} + n) return generalErrMemoryError;
  // Held aside so that a failure leaves the old buffer and text in place.
  void* data = realloc(b->data, static_cast<size_t>(grown));
  if (data == nullptr) return generalErrMemoryError;
  b->data = static_cast<char*>(data);
  b->capacity = static_cast<uint32_t>(grown);
  return NO_ERROR;
}

BrmResult sb_add(string_builder_t* b, const char* s, uint32_t n) {
  BrmResult rc = sb_reserve_min(b, n);
  if (rc != NO_ERROR) return rc;
  // An empty append may pass null and still writes the terminator, which ends a text built byte by
  // byte.
  if (n != 0) memcpy(b->data + b->length, s, n);
  b->length += n;
  b->data[b->length] = 0;
  return NO_ERROR;
}

BrmResult sb_add(string_builder_t* b, const char* s) {
  size_t len = s == nullptr ? 0 : strlen(s);
  if (len >= UINT32_MAX) return generalErrMemoryError;
  return sb_add(b, s, static_cast<uint32_t>(len));
}

BrmResult sb_add(string_builder_t* b, char ch) {
  if (b == nullptr) return generalErrNULLPointer;
  if (uint64_t{b->length} + 1 >= b->capacity) {
    BrmResult rc = sb_reserve_min(b, 1);
    if (rc != NO_ERROR) return rc;
  }
  b->data[b->length++] = ch;
  return NO_ERROR;
}

void sb_free(string_builder_t* b) {
  if (b == nullptr) return;
  free(b->data);
  b->data = nullptr;
  b->capacity = 0;
  b->length = 0;
}
