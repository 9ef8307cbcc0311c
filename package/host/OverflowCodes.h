// The result codes an engine's extender reads as memory or storage running out.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

// True for the codes that mean memory ran out.
bool IsHeapOverflowCode(BrmResult code);

// True for the codes that mean storage ran out; a file that could not be made counts when fewer than
// 1000 bytes are free.
bool IsDiskOverflowCode(BrmResult code, uint32_t freeBytes);
