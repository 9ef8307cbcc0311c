/*
 * Keeps a part's bytes and its change journal in step. An edit starts at the stream buffer's
 * current position, is recorded in the tracker piece by piece and only then changes the buffer, so
 * a journalling failure leaves the bytes alone. Undo and redo share one replay: the tracker loads
 * a change, a dry run checks its diffs against the part's length, and a second pass applies them
 * and reports each shift to the derived part. Load must come first; without a stream, edits and
 * replays succeed and do nothing.
 */
#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "lanternarium-engine/pptx/files/DXmlStream.h"
#include "lanternarium-engine/pptx/parts/DXmlChangeTracker.h"
#include "lanternarium-engine/pptx/parts/XmlDataLoadParams.h"
#include "package/journal/JournalPieces.h"
#include "package/stream/DStreamBuffer.h"

namespace lanternarium {

DXmlDataObject::~DXmlDataObject() {
  delete tracker;
  std::free(scratch);
  delete streamBuffer;
}

BrmResult DXmlDataObject::Load(XmlDataLoadParams* params) {
  if (params == nullptr || params->dataLoadParams == nullptr) return ssdmErrNULLPointer;
  DXmlStream* stream = params->dataLoadParams->stream;
  // A part without a stream is not an error: streamBuffer stays null, which the edit and replay
  // methods test for.
  if (stream == nullptr) return NO_ERROR;
  if (streamBuffer != nullptr) return generalErrInvalidParameter;  // loaded once
  streamBuffer = new (std::nothrow) DStreamBuffer;
  if (streamBuffer == nullptr) return ssdmErrMemoryError;
  // From here on a failure leaves streamBuffer set, so a second Load on the same object is
  // refused; what was allocated is released by the destructor.
  if (params->trackChanges) {
    tracker = new (std::nothrow) DXmlChangeTracker;
    if (tracker == nullptr) return ssdmErrMemoryError;
  }
  unsigned size = 0;
  BrmResult result = stream->GetSize(&size);
  // No listener manager: this engine's buffer sends no notices.
  if (result == NO_ERROR) result = streamBuffer->Load(stream, nullptr, kNoChannel, 0, size, bufferSize, fillPercent);
  if (result == NO_ERROR && tracker != nullptr) result = tracker->Load(params);
  // The tracker's diff buffer must hold a whole piece, since InsertAndTrack and RemoveAndTrack
  // hand over up to kPieceSize bytes at a time.
  if (result == NO_ERROR && tracker != nullptr) result = tracker->SetBufferSize(kPieceSize);
  return result;
}

BrmResult DXmlDataObject::InsertAndTrack(const char* bytes, uint32_t length) {
  if (streamBuffer == nullptr || length == 0) return NO_ERROR;
  if (bytes == nullptr) return ssdmErrNULLPointer;
  const uint64_t position = streamBuffer->GetRegionPosition();
  // The journal stores positions in 32 bits, so an insertion ending beyond that range is refused
  // before anything is recorded.
  if (position + length > UINT32_MAX) return wdmErrFilePositionError;
  if (tracker != nullptr) {
    // Pieces run front to back, each at the place it will occupy: 2500 bytes at 100 can be
    // recorded as 1024 at 100, 1024 at 1124 and 452 at 2148, and redo rebuilds them in that order.
    const BrmResult result = xml_diff::ForEachPiece(length, kPieceSize, false, [&](uint32_t offset, uint32_t piece) {
      return tracker->RecordInsertion(static_cast<uint32_t>(position + offset), piece, bytes + offset);
    });
    if (result != NO_ERROR) return result;
  }
  return streamBuffer->InsertData(length, bytes);
}

BrmResult DXmlDataObject::RemoveAndTrack(uint32_t length) {
  if (streamBuffer == nullptr || length == 0) return NO_ERROR;
  const uint64_t position = streamBuffer->GetRegionPosition();
  if (position + length > streamBuffer->GetRegionLength()) return wdmErrFilePositionError;
  // Allocated at the first removal and kept for later ones; one piece is the most it ever has to
  // hold.
  if (scratch == nullptr) scratch = static_cast<char*>(std::malloc(kPieceSize));
  if (scratch == nullptr) return ssdmErrMemoryError;
  if (tracker != nullptr) {
    // The bytes are read while still in the stream, so each piece is recorded at its original
    // offset. That replays correctly only with the tail first: removing the front piece first
    // would move the others down.
    const BrmResult result = xml_diff::ForEachPiece(length, kPieceSize, true, [&](uint32_t offset, uint32_t piece) {
      const uint64_t at = position + offset;
      unsigned got = piece;
      BrmResult step = streamBuffer->SetPosition(0, static_cast<int64_t>(at));
      if (step == NO_ERROR) step = streamBuffer->ReadData(scratch, &got);
      // A short read would journal stale scratch bytes as deleted text, and undo would put them
      // back.
      if (step == NO_ERROR && got != piece) step = wdmErrFilePositionError;
      if (step == NO_ERROR) step = tracker->RecordDeletion(static_cast<uint32_t>(at), piece, scratch);
      return step;
    });
    if (result != NO_ERROR) return result;
  }
  // Reading the pieces moved the buffer's position, so it goes back to the start of the range
  // before the removal.
  BrmResult result = streamBuffer->SetPosition(0, static_cast<int64_t>(position));
  if (result == NO_ERROR) result = streamBuffer->RemoveData(length);
  return result;
}

// Every diff must fall inside the part as the diffs before it leave it: checked for the whole change
// before any byte moves, so that a damaged change file cannot leave a change half applied.
BrmResult DXmlDataObject::CheckReplay(bool undo) {
  // The length is simulated: in a 10-byte part, undoing an insertion of 4 at 6 passes, as 6 + 4 is
  // 10, and leaves 6; a following diff at 7 is then rejected.
  uint64_t length = streamBuffer->GetRegionLength();
  for (;;) {
    DXmlDiff* diff = nullptr;
    const BrmResult result = tracker->GetNextDiff(&diff);
    if (result != NO_ERROR || diff == nullptr) return result;
    if (diff->kind != 'I' && diff->kind != 'D') continue;
    const bool remove = (diff->kind == 'I') == undo;
    // The length limit keeps the signed delta in Replay from overflowing; the sum is taken in 64
    // bits so that it cannot wrap.
    if (diff->length > static_cast<uint32_t>(INT32_MAX) || diff->position > length ||
        (remove && diff->position + static_cast<uint64_t>(diff->length) > length))
      return ssdmErrInvalidChangeData;
    length = remove ? length - diff->length : length + diff->length;
  }
}

BrmResult DXmlDataObject::Replay(bool undo, bool* changed) {
  if (streamBuffer == nullptr || tracker == nullptr) return NO_ERROR;
  BrmResult result = undo ? tracker->LoadPrevChange() : tracker->LoadNextChange();
  // RestartDiffs is false when the step loaded no change for this part; there is then nothing to
  // check.
  if (result == NO_ERROR && tracker->RestartDiffs()) result = CheckReplay(undo);
  // A change that cannot be replayed leaves the part where it was, its journal position too.
  if (result != NO_ERROR) {
    tracker->CancelLoadedChange();
    return result;
  }
  // The check has consumed the diffs, so they are handed out again from the start. With none
  // loaded, only the tracker's position has moved.
  if (!tracker->RestartDiffs()) return NO_ERROR;
  while (result == NO_ERROR) {
    DXmlDiff* diff = nullptr;
    result = tracker->GetNextDiff(&diff);
    if (result != NO_ERROR || diff == nullptr) break;
    if (changed != nullptr) *changed = true;
    if (diff->kind != 'I' && diff->kind != 'D') continue;
    result = streamBuffer->SetPosition(0, diff->position);
    if (result != NO_ERROR) break;
    // Undo takes insertions out and puts deletions back; redo does the opposite.
    const bool remove = (diff->kind == 'I') == undo;
    const uint32_t position = diff->position;
    // Undoing an insertion of 4 bytes gives -4, redoing it gives 4.
    const int32_t delta = remove ? -static_cast<int32_t>(diff->length) : static_cast<int32_t>(diff->length);
    result = remove ? streamBuffer->RemoveData(diff->length) : streamBuffer->InsertData(diff->length, diff->data);
    // Reported after each diff, not once at the end, because the next diff's position counts on
    // the bytes as this one left them.
    if (result == NO_ERROR) result = ApplyUndoRedoShift(position, delta);
  }
  return result;
}

BrmResult DXmlDataObject::Undo(bool* changed) {
  if (changed != nullptr) *changed = false;
  return Replay(true, changed);
}

BrmResult DXmlDataObject::Redo(bool* changed) { return Replay(false, changed); }

BrmResult DXmlDataObject::StartChange() { return tracker != nullptr ? tracker->StartChange() : NO_ERROR; }
BrmResult DXmlDataObject::EndChange() { return tracker != nullptr ? tracker->EndChange() : NO_ERROR; }
BrmResult DXmlDataObject::FlushChangeFile() { return tracker != nullptr ? tracker->FlushChangeFile() : NO_ERROR; }
BrmResult DXmlDataObject::ResetChangeFile() { return tracker != nullptr ? tracker->ResetChangeFile() : NO_ERROR; }
BrmResult DXmlDataObject::TruncateChangeFile() {
  return tracker != nullptr ? tracker->TruncateChangeFile() : NO_ERROR;
}

}  // namespace lanternarium
