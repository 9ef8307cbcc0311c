// A read and write buffer over one region of a shift stream (a working file). Sequential reads and
// writes are served from memory, small insertions and removals are made inside the buffer, and a
// change of the region's length reaches the stream only when the buffer is flushed. Whenever bytes
// of the stream move, the buffer announces it on channel 2002: a size notice before any byte moves
// and a shift notice after, both carrying the region's origin and the signed change, so that every
// holder of stream offsets can adjust them.
//
// Offsets are 32-bit; every sum is formed in 64 bits and one that would pass 4 GiB gives
// wdmErrFilePositionError instead of wrapping.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmShiftStream;
class DListenerManager;
class DSizeNotifyMessage;
class DShiftNotifyMessage;
class DStreamNotifyMessage;

class DStreamBuffer {
 public:
  // A region length meaning "to the end of the stream"; also the buffer size meaning "largest".
  static constexpr uint32_t kUnbounded = 0x7FFF7FFF;
  static constexpr uint32_t kDefaultBufferSize = 4096;
  static constexpr uint32_t kMinBufferSize = 512;
  static constexpr uint32_t kMaxBufferSize = 40960;
  static constexpr uint32_t kDefaultPercentage = 90;
  // File bytes move through a buffer of this size.
  static constexpr uint32_t kMoveChunk = 32768;

  DStreamBuffer() = default;
  // Frees the buffer and releases the notices without flushing.
  ~DStreamBuffer();
  DStreamBuffer(const DStreamBuffer&) = delete;
  DStreamBuffer& operator=(const DStreamBuffer&) = delete;

  // The stream and the manager (which may be null: nothing is announced) are not owned.
  BrmResult Load(IBrmShiftStream* stream, DListenerManager* manager, uint32_t dataIdentifier, uint32_t origin,
                 uint32_t regionLength, uint32_t bufferSize, uint32_t percentage);
  BrmResult SetFileOffset(uint32_t offset);
  BrmResult SetEndFileOffset(uint32_t endOffset);
  void SetInitialBufferUsage(uint32_t percentage);
  BrmResult SetMaxBufferSize(uint32_t size);
  BrmResult Populate();
  // Owners call this when bytes before their region moved: an offset before the origin moves it.
  BrmResult UpdateLocation(uint32_t offset, int32_t change);
  // Moves the origin by change. For owners that know bytes before this region moved although the
  // offset does not say so: an empty region before it shares its origin.
  BrmResult MoveOrigin(int32_t change);

  // kind 0 counts from the region start, 1 from the current position.
  BrmResult SetPosition(int kind, int64_t offset);

  // A read that meets the end of the region or the stream gives fewer bytes and result 0.
  BrmResult ReadData(void* data, unsigned* count);
  // Up to *count bytes from the position, no further than the loaded window reaches: the window is
  // refilled only when it is used up. *count becomes 0 only at the end of the region or the stream.
  // For readers that take what there is (a tokenizer restarted at every paragraph reads a few hundred
  // bytes, not the tens of kilobytes it asks for).
  BrmResult ReadAvailable(void* data, unsigned* count);
  BrmResult ReadByte(uint8_t* value, unsigned* count);
  BrmResult ReadWord(uint16_t* value, unsigned* count);
  BrmResult ReadLong(uint32_t* value, unsigned* count);
  BrmResult ReadRange(uint32_t* start, uint32_t* end, unsigned* count);

  // Overwrites at the position; at the end of a bounded region the bytes are inserted.
  BrmResult WriteData(const void* data, unsigned* count);
  BrmResult WriteByte(uint8_t value);
  BrmResult WriteWord(uint16_t value);
  BrmResult WriteLong(uint32_t value);

  BrmResult InsertData(uint32_t length, const void* data);
  BrmResult RemoveData(uint32_t length);
  // Moves everything from the position to the end of the stream by change.
  BrmResult ShiftData(int32_t change);
  // Copies count bytes from the position to the position + change; overlapping ranges are fine.
  BrmResult CopyData(int32_t change, uint32_t count);
  // Moves the stream's bytes from the stream's position to its end by change, in the stream.
  BrmResult MoveFileBytes(int32_t change);
  BrmResult Flush();

  uint32_t GetOrigin() const { return origin; }
  uint32_t GetRegionLength() const { return regionLength; }
  uint32_t GetBufferSize() const { return bufferSize; }
  uint32_t GetRefillAmount() const { return refillAmount; }
  uint32_t GetWindowStart() const { return windowStart; }
  // The current position as a region offset.
  uint64_t GetRegionPosition() const { return static_cast<uint64_t>(windowStart) + position; }
  bool IsDirty() const { return dirty; }

 private:
  bool Bounded() const { return regionLength != kUnbounded; }
  void ResetWindow(uint32_t start);
  void ComputeRefill();
  BrmResult FileOffset(uint64_t regionOffset, uint32_t* out) const;
  BrmResult SeekRegion(uint64_t regionOffset);
  BrmResult StreamSize(uint32_t* size) const;
  // The region offset where the region's data ends for reading.
  BrmResult ReadLimit(uint64_t* limit) const;
  BrmResult Refill(bool* more);
  BrmResult LoadWindow(uint32_t n, uint32_t* got);
  BrmResult ReadInto(uint32_t fileOffset, uint32_t n, uint8_t* into, uint32_t* got);
  BrmResult WriteFrom(uint32_t n, const uint8_t* from);
  BrmResult MoveBytesAt(uint32_t at, int32_t change);
  BrmResult Notify(DStreamNotifyMessage* notice, int32_t change);
  BrmResult GrowRegion(int64_t change);
  BrmResult ReadExactly(void* data, unsigned size, unsigned* count);
  BrmResult WriteExactly(const void* data, unsigned size);
  // Moves bytes of the stream from the region offset on by change, with both notices; leaves the
  // window empty at the region offset (clipped to the stream).
  BrmResult ShiftInStream(uint64_t at, int32_t change);

  IBrmShiftStream* stream = nullptr;
  DListenerManager* manager = nullptr;
  uint32_t dataIdentifier = 0;
  uint32_t origin = 0;
  uint32_t regionLength = kUnbounded;
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = kDefaultBufferSize;
  uint32_t percentage = kDefaultPercentage;
  uint32_t refillAmount = kDefaultBufferSize * kDefaultPercentage / 100;
  uint32_t windowStart = 0;
  uint32_t dataLength = 0;
  uint32_t loadedLength = 0;
  uint32_t position = 0;
  bool dirty = false;
  bool backward = false;
  DSizeNotifyMessage* sizeNotice = nullptr;
  DShiftNotifyMessage* shiftNotice = nullptr;
};
