// The one walk over the records of a presentation stream that every reader of the engine uses. Each
// header is read where it lies in the working file; each record must lie inside its parent and the
// stream, offsets never wrap 32 bits and containers nest at most 64 deep, else the walk ends with
// oleErrCorruptFile.
#pragma once

#include <cstdint>
#include <functional>

#include "lanternarium-engine/ppt/PptRecord.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

constexpr unsigned kMostRecordDepth = 64;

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
};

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
  // The header at offset with its length as the watched containers say, checked against end.
  BrmResult ReadChecked(uint32_t offset, uint64_t end, PptRecordHeader* header) const;
  BrmResult Walk(uint32_t offset, uint64_t end, bool single, const Visitor& visit, bool* stopped) const;

  VFile* stream;
  uint32_t streamSize;
  IWatchedContainers* watched;
};

}  // namespace lanternarium
