// Checks shared by the readers of the layout's suspend record.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino::suspend {

// The bytes between the file's position and its end.
BrmResult BytesLeft(VFile* file, uint32_t* left);

}  // namespace lettrino::suspend
