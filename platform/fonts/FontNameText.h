// Small text helpers for the fixed-size name and path fields of the font code. Every copy is
// bounded by the destination's capacity and always terminated.
#pragma once

#include <cstddef>

// Copies at most capacity - 1 bytes of source and terminates; false when source did not fit.
bool BrmCopyFontText(char* destination, size_t capacity, const char* source);

// The byte position of needle in text compared without regard to ASCII case, or -1.
long BrmFindFontTextNoCase(const char* text, const char* needle);

// True when text contains needle, compared exactly.
bool BrmFontTextContains(const char* text, const char* needle);
