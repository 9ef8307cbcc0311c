/*
 * Keeps one window of a stream region in memory and holds edits back until the window has to be
 * given up. windowStart plus position is the current region offset, and origin turns it into a
 * stream offset. dataLength is what the window holds now and loadedLength is how many stream bytes
 * it stands for, so their difference is the insertion or removal the stream has not yet received.
 * Reads and writes work on the window and call Refill or Flush when it runs out; Flush moves the
 * following stream bytes, writes the window and leaves it empty at its end. Load has to succeed
 * before data can be read or edited.
 */
#include "package/stream/DStreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "package/stream/DSizeNotifyMessage.h"
#include "platform/core/IBrmShiftStream.h"

namespace {

// The last offset 32 bits can hold. It is itself allowed; only a sum above it is refused.
constexpr uint64_t kLargestOffset = 0xFFFFFFFFull;

}  // namespace

// The notices have protected destructors, so they are given up through Release and not through
// delete.
DStreamBuffer::~DStreamBuffer() {
  delete[] buffer;
  if (sizeNotice != nullptr) sizeNotice->Release();
  if (shiftNotice != nullptr) shiftNotice->Release();
}

// Everything new is allocated before anything old is freed, so a failed Load leaves the previous
// buffer, notices and stream in place. A successful one drops the old window without flushing it,
// so pending edits have to be flushed by the caller beforehand.
BrmResult DStreamBuffer::Load(IBrmShiftStream* newStream, DListenerManager* newManager, uint32_t identifier,
                              uint32_t newOrigin, uint32_t newRegionLength, uint32_t size, uint32_t newPercentage) {
  if (newStream == nullptr) return generalErrInvalidParameter;
  if (size == kUnbounded) size = kMaxBufferSize;
  size = std::min(std::max(size, kMinBufferSize), kMaxBufferSize);
  uint8_t* newBuffer = new (std::nothrow) uint8_t[size];
  DSizeNotifyMessage* newSize = new (std::nothrow) DSizeNotifyMessage;
  DShiftNotifyMessage* newShift = new (std::nothrow) DShiftNotifyMessage;
  if (newBuffer == nullptr || newSize == nullptr || newShift == nullptr) {
    delete[] newBuffer;
    if (newSize != nullptr) newSize->Release();
    if (newShift != nullptr) newShift->Release();
    return wdmErrMemoryError;
  }
  delete[] buffer;
  if (sizeNotice != nullptr) sizeNotice->Release();
  if (shiftNotice != nullptr) shiftNotice->Release();
  buffer = newBuffer;
  sizeNotice = newSize;
  shiftNotice = newShift;
  bufferSize = size;
  stream = newStream;
  manager = newManager;
  dataIdentifier = identifier;
  origin = newOrigin;
  regionLength = newRegionLength;
  percentage = std::min(newPercentage, 100u);
  ComputeRefill();
  ResetWindow(0);
  return NO_ERROR;
}

// A refill reads at least one byte, so a percentage of 0 cannot stall a read.
void DStreamBuffer::ComputeRefill() { refillAmount = std::max(1u, bufferSize * percentage / 100); }

// Forgets the window's contents, unsaved edits included, and puts the position at start. Callers
// flush first or have already brought the stream up to date.
void DStreamBuffer::ResetWindow(uint32_t start) {
  windowStart = start;
  dataLength = 0;
  loadedLength = 0;
  position = 0;
  dirty = false;
  backward = false;
}

BrmResult DStreamBuffer::FileOffset(uint64_t regionOffset, uint32_t* out) const {
  const uint64_t at = static_cast<uint64_t>(origin) + regionOffset;
  if (at > kLargestOffset) return wdmErrFilePositionError;
  *out = static_cast<uint32_t>(at);
  return NO_ERROR;
}

BrmResult DStreamBuffer::SeekRegion(uint64_t regionOffset) {
  uint32_t at = 0;
  BrmResult result = FileOffset(regionOffset, &at);
  if (result != NO_ERROR) return result;
  return stream->Seek(at, IBrmStream::kFromStart);
}

BrmResult DStreamBuffer::StreamSize(uint32_t* size) const { return stream->GetSize(size); }

// A bounded region answers from regionLength, which already counts edits still waiting in the
// window. An unbounded one depends on the stream's size, which does not, so Populate and Refill
// ask for the limit only after a flush.
BrmResult DStreamBuffer::ReadLimit(uint64_t* limit) const {
  if (Bounded()) {
    *limit = regionLength;
    return NO_ERROR;
  }
  uint32_t size = 0;
  BrmResult result = StreamSize(&size);
  if (result != NO_ERROR) return result;
  *limit = size > origin ? size - origin : 0;
  return NO_ERROR;
}

// One notice object of each kind is reused for every broadcast, so its values are set again each
// time. Without a manager the call succeeds and nothing is sent.
BrmResult DStreamBuffer::Notify(DStreamNotifyMessage* notice, int32_t change) {
  if (manager == nullptr) return NO_ERROR;
  notice->Set(origin, change, stream, dataIdentifier);
  return manager->BroadcastMessage(kChannelStreamShift, notice);
}

// An unbounded region has no length to keep. A bounded one must stay below kUnbounded, because
// reaching that value would turn it into an unbounded region.
BrmResult DStreamBuffer::GrowRegion(int64_t change) {
  if (!Bounded()) return NO_ERROR;
  const int64_t grown = static_cast<int64_t>(regionLength) + change;
  if (grown < 0 || grown >= kUnbounded) return wdmErrFilePositionError;
  regionLength = static_cast<uint32_t>(grown);
  return NO_ERROR;
}

// The flush comes first because pending edits belong to the old origin; writing them after the
// change would put them in the wrong place. The size is read after it, since the flush can
// lengthen or shorten the stream.
BrmResult DStreamBuffer::SetFileOffset(uint32_t offset) {
  if (stream == nullptr) return generalErrNotInitialized;
  BrmResult result = Flush();
  if (result != NO_ERROR) return result;
  uint32_t size = 0;
  result = StreamSize(&size);
  if (result != NO_ERROR) return result;
  if (offset > size) return wdmErrFilePositionError;
  result = stream->Seek(offset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  origin = offset;
  ResetWindow(0);
  return NO_ERROR;
}

BrmResult DStreamBuffer::SetEndFileOffset(uint32_t endOffset) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (endOffset != kUnbounded && endOffset < origin) return generalErrInvalidParameter;
  if (Bounded()) {
    // Setting the same origin again is a way to flush and empty the window, so edits made under
    // the old length reach the stream before the length changes.
    BrmResult result = SetFileOffset(origin);
    if (result != NO_ERROR) return result;
  }
  regionLength = endOffset == kUnbounded ? kUnbounded : endOffset - origin;
  return NO_ERROR;
}

void DStreamBuffer::SetInitialBufferUsage(uint32_t newPercentage) {
  percentage = std::min(newPercentage, 100u);
  ComputeRefill();
}

// A new size replaces the buffer, so the window is flushed and thereby emptied first; nothing has
// to be copied across. If the allocation fails, the old buffer and its size remain in use.
BrmResult DStreamBuffer::SetMaxBufferSize(uint32_t size) {
  size = std::min(std::max(size, kMinBufferSize), kMaxBufferSize);
  if (size != bufferSize || buffer == nullptr) {
    if (stream != nullptr) {
      BrmResult result = Flush();
      if (result != NO_ERROR) return result;
    }
    uint8_t* newBuffer = new (std::nothrow) uint8_t[size];
    if (newBuffer == nullptr) return wdmErrMemoryError;
    delete[] buffer;
    buffer = newBuffer;
    bufferSize = size;
  }
  // Needed even when the buffer is kept, since the refill amount has to agree with the current
  // size and percentage.
  ComputeRefill();
  return NO_ERROR;
}

// Meeting the end of the stream is not an error here: the caller learns of it from got being
// smaller than n.
BrmResult DStreamBuffer::ReadInto(uint32_t fileOffset, uint32_t n, uint8_t* into, uint32_t* got) {
  *got = 0;
  BrmResult result = stream->Seek(fileOffset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  unsigned count = 0;
  result = stream->Read(n, into, &count);
  if (result != NO_ERROR && result != vfileErrEOF) return result;
  *got = std::min(count, n);
  return NO_ERROR;
}

// A write that reports success but takes fewer bytes than asked is treated as a full disk, so
// callers need to check only the result.
BrmResult DStreamBuffer::WriteFrom(uint32_t n, const uint8_t* from) {
  unsigned count = 0;
  BrmResult result = stream->Write(n, from, &count);
  if (result != NO_ERROR) return result;
  return count == n ? NO_ERROR : vfileErrOutOfStorageSpace;
}

// Bytes read beyond a bounded region would belong to the next region, which another buffer may
// edit, so a window never reaches past the region.
BrmResult DStreamBuffer::Populate() {
  if (stream == nullptr) return generalErrNotInitialized;
  if (dirty) {
    // LoadWindow overwrites the buffer, so edits have to be written out first. The flush also
    // moves windowStart to the end of the written data, and loading goes on from there.
    BrmResult flushed = Flush();
    if (flushed != NO_ERROR) return flushed;
  }
  uint64_t limit = 0;
  BrmResult result = ReadLimit(&limit);
  if (result != NO_ERROR) return result;
  const uint32_t n = limit > windowStart ? static_cast<uint32_t>(std::min<uint64_t>(refillAmount, limit - windowStart)) : 0;
  uint32_t got = 0;
  result = LoadWindow(n, &got);
  if (result != NO_ERROR) return result;
  position = 0;
  return NO_ERROR;
}

// Reads n bytes of the region from the window's start into the buffer, which then holds them alone.
BrmResult DStreamBuffer::LoadWindow(uint32_t n, uint32_t* got) {
  uint32_t at = 0;
  BrmResult result = FileOffset(windowStart, &at);
  if (result != NO_ERROR) return result;
  *got = 0;
  result = ReadInto(at, n, buffer, got);
  if (result != NO_ERROR) return result;
  // The two lengths start out equal; from here on only insertions and removals make them differ.
  dataLength = loadedLength = *got;
  return NO_ERROR;
}

// A change at the origin itself lies inside this region and does not move it. With origin 500, a
// change at 499 moves the origin and one at 500 does not.
BrmResult DStreamBuffer::UpdateLocation(uint32_t offset, int32_t change) {
  if (offset >= origin) return NO_ERROR;
  return MoveOrigin(change);
}

BrmResult DStreamBuffer::MoveOrigin(int32_t change) {
  const int64_t moved = static_cast<int64_t>(origin) + change;
  if (moved < 0 || static_cast<uint64_t>(moved) > kLargestOffset) return wdmErrFilePositionError;
  origin = static_cast<uint32_t>(moved);
  return NO_ERROR;
}

// A target inside the window, its end included, only moves the position, so pending edits stay in
// memory. Any other target costs a flush and leaves an empty window there, which the next read
// fills.
BrmResult DStreamBuffer::SetPosition(int kind, int64_t offset) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (kind != 0 && kind != 1) return generalErrInvalidParameter;
  const int64_t target = kind == 0 ? offset : static_cast<int64_t>(GetRegionPosition()) + offset;
  if (target < 0 || static_cast<uint64_t>(target) > kLargestOffset) return wdmErrFilePositionError;
  if (target >= windowStart && target <= static_cast<int64_t>(windowStart) + dataLength) {
    position = static_cast<uint32_t>(target - windowStart);
    return NO_ERROR;
  }
  // Has to be taken before the flush, which moves windowStart.
  const bool before = target < windowStart;
  BrmResult result = Flush();
  if (result != NO_ERROR) return result;
  // The stream's size is compared only now, when it includes what the window added or removed.
  uint32_t size = 0;
  result = StreamSize(&size);
  if (result != NO_ERROR) return result;
  uint32_t at = 0;
  result = FileOffset(static_cast<uint64_t>(target), &at);
  if (result == NO_ERROR && at > size) result = wdmErrFilePositionError;
  if (result != NO_ERROR) return result;  // the window stays where the flush left the stream
  result = stream->Seek(at, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  ResetWindow(static_cast<uint32_t>(target));
  // Tells the next Refill to load some bytes before the target as well, so that a reader stepping
  // backwards does not need a new window for each step.
  backward = before;
  return NO_ERROR;
}

// Loads the next window once the position has reached the end of the current one. At the end of
// the data it returns early with more false and keeps the window, pending edits included.
BrmResult DStreamBuffer::Refill(bool* more) {
  *more = false;
  // The region's end, compared in the stream's terms: pending insertions and removals of the
  // window do not hide stream bytes that follow it.
  if (Bounded()) {
    // regionLength has grown and shrunk with the edits, so it is compared with the edited length,
    // dataLength.
    if (static_cast<uint64_t>(windowStart) + dataLength >= regionLength) return NO_ERROR;
  } else {
    uint32_t size = 0;
    BrmResult result = StreamSize(&size);
    if (result != NO_ERROR) return result;
    // The stream does not know the edits, so the loaded length counts. With 100 bytes loaded from
    // offset 0, 20 inserted and a stream of 110, 100 is below 110 and ten bytes remain; the edited
    // length of 120 would hide them.
    if (static_cast<uint64_t>(origin) + windowStart + loadedLength >= size) return NO_ERROR;
  }
  // Flush clears backward through ResetWindow, so it is saved here.
  const bool wasBackward = backward;
  BrmResult result = Flush();
  if (result != NO_ERROR) return result;
  uint32_t back = 0;
  if (wasBackward && windowStart > 0) {
    // With a refill amount of 3686 and a target of 10000, the window starts 1843 bytes earlier, at
    // 8157, and the position is set to 1843, which is the target again.
    back = std::min(refillAmount / 2, windowStart);
    windowStart -= back;
  }
  uint64_t limit = 0;
  result = ReadLimit(&limit);
  if (result != NO_ERROR) return result;
  if (limit <= windowStart) return NO_ERROR;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(refillAmount, limit - windowStart));
  uint32_t got = 0;
  result = LoadWindow(n, &got);
  if (result != NO_ERROR) return result;
  position = std::min(back, got);
  *more = got > position;
  return NO_ERROR;
}

// Copies from the window and refills it until the request is met or no data is left. On an error
// count still tells how many bytes were delivered before it.
BrmResult DStreamBuffer::ReadData(void* data, unsigned* count) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (count == nullptr || (data == nullptr && *count != 0)) return generalErrInvalidParameter;
  const unsigned wanted = *count;
  unsigned done = 0;
  BrmResult result = NO_ERROR;
  while (done < wanted) {
    if (position == dataLength) {
      bool more = false;
      result = Refill(&more);
      if (result != NO_ERROR || !more) break;
      // Goes round again because the refill has changed both position and dataLength.
      continue;
    }
    const unsigned n = std::min(wanted - done, dataLength - position);
    memcpy(static_cast<uint8_t*>(data) + done, buffer + position, n);
    position += n;
    done += n;
  }
  // The hint from SetPosition holds for one read only; reading on from here is forward again.
  backward = false;
  *count = done;
  return result;
}

// Refills at most once and copies at most once, so a request for 30000 bytes with 200 left in the
// window gives 200. count is cleared early, so a failed refill reports 0 bytes.
BrmResult DStreamBuffer::ReadAvailable(void* data, unsigned* count) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (count == nullptr || (data == nullptr && *count != 0)) return generalErrInvalidParameter;
  const unsigned wanted = *count;
  *count = 0;
  if (wanted == 0) return NO_ERROR;
  if (position == dataLength) {
    bool more = false;
    const BrmResult result = Refill(&more);
    if (result != NO_ERROR || !more) {
      backward = false;
      return result;
    }
  }
  const unsigned n = std::min(wanted, dataLength - position);
  memcpy(data, buffer + position, n);
  position += n;
  backward = false;
  *count = n;
  return NO_ERROR;
}

// A short read is not turned into an error; the caller has to look at count, which may be null if
// it does not care.
BrmResult DStreamBuffer::ReadExactly(void* data, unsigned size, unsigned* count) {
  unsigned got = size;
  BrmResult result = ReadData(data, &got);
  if (count != nullptr) *count = got;
  return result;
}

BrmResult DStreamBuffer::ReadByte(uint8_t* value, unsigned* count) {
  if (value == nullptr) return generalErrInvalidParameter;
  return ReadExactly(value, 1, count);
}

// The bytes are stored low byte first. They start as zero, so if only 0x34 could be read the value
// is 0x0034 and count is 1.
BrmResult DStreamBuffer::ReadWord(uint16_t* value, unsigned* count) {
  if (value == nullptr) return generalErrInvalidParameter;
  uint8_t bytes[2] = {0, 0};
  BrmResult result = ReadExactly(bytes, 2, count);
  *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return result;
}

// Low byte first, with missing bytes taken as zero. Each byte is widened before its shift, because
// shifting a promoted int by 24 could reach the sign bit.
BrmResult DStreamBuffer::ReadLong(uint32_t* value, unsigned* count) {
  if (value == nullptr) return generalErrInvalidParameter;
  uint8_t bytes[4] = {0, 0, 0, 0};
  BrmResult result = ReadExactly(bytes, 4, count);
  *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return result;
}

BrmResult DStreamBuffer::ReadRange(uint32_t* start, uint32_t* end, unsigned* count) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  unsigned first = 0, second = 0;
  BrmResult result = ReadLong(start, &first);
  // end is left as it was when start could not be read completely, so count must be 8 before both
  // are used.
  if (result == NO_ERROR && first == 4) result = ReadLong(end, &second);
  if (count != nullptr) *count = first + second;
  return result;
}

// Each round either overwrites or inserts. In a bounded region of 100 bytes, writing 10 at 95
// first overwrites 5 up to the region's end; the next round finds the position at the end, inserts
// the other 5 and makes the region 105 long.
BrmResult DStreamBuffer::WriteData(const void* data, unsigned* count) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (count == nullptr || (data == nullptr && *count != 0)) return generalErrInvalidParameter;
  const uint8_t* from = static_cast<const uint8_t*>(data);
  const unsigned wanted = *count;
  unsigned done = 0;
  BrmResult result = NO_ERROR;
  while (done < wanted) {
    const uint64_t at = GetRegionPosition();
    const bool insert = Bounded() && at == regionLength;
    // An insertion needs free room in the buffer, an overwrite only room after the position. In
    // the overwrite case the position is at the window's end, where the flush leaves it, so the
    // loop continues at the same region offset.
    if ((insert && dataLength == bufferSize) || (!insert && position == bufferSize)) {
      result = Flush();
      if (result != NO_ERROR) break;
      continue;
    }
    unsigned n = wanted - done;
    if (insert) {
      n = std::min(n, bufferSize - dataLength);
      uint32_t size = 0;
      result = StreamSize(&size);
      if (result != NO_ERROR) break;
      // Checks the size the stream will have after the flush, so that the insertion is refused now
      // and not when the bytes have to be moved.
      if (static_cast<uint64_t>(size) + dataLength - loadedLength + n > kLargestOffset ||
          static_cast<uint64_t>(regionLength) + n >= kUnbounded) {
        result = wdmErrFilePositionError;
        break;
      }
      memmove(buffer + position + n, buffer + position, dataLength - position);
      memcpy(buffer + position, from + done, n);
      // loadedLength stays behind, and that difference makes the flush move the bytes after the
      // region up instead of overwriting them.
      dataLength += n;
      position += n;
      regionLength += n;
    } else {
      n = std::min(n, bufferSize - position);
      // Stops at the region's end, because what follows in the stream belongs to someone else.
      if (Bounded() && at < regionLength) n = static_cast<unsigned>(std::min<uint64_t>(n, regionLength - at));
      if (static_cast<uint64_t>(origin) + at + n > kLargestOffset) {
        result = wdmErrFilePositionError;
        break;
      }
      memcpy(buffer + position, from + done, n);
      position += n;
      if (position > dataLength) {
        // Bytes written past the window replace stream bytes that were not loaded, so both lengths
        // grow. With 100 loaded and 30 written at 90, both become 120 and the flush moves nothing.
        loadedLength += position - dataLength;
        dataLength = position;
      }
    }
    dirty = true;
    done += n;
  }
  backward = false;
  *count = done;
  return result;
}

BrmResult DStreamBuffer::WriteExactly(const void* data, unsigned size) {
  unsigned count = size;
  return WriteData(data, &count);
}

BrmResult DStreamBuffer::WriteByte(uint8_t value) { return WriteExactly(&value, 1); }

// Low byte first, so that ReadWord gives the same value back.
BrmResult DStreamBuffer::WriteWord(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return WriteExactly(bytes, 2);
}

BrmResult DStreamBuffer::WriteLong(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return WriteExactly(bytes, 4);
}

// Once the stream's bytes have moved, the window's loaded length is what the stream now holds for
// it, so a flush that fails after the move never moves them a second time; a failed shift notice
// still lets the data be written and the window reset before it is returned.
BrmResult DStreamBuffer::Flush() {
  if (stream == nullptr) return generalErrNotInitialized;
  BrmResult late = NO_ERROR;
  if (dirty && dataLength != loadedLength) {
    const int32_t change = static_cast<int32_t>(dataLength) - static_cast<int32_t>(loadedLength);
    // Announced before a byte moves; if this fails, the stream is unchanged and the window keeps
    // its edits for another try.
    BrmResult result = Notify(sizeNotice, change);
    if (result != NO_ERROR) return result;
    uint32_t after = 0, start = 0, size = 0;
    result = FileOffset(static_cast<uint64_t>(windowStart) + loadedLength, &after);
    if (result == NO_ERROR) result = FileOffset(windowStart, &start);
    if (result == NO_ERROR) result = StreamSize(&size);
    // The bytes after the window move before the window is written, since a longer window would
    // otherwise overwrite them. With 200 bytes loaded at 0, 150 left and a size of 1000, bytes 200
    // to 999 move to 150 and the stream is cut to 950.
    if (result == NO_ERROR) result = MoveBytesAt(after, change);
    if (result == NO_ERROR && change < 0) {
      // With no stream bytes after the window, the window's data is the stream's end.
      const uint64_t end = after < size ? static_cast<uint64_t>(size) + change : static_cast<uint64_t>(start) + dataLength;
      if (end < size) result = stream->SetSize(static_cast<uint32_t>(end));
    }
    if (result != NO_ERROR) return result;
    loadedLength = dataLength;
    late = Notify(shiftNotice, change);
  }
  BrmResult result = NO_ERROR;
  if (dirty) {
    result = SeekRegion(windowStart);
    if (result == NO_ERROR) result = WriteFrom(dataLength, buffer);
  } else {
    // A clean window has nothing to write, but the stream is still placed at its end so that both
    // cases continue alike below.
    result = SeekRegion(static_cast<uint64_t>(windowStart) + dataLength);
  }
  if (result != NO_ERROR) return result;
  unsigned at = 0;
  result = stream->Tell(&at);
  if (result != NO_ERROR) return result;
  if (at < origin) return wdmErrFilePositionError;
  // The new window start is taken from where the stream really stands after the write or the seek.
  ResetWindow(at - origin);
  return late;
}

// Works on the stream alone: it sends no notices, does not flush the window and leaves the
// region's length as it is.
BrmResult DStreamBuffer::MoveFileBytes(int32_t change) {
  if (stream == nullptr) return generalErrNotInitialized;
  unsigned at = 0;
  BrmResult result = stream->Tell(&at);
  if (result != NO_ERROR) return result;
  return MoveBytesAt(at, change);
}

// Moves bytes only and never shortens the stream. After a move down the last bytes are still there
// twice, and the callers that want them gone set the size themselves. It ends with the stream
// placed at the starting offset, unless there was nothing to move.
BrmResult DStreamBuffer::MoveBytesAt(uint32_t at, int32_t change) {
  uint32_t end = 0;
  BrmResult result = StreamSize(&end);
  if (result != NO_ERROR) return result;
  if (change == 0 || at >= end) return NO_ERROR;
  // Checks both ends before the first chunk is moved, so a move that cannot fit changes nothing.
  if (static_cast<int64_t>(at) + change < 0 || static_cast<int64_t>(end) + change > static_cast<int64_t>(kLargestOffset))
    return wdmErrFilePositionError;
  const uint32_t chunk = std::min(kMoveChunk, end - at);
  uint8_t* moving = new (std::nothrow) uint8_t[chunk];
  if (moving == nullptr) return wdmErrMemoryError;
  uint32_t remaining = end - at;
  while (remaining > 0 && result == NO_ERROR) {
    const uint32_t n = std::min(chunk, remaining);
    // Right to left when moving up, left to right when moving down: a chunk never overwrites
    // bytes still to be moved.
    const uint32_t from = change > 0 ? at + remaining - n : end - remaining;
    uint32_t got = 0;
    result = ReadInto(from, n, moving, &got);
    // The range was measured against the stream's size, so a short read here is an error, unlike
    // in LoadWindow.
    if (result == NO_ERROR && got != n) result = vfileErrEOF;
    if (result == NO_ERROR) result = stream->Seek(static_cast<uint32_t>(static_cast<int64_t>(from) + change), IBrmStream::kFromStart);
    if (result == NO_ERROR) result = WriteFrom(n, moving);
    remaining -= n;
  }
  delete[] moving;
  if (result != NO_ERROR) return result;
  return stream->Seek(at, IBrmStream::kFromStart);
}

// Expects a flushed window, because it works with stream offsets and the stream's own size. The
// size is taken before the move, as the cut afterwards is measured from it.
BrmResult DStreamBuffer::ShiftInStream(uint64_t at, int32_t change) {
  uint32_t fileAt = 0, size = 0;
  BrmResult result = FileOffset(at, &fileAt);
  if (result == NO_ERROR) result = StreamSize(&size);
  if (result == NO_ERROR) result = Notify(sizeNotice, change);
  if (result != NO_ERROR) return result;
  result = MoveBytesAt(fileAt, change);
  // Drops the bytes left over at the end by a move down; a start at or past the stream's end moved
  // nothing, so nothing is cut.
  if (result == NO_ERROR && change < 0 && fileAt < size) result = stream->SetSize(static_cast<uint32_t>(static_cast<int64_t>(size) + change));
  if (result != NO_ERROR) return result;
  return Notify(shiftNotice, change);
}

// Small insertions stay in the window and are announced only by the later flush; larger ones go
// straight to the stream. With a 4096-byte buffer holding 4000, 96 bytes fit and 97 do not. Either
// way the position ends up after the inserted bytes.
BrmResult DStreamBuffer::InsertData(uint32_t length, const void* data) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (length == 0) return NO_ERROR;
  // The notices carry the change as a signed 32-bit number, which limits the length.
  if (data == nullptr || length > 0x7FFFFFFFu) return generalErrInvalidParameter;
  if (static_cast<uint64_t>(dataLength) + length <= bufferSize) {
    // Done first, so that a region that would grow too long is refused with the window still
    // unchanged.
    BrmResult grown = GrowRegion(length);
    if (grown != NO_ERROR) return grown;
    memmove(buffer + position + length, buffer + position, dataLength - position);
    memcpy(buffer + position, data, length);
    dataLength += length;
    position += length;
    dirty = true;
    backward = false;
    return NO_ERROR;
  }
  // Kept because the flush moves the position to the window's end.
  const uint64_t at = GetRegionPosition();
  BrmResult result = Flush();
  if (result == NO_ERROR) result = SeekRegion(at);
  if (result == NO_ERROR) result = Notify(sizeNotice, static_cast<int32_t>(length));
  if (result == NO_ERROR) result = stream->Insert(length, data);
  if (result != NO_ERROR) return result;
  BrmResult grown = GrowRegion(length);
  // The stream already holds the new bytes, so the window is reset and the shift notice sent even
  // if the region's length could not be adjusted; that error is returned last.
  ResetWindow(static_cast<uint32_t>(at + length));
  BrmResult late = Notify(shiftNotice, static_cast<int32_t>(length));
  return grown != NO_ERROR ? grown : late;
}

// The position stays where it is and the bytes after the removed ones close up to it. A removal is
// made in the window only if all its bytes are there; otherwise the stream deletes them after a
// flush.
BrmResult DStreamBuffer::RemoveData(uint32_t length) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (length == 0) return NO_ERROR;
  const uint64_t at = GetRegionPosition();
  // A removal may end exactly at the region's end but not pass it: in a region of 100, at 90, 10
  // bytes are accepted and 11 refused.
  if (length > 0x7FFFFFFFu || (Bounded() && at + length > regionLength)) return generalErrInvalidParameter;
  if (static_cast<uint64_t>(position) + length <= dataLength) {
    memmove(buffer + position, buffer + position + length, dataLength - position - length);
    dataLength -= length;
    dirty = true;
    backward = false;
    // The length is unsigned, so it is widened before the sign is changed.
    return GrowRegion(-static_cast<int64_t>(length));
  }
  BrmResult result = Flush();
  if (result == NO_ERROR) result = SeekRegion(at);
  if (result == NO_ERROR) result = Notify(sizeNotice, -static_cast<int32_t>(length));
  if (result == NO_ERROR) result = stream->Delete(length);
  if (result != NO_ERROR) return result;
  BrmResult shrunk = GrowRegion(-static_cast<int64_t>(length));
  ResetWindow(static_cast<uint32_t>(at));
  BrmResult late = Notify(shiftNotice, -static_cast<int32_t>(length));
  return shrunk != NO_ERROR ? shrunk : late;
}

// Moving down by |change| drops the |change| bytes before the position and shortens the stream,
// whether the move is made in the window or in the stream. The position stays where it was, so a
// move down is made in the window only when the window holds |change| bytes before the position and
// |change| after it; with fewer after, the position would pass the window's end.
BrmResult DStreamBuffer::ShiftData(int32_t change) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (change == 0) return NO_ERROR;
  const uint64_t at = GetRegionPosition();
  if (static_cast<int64_t>(at) + change < 0) return wdmErrFilePositionError;
  // With the position at 50, 120 bytes in the window and a change of -20, bytes 50 to 119 move to
  // 30 and 100 remain. With only 60 bytes in the window 40 would remain, short of the position, so
  // the stream path is taken.
  if (change > 0 ? static_cast<uint64_t>(dataLength) + change < bufferSize
                 : static_cast<int64_t>(position) + change >= 0 && dataLength - position >= static_cast<uint32_t>(-change)) {
    BrmResult grown = GrowRegion(change);
    if (grown != NO_ERROR) return grown;
    memmove(buffer + position + change, buffer + position, dataLength - position);
    dataLength = static_cast<uint32_t>(static_cast<int64_t>(dataLength) + change);
    dirty = true;
    return NO_ERROR;
  }
  BrmResult result = Flush();
  if (result != NO_ERROR) return result;
  result = ShiftInStream(at, change);
  BrmResult grown = GrowRegion(change);
  uint32_t size = 0;
  BrmResult sized = StreamSize(&size);
  if (sized != NO_ERROR) return sized;
  // A move down can leave the stream shorter than the old position. With origin 0, size 100,
  // position 90 and a change of -30, the stream ends at 70 and the position is set to 70.
  const uint64_t back = std::min<uint64_t>(at, size > origin ? size - origin : 0);
  BrmResult moved = SeekRegion(back);
  if (moved == NO_ERROR) ResetWindow(static_cast<uint32_t>(back));
  if (result != NO_ERROR) return result;
  return grown != NO_ERROR ? grown : moved;
}

// Goes through SetPosition, ReadData and WriteExactly, so the copy sees pending edits and becomes
// part of them. A short read is an error here, as the source range has to exist in full.
BrmResult DStreamBuffer::CopyData(int32_t change, uint32_t count) {
  if (stream == nullptr) return generalErrNotInitialized;
  if (change == 0 || count == 0) return NO_ERROR;
  const uint64_t start = GetRegionPosition();
  if (static_cast<int64_t>(start) + change < 0) return wdmErrFilePositionError;
  // The data needs memory of its own, because moving to the target can flush the window and reuse
  // its buffer before the bytes are written.
  uint8_t* chunk = new (std::nothrow) uint8_t[bufferSize];
  if (chunk == nullptr) return wdmErrMemoryError;
  BrmResult result = NO_ERROR;
  uint32_t remaining = count;
  while (remaining > 0 && result == NO_ERROR) {
    const uint32_t n = std::min(bufferSize, remaining);
    // Front to back when copying down, back to front when copying up.
    const uint64_t from = change < 0 ? start + (count - remaining) : start + remaining - n;
    unsigned got = n;
    result = SetPosition(0, static_cast<int64_t>(from));
    if (result == NO_ERROR) result = ReadData(chunk, &got);
    if (result == NO_ERROR && got != n) result = wdmErrFilePositionError;
    if (result == NO_ERROR) result = SetPosition(0, static_cast<int64_t>(from) + change);
    if (result == NO_ERROR) result = WriteExactly(chunk, n);
    remaining -= n;
  }
  delete[] chunk;
  // The position is put back after a failure too, and the copy's own error takes precedence over
  // one from this step.
  BrmResult restored = SetPosition(0, static_cast<int64_t>(start));
  return result != NO_ERROR ? result : restored;
}
