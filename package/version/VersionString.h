// An engine's version text, built from its four numbers: major, minor, revision and build.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/ResultCodes.h"

class VString;

// The four numbers of a version, in that order.
using VersionNumbers = uint32_t[4];

// "major.minor.revision.build" in decimal.
std::string VersionText(const VersionNumbers& numbers);

// Clears the string and sets it to the version text.
BrmResult BuildVersionString(const VersionNumbers& numbers, VString* text);

// The version text and the build number as UTF-16. Each buffer given is zero-filled over its
// capacity (in code units) and then receives min(capacity - 1, length) units and a terminator; each
// needed count given receives the length plus 1.
BrmResult GetVersionString(const VersionNumbers& numbers, uint16_t* version, uint32_t version_capacity,
                           uint32_t* version_needed, uint16_t* build, uint32_t build_capacity, uint32_t* build_needed);
