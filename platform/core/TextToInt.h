// Decimal text to integer.
#pragma once

// The decimal integer at the start of the first n characters of text, which need not be
// 0-terminated (a 0 byte ends it early). Leading white space and a sign are accepted; conversion
// stops at the first non-digit; no digits give 0; values beyond the int range are clamped.
int natoi(const char* text, unsigned n);
