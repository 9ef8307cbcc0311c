// Reading a metafile stream: whole fields or nothing, and how much data is left behind the position.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"

namespace metafilestream {

// Exactly n bytes into out; streamErrBeyondData when the stream ends first.
BrmResult ReadExact(IBrmStream* stream, unsigned n, void* out);
BrmResult ReadU16(IBrmStream* stream, uint16_t* value);
BrmResult ReadU32(IBrmStream* stream, uint32_t* value);
// The bytes between the position and the end; false when the stream cannot tell.
bool BytesLeft(IBrmStream* stream, uint64_t* left);

}  // namespace metafilestream
