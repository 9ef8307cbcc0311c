/*
 * Visits the records of a stream depth first without recursion. The three public walks differ only
 * in the range and flags they hand to Walk, which keeps a stack of container ends, has ReadChecked
 * supply each record, calls the visitor and moves on as the returned step says. One Window lives
 * as long as a walk and is refilled when a header, or an atom that fits, is not wholly in it. Body
 * views point into that window, so the next load ends their life.
 */
#include "lanternarium-engine/ppt/PptRecordWalker.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/VFile.h"

namespace lanternarium {

namespace {

// The bytes a walk of records laid end to end with no bound of their own reads at a time.
constexpr uint32_t kSequenceChunk = 4 * 1024;

}  // namespace

// The stream's bytes from start that the walk last read.
class PptRecordWalker::Window {
 public:
  // Compares size with what is left after offset, so no sum can overflow. With start 100 and 50
  // bytes held, offset 140 has room for 10 bytes but not for 11.
  bool Holds(uint64_t offset, uint64_t size) const {
    return offset >= start && offset - start <= bytes.size() && size <= bytes.size() - (offset - start);
  }
  DByteView View(uint32_t offset, uint32_t size) const {
    return Holds(offset, size) ? DByteView(bytes.data() + (offset - start), size) : DByteView(nullptr, 0);
  }
  // Replaces the contents with the bytes from offset up to, not including, end. A failed read
  // leaves the window empty, so Holds cannot vouch for bytes that were never filled.
  BrmResult Load(VFile* stream, uint32_t offset, uint64_t end) {
    start = offset;
    bytes.clear();
    if (end <= offset) return NO_ERROR;
    bytes.resize(static_cast<size_t>(end - offset));
    const BrmResult rc = ReadBytesAt(stream, offset, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (rc != NO_ERROR) bytes.clear();
    return rc;
  }

 private:
  uint64_t start = 0;
  std::vector<uint8_t> bytes;
};

BrmResult ReadRecordBody(VFile* stream, const PptRecord& record, void* bytes, uint32_t size) {
  const uint8_t* held = record.body.At(0, size);
  if (held == nullptr) return ReadBytesAt(stream, record.offset + kRecordHeaderSize, bytes, size);
  if (size != 0) std::memcpy(bytes, held, size);
  return NO_ERROR;
}

PptRecordWalker::PptRecordWalker(VFile* stream, uint32_t streamSize, IWatchedContainers* watched)
    : stream(stream), streamSize(streamSize), watched(watched) {}

// Leaves in the record the length the walk must use, and a body view only when the window holds
// the whole body; an atom too large for the window comes back with an empty one.
BrmResult PptRecordWalker::ReadChecked(uint32_t offset, uint64_t end, uint32_t chunk, bool wholeRecord,
                                       Window* window, PptRecord* record) const {
  PptRecordHeader* header = &record->header;
  // Summed in 64 bits: in 32 bits an offset of 0xFFFFFFFC plus 8 would wrap to 4 and pass the
  // check.
  if (static_cast<uint64_t>(offset) + kRecordHeaderSize > end) return oleErrCorruptFile;
  unsigned fileSize = 0;
  BrmResult rc = stream->GetFileSize(&fileSize);
  if (rc != NO_ERROR) return rc;
  const uint64_t chunkEnd = std::min<uint64_t>({end, fileSize, static_cast<uint64_t>(offset) + chunk});
  if (!window->Holds(offset, kRecordHeaderSize)) {
    // Learns the length first, so that a single record of length 100 loads 108 bytes rather than a
    // full chunk.
    if (wholeRecord) rc = ReadRecordHeader(stream, offset, header);
    if (rc != NO_ERROR) return rc;
    uint64_t loadEnd = chunkEnd;
    if (wholeRecord) loadEnd = std::min<uint64_t>(loadEnd, static_cast<uint64_t>(offset) + kRecordHeaderSize + header->length);
    rc = window->Load(stream, offset, loadEnd);
    if (rc != NO_ERROR) return rc;
    // The range had room for the header but the file itself ends inside it.
    if (!window->Holds(offset, kRecordHeaderSize)) return vfileErrEOF;
  }
  const DByteView bytes = window->View(offset, kRecordHeaderSize);
  header->versionInstance = bytes.U16(0);
  header->type = bytes.U16(2);
  header->length = bytes.U32(4);
  // An atom the window cuts, and that one window holds, starts the next window.
  const uint64_t recordEnd = static_cast<uint64_t>(offset) + kRecordHeaderSize + header->length;
  // With a window over bytes 0 to 65536, an atom at 65000 of length 1000 ends at 66008, so the
  // window is loaded again from 65000. Containers are left alone, since their children are loaded
  // as the walk reaches them.
  if (!header->IsContainer() && recordEnd <= chunkEnd && !window->Holds(offset, recordEnd - offset)) {
    rc = window->Load(stream, offset, chunkEnd);
    if (rc != NO_ERROR) return rc;
  }
  // Must come before the check against end: the pending length is the one checked here and the one
  // Walk steps over.
  if (watched != nullptr && header->IsContainer()) {
    uint32_t length = 0;
    bool isWatched = false;
    rc = watched->FindWatchedContainer(offset + kRecordHeaderSize, &length, &isWatched);
    if (rc != NO_ERROR) return rc;
    if (isWatched) header->length = length;
  }
  if (static_cast<uint64_t>(offset) + kRecordHeaderSize + header->length > end) return oleErrCorruptFile;
  record->body = window->View(offset + kRecordHeaderSize, header->length);
  return NO_ERROR;
}

// An offset at or past the end visits nothing and gives NO_ERROR.
BrmResult PptRecordWalker::Walk(uint32_t offset, uint64_t end, bool single, bool bounded, const Visitor& visit,
                                bool* stopped) const {
  *stopped = false;
  if (stream == nullptr || !visit) return generalErrInvalidParameter;
  // The end of each open container, innermost last; the walk's own range below them.
  uint64_t ends[kMostRecordDepth + 1];
  unsigned depth = 0;
  ends[0] = end;
  uint64_t at = offset;
  bool first = true;
  Window window;
  for (;;) {
    while (depth > 0 && at >= ends[depth]) --depth;
    if (depth == 0 && (at >= ends[0] || (single && !first))) return NO_ERROR;
    // The cast loses nothing: a record is read only below an end that itself lies within the
    // 32-bit stream size.
    PptRecord record{static_cast<uint32_t>(at), {}, depth};
    const uint32_t chunk = bounded || depth > 0 ? kMostWindowBytes : kSequenceChunk;
    BrmResult rc = ReadChecked(record.offset, ends[depth], chunk, single && first, &window, &record);
    if (rc != NO_ERROR) return rc;
    first = false;
    WalkStep step = WalkStep::kSkip;
    rc = visit(record, &step);
    if (rc != NO_ERROR) return rc;
    if (step == WalkStep::kStop) {
      *stopped = true;
      return NO_ERROR;
    }
    const uint64_t recordEnd = at + kRecordHeaderSize + record.header.length;
    // An atom or an empty container is passed over even when the visitor asks to descend.
    if (step == WalkStep::kDescend && record.header.IsContainer() && record.header.length > 0) {
      if (depth == kMostRecordDepth) return oleErrCorruptFile;
      // A container at 100 with length 40 pushes the end 148, and the walk goes on with its first
      // child at 108. The pop at the top of the loop closes it once 148 is reached.
      ends[++depth] = recordEnd;
      at += kRecordHeaderSize;
    } else {
      at = recordEnd;
    }
  }
}

// A visitor's stop is not reported here; it looks the same as a walk that ran to its end.
BrmResult PptRecordWalker::WalkRecord(uint32_t offset, const Visitor& visit) const {
  bool stopped = false;
  return Walk(offset, streamSize, true, true, visit, &stopped);
}

BrmResult PptRecordWalker::WalkSequence(uint32_t offset, const Visitor& visit, bool* stopped) const {
  bool local = false;
  if (stopped == nullptr) stopped = &local;
  return Walk(offset, streamSize, false, false, visit, stopped);
}

BrmResult PptRecordWalker::WalkRange(uint32_t offset, uint32_t length, const Visitor& visit, bool* stopped) const {
  bool local = false;
  if (stopped == nullptr) stopped = &local;
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  return Walk(offset, end < streamSize ? end : streamSize, false, true, visit, stopped);
}

}  // namespace lanternarium
