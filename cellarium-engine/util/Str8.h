// A reference-counted 8-bit text in one heap block: a 32-bit count, then the text and its 0 byte.
#pragma once

#include <cstddef>
#include <cstdint>

struct brm_str8_t {
  uint32_t refs;
};

// The text that follows the count.
char* str8_text(brm_str8_t* p);
const char* str8_text(const brm_str8_t* p);

// Room for capacity bytes of text, count 1, empty text; null when memory runs out.
brm_str8_t* str8_new(size_t capacity);
// Count 1 and a copy of text; null for a null text.
brm_str8_t* str8_dup(const char* text);
// The same with the first n bytes, stopping at the terminator.
brm_str8_t* str8_ndup(const char* text, size_t n);
// Lowers the count; at zero frees the block and sets *p to null. *p may be null.
void str8_unuse(brm_str8_t** p);
