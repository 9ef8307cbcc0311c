// A growable UCS-2 text for building formula, reference and XML text, and the quoting helpers
// that go with it. Counts are 16-bit: a builder holds at most 65,535 units, and an append that
// would pass that refuses with generalErrMemoryError and leaves the builder as it was.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct ucs2_str_builder {
  uint16_t* units;    // heap buffer; no terminator while the text is built
  uint16_t count;     // units written
  uint16_t capacity;  // units allocated
};

constexpr uint32_t kUcs2BuilderMaxUnits = 0xFFFF;

// Count 0 and room for 512 units.
BrmResult ucs2_str_builder_init(ucs2_str_builder* b);
// Makes sure count + n stays below the capacity, growing to count + max(n, 512) units.
BrmResult ucs2_str_builder_reserve_min(ucs2_str_builder* b, uint32_t n);
// Appends s (a null s appends nothing).
BrmResult ucs2_str_builder_append(ucs2_str_builder* b, const uint16_t* s);
// Appends at most the first n units of s.
BrmResult ucs2_str_builder_append_n(ucs2_str_builder* b, const uint16_t* s, uint32_t n);
BrmResult ucs2_str_builder_append_int(ucs2_str_builder* b, int32_t v);
// Appends quote, s with the quote character, double quotes and backslashes each preceded by a
// backslash, and quote again: exactly what ucs2_cpy_unescape (and so the formula lexer) reads back.
// Apostrophes are not doubled: the lexer would keep both.
BrmResult ucs2_str_builder_append_escaped(ucs2_str_builder* b, const uint16_t* s, uint16_t quote);
// Appends quote, s with every quote character doubled, and quote again: the form in which
// references quote sheet names ('It''s'!A1), where a backslash is no escape.
BrmResult ucs2_str_builder_append_doubled(ucs2_str_builder* b, const uint16_t* s, uint16_t quote);
// The built text, terminated; the caller frees it. When the buffer is exactly one unit larger
// than the text it is handed over and the builder becomes empty; otherwise a copy is returned.
// Null when memory runs out.
uint16_t* ucs2_str_builder_str(ucs2_str_builder* b);
// Frees the buffer and empties the builder; accepts null.
void ucs2_str_builder_destroy(ucs2_str_builder* b);

// s starts with its quote character; the text runs to the next quote not escaped by a backslash
// (the backslash is dropped, the unit after it kept). Returns the position after the closing
// quote, or null when there is none. With out given, *out receives a new terminated copy of the
// content (also when the result is null; the caller frees it).
const uint16_t* ucs2_cpy_unescape(uint16_t** out, const uint16_t* s);
