// Paragraph grpprls kept in the document's data stream as [uint16 size][grpprl] records, behind a
// sprmPHugePapx or sprmPTableProps reference.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmShiftStream;

namespace lettrino {

// Reads the record at position into a buffer from malloc that the caller frees. A position or size
// that passes the end of the stream gives 0x0737032C; other stream failures pass through.
BrmResult ReadDataStreamGrpprl(IBrmShiftStream* stream, unsigned position, uint8_t** grpprl,
                               unsigned* length);

// Appends a record at an even position of the stream and reports that position.
BrmResult AppendDataStreamGrpprl(IBrmShiftStream* stream, const uint8_t* grpprl, unsigned length,
                                 unsigned* position);

}  // namespace lettrino
