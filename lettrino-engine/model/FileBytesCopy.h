// Copying the bytes of one open file into another, as the save and recovery roads of the word model
// do with whole documents and with the tails of stream copies, and writing bytes that must all arrive.
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

// Copies source's bytes from `from` to its end into target at target's position, through a buffer of
// step bytes (wdmErrMemoryError when it cannot be had). A short read gives vfileErrEOF, a short write
// vfileErrOutOfStorageSpace; other file errors pass through. Both files must be open.
BrmResult CopyFileBytes(VFile* source, unsigned from, VFile* target, unsigned step);

// Writes the n bytes of data at target's position; a short write gives vfileErrOutOfStorageSpace.
BrmResult WriteExactly(VFile* target, unsigned n, const void* data);

}  // namespace lettrino
