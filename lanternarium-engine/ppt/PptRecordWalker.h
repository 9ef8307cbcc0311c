// The one walk over the records of a presentation stream that every reader of the engine uses. The walk
// reads the stream through a window of at most kMostWindowBytes: one read of the bytes of the record or
// range walked (or of the container being entered), whose headers and bodies are then read from memory.
// Each record must lie inside its parent and the stream, offsets never wrap 32 bits and containers nest
// at most 64 deep, else the walk ends with oleErrCorruptFile. A visitor may write bodies during the walk
// but not headers: the window is not read again.
#pragma once

#include <cstdint>
#include <functional>

#include "lanternarium-engine/ppt/PptRecord.h"
#include "platform/core/DByteView.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

constexpr unsigned kMostRecordDepth = 64;
// The most bytes a walk holds in memory at once.
constexpr uint32_t kMostWindowBytes = 64 * 1024;

// The length a container really has while its edits are pending; not watched: the header's length.
class IWatchedContainers {
 public:
  // bodyOffset is the offset just past the container's header.
  virtual BrmResult FindWatchedContainer(uint32_t bodyOffset, uint32_t* length, bool* watched) = 0;

 protected:
  ~IWatchedContainers() = default;
};

struct PptRecord {
  uint32_t offset;  // of the header
  PptRecordHeader header;
  unsigned depth;  // 0 for the records the walk starts with
  // The whole body when the walk's window holds it, else empty: valid during the visit only.
  DByteView body{nullptr, 0};
};

// Copies the size bytes at the start of the record's body: from the walk's window when the body holds
// them, else (a body too short or not in the window) read from the stream as ReadBytesAt reads.
BrmResult ReadRecordBody(VFile* stream, const PptRecord& record, void* bytes, uint32_t size);

// What the walk does after a record: pass over it, go into its body (containers only), or end.
enum class WalkStep { kSkip, kDescend, kStop };

class PptRecordWalker {
 public:
  // A visit returns a failure to end the walk with it, or NO_ERROR and the next step.
  using Visitor = std::function<BrmResult(const PptRecord& record, WalkStep* step)>;

  // The stream and its size; watched may be null.
  PptRecordWalker(VFile* stream, uint32_t streamSize, IWatchedContainers* watched);

  // Walks the one record at offset and, as the visitor asks, what it holds.
  BrmResult WalkRecord(uint32_t offset, const Visitor& visit) const;
  // Walks the records laid end to end from offset to the end of the stream. Reaching the end without a
  // stop gives *stopped false.
  BrmResult WalkSequence(uint32_t offset, const Visitor& visit, bool* stopped) const;
  // The same for the records laid end to end in the length bytes from offset (cut at the stream's end).
  BrmResult WalkRange(uint32_t offset, uint32_t length, const Visitor& visit, bool* stopped) const;

 private:
  class Window;
  // The record at offset with its length as the watched containers say, checked against end, read
  // from the window; a window without it is loaded from offset, as far as end and the window allow
  // (as far as the record's end for a whole record, so far as chunk when the walk is not bounded).
  BrmResult ReadChecked(uint32_t offset, uint64_t end, uint32_t chunk, bool wholeRecord, Window* window,
                        PptRecord* record) const;
  BrmResult Walk(uint32_t offset, uint64_t end, bool single, bool bounded, const Visitor& visit, bool* stopped) const;

  VFile* stream;
  uint32_t streamSize;
  IWatchedContainers* watched;
};

}  // namespace lanternarium
