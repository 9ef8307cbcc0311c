// Replacing a file on disk so that it is never seen half written, over the engine's own streams:
// the shared replacement (package/filereplace/FileReplace.h: a sibling created exclusively beside
// the target, filled, flushed, given the target's mode and renamed over it). Every save and every
// move across file systems goes through here.
#pragma once

#include "cellarium-engine/io/BrmIo.h"
#include "package/filereplace/FileReplace.h"

// Writes the new contents from offset 0 into the stream it is given.
typedef BrmResult (*cel_file_replace_writer)(void* context, brm_io* out);

// Replaces the file at target (UTF-8) with what the writer writes, as file_replace_create_sibling
// and file_replace_commit do; a failure before the rename leaves the target as it was with nothing
// beside it.
BrmResult cel_file_replace(const char* target, cel_file_replace_writer writer, void* context);
