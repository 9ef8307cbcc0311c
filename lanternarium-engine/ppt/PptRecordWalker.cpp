#include "lanternarium-engine/ppt/PptRecordWalker.h"

namespace lanternarium {

PptRecordWalker::PptRecordWalker(VFile* stream, uint32_t streamSize, IWatchedContainers* watched)
    : stream(stream), streamSize(streamSize), watched(watched) {}

BrmResult PptRecordWalker::ReadChecked(uint32_t offset, uint64_t end, PptRecordHeader* header) const {
  if (static_cast<uint64_t>(offset) + kRecordHeaderSize > end) return oleErrCorruptFile;
  BrmResult rc = ReadRecordHeader(stream, offset, header);
  if (rc != NO_ERROR) return rc;
  if (watched != nullptr && header->IsContainer()) {
    uint32_t length = 0;
    bool isWatched = false;
    rc = watched->FindWatchedContainer(offset + kRecordHeaderSize, &length, &isWatched);
    if (rc != NO_ERROR) return rc;
    if (isWatched) header->length = length;
  }
  if (static_cast<uint64_t>(offset) + kRecordHeaderSize + header->length > end) return oleErrCorruptFile;
  return NO_ERROR;
}

BrmResult PptRecordWalker::Walk(uint32_t offset, uint64_t end, bool single, const Visitor& visit,
                                bool* stopped) const {
  *stopped = false;
  if (stream == nullptr || !visit) return generalErrInvalidParameter;
  // The end of each open container, innermost last; the walk's own range below them.
  uint64_t ends[kMostRecordDepth + 1];
  unsigned depth = 0;
  ends[0] = end;
  uint64_t at = offset;
  bool first = true;
  for (;;) {
    while (depth > 0 && at >= ends[depth]) --depth;
    if (depth == 0 && (at >= ends[0] || (single && !first))) return NO_ERROR;
    PptRecord record{static_cast<uint32_t>(at), {}, depth};
    BrmResult rc = ReadChecked(record.offset, ends[depth], &record.header);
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
    if (step == WalkStep::kDescend && record.header.IsContainer() && record.header.length > 0) {
      if (depth == kMostRecordDepth) return oleErrCorruptFile;
      ends[++depth] = recordEnd;
      at += kRecordHeaderSize;
    } else {
      at = recordEnd;
    }
  }
}

BrmResult PptRecordWalker::WalkRecord(uint32_t offset, const Visitor& visit) const {
  bool stopped = false;
  return Walk(offset, streamSize, true, visit, &stopped);
}

BrmResult PptRecordWalker::WalkSequence(uint32_t offset, const Visitor& visit, bool* stopped) const {
  bool local = false;
  if (stopped == nullptr) stopped = &local;
  return Walk(offset, streamSize, false, visit, stopped);
}

BrmResult PptRecordWalker::WalkRange(uint32_t offset, uint32_t length, const Visitor& visit, bool* stopped) const {
  bool local = false;
  if (stopped == nullptr) stopped = &local;
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  return Walk(offset, end < streamSize ? end : streamSize, false, visit, stopped);
}

}  // namespace lanternarium
