// Numbers and text read out of attribute values and text items of the package's XML parts.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

// The unsigned number at the start of text in base (2 to 36): the characters 0-9, A-Z and a-z are the
// digits 0 to 35, the first character that is not a digit below base ends it; no sign, no white space.
// The value wraps modulo 2^32. A null or empty text, or a base outside 2 to 36, gives 0.
uint32_t atoui(const char* text, uint32_t base);
uint32_t atoui(const char* text);  // base 10
uint32_t htoui(const char* text);  // base 16

// The result of Utf8ToWide for text that is no UTF-8 (a plain failure value, not a result code).
constexpr BrmResult kUtf8ToWideFailed = 4;

// UTF-16 of a NUL-terminated UTF-8 text with its entity and character references resolved
// (ResolveEntity). *out receives a zero-filled buffer of the text's byte length + 1 units that the
// caller frees with free(), also when the conversion fails; *count the units written. Characters beyond
// U+FFFF (and five-byte sequences) become '_'. A stray continuation byte, a lead byte 0xFC-0xFF or a
// sequence cut off by the end of the text gives kUtf8ToWideFailed; no memory ssdmErrMemoryError; a null
// argument ssdmErrNULLPointer.
BrmResult Utf8ToWide(const char* text, uint16_t** out, uint32_t* count);

}  // namespace lanternarium
