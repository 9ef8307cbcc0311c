// The engines' version text.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

// Sets the string to "2.4.13.106".
BrmResult BuildVersionString(VString* text);

// The version text and the build number ("106") as UTF-16. Each buffer given is zero-filled over its
// capacity (in code units) and then receives min(capacity - 1, length) units and a terminator; each
// needed count given receives the length plus 1.
BrmResult GetVersionString(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed);
