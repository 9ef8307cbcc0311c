/*
 * Keeps short texts in the record and long ones in a malloc buffer whose pointer is stored in the
 * same bytes. No flag tells the two apart: kind and length alone decide it, so neither may be
 * changed after creation. Creating a string overwrites the record without releasing what it held,
 * so free an earlier one first.
 */
#include "cellarium-engine/util/StackStr.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"

namespace {

constexpr uint32_t kInlineBytes = 256;
constexpr uint32_t kInlineUnits = 128;

bool OnHeap(const brm_stack_str_t* s) {
  // The limits leave room for the terminator: 255 bytes or 127 units plus a zero fill the 256
  // bytes exactly.
  return s->kind == 1 ? s->length >= kInlineBytes : s->length >= kInlineUnits;
}

void* HeapBuffer(const brm_stack_str_t* s) {
  void* buffer = nullptr;
  memcpy(&buffer, s->storage, sizeof buffer);
  return buffer;
}

void* Text(const brm_stack_str_t* s) {
  return OnHeap(s) ? HeapBuffer(s) : const_cast<unsigned char*>(s->storage);
}

}  // namespace

void brm_stack_init(brm_stack_str_t* s) {
  s->kind = 1;
  s->length = 0;
  s->storage[0] = 0;
}

BrmResult brm_stack_create(brm_stack_str_t* s, uint32_t len, int eight_bit) {
  if (s == nullptr) return generalErrNULLPointer;
  brm_stack_init(s);
  uint8_t kind = eight_bit != 0 ? 1 : 0;
  size_t unit_size = kind == 1 ? 1 : sizeof(uint16_t);
  if (kind == 1 ? len >= kInlineBytes : len >= kInlineUnits) {
    void* buffer = malloc((size_t{len} + 1) * unit_size);
    if (buffer == nullptr) return generalErrMemoryError;
    memcpy(s->storage, &buffer, sizeof buffer);
  }
  // Set only once the buffer exists; after a failed allocation the record is still the empty
  // string made above, which can be freed.
  s->kind = kind;
  s->length = len;
  memset(Text(s), 0, unit_size);
  return NO_ERROR;
}

BrmResult brm_stack_create_from_utf8(brm_stack_str_t* s, const char* text, int eight_bit) {
  if (s == nullptr) return generalErrNULLPointer;
  // Bytes also suffice as a count of units, since a UTF-8 sequence never needs more UCS-2 units
  // than it has bytes.
  size_t len = text == nullptr ? 0 : strlen(text);
  if (len > UINT32_MAX - 1) return generalErrMemoryError;
  BrmResult rc = brm_stack_create(s, static_cast<uint32_t>(len), eight_bit);
  if (rc != NO_ERROR || text == nullptr) return rc;
  if (s->kind == 1) {
    memcpy(Text(s), text, len + 1);
  } else {
    utf8_to_ucs2(static_cast<uint16_t*>(Text(s)), text);
  }
  return NO_ERROR;
}

BrmResult brm_stack_create_from_ucs2(brm_stack_str_t* s, const uint16_t* text, int eight_bit) {
  if (s == nullptr) return generalErrNULLPointer;
  // Reserves four bytes per unit for either kind, so length is room, not text length: 64 units
  // already take 256 and go to the heap.
  uint64_t room = 4 * uint64_t{ucs2_len(text)};
  if (room > UINT32_MAX - 1) return generalErrMemoryError;
  BrmResult rc = brm_stack_create(s, static_cast<uint32_t>(room), eight_bit);
  if (rc != NO_ERROR || text == nullptr) return rc;
  if (s->kind == 1) {
    ucs2_to_utf8(static_cast<char*>(Text(s)), text);
  } else {
    ucs2_cpy(static_cast<uint16_t*>(Text(s)), text);
  }
  return NO_ERROR;
}

char* brm_stack_utf8(brm_stack_str_t* s) {
  return s->kind == 1 ? static_cast<char*>(Text(s)) : nullptr;
}

const char* brm_stack_utf8(const brm_stack_str_t* s) {
  return s->kind == 1 ? static_cast<const char*>(Text(s)) : nullptr;
}

uint16_t* brm_stack_ucs2(brm_stack_str_t* s) {
  return s->kind == 0 ? static_cast<uint16_t*>(Text(s)) : nullptr;
}

const uint16_t* brm_stack_ucs2(const brm_stack_str_t* s) {
  return s->kind == 0 ? static_cast<const uint16_t*>(Text(s)) : nullptr;
}

void brm_stack_free(brm_stack_str_t* s) {
  if (s == nullptr) return;
  if (OnHeap(s)) free(HeapBuffer(s));
  // Resetting the length forgets the freed buffer, so a second call frees nothing.
  brm_stack_init(s);
}
