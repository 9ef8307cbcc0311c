// Texts an engine hands over in two calls: first the number of UTF-16 units it needs, the
// terminating zero included, then the filled buffer. Both answers are the engine's word only: the
// length is checked before anything is allocated, and the text ends at its first zero or at the
// buffer's end, whichever comes first.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The longest text accepted, in units with the terminating zero: far above any property or
// version text, far below what would hurt to allocate.
constexpr int64_t kHandedTextMaxUnits = int64_t{1} << 20;

// Whether a reported length is one to allocate: 1 to kHandedTextMaxUnits.
bool handedTextLengthUsable(int64_t needed);

// The units before the first zero, at most capacity of them; empty for a null buffer.
QString handedText(const uint16_t* units, size_t capacity);
