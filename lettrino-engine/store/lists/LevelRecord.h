// One level record (LVL) of the list tables: a 28-byte LVLF header, the paragraph grpprl, the
// character grpprl and the number text, read from or stepped over in a stream buffer. Level data
// that ends inside a record gives wdmErrCorruptedLVLFData.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/ListRecords.h"
#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lettrino::lists {

void DecodeLvlf(const uint8_t* bytes, wdLVLF* lvlf);
void EncodeLvlf(const wdLVLF& lvlf, uint8_t* bytes);

// Reads the record at the buffer's position. A grpprl buffer (at least 255 bytes) of null skips that
// grpprl; the text length is read only when textLength is given and the text (length + 1 characters,
// the caller frees it with delete[]) only when text is given as well.
BrmResult ReadLevelRecord(DStreamBuffer* buffer, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx, uint16_t** text,
                          uint16_t* textLength);
// Steps over the record at the buffer's position, checking every length against the region first.
BrmResult SkipLevelRecord(DStreamBuffer* buffer);

}  // namespace lettrino::lists
