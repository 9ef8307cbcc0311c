// A growable 8-bit text. A record of all zeroes is a valid empty builder; the first append
// allocates. The buffer grows in steps of at least 1024 bytes.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct string_builder_t {
  char* data;         // heap buffer
  uint32_t capacity;  // bytes allocated
  uint32_t length;    // bytes written
};

// Makes sure length + n stays below the capacity, growing it by max(n, 1024) bytes.
BrmResult sb_reserve_min(string_builder_t* b, uint32_t n);
// Appends n bytes and a 0 byte after them (not counted).
BrmResult sb_add(string_builder_t* b, const char* s, uint32_t n);
// Appends a 0-terminated text the same way.
BrmResult sb_add(string_builder_t* b, const char* s);
// Appends one byte, with no 0 byte after it.
BrmResult sb_add(string_builder_t* b, char ch);
// Frees the buffer and leaves an empty builder.
void sb_free(string_builder_t* b);
