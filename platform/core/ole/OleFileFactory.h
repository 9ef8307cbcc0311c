// The factory functions of the object form of compound files, under plain C names.
#pragma once

#include "platform/core/ResultCodes.h"

class IBrmStorage;
class VFile;

extern "C" {
BrmResult CreateOleFile(VFile* file, IBrmStorage** storage);
// Hands out a storage only when it could be initialised on the file.
BrmResult OpenOleFile(VFile* file, IBrmStorage** storage);
}
