// Entity and character references in the text of XML parts.
#pragma once

#include <cstdint>

// The entity or character reference at text (which starts with '&'): the bytes it takes, up to and
// including the first ';' within available (or all of them), and its value in *value (value may be null
// when only the length is wanted). The named entities lt, gt, amp, quot, apos and nbsp (a plain space),
// and decimal and hexadecimal references to a character from U+0001 to U+FFFF outside the surrogates give
// that character; anything else gives '_'. available 0, or a null text, consumes nothing.
unsigned ResolveEntity(const char* text, unsigned available, uint16_t* value);
