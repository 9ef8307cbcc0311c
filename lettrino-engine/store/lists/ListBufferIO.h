// Exact reads and bounded skips over a list table's stream buffer. A read that the region cannot
// satisfy in full gives the caller's code for damaged data instead of a short value; a skip past the
// region's end gives it before the position moves.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lettrino::lists {

// Bytes from the buffer's position to the end of its region (0 when the position is beyond it).
uint64_t RemainingBytes(const DStreamBuffer* buffer);
BrmResult ReadExact(DStreamBuffer* buffer, void* data, uint32_t size, BrmResult damaged);
BrmResult ReadU8(DStreamBuffer* buffer, uint8_t* value, BrmResult damaged);
BrmResult ReadU16(DStreamBuffer* buffer, uint16_t* value, BrmResult damaged);
BrmResult ReadU32(DStreamBuffer* buffer, uint32_t* value, BrmResult damaged);
BrmResult SkipBytes(DStreamBuffer* buffer, uint64_t size, BrmResult damaged);
// Writes every byte or gives the buffer's code (a short write is wdmErrFilePositionError).
BrmResult WriteExact(DStreamBuffer* buffer, const void* data, uint32_t size);

}  // namespace lettrino::lists
