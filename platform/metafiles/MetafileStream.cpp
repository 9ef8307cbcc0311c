/*
 * Reads whole little-endian fields from a stream and measures what remains. The integer readers
 * leave the caller's value untouched when a read fails.
 */
#include "platform/metafiles/MetafileStream.h"

namespace metafilestream {

BrmResult ReadExact(IBrmStream* stream, unsigned n, void* out) {
  unsigned done = 0;
  const BrmResult result = stream->Read(n, out, &done);
  if (result != NO_ERROR) return result;
  // A read can succeed and still deliver fewer bytes, so the count is checked as well.
  return done == n ? NO_ERROR : streamErrBeyondData;
}

BrmResult ReadU16(IBrmStream* stream, uint16_t* value) {
  uint8_t bytes[2];
  const BrmResult result = ReadExact(stream, 2, bytes);
  if (result == NO_ERROR) *value = uint16_t(bytes[0] | (bytes[1] << 8));
  return result;
}

BrmResult ReadU32(IBrmStream* stream, uint32_t* value) {
  uint8_t bytes[4];
  const BrmResult result = ReadExact(stream, 4, bytes);
  if (result == NO_ERROR)
    *value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
  return result;
}

// A position beyond the size gives 0, not an unsigned wrap.
bool BytesLeft(IBrmStream* stream, uint64_t* left) {
  unsigned position = 0, size = 0;
  if (stream->Tell(&position) != NO_ERROR || stream->GetSize(&size) != NO_ERROR) return false;
  *left = position < size ? size - position : 0;
  return true;
}

}  // namespace metafilestream
