// The working-file id of a document: the decimal text of a number from 1 to 2147483646 that starts the
// name of every working file the document has. Every engine draws its ids here.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IPlatformModelExtender;

// The decimal text of an id and its terminator.
constexpr unsigned kWorkingFileIdTextSize = 12;
constexpr uint32_t kLargestWorkingFileId = 0x7FFFFFFE;
// Draws before giving up: every one met a working file of that name.
constexpr unsigned kMostWorkingFileIdDraws = 64;

// One 32-bit number; generalErrUnknownError when the source fails.
using RandomDraw = BrmResult (*)(uint32_t* drawn);

// A number from the system's random source (getrandom).
BrmResult DrawSystemRandom(uint32_t* drawn);

// Draws an id and reserves it by creating the working file of the id followed by name exclusively
// (never following a symbolic link, mode 0600), leaving it empty and closed. A name already taken draws
// again; after kMostWorkingFileIdDraws taken names the answer is vfileErrFileAccesDenied. A joined name
// the working-file functions refuse (64 bytes or more, not a plain file name) gives
// generalErrInvalidParameter. On success idText holds the decimal id and id (when given) its value; on
// failure idText is empty.
BrmResult DrawWorkingFileId(IPlatformModelExtender* extender, const char* name, char idText[kWorkingFileIdTextSize],
                            uint32_t* id = nullptr, RandomDraw draw = DrawSystemRandom);

// Removes the working file that reserved the id (id followed by name), when it is there.
BrmResult ReleaseWorkingFileId(IPlatformModelExtender* extender, const char* name, const char* idText);
