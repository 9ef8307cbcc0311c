// Moving a working file onto a document's path.
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

// Renames the source's path to the destination's. A destination that is a symbolic link is followed
// to the file it names; the moved file takes the permission bits (and, where allowed, owner and
// group) of the file it replaces. Across file systems the source is copied beside the destination,
// flushed and renamed over it (cel_file_replace), and then deleted. The destination is either
// untouched or wholly replaced. A rename that fails for another reason returns the C library's error
// number itself; a path over 4,096 bytes gives generalErrInvalidParameter.
BrmResult cel_os_move(VFile* destination, VFile* source);
