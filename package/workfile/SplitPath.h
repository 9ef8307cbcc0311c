// Splitting a path into its folder, name and extension.
#pragma once

#include "platform/core/ResultCodes.h"

// One out buffer of SplitPath: where the part goes and how many bytes it holds with the terminator.
// A null text leaves the part out.
struct PathPart {
  char* text = nullptr;
  unsigned capacity = 0;
};

// Splits path at its last '/': the folder is the text up to and including it (empty when there is
// none), the name the text after it. The extension is the text after the last '.' of the name; when an
// extension buffer is given, the dot and extension are cut from the name. A path ending in '/' has an
// empty name and extension. Each part given is emptied first; a null path gives
// generalErrInvalidParameter and a part that does not fit generalErrBufferTooSmall (that part empty).
BrmResult SplitPath(const char* path, PathPart directory, PathPart name, PathPart extension);
