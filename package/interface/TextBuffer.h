// How texts leave an engine through its C interface: a UTF-16 buffer, its capacity in 16-bit units
// including the terminator, and a pointer for the capacity needed.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

// Writes the text's length + 1 to needed (when given) and as much of the text as fits, with a
// terminator, to buffer (when given); a cut text still gives 0. A buffer with capacity 0 gives
// 0x07370004 before anything is written; a conversion failure is the result and nothing is written.
BrmResult VstringToBuffer(const VString& text, uint16_t* buffer, uint32_t capacity, uint32_t* needed);
