/*
 * Serves reads from a caller's memory block through the stream interface, so the block must stay
 * valid for as long as the stream is used. Init sets the block and rewinds; Read and Seek then
 * share one position, which Tell reports. Writing, resizing and copying are refused.
 */
#include "platform/metafiles/DPointerStream.h"

#include <cstring>

DPointerStream::~DPointerStream() = default;

BrmResult DPointerStream::Init(void* data, unsigned size) {
  if (data == nullptr) return generalErrInvalidParameter;
  bytes = static_cast<const uint8_t*>(data);
  byteCount = size;
  position = 0;
  return NO_ERROR;
}

unsigned DPointerStream::AddRefStream() { return ++refCount; }

// The count is copied to a local first, because no member may be touched once the object has
// deleted itself.
unsigned DPointerStream::ReleaseStream() {
  if (refCount == 0) return 0;
  const unsigned left = --refCount;
  if (left == 0) delete this;
  return left;
}

// A short read still returns NO_ERROR, so only *done reveals it: with 100 bytes and position 96, a
// request for 10 copies 4.
BrmResult DPointerStream::Read(unsigned count, void* buffer, unsigned* done) {
  if (buffer == nullptr) return generalErrInvalidParameter;
  unsigned n = 0;
  if (bytes != nullptr && position < byteCount) {
    n = byteCount - position;
    if (count < n) n = count;
    std::memcpy(buffer, bytes + position, n);
  }
  if (done != nullptr) *done = n;
  position += n;
  return NO_ERROR;
}

BrmResult DPointerStream::Write(unsigned, const void* buffer, unsigned* done) {
  if (buffer == nullptr || done == nullptr) return generalErrInvalidParameter;
  return generalErrNotImplemented;
}

BrmResult DPointerStream::Seek(unsigned offset, SeekMode mode) {
  switch (mode) {
    case kFromStart:
      position = offset;
      break;
    case kFromCurrent:
      position += offset;
      break;
    // The offset counts backwards here: with 100 bytes, an offset of 4 gives position 96.
    case kFromEnd:
      position = byteCount - offset;
      break;
    default:
      return generalErrInvalidParameter;
  }
  return offset <= byteCount ? NO_ERROR : generalErrInvalidParameter;
}

BrmResult DPointerStream::Tell(unsigned* at) {
  if (at == nullptr) return generalErrInvalidParameter;
  *at = position;
  return NO_ERROR;
}

BrmResult DPointerStream::GetSize(unsigned* size) {
  if (size == nullptr) return generalErrInvalidParameter;
  *size = byteCount;
  return NO_ERROR;
}

BrmResult DPointerStream::SetSize(unsigned) { return generalErrNotImplemented; }
BrmResult DPointerStream::Copy(IBrmStream*) { return generalErrNotImplemented; }
