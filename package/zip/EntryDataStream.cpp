/*
 * Clamps reads and seeks on a wrapped stream to a fixed length and refuses writes and resizing.
 * The position lives only in the wrapped stream, so Read and relative seeks ask it first, and
 * moving that stream elsewhere moves this one too.
 */
#include "package/zip/EntryDataStream.h"

#include <cstdint>

// The reference taken here is returned by the destructor, so a creator may release its own
// afterwards, as OpenFileWindow does.
EntryDataStream::EntryDataStream(IBrmStream* given, unsigned entrySize) : window(given), size(entrySize) {
  if (window != nullptr) window->AddRefStream();
}

EntryDataStream::~EntryDataStream() {
  if (window != nullptr) window->ReleaseStream();
}

unsigned EntryDataStream::AddRefStream() { return refCount.Add(); }

unsigned EntryDataStream::ReleaseStream() {
  // Kept in a local because refCount is gone once the object is deleted.
  const unsigned left = refCount.Drop();
  if (left == 0) delete this;
  return left;
}

BrmResult EntryDataStream::Read(unsigned n, void* data, unsigned* count) {
  if (count != nullptr) *count = 0;
  if (window == nullptr) return generalErrNotInitialized;
  if (data == nullptr && n != 0) return generalErrInvalidParameter;
  unsigned at = 0;
  BrmResult result = window->Tell(&at);
  if (result != NO_ERROR) return result;
  // The comparison keeps the unsigned subtraction from wrapping. With size 100 and position 90, a
  // request for 32 bytes becomes 10.
  const unsigned left = at < size ? size - at : 0;
  unsigned got = 0;
  if (n > left) n = left;
  if (n > 0) result = window->Read(n, data, &got);
  if (count != nullptr) *count = got;
  return result;
}

BrmResult EntryDataStream::Write(unsigned, const void*, unsigned* count) {
  if (count != nullptr) *count = 0;
  return streamErrReadOnly;
}

BrmResult EntryDataStream::Seek(unsigned offset, SeekMode mode) {
  if (window == nullptr) return generalErrNotInitialized;
  int64_t base = 0;
  if (mode == kFromCurrent) {
    unsigned at = 0;
    const BrmResult result = window->Tell(&at);
    if (result != NO_ERROR) return result;
    base = at;
  } else if (mode == kFromEnd) {
    base = size;
  } else if (mode != kFromStart) {
    return generalErrInvalidParameter;
  }
  // Relative offsets are signed moves (two's complement), absolute ones plain positions.
  const int64_t target = base + (mode == kFromStart ? static_cast<int64_t>(offset) : static_cast<int32_t>(offset));
  // The 64-bit sum cannot wrap: with size 100, kFromEnd and offset 0xFFFFFFF6 (-10) give 90. A
  // target equal to size is allowed, and reads there return no bytes.
  if (target < 0 || target > static_cast<int64_t>(size)) return streamErrBeyondData;
  return window->Seek(static_cast<unsigned>(target), kFromStart);
}

BrmResult EntryDataStream::Tell(unsigned* position) {
  if (position == nullptr) return generalErrInvalidParameter;
  if (window == nullptr) return generalErrNotInitialized;
  return window->Tell(position);
}

BrmResult EntryDataStream::GetSize(unsigned* answer) {
  if (answer == nullptr) return generalErrInvalidParameter;
  *answer = size;
  return NO_ERROR;
}

BrmResult EntryDataStream::SetSize(unsigned) { return streamErrReadOnly; }

BrmResult EntryDataStream::Copy(IBrmStream*) { return generalErrNotImplemented; }
