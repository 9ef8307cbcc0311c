/*
 * Passes stream calls on to a working file and hands out zero-filled blocks in it. RequestSpace
 * looks in the free list first and appends at the end otherwise; FreeSpace adds to the list and
 * ReclaimSpace takes one exact block back out. List slots are not removed but set to {0, 0}, which
 * the searches pass over. Offsets in the list must follow the bytes when they move, either through
 * a shift message or in RemoveSpace.
 */
#include "lettrino-engine/store/DStream.h"

#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace lettrino {

namespace {
// Zeros are written through a block of this size, so a request never needs its own size in memory.
constexpr uint32_t kZeroChunk = 4096;
constexpr uint32_t kPageSize = 512;
}  // namespace

DStream::~DStream() { std::free(freeBlocks); }

// The count starts at 1, so the creator already holds a reference and must release it without
// calling this first.
unsigned DStream::AddRefStream() { return static_cast<unsigned>(++refCount); }

unsigned DStream::ReleaseStream() {
  if (refCount <= 0) return 0;
  if (--refCount == 0) {
    delete this;
    // The object is gone here, so a constant is returned rather than the member.
    return 0;
  }
  return static_cast<unsigned>(refCount);
}

BrmResult DStream::Read(unsigned n, void* data, unsigned* count) { return file.Read(n, data, count); }

BrmResult DStream::Write(unsigned n, const void* data, unsigned* count) { return file.Write(n, data, count); }

BrmResult DStream::Seek(unsigned offset, SeekMode mode) {
  // Relative offsets are read as signed: 0xFFFFFFFC with kFromEnd means 4 bytes before the end.
  if (mode == kFromCurrent) return file.Seek(VFile::kFromCurrent, static_cast<int>(offset));
  if (mode == kFromEnd) return file.Seek(VFile::kFromEnd, static_cast<int>(offset));
  return file.Seek(offset);
}

BrmResult DStream::Tell(unsigned* position) { return file.Tell(position); }

BrmResult DStream::GetSize(unsigned* size) { return file.GetFileSize(size); }

BrmResult DStream::SetSize(unsigned size) { return file.SetFileSize(size); }

BrmResult DStream::Copy(IBrmStream* source) {
  (void)source;
  return generalErrNotImplemented;
}

// A null pointer is accepted only with a length of 0. Like Delete, this leaves the free list
// alone; its blocks move when a shift message naming this stream reaches HandleMessage.
BrmResult DStream::Insert(unsigned n, const void* data) {
  if (data == nullptr && n > 0) return generalErrNULLPointer;
  return file.Insert(data, n);
}

BrmResult DStream::Delete(unsigned n) { return file.Remove(n); }

BrmResult DStream::HandleMessage(uint32_t, IMessage* message) {
  // The type check must come before the cast below, which does no checking of its own.
  if (message == nullptr || message->GetType() != kMessageShiftNotify) return NO_ERROR;
  auto* shift = static_cast<DShiftNotifyMessage*>(message);
  if (shift->GetStream() == this) MoveFreeBlocks(shift->GetOrigin(), shift->GetChange());
  return NO_ERROR;
}

// As the structures in the stream do, a block lying after the origin of a move (the start of the
// region that grew or shrank) moves with the bytes; one the move would carry before the origin is
// dropped.
void DStream::MoveFreeBlocks(uint32_t origin, int32_t change) {
  for (uint32_t i = 0; i < freeBlockCount; ++i) {
    FreeBlock& block = freeBlocks[i];
    if (block.end <= block.start || block.start <= origin) continue;
    // Computed in 64 bits so that a negative change or a sum above 32 bits shows up in the test
    // below instead of wrapping. With origin 1000 and change -200, block 1500 to 1600 becomes 1300
    // to 1400, while 1100 to 1150 would start at 900 and is dropped.
    const int64_t start = int64_t{block.start} + change;
    const int64_t end = int64_t{block.end} + change;
    block = start > origin && end > start && end <= 0xFFFFFFFFll
                ? FreeBlock{static_cast<uint32_t>(start), static_cast<uint32_t>(end)}
                : FreeBlock{0, 0};
  }
}

// Writes at the current position and leaves it behind the zeros, so callers that promise the
// block's start must seek back. A size of 10000 goes out as 4096, 4096 and 1808 bytes.
BrmResult DStream::WriteZeros(uint32_t size) {
  if (size == 0) return NO_ERROR;
  const uint32_t chunk = size < kZeroChunk ? size : kZeroChunk;
  auto* zeros = static_cast<char*>(std::calloc(chunk, 1));
  if (zeros == nullptr) return vfileErrMemoryError;
  BrmResult result = NO_ERROR;
  for (uint32_t left = size; left > 0 && result == NO_ERROR;) {
    const uint32_t n = left < chunk ? left : chunk;
    unsigned written = 0;
    result = file.Write(n, zeros, &written);
    // A short write without an error code still counts as failure; otherwise the block would be
    // shorter than its caller believes.
    if (result == NO_ERROR && written != n) result = vfileErrOutOfStorageSpace;
    left -= n;
  }
  std::free(zeros);
  return result;
}

// Takes the first free block that fits, not the best one. A request for 100 bytes that meets a
// block of 300 uses it up, and the other 200 bytes are no longer listed.
BrmResult DStream::RequestSpace(uint32_t size, bool aligned, bool appendOnly, uint32_t* position) {
  if (position == nullptr) return generalErrNULLPointer;
  if (!appendOnly) {
    for (uint32_t i = 0; i < freeBlockCount; ++i) {
      FreeBlock& block = freeBlocks[i];
      if (block.end <= block.start || block.end - block.start < size) continue;
      if (aligned && block.start % kPageSize != 0) continue;
      const uint32_t start = block.start;
      // The slot is emptied before the file is touched, so a block whose zeroing fails is not
      // offered again.
      block = FreeBlock{0, 0};
      *position = start;
      BrmResult result = file.Seek(start);
      if (result == NO_ERROR) result = WriteZeros(size);
      return result == NO_ERROR ? file.Seek(start) : result;
    }
  }
  // The seek is needed even before Pad, which does not move the position when the size is already
  // a multiple. Either way Tell then gives the end: an aligned request at size 1300 pads 236 bytes
  // and starts at 1536.
  BrmResult result = file.Seek(VFile::kFromEnd, 0);
  if (result == NO_ERROR && aligned) result = Pad(kPageSize);
  unsigned at = 0;
  if (result == NO_ERROR) result = file.Tell(&at);
  if (result != NO_ERROR) return result;
  *position = at;
  result = WriteZeros(size);
  return result == NO_ERROR ? file.Seek(at) : result;
}

BrmResult DStream::FreeSpace(uint32_t start, uint32_t length) {
  // Rejects a block whose exclusive end would not fit in 32 bits.
  if (length > UINT32_MAX - start) return generalErrInvalidParameter;
  auto* grown = static_cast<FreeBlock*>(std::realloc(freeBlocks, (size_t{freeBlockCount} + 1) * sizeof(FreeBlock)));
  if (grown == nullptr) {
    // A failed realloc leaves the old array allocated, so it is freed here. The whole list is
    // forgotten, which loses reusable space but no stream data.
    std::free(freeBlocks);
    freeBlocks = nullptr;
    freeBlockCount = 0;
    return vfileErrMemoryError;
  }
  freeBlocks = grown;
  // Blocks are added as given, without joining neighbours: two adjacent blocks of 100 bytes do not
  // serve a request for 200.
  freeBlocks[freeBlockCount++] = FreeBlock{start, start + length};
  return NO_ERROR;
}

BrmResult DStream::ReclaimSpace(uint32_t size, uint32_t position) {
  for (uint32_t i = 0; i < freeBlockCount; ++i) {
    FreeBlock& block = freeBlocks[i];
    // The reversed-block test comes before the subtraction, which would wrap as unsigned.
    if (block.start != position || block.end < block.start || block.end - block.start != size) continue;
    if (size == 0 && position == 0) continue;  // a block already handed out
    block = FreeBlock{0, 0};
    BrmResult result = file.Seek(position);
    if (result == NO_ERROR) result = WriteZeros(size);
    return result == NO_ERROR ? file.Seek(position) : result;
  }
  return NO_ERROR;
}

BrmResult DStream::RemoveSpace(uint32_t position, uint32_t length) {
  unsigned saved = 0;
  BrmResult result = file.Tell(&saved);
  if (result == NO_ERROR) result = file.Seek(position);
  if (result == NO_ERROR) result = file.Remove(length);
  if (result != NO_ERROR) return result;
  // The list is adjusted right here, so a shift message for the same removal must not reach
  // HandleMessage as well, or the blocks would move twice.
  MoveFreeBlocks(position, -static_cast<int32_t>(length));
  unsigned size = 0;
  result = file.GetFileSize(&size);
  if (result != NO_ERROR) return result;
  // The saved position is an offset, not a mark on the bytes, and is cut to the new end: from 900
  // in a file shrunk from 1000 to 700 bytes it becomes 700.
  return file.Seek(saved < size ? saved : size);
}

BrmResult DStream::Pad(uint32_t alignment) {
  if (alignment == 0) return generalErrInvalidParameter;
  unsigned size = 0;
  BrmResult result = file.GetFileSize(&size);
  if (result != NO_ERROR) return result;
  const uint32_t rest = size % alignment;
  if (rest == 0) return NO_ERROR;
  result = file.Seek(size);
  return result == NO_ERROR ? WriteZeros(alignment - rest) : result;
}

}  // namespace lettrino
