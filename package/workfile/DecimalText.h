// Decimal digits of a count, independent of the process locale.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

// The most digits ConvertDecimalToString writes; a buffer of kDecimalTextCapacity bytes holds any of
// its answers with the terminator.
constexpr unsigned kMostDecimalDigits = 16;
constexpr unsigned kDecimalTextCapacity = kMostDecimalDigits + 1;

// Writes the decimal digits of value and a terminating zero into buffer ("0" for 0). A null buffer, a
// capacity below the digits and terminator, or a value of more than 16 digits gives
// generalErrInvalidParameter with the buffer (when given and not empty) emptied.
BrmResult ConvertDecimalToString(char* buffer, unsigned capacity, uint64_t value);
