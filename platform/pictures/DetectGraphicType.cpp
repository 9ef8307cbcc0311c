/*
 * Identifies a picture by comparing the stream's bytes at fixed offsets with a table of
 * signatures, stopping at the first match. The last entry has length 0 and ends the loop. The
 * stream is left where the last read ended, so a caller cannot count on its position.
 */
#include <cstring>

#include "platform/core/IBrmStream.h"
#include "platform/pictures/GraphicEntryPoints.h"

namespace {

struct Signature {
  unsigned type;
  unsigned offset;
  unsigned length;
  unsigned char bytes[32];
};

// Tried in this order; the first match wins.
const Signature kSignatures[] = {
    {kGraphicBMP, 0, 2, {'B', 'A'}},
    {kGraphicBMP, 0, 2, {'B', 'M'}},
    {kGraphicBMP, 0, 2, {'C', 'I'}},
    {kGraphicBMP, 0, 2, {'C', 'P'}},
    {kGraphicBMP, 0, 2, {'I', 'C'}},
    {kGraphicBMP, 0, 2, {'P', 'I'}},
    {kGraphicDIB, 0, 2, {0x28, 0x00}},
    {kGraphicEMF, 40, 8, {0x20, 0x45, 0x4D, 0x46, 0x00, 0x00, 0x01, 0x00}},
    {kGraphicJPEG, 0, 3, {0xFF, 0xD8, 0xFF}},
    {kGraphicPICT, 522, 6, {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00}},
    {kGraphicPNG, 0, 8, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}},
    {kGraphicWMF, 0, 4, {0xD7, 0xCD, 0xC6, 0x9A}},
    {kGraphicWMF, 0, 4, {0x01, 0x00, 0x09, 0x00}},
    {0, 0, 0, {}},
};

}  // namespace

unsigned DetectGraphicType(IBrmStream* stream) {
  if (stream == nullptr || stream->Seek(0, IBrmStream::kFromStart) != NO_ERROR) return kGraphicUnknown;
  for (const Signature* s = kSignatures; s->length != 0; ++s) {
    if (stream->Seek(s->offset, IBrmStream::kFromStart) != NO_ERROR) continue;
    unsigned char bytes[32] = {};
    unsigned got = 0;
    if (stream->Read(s->length, bytes, &got) != NO_ERROR) return kGraphicUnknown;
    // The count is compared too, because a short read leaves zeros behind: a stream holding the
    // single byte 0x28 would otherwise match the DIB entry.
    if (got == s->length && std::memcmp(bytes, s->bytes, s->length) == 0) return s->type;
  }
  return kGraphicUnknown;
}
