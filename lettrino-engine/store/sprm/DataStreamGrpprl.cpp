/*
 * Reads and appends length-prefixed grpprls in a stream. Reading checks the position and then the
 * count against the stream's size before it takes memory, and hands a buffer out only when the
 * whole record has arrived. Appending goes to the stream's end, and the position it reports is
 * what a later read takes.
 */
#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"

#include <cstdlib>

#include "platform/core/IBrmShiftStream.h"

namespace lettrino {

BrmResult ReadDataStreamGrpprl(IBrmShiftStream* stream, unsigned position, uint8_t** grpprl, unsigned* length) {
  if (stream == nullptr || grpprl == nullptr || length == nullptr) return generalErrNULLPointer;
  *grpprl = nullptr;
  *length = 0;
  unsigned size = 0;
  BrmResult r = stream->GetSize(&size);
  if (r != NO_ERROR) return r;
  // Testing position against size first keeps the subtraction from wrapping.
  if (position > size || size - position < 2) return wdmErrMissingHugePapx;
  r = stream->Seek(position, IBrmStream::kFromStart);
  if (r != NO_ERROR) return r == vfileErrEOF ? wdmErrMissingHugePapx : r;
  uint8_t head[2] = {};
  unsigned got = 0;
  r = stream->Read(2, head, &got);
  if (r != NO_ERROR && r != vfileErrEOF) return r;
  if (r == vfileErrEOF || got != 2) return wdmErrMissingHugePapx;
  const unsigned count = head[0] | (unsigned(head[1]) << 8);
  // With 100 bytes and position 90, 8 remain after the count, so a count of 9 is refused before
  // any memory is taken.
  if (size - position - 2 < count) return wdmErrMissingHugePapx;
  // An empty record still gives a buffer for the caller to free; malloc(0) may return null, which
  // would look like a lack of memory.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(count ? count : 1));
  if (bytes == nullptr) return wdmErrMemoryError;
  r = count ? stream->Read(count, bytes, &got) : NO_ERROR;
  if (r == NO_ERROR && count && got != count) r = wdmErrMissingHugePapx;
  if (r == vfileErrEOF) r = wdmErrMissingHugePapx;
  if (r != NO_ERROR) {
    std::free(bytes);
    return r;
  }
  *grpprl = bytes;
  *length = count;
  return NO_ERROR;
}

BrmResult AppendDataStreamGrpprl(IBrmShiftStream* stream, const uint8_t* grpprl, unsigned length,
                                 unsigned* position) {
  if (stream == nullptr || (grpprl == nullptr && length) || position == nullptr) return generalErrNULLPointer;
  if (length > 0xFFFF) return generalErrInvalidParameter;
  unsigned size = 0;
  BrmResult r = stream->GetSize(&size);
  if (r == NO_ERROR) r = stream->Seek(size, IBrmStream::kFromStart);
  if (r != NO_ERROR) return r;
  unsigned written = 0;
  // A stream of 101 bytes gets one zero byte, and the record starts at 102.
  if (size & 1) {
    const uint8_t pad = 0;
    r = stream->Write(1, &pad, &written);
    if (r != NO_ERROR) return r;
    if (written != 1) return vfileErrOutOfStorageSpace;
    ++size;
  }
  const uint8_t head[2] = {uint8_t(length), uint8_t(length >> 8)};
  r = stream->Write(2, head, &written);
  if (r == NO_ERROR && written != 2) r = vfileErrOutOfStorageSpace;
  if (r == NO_ERROR && length) {
    r = stream->Write(length, grpprl, &written);
    if (r == NO_ERROR && written != length) r = vfileErrOutOfStorageSpace;
  }
  // Bytes written before a failure stay in the stream, and position is left unset.
  if (r != NO_ERROR) return r;
  *position = size;
  return NO_ERROR;
}

}  // namespace lettrino
