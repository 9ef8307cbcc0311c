// Copying the bytes of one open file into another, as the save and recovery roads of the word model
// do with whole documents and with the tails of stream copies.
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

// Copies source's bytes from `from` to its end into target at target's position, through a buffer of
// step bytes (wdmErrMemoryError when it cannot be had). A short read gives vfileErrEOF, a short write
// vfileErrOutOfStorageSpace; other file errors pass through. Both files must be open.
BrmResult CopyFileBytes(VFile* source, unsigned from, VFile* target, unsigned step);

}  // namespace lettrino
