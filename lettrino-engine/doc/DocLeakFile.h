// Leak files: when the working files of an abandoned document are removed, their contents can be
// kept for a later recovery in one leak file "RecoveredData_<n>.brm" of the working folder (n from 1,
// the first free). Each entry is the working file's name (32 bytes, NUL-padded), its length (32-bit
// little-endian) and its bytes. The leak file of an encrypted document holds its decrypted streams:
// like every working file it is readable by its owner only.
#pragma once

#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

constexpr unsigned kLeakNameSize = 32;
// Bytes copied per step.
constexpr unsigned kLeakCopyStep = 30000;
// The free space the copy leaves the device beyond the file's size before it shrinks the source.
constexpr unsigned kLeakSpaceMargin = 10000;

// Creates the next free leak file and opens it read-write.
BrmResult OpenLeakFile(IPlatformExtender* extender, VFile* leak);

// Appends the source (opened read-write when it is closed) as one entry; an empty source adds none.
// When the device has less free space than the source's size plus kLeakSpaceMargin, each step's
// bytes are written to the leak file and flushed before they are cut from the front of the source,
// so the source shrinks as the leak file grows and no byte is lost when a write fails.
BrmResult AppendToLeakFile(IPlatformExtender* extender, VFile* leak, VFile* source, const char* name);

// Removes every catalogued working file of the document id; with keepInLeakFile their contents are
// first appended to a new leak file (appending stops after the first failure; the removal goes on).
BrmResult PurgeTempFiles(IPlatformExtender* extender, const char* idText, bool keepInLeakFile);

}  // namespace lettrino
