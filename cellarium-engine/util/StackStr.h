// A text that lives inside its own record while it is short (below 256 bytes of 8-bit text or
// 128 UCS-2 units) and moves to the heap when it is longer, for the many short conversions.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct brm_stack_str_t {
  uint8_t kind;     // 1: 8-bit (UTF-8) text, 0: UCS-2 text
  uint32_t length;  // what the string was created for: bytes (8-bit) or units (UCS-2)
  // The text itself while it is short; otherwise its first word holds the heap buffer of
  // length + 1 bytes or units.
  alignas(void*) unsigned char storage[256];
};

// An empty 8-bit string of length 0.
void brm_stack_init(brm_stack_str_t* s);
// Room for len bytes (eight_bit non-zero) or units, emptied.
BrmResult brm_stack_create(brm_stack_str_t* s, uint32_t len, int eight_bit);
// A copy of text (8-bit) or its UCS-2 conversion; a null text gives an empty string.
BrmResult brm_stack_create_from_utf8(brm_stack_str_t* s, const char* text, int eight_bit);
// The UTF-8 conversion of text (8-bit) or a copy; a null text gives an empty string.
BrmResult brm_stack_create_from_ucs2(brm_stack_str_t* s, const uint16_t* text, int eight_bit);
// The text; null when the string is of the other kind.
char* brm_stack_utf8(brm_stack_str_t* s);
const char* brm_stack_utf8(const brm_stack_str_t* s);
uint16_t* brm_stack_ucs2(brm_stack_str_t* s);
const uint16_t* brm_stack_ucs2(const brm_stack_str_t* s);
// Frees a heap buffer and leaves an empty 8-bit string of length 0.
void brm_stack_free(brm_stack_str_t* s);
